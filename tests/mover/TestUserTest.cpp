/*
 * Checks that a temporary system account can run code and commands without root's rights, and that
 * it disappears with its object. Each test creates a TestUser and skips with its reason when none
 * could be made. Work then goes through Run, which gives back the wait status of a function, or
 * through Command, whose arguments start a ChildProcess. Results are compared with the account's
 * own ids.
 */
#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include "support/ChildProcess.h"
#include "support/TestSupport.h"
#include "support/TestUser.h"

namespace {

class TestUserTest : public testing::Test {
protected:
    TestUserTest() {
        // A folder where anyone may drop files, as a shared inbox is.
        chmod(m_dir.Path().c_str(), 0755);
        mkdir(m_drop.c_str(), 0777);
        // The umask may strip bits from the mode given to mkdir, so the sticky, world-writable
        // mode is set again here.
        chmod(m_drop.c_str(), 01777);
    }

    TempDir m_dir;
    const std::string m_drop = m_dir / "drop";
};

TEST_F(TestUserTest, AForkedChildWritesAsTheUser) {
    const TestUser user;
    if (!user.Created()) GTEST_SKIP() << user.Reason();
    const std::string file = m_drop + "/by-user";

    EXPECT_EQ(user.Run([&] {
        WriteFile(file, "mine");
        return ReadFile(file) == "mine" ? 0 : 1;
    }),
              0);

    struct stat st;
    ASSERT_EQ(stat(file.c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, user.Uid());
    EXPECT_EQ(st.st_gid, user.Gid());
    EXPECT_NE(user.Uid(), 0u);
}

TEST_F(TestUserTest, TheUserCannotWriteWhereOnlyRootMay) {
    const TestUser user;
    if (!user.Created()) GTEST_SKIP() << user.Reason();
    const std::string file = m_dir / "root-only";

    EXPECT_EQ(user.Run([&] {
        WriteFile(file, "not allowed");
        // Exit code 1 means the file is absent; a wait status keeps the exit code in its second
        // byte, hence 1 << 8, which is 256.
        return FileExists(file) ? 0 : 1;
    }),
              1 << 8);
}

TEST_F(TestUserTest, ACommandRunsAsTheUserWithItsGroupAlone) {
    const TestUser user;
    if (!user.Created()) GTEST_SKIP() << user.Reason();

    ChildProcess id(user.Command({"/usr/bin/id", "-u"}));
    ChildProcess groups(user.Command({"/usr/bin/id", "-G"}));

    EXPECT_EQ(id.Wait(), 0) << id.Errors();
    EXPECT_EQ(groups.Wait(), 0) << groups.Errors();
    EXPECT_EQ(id.Lines(), std::vector<std::string>{std::to_string(user.Uid())});
    EXPECT_EQ(groups.Lines(), std::vector<std::string>{std::to_string(user.Gid())});
}

TEST_F(TestUserTest, TheUserIsGoneAfterwards) {
    std::string name;
    {
        const TestUser user;
        if (!user.Created()) GTEST_SKIP() << user.Reason();
        // Copied out because the name is looked up again after user is destroyed.
        name = user.Name();
        ASSERT_NE(getpwnam(name.c_str()), nullptr);
    }
    EXPECT_EQ(getpwnam(name.c_str()), nullptr);
}

}  // namespace

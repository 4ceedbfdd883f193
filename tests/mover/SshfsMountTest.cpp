/*
 * Mounts one temporary folder at another through sshfs and checks that files pass both ways, that
 * the mount ends with its object, and that process 1 does not see it. Each test makes its own
 * mount over the fixture's two folders and is skipped where mounting fails. Device numbers tell
 * the mount from the bare folder beneath it.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdio.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

#include "support/PrivateMount.h"
#include "support/TestSupport.h"

namespace {

dev_t DeviceOf(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0 ? st.st_dev : 0;
}

class SshfsMountTest : public testing::Test {
protected:
    SshfsMountTest() {
        mkdir(m_remote.c_str(), 0755);
        mkdir(m_at.c_str(), 0755);
    }

    // Declared first, since both paths are built from it.
    TempDir m_dir;
    const std::string m_remote = m_dir / "remote";
    const std::string m_at = m_dir / "sshfs";
};

// What the tests over such a mount rely on: both sides see each other's files, and the mount
// refuses what a network file system refuses.
TEST_F(SshfsMountTest, BothSidesSeeOneFolderWithTheLimitsOfSftp) {
    const PrivateMount mount = PrivateMount::Sshfs(m_remote, m_at);
    if (!mount.Mounted()) GTEST_SKIP() << mount.Reason();
    EXPECT_NE(DeviceOf(m_at), DeviceOf(m_dir.Path()));

    WriteFile(m_at + "/through the mount", "client");
    WriteFile(m_remote + "/on the server", "server");
    EXPECT_EQ(ReadFile(m_remote + "/through the mount"), "client");
    EXPECT_EQ(ReadFile(m_at + "/on the server"), "server");

    EXPECT_EQ(open(m_at.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600), -1);
    EXPECT_EQ(errno, EOPNOTSUPP);
    // The source exists and the new name is free, so only the flag can cause the refusal.
    EXPECT_EQ(renameat2(AT_FDCWD, (m_at + "/on the server").c_str(), AT_FDCWD,
                        (m_at + "/renamed").c_str(), RENAME_NOREPLACE),
              -1);
    EXPECT_EQ(errno, EINVAL);
}

TEST_F(SshfsMountTest, GoingAwayUnmountsAndStopsBothPrograms) {
    {
        // The inner scope destroys the mount before the checks below.
        const PrivateMount mount = PrivateMount::Sshfs(m_remote, m_at);
        if (!mount.Mounted()) GTEST_SKIP() << mount.Reason();
        ASSERT_GT(mount.DaemonPid(), 0);
        WriteFile(m_at + "/kept", "kept");
    }
    // sshfs and sshd were the test's only children.
    EXPECT_EQ(waitpid(-1, nullptr, WNOHANG), -1);
    // A child still running would give 0 and an unreaped one its process ID; ECHILD means neither
    // is left.
    EXPECT_EQ(errno, ECHILD);
    EXPECT_EQ(DeviceOf(m_at), DeviceOf(m_dir.Path()));
    EXPECT_FALSE(FileExists(m_at + "/kept"));
    EXPECT_EQ(ReadFile(m_remote + "/kept"), "kept");
}

TEST_F(SshfsMountTest, NothingOutsideTheTestSeesIt) {
    const PrivateMount mount = PrivateMount::Sshfs(m_remote, m_at);
    if (!mount.Mounted()) GTEST_SKIP() << mount.Reason();

    // The spaces match the path as a whole field, not as the start of a longer one.
    EXPECT_NE(ReadFile("/proc/self/mountinfo").find(" " + m_at + " "), std::string::npos);
    EXPECT_EQ(ReadFile("/proc/1/mountinfo").find(" " + m_at + " "), std::string::npos);
}

}  // namespace

/*
 * Checks a mount helper that puts an exFAT file system, served by a FUSE daemon, on a folder of
 * the test's own. The fixture makes the mount point, and each test mounts there first and skips
 * with the helper's reason if that fails. The tests then look at access by another user, cleanup
 * when the mount object goes out of scope, visibility from process 1, and errors once the daemon
 * is killed.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

#include "support/PrivateMount.h"
#include "support/TestSupport.h"
#include "support/TestUser.h"

namespace {

constexpr long kFuseMagic = 0x65735546;

// Gives -1 when statfs fails, which cannot equal kFuseMagic.
long FileSystemType(const std::string& path) {
    struct statfs st;
    return statfs(path.c_str(), &st) == 0 ? static_cast<long>(st.f_type) : -1;
}

dev_t DeviceOf(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0 ? st.st_dev : 0;
}

class ExfatMountTest : public testing::Test {
protected:
    ExfatMountTest() {
        // Other users reach the mount through the test's folder.
        chmod(m_dir.Path().c_str(), 0755);
        mkdir(m_at.c_str(), 0755);
    }

    TempDir m_dir;
    // Built from m_dir, so it must stay declared after it.
    const std::string m_at = m_dir / "exfat";
};

TEST_F(ExfatMountTest, AnotherUserWritesThereAndTheFileShowsAsRoot) {
    const PrivateMount mount = PrivateMount::Exfat(m_dir / "image", m_at);
    if (!mount.Mounted()) GTEST_SKIP() << mount.Reason();
    const TestUser user;
    if (!user.Created()) GTEST_SKIP() << user.Reason();
    ASSERT_EQ(FileSystemType(m_at), kFuseMagic);

    const std::string file = m_at + "/written";
    // The exit status carries the result out: 0 only if the user reads back what it wrote.
    EXPECT_EQ(user.Run([&] {
        WriteFile(file, "by the user");
        return ReadFile(file) == "by the user" ? 0 : 1;
    }),
              0);

    struct stat st;
    ASSERT_EQ(stat(file.c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, 0u);
    EXPECT_EQ(st.st_mode & 07777, 0777u);
    EXPECT_EQ(ReadFile(file), "by the user");
}

TEST_F(ExfatMountTest, GoingAwayUnmountsAndReapsTheDaemon) {
    // Declared outside the block so that the pid outlives the mount object.
    pid_t daemon;
    {
        const PrivateMount mount = PrivateMount::Exfat(m_dir / "image", m_at, 1 << 20);
        if (!mount.Mounted()) GTEST_SKIP() << mount.Reason();
        daemon = mount.DaemonPid();
        ASSERT_GT(daemon, 0);
        WriteFile(m_at + "/kept", "kept");
    }
    // ECHILD means the child was already reaped; a daemon still running would give 0, and a zombie
    // its pid.
    EXPECT_EQ(waitpid(daemon, nullptr, WNOHANG), -1);
    EXPECT_EQ(errno, ECHILD);
    // With nothing mounted, the mount point is on the same device as its parent folder.
    EXPECT_EQ(DeviceOf(m_at), DeviceOf(m_dir.Path()));
    EXPECT_FALSE(FileExists(m_at + "/kept"));
}

TEST_F(ExfatMountTest, NothingOutsideTheTestSeesIt) {
    const PrivateMount mount = PrivateMount::Exfat(m_dir / "image", m_at);
    if (!mount.Mounted()) GTEST_SKIP() << mount.Reason();

    // The spaces make the path match as a whole field, not as the start of a longer path.
    EXPECT_NE(ReadFile("/proc/self/mountinfo").find(" " + m_at + " "), std::string::npos);
    EXPECT_EQ(ReadFile("/proc/1/mountinfo").find(" " + m_at + " "), std::string::npos);
}

TEST_F(ExfatMountTest, AKilledDaemonLeavesTheFileSystemUnreachable) {
    PrivateMount mount = PrivateMount::Exfat(m_dir / "image", m_at);
    if (!mount.Mounted()) GTEST_SKIP() << mount.Reason();
    WriteFile(m_at + "/file", "x");

    mount.KillDaemon();

    // Opening always asks the file system, where a stat may be answered from the cache.
    EXPECT_EQ(open((m_at + "/file").c_str(), O_RDONLY | O_CLOEXEC), -1);
    // FUSE's answer once the daemon's connection is gone.
    EXPECT_EQ(errno, ENOTCONN);
}

}  // namespace

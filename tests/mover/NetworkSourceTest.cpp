#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <ctime>
#include <functional>
#include <string>

#include "MoverTestSupport.h"
#include "platform/SysCalls.h"
#include "support/PrivateMount.h"
#include "support/TestSupport.h"

namespace {

constexpr std::size_t kSize = 24 << 20;

// A change made on the server while the program reads the file through the mount; it writes
// the folder remote directly and returns the file's new content.
struct ServerChange {
    const char* label;
    std::string (*make)(const std::string& remote, const std::string& name);
};

const ServerChange kServerChanges[] = {
    {"NewerVersionRenamedOver",
     [](const std::string& remote, const std::string& name) {
         const std::string newer = MakeContent(kSize, 2);
         WriteFile(remote + "/.saving", newer);
         // Saved later than the version being moved, as a newer version is.
         const struct timespec later[2] = {{0, UTIME_OMIT}, {std::time(nullptr) + 5, 0}};
         utimensat(AT_FDCWD, (remote + "/.saving").c_str(), later, 0);
         rename((remote + "/.saving").c_str(), (remote + "/" + name).c_str());
         return newer;
     }},
    {"BytesAppended",
     [](const std::string& remote, const std::string& name) {
         const std::string appended = "appended on the server";
         const int fd = open((remote + "/" + name).c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
         EXPECT_EQ(write(fd, appended.data(), appended.size()), ssize_t(appended.size()));
         close(fd);
         return ReadFile(remote + "/" + name);
     }},
};

std::function<void()> g_change;

// Makes the change the first time only.
void ChangeOnce() {
    if (!g_change) return;
    const std::function<void()> change = std::move(g_change);
    g_change = nullptr;
    change();
}

bool IsTemporary(const char* name) {
    return std::string(name).rfind(".sorvane-", 0) == 0;
}

// In the middle of the copy, after its first chunk: the copy from a FUSE file to tmpfs goes by
// sendfile.
void DuringTheCopy() {
    Sys().sendfile = [](int out, int in, off_t* offset, std::size_t count) {
        const ssize_t sent = RealSysCalls().sendfile(out, in, offset, count);
        ChangeOnce();
        return sent;
    };
}

// At the call that begins the source's delete: its parking under a private name, or the unlink
// itself.
void JustBeforeTheDelete() {
    Sys().renameat2 = [](int fromFd, const char* from, int toFd, const char* to, unsigned flags) {
        if (IsTemporary(to) && !IsTemporary(from)) ChangeOnce();
        return RealSysCalls().renameat2(fromFd, from, toFd, to, flags);
    };
    Sys().unlinkat = [](int folderFd, const char* path, int flags) {
        ChangeOnce();
        return RealSysCalls().unlinkat(folderFd, path, flags);
    };
}

// The source is a folder on a server reached through sshfs, the destination on tmpfs: the move
// is a copy, read over the network, of a file the server may change meanwhile.
class NetworkSourceTest : public testing::TestWithParam<ServerChange> {
protected:
    NetworkSourceTest() {
        mkdir(m_remote.c_str(), 0755);
        mkdir(m_source.c_str(), 0755);
        mkdir(m_destination.c_str(), 0755);
        WriteFile(m_remote + "/" + kName, MakeContent(kSize, 1));
    }

    // One cycle in which the server makes its change at that moment; the file's content after
    // the change.
    std::string MoveWhileTheServerChangesIt(void (*moment)()) {
        std::string final;
        // The test does not look at the file through the mount after the change: any look there
        // would refresh the caches the program reads the file's state from.
        g_change = [&] { final = GetParam().make(m_remote, kName); };
        ScopedSysCalls restore;
        moment();
        RunCycle(TestSettings(m_source, m_destination, "*"));
        EXPECT_FALSE(g_change) << "the cycle ended before the moment came";
        g_change = nullptr;
        return final;
    }

    static constexpr const char* kName = "large.dat";
    TempDir m_root;
    const std::string m_remote = m_root / "server";
    const std::string m_source = m_root / "in";
    TempDir m_destinationRoot{"/dev/shm"};
    const std::string m_destination = m_destinationRoot / "out";
};

// The change is not lost: the file stays in the source with it, the move declared failed, or
// the destination holds the file as it is after the change.
TEST_P(NetworkSourceTest, AChangeDuringTheCopyIsNotLost) {
    const PrivateMount mount = PrivateMount::Sshfs(m_remote, m_source);
    if (!mount.Mounted()) GTEST_SKIP() << mount.Reason();

    const std::string final = MoveWhileTheServerChangesIt(DuringTheCopy);

    const std::string onServer = m_remote + "/" + kName;
    const std::string delivered = m_destination + "/" + kName;
    EXPECT_TRUE(FileExists(onServer) || FileExists(delivered)) << "the file is gone";
    EXPECT_TRUE(ReadFile(onServer) == final || ReadFile(delivered) == final)
        << "the change is lost: the server holds " << ReadFile(onServer).size()
        << " bytes, the destination " << ReadFile(delivered).size()
        << " bytes, neither the file as changed (" << final.size() << " bytes)";
}

// Once the copy is delivered, a change that comes as the source is about to be deleted keeps the
// source: it is no longer the file copied.
TEST_P(NetworkSourceTest, AChangeJustBeforeTheDeleteKeepsTheFile) {
    const PrivateMount mount = PrivateMount::Sshfs(m_remote, m_source);
    if (!mount.Mounted()) GTEST_SKIP() << mount.Reason();

    const std::string final = MoveWhileTheServerChangesIt(JustBeforeTheDelete);

    const std::string onServer = m_remote + "/" + kName;
    EXPECT_TRUE(ReadFile(onServer) == final)
        << "the changed file is not kept: the server holds " << ReadFile(onServer).size()
        << " bytes, not the file as changed (" << final.size() << " bytes)";
}

INSTANTIATE_TEST_SUITE_P(Changes, NetworkSourceTest, testing::ValuesIn(kServerChanges),
                         [](const auto& info) { return std::string(info.param.label); });

}  // namespace

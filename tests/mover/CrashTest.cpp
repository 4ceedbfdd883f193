#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <string>
#include <vector>

#include "MoverTestSupport.h"
#include "mover/CScanCycle.h"
#include "platform/SysCalls.h"
#include "support/TestSupport.h"

namespace {

// The program is killed with SIGKILL at one moment of a cycle that moves large files across
// file systems. A forked copy of the test runs the cycle and stops at that moment, after the
// call named, until the kill comes.
struct KillPoint {
    const char* label;
    void (*install)();
};

std::function<void()> g_ready;

// Tells the test the moment has come and waits for the kill.
[[noreturn]] void StopHere() {
    g_ready();
    for (;;) pause();
}

bool IsTemporary(const char* name) {
    return std::string(name).rfind(".sorvane-", 0) == 0;
}

// 0 for no file.
ino_t InodeOf(const std::string& path) {
    struct stat status;
    return lstat(path.c_str(), &status) == 0 ? status.st_ino : 0;
}

bool IsFolder(int fd) {
    struct stat status;
    return fstat(fd, &status) == 0 && S_ISDIR(status.st_mode);
}

const KillPoint kKillPoints[] = {
    {"FirstChunkCopied",
     [] {
         Sys().sendfile = [](int out, int in, off_t* offset, std::size_t count) -> ssize_t {
             RealSysCalls().sendfile(out, in, offset, count);
             StopHere();
         };
     }},
    {"CopySynced",
     [] {
         Sys().fsync = [](int fd) {
             RealSysCalls().fsync(fd);
             if (!IsFolder(fd)) StopHere();
             return 0;
         };
     }},
    {"CopyNamed",
     [] {
         Sys().linkat = [](int fromFd, const char* from, int toFd, const char* to, int flags) {
             const int linked = RealSysCalls().linkat(fromFd, from, toFd, to, flags);
             StopHere();
             return linked;
         };
     }},
    {"SourceParked",
     [] {
         Sys().renameat2 = [](int fromFd, const char* from, int toFd, const char* to,
                              unsigned flags) {
             const int renamed = RealSysCalls().renameat2(fromFd, from, toFd, to, flags);
             if (flags & RENAME_NOREPLACE) StopHere();
             return renamed;
         };
     }},
    {"SourceDeleted",
     [] {
         Sys().unlinkat = [](int dirFd, const char* path, int flags) {
             const int removed = RealSysCalls().unlinkat(dirFd, path, flags);
             if (IsTemporary(path)) StopHere();
             return removed;
         };
     }},
    {"SecondFileCopying",
     [] {
         Sys().sendfile = [](int out, int in, off_t* offset, std::size_t count) {
             static ino_t s_file = 0;
             static int s_files = 0;
             static int s_calls = 0;
             struct stat status;
             fstat(in, &status);
             if (status.st_ino != s_file) {
                 ++s_files;
                 s_calls = 0;
             }
             s_file = status.st_ino;
             const ssize_t sent = RealSysCalls().sendfile(out, in, offset, count);
             if (s_files == 2 && ++s_calls == 2) StopHere();
             return sent;
         };
     }},
};

class CrashTest : public ::testing::TestWithParam<KillPoint> {
protected:
    CrashTest() : m_source(m_sourceRoot / "in"), m_destination(m_destinationRoot / "out") {
        mkdir(m_source.c_str(), 0755);
        mkdir(m_destination.c_str(), 0755);
        for (int i = 0; i < 3; ++i) {
            m_contents.push_back(MakeContent(24 << 20, 10 + i));
            WriteFile(m_source + "/" + Name(i), m_contents.back());
        }
    }

    static std::string Name(int i) { return "large" + std::to_string(i); }

    TempDir m_sourceRoot{"/dev/shm"};
    TempDir m_destinationRoot{"/tmp"};  // ext4, where the syncs matter
    const std::string m_source;
    const std::string m_destination;
    std::vector<std::string> m_contents;
};

// Whatever the moment, every file is whole under its own name in the source or the
// destination, and the destination shows no part of a file under a final name.
TEST_P(CrashTest, EveryFileStaysWholeInOnePlace) {
    const TestSettings settings(m_source, m_destination, "*");
    ForkedChild program([&](const std::function<void()>& ready) {
        g_ready = ready;
        GetParam().install();
        RunCycle(settings);
    });
    ASSERT_TRUE(program.WaitReady()) << "the cycle ended before the moment came";
    program.Kill();

    for (int i = 0; i < 3; ++i) {
        const std::string inSource = m_source + "/" + Name(i);
        const std::string inDestination = m_destination + "/" + Name(i);
        EXPECT_TRUE(FileExists(inSource) || FileExists(inDestination)) << Name(i);
        EXPECT_TRUE(!FileExists(inSource) || ReadFile(inSource) == m_contents[i]) << Name(i);
        EXPECT_TRUE(!FileExists(inDestination) || ReadFile(inDestination) == m_contents[i])
            << Name(i);
    }
    for (const std::string& name : ListFolder(m_destination))
        EXPECT_TRUE(name.rfind("large", 0) == 0 || name.rfind(".sorvane-", 0) == 0) << name;
    // A file left in both folders was delivered: the next cycle deletes its source rather than
    // deliver it again.
    std::vector<ino_t> delivered(3, 0);
    for (int i = 0; i < 3; ++i)
        if (FileExists(m_source + "/" + Name(i)))
            delivered[i] = InodeOf(m_destination + "/" + Name(i));

    // The next cycle finishes the work and clears away what the killed one held under private
    // names: a copy not yet named, a source parked to be deleted.
    const TestSettings next(m_source, m_destination, "large*");
    RunCycle(next);
    EXPECT_EQ(ListFolder(m_source), std::vector<std::string>{});
    EXPECT_EQ(ListFolder(m_destination), (std::vector<std::string>{Name(0), Name(1), Name(2)}));
    for (int i = 0; i < 3; ++i) {
        EXPECT_TRUE(ReadFile(m_destination + "/" + Name(i)) == m_contents[i]) << Name(i);
        if (delivered[i]) {
            EXPECT_EQ(InodeOf(m_destination + "/" + Name(i)), delivered[i]) << Name(i);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Moments, CrashTest, ::testing::ValuesIn(kKillPoints),
                         [](const auto& info) { return std::string(info.param.label); });

}  // namespace

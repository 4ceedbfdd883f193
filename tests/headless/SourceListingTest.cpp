#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <iostream>
#include <string>
#include <vector>

#include "support/ChildProcess.h"
#include "support/PrivateMount.h"
#include "support/TestSupport.h"

namespace {

// Only there so that a program that hangs cannot hang the test.
constexpr int kGuardSeconds = 30;

bool Holds(const std::vector<std::string>& lines, const std::string& text) {
    return std::any_of(lines.begin(), lines.end(), [&](const std::string& line) {
        return line.find(text) != std::string::npos;
    });
}

// Whether the child process pid ends within that many seconds; it is left to be reaped.
bool EndsWithin(pid_t pid, int seconds) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    do {
        siginfo_t ended = {};
        if (waitid(P_PID, pid, &ended, WEXITED | WNOHANG | WNOWAIT) == 0 && ended.si_pid == pid)
            return true;
        usleep(10000);
    } while (std::chrono::steady_clock::now() < end);
    return false;
}

void WriteConfiguration(const std::string& path, const std::string& source,
                        const std::string& destination) {
    WriteFile(path, "[General]\nSourcePath=" + source + "\nDestinationPath=" + destination +
                        "\nWildCard=*\nScanTime=3600\nSettleTime=0\n");
}

// A FUSE daemon stopped with SIGSTOP stays stopped until the object goes away, when it is let
// go on, so that its file system can be unmounted.
class StoppedDaemon {
public:
    explicit StoppedDaemon(pid_t pid) : m_pid(pid) { kill(m_pid, SIGSTOP); }
    ~StoppedDaemon() { kill(m_pid, SIGCONT); }
    StoppedDaemon(const StoppedDaemon&) = delete;
    StoppedDaemon& operator=(const StoppedDaemon&) = delete;

private:
    pid_t m_pid;
};

// Links in the source lead into a FUSE file system whose daemon no longer answers, as a stopped
// or dead network mount does: the links move as links, nothing waits on the mount, and SIGTERM
// still ends the program at once.
TEST(SourceListingTest, LinkIntoAHungMountNeverHoldsTheProgram) {
    TempDir onExt4("/tmp");
    TempDir onTmpfs("/dev/shm");
    const std::string mountPoint = onTmpfs / "exfat";
    ASSERT_EQ(mkdir(mountPoint.c_str(), 0755), 0);
    const PrivateMount exfat = PrivateMount::Exfat(onTmpfs / "image", mountPoint);
    if (!exfat.Mounted()) GTEST_SKIP() << exfat.Reason();
    const std::string source = onExt4 / "in";
    const std::string destination = onExt4 / "out";
    ASSERT_EQ(mkdir(source.c_str(), 0755), 0);
    ASSERT_EQ(mkdir(destination.c_str(), 0755), 0);
    // Names the mount does not have: the kernel keeps no answer for them, so a look through a
    // link has to ask the daemon.
    const std::vector<std::string> links = {"to-file", "to-folder"};
    ASSERT_EQ(symlink((mountPoint + "/absent").c_str(), (source + "/to-file").c_str()), 0);
    ASSERT_EQ(symlink((mountPoint + "/absent/").c_str(), (source + "/to-folder").c_str()), 0);
    WriteFile(source + "/plain", "plain");
    WriteConfiguration(onExt4 / "move.ini", source, destination);
    const StoppedDaemon stopped(exfat.DaemonPid());

    ChildProcess program({SORVANE_BINARY, "--headless", "move.ini"}, onExt4.Path(), {"LC_ALL=C"});
    const std::size_t cycleLines = 1 + 2 * (links.size() + 1) + 1;
    EXPECT_EQ(program.WaitForLines(6 + cycleLines, kGuardSeconds).size(), 6 + cycleLines)
        << program.Errors();
    const auto signalled = std::chrono::steady_clock::now();
    program.Signal(SIGTERM);
    ASSERT_TRUE(EndsWithin(program.Pid(), kGuardSeconds)) << "the program did not end on SIGTERM";
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - signalled;
    std::cout << "SIGTERM to exit: " << took.count() << " s\n";
    EXPECT_LT(took.count(), 10.0);
    EXPECT_EQ(program.Wait(), 0);

    EXPECT_TRUE(Holds(program.Lines(), "3 file(s) moved")) << program.Errors();
    for (const std::string& link : links) {
        struct stat moved;
        ASSERT_EQ(lstat((destination + "/" + link).c_str(), &moved), 0) << link;
        EXPECT_TRUE(S_ISLNK(moved.st_mode)) << link;
    }
}

// Descriptors run short (a low `ulimit -n`): whatever the limit, a cycle that leaves the file in
// the source says that the source is out of reach, rather than counting "0 file(s) moved" as if
// it were empty. Limits from too few to start with up to enough to move.
TEST(SourceListingTest, TooFewDescriptorsAreNeverAnEmptySource) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "a sanitizer's runtime needs descriptors of its own and fails before the "
                    "program under so low a limit";
#endif
    int warned = 0, moved = 0;
    for (int limit = 4; limit <= 24; ++limit) {
        SCOPED_TRACE("ulimit -n " + std::to_string(limit));
        TempDir root;
        const std::string source = root / "in", destination = root / "out";
        ASSERT_EQ(mkdir(source.c_str(), 0755), 0);
        ASSERT_EQ(mkdir(destination.c_str(), 0755), 0);
        WriteFile(source + "/a", "a");
        WriteConfiguration(root / "move.ini", source, destination);
        ChildProcess program(
            {"/bin/sh", "-c",
             "ulimit -n " + std::to_string(limit) + " && exec \"$0\" --headless move.ini",
             SORVANE_BINARY},
            root.Path(), {"LC_ALL=C"});
        // The start-up events, then the cycle's up to its count or warning; or the program
        // ends, unable to start.
        for (std::size_t lines = 0; !Holds(program.Lines(), "file(s) moved") &&
                                    !Holds(program.Lines(), "is not accessible");) {
            if (program.WaitForLines(lines + 1, kGuardSeconds).size() <= lines) break;
            lines = program.Lines().size();
        }
        program.Signal(SIGTERM);
        program.Wait();
        const bool stayed = FileExists(source + "/a");
        if (Holds(program.Lines(), "file(s) moved")) {
            EXPECT_TRUE(!stayed || Holds(program.Lines(), "Warning"))
                << "the file stayed without a word";
        }
        warned += Holds(program.Lines(), "is not accessible");
        moved += !stayed;
    }
    EXPECT_GT(warned, 0);
    EXPECT_GT(moved, 0);
}

}  // namespace

#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "platform/CNamedLock.h"
#include "support/ChildProcess.h"
#include "support/TestSupport.h"

namespace {

using SteadyClock = std::chrono::steady_clock;

std::size_t CountFiles(const std::string& folder) {
    std::size_t count = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        (void)entry;
        ++count;
    }
    return count;
}

// Waits, bounded, until the folder holds that many entries.
bool WaitForFiles(const std::string& folder, std::size_t count, int guardSeconds = 60) {
    const auto end = SteadyClock::now() + std::chrono::seconds(guardSeconds);
    while (CountFiles(folder) < count) {
        if (SteadyClock::now() > end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

// The program moving *.txt from in to out in its own folder, scanning once a second, with its
// own lock folder; logging as given.
class HeadlessOutputTest : public testing::Test {
protected:
    HeadlessOutputTest() {
        std::filesystem::create_directories(m_dir / "in");
        std::filesystem::create_directories(m_dir / "out");
    }

    void WriteConfiguration(const std::string& logging = "") {
        WriteFile(m_dir / "mover.ini", "[General]\nSourcePath=" + m_dir / "in" +
                                           "\nDestinationPath=" + m_dir / "out" +
                                           "\nWildCard=*.txt\nScanTime=1\n" + logging);
    }

    std::vector<std::string> Environment() const {
        return {"DISPLAY=", "WAYLAND_DISPLAY=", "LC_ALL=C", "XDG_RUNTIME_DIR=" + m_runtime.Path()};
    }

    std::unique_ptr<ChildProcess> Start() {
        return std::make_unique<ChildProcess>(
            std::vector<std::string>{SORVANE_BINARY, "--headless", "mover.ini"}, m_dir.Path(),
            Environment());
    }

    // SIGTERM, then the wait for the exit; the exit status, and the time it took printed.
    static int Terminate(ChildProcess& child) {
        const auto start = SteadyClock::now();
        child.Signal(SIGTERM);
        const int status = child.Wait();
        const std::chrono::duration<double> took = SteadyClock::now() - start;
        std::printf("exit %.3f s after SIGTERM\n", took.count());
        EXPECT_LT(took.count(), 1.0) << "exit within 1 s of SIGTERM";
        return status;
    }

    TempDir m_dir;
    RuntimeDir m_runtime;  // the children's, and this process's for the locks it takes
};

}  // namespace

// Nobody reads standard output: every file still moves, and SIGTERM still ends the program.
TEST_F(HeadlessOutputTest, AStalledReaderNeitherStopsTheMoverNorTheShutdown) {
    constexpr std::size_t kFiles = 3000;  // far more lines than a pipe holds
    for (std::size_t i = 0; i < kFiles; ++i)
        WriteFile(m_dir / ("in/file-" + std::to_string(i) + ".txt"), "x");
    WriteConfiguration();
    const std::unique_ptr<ChildProcess> child = Start();
    ASSERT_TRUE(WaitForFiles(m_dir / "out", kFiles)) << CountFiles(m_dir / "out") << " moved";
    EXPECT_EQ(CountFiles(m_dir / "in"), 0u);
    EXPECT_EQ(Terminate(*child), 0);
}

// A file name cannot split, forge or colour a line of standard output.
TEST_F(HeadlessOutputTest, ControlCharactersInNamesStayOnTheirLine) {
    const std::string name = "a\nWarning     forged\r\x1b[31m.txt";
    WriteFile(m_dir / ("in/" + name), "x");
    WriteConfiguration();
    const std::unique_ptr<ChildProcess> child = Start();
    ASSERT_TRUE(WaitForFiles(m_dir / "out", 1));
    ASSERT_EQ(Terminate(*child), 0);
    const std::string shown = "a\\nWarning     forged\\r\\x1b[31m.txt";
    bool moved = false;
    for (const std::string& line : child->Lines()) {
        EXPECT_TRUE(line.rfind("Information ", 0) == 0 || line.rfind("Warning     ", 0) == 0)
            << line;
        EXPECT_EQ(line.find_first_of("\r\x1b"), std::string::npos) << line;
        moved |= line.find("Successfully moved file \"" + shown + "\"") != std::string::npos;
    }
    EXPECT_TRUE(moved);
}

// Another Sorvane holds the log's name: the program says so once, moves nothing while it waits,
// and SIGTERM ends the wait.
TEST_F(HeadlessOutputTest, SigtermEndsTheWaitForTheLogsName) {
    CNamedLock other;
    std::string refusal;
    ASSERT_EQ(other.Acquire("shared.log", refusal), 1);
    WriteFile(m_dir / "in/waiting.txt", "x");
    WriteConfiguration(
        "LogFileEnabled=1\nLogFileName=shared.log\nLogFileDirectory=" + m_dir.Path() + "\n");
    const std::unique_ptr<ChildProcess> child = Start();
    ASSERT_EQ(child->WaitForLines(7).size(), 7u) << child->Errors();
    EXPECT_NE(child->Lines()[6].find(
                  "Waiting for another Sorvane using the log file name \"shared.log\""),
              std::string::npos)
        << child->Lines()[6];
    EXPECT_EQ(child->Lines()[6].rfind("Warning     ", 0), 0u);
    ASSERT_EQ(Terminate(*child), 0);
    EXPECT_TRUE(FileExists(m_dir / "in/waiting.txt")) << "nothing moves before the log is open";
    EXPECT_NE(child->Lines().back().find("Sorvane shutdown"), std::string::npos);
    EXPECT_FALSE(FileExists(m_dir / "shared.log"));
}

// Started with standard input, output and error closed, as some service managers do, the
// program runs as usual: nothing it opens is taken for them.
TEST_F(HeadlessOutputTest, RunsWithTheStandardDescriptorsClosed) {
    WriteFile(m_dir / "in/a.txt", "x");
    WriteConfiguration(
        "LogFileEnabled=1\nLogFileName=closed.log\nLogFileDirectory=" + m_dir.Path() + "\n");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    for (int fd = 0; fd <= 2; ++fd) posix_spawn_file_actions_addclose(&actions, fd);
    posix_spawn_file_actions_addchdir_np(&actions, m_dir.Path().c_str());
    const std::string runtime = "XDG_RUNTIME_DIR=" + m_runtime.Path();
    const char* argv[] = {SORVANE_BINARY, "--headless", "mover.ini", nullptr};
    const char* envp[] = {"LC_ALL=C", runtime.c_str(), nullptr};
    pid_t pid = -1;
    ASSERT_EQ(posix_spawn(&pid, SORVANE_BINARY, &actions, nullptr, const_cast<char**>(argv),
                          const_cast<char**>(envp)),
              0);
    posix_spawn_file_actions_destroy(&actions);
    const bool moved = WaitForFiles(m_dir / "out", 1);
    const bool alive = kill(pid, 0) == 0;
    kill(pid, SIGTERM);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(moved);
    EXPECT_TRUE(alive);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

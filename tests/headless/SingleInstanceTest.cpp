#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "platform/CSingleInstance.h"
#include "support/ChildProcess.h"
#include "support/TestSupport.h"

namespace {

class SingleInstanceTest : public testing::Test {
protected:
    void SetUp() override {
        for (const char* folder : {"in", "out", "other", "elsewhere"})
            std::filesystem::create_directories(m_dir / folder);
        WriteConfiguration("job.ini", "out");
    }

    void WriteConfiguration(const std::string& name, const std::string& destination) {
        WriteFile(m_dir / name, "[General]\nSourcePath=" + m_dir / "in" +
                                    "\nDestinationPath=" + m_dir / destination +
                                    "\nWildCard=*.txt\nScanTime=1\nQuietIdle=1\n");
    }

    // The program headless on the configuration file, from folder (the test's by default).
    std::unique_ptr<ChildProcess> Start(const std::string& configuration,
                                        const std::string& folder = "") {
        return std::make_unique<ChildProcess>(
            std::vector<std::string>{SORVANE_BINARY, "--headless", configuration},
            folder.empty() ? m_dir.Path() : folder,
            std::vector<std::string>{"DISPLAY=", "WAYLAND_DISPLAY=", "LC_ALL=C",
                                     "XDG_RUNTIME_DIR=" + m_runtime.Path()});
    }

    static bool WaitForFile(const std::string& path) {
        for (int i = 0; i < 300; ++i) {
            if (FileExists(path)) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        return false;
    }

    static int ExitStatus(ChildProcess& child) {
        const int status = child.Wait();
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    TempDir m_dir;
    RuntimeDir m_runtime;  // the children's, and this process's for the requests it sends
};

}  // namespace

// The same file by any path, through a link too, and saved anew, is refused while it runs: the
// refusal names the file and the running process, and the running one goes on moving. Another file
// runs beside it.
TEST_F(SingleInstanceTest, ASecondStartOfTheSameFileIsRefusedWhileTheFirstGoesOn) {
    std::filesystem::create_symlink(m_dir / "job.ini", m_dir / "link.ini");
    const auto first = Start("job.ini");
    ASSERT_GE(first->WaitForLines(6).size(), 6u) << first->Errors();

    struct Case {
        std::string path;
        std::string folder;
        std::string shown;
    };
    // Saved anew, as an editor or the form saves it, the file is still the job that runs.
    WriteConfiguration("job.new", "out");
    std::filesystem::rename(m_dir / "job.new", m_dir / "job.ini");
    const Case cases[] = {
        {"job.ini", m_dir.Path(), m_dir / "job.ini"},
        {m_dir / "job.ini", m_dir / "elsewhere", m_dir / "job.ini"},
        {"../link.ini", m_dir / "elsewhere", m_dir / "link.ini"},
    };
    for (const Case& second : cases) {
        const auto refused = Start(second.path, second.folder);
        EXPECT_EQ(ExitStatus(*refused), 1) << second.path;
        EXPECT_EQ(refused->Errors(),
                  "Sorvane: Sorvane is already running with configuration file \"" + second.shown +
                      "\" (process " + std::to_string(first->Pid()) + ")\n")
            << second.path;
        EXPECT_TRUE(refused->Lines().empty()) << second.path;
    }

    WriteConfiguration("copy.ini", "other");
    const auto other = Start("copy.ini");
    ASSERT_GE(other->WaitForLines(6).size(), 6u) << other->Errors();
    other->Signal(SIGTERM);
    EXPECT_EQ(ExitStatus(*other), 0);

    WriteFile(m_dir / "in/a.txt", "a");
    EXPECT_TRUE(WaitForFile(m_dir / "out/a.txt"));
    first->Signal(SIGTERM);
    EXPECT_EQ(ExitStatus(*first), 0);
    EXPECT_EQ(first->Errors(), "");
}

// A process killed leaves its socket's name behind: the next start runs the file all the same.
TEST_F(SingleInstanceTest, AStartAfterAKilledOneRuns) {
    const auto killed = Start("job.ini");
    ASSERT_GE(killed->WaitForLines(6).size(), 6u) << killed->Errors();
    killed->Signal(SIGKILL);
    killed->Wait();

    const auto next = Start("job.ini");
    ASSERT_GE(next->WaitForLines(6).size(), 6u) << next->Errors();
    WriteFile(m_dir / "in/a.txt", "a");
    EXPECT_TRUE(WaitForFile(m_dir / "out/a.txt"));
    next->Signal(SIGTERM);
    EXPECT_EQ(ExitStatus(*next), 0);
}

// What the chooser and the job's form ask of the running process: whether it runs, which it is,
// and a reload, which the next scan takes up as after SIGHUP. Without a window, showing one is
// answered as not done.
TEST_F(SingleInstanceTest, TheRunningProcessAnswersQueriesAndReloads) {
    RunningInstance running;
    EXPECT_FALSE(AskRunningInstance(m_dir / "job.ini", InstanceRequest::kQuery, running));
    const auto first = Start("job.ini");
    ASSERT_GE(first->WaitForLines(6).size(), 6u) << first->Errors();

    ASSERT_TRUE(AskRunningInstance(m_dir / "job.ini", InstanceRequest::kQuery, running));
    EXPECT_EQ(running.pid, first->Pid());
    EXPECT_TRUE(running.done);
    ASSERT_TRUE(AskRunningInstance(m_dir / "job.ini", InstanceRequest::kShow, running));
    EXPECT_FALSE(running.done);

    WriteConfiguration("job.ini", "other");
    ASSERT_TRUE(AskRunningInstance(m_dir / "job.ini", InstanceRequest::kReload, running));
    EXPECT_TRUE(running.done);
    WriteFile(m_dir / "in/b.txt", "b");
    EXPECT_TRUE(WaitForFile(m_dir / "other/b.txt"));

    first->Signal(SIGTERM);
    EXPECT_EQ(ExitStatus(*first), 0);
    EXPECT_FALSE(AskRunningInstance(m_dir / "job.ini", InstanceRequest::kQuery, running));
}

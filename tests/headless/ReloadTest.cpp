#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "support/ChildProcess.h"
#include "support/TestSupport.h"

namespace {

class ReloadTest : public testing::Test {
protected:
    void SetUp() override {
        for (const char* folder : {"in", "first", "second", "logs"})
            std::filesystem::create_directories(m_dir / folder);
    }

    void WriteConfiguration(const std::string& destination, const std::string& more = "") {
        WriteFile(m_dir / "job.ini", "[General]\nSourcePath=" + m_dir / "in" +
                                         "\nDestinationPath=" + m_dir / destination +
                                         "\nWildCard=*.txt\nScanTime=1\nQuietIdle=1\n" + more);
    }

    // Reads lines until one ends with text; false when none comes within the guard.
    static bool WaitForLineEnding(ChildProcess& child, const std::string& text) {
        for (std::size_t seen = 0;; ++seen) {
            const std::vector<std::string>& lines = child.WaitForLines(seen + 1, 30);
            if (lines.size() <= seen) return false;
            if (lines[seen].ends_with(text)) return true;
        }
    }

    // Waits, within a generous guard, for the file to arrive.
    static bool WaitForFile(const std::string& path) {
        return WaitUntil([&path] { return FileExists(path); });
    }

    // The log is written by its own thread, a moment after the move it tells of.
    static bool WaitForLogText(const std::string& path, const std::string& text) {
        return WaitUntil([&] { return ReadFile(path).find(text) != std::string::npos; });
    }

    static dev_t DeviceOf(const std::string& path) {
        struct stat status {};
        EXPECT_EQ(stat(path.c_str(), &status), 0) << path;
        return status.st_dev;
    }

    template <typename Condition>
    static bool WaitUntil(Condition condition) {
        for (int i = 0; i < 300; ++i) {
            if (condition()) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        return false;
    }

    TempDir m_dir;
    TempDir m_runtime;
};

}  // namespace

// SIGHUP takes up a changed file for the next scan and keeps the old settings when the new file
// would be refused; SIGTERM still ends the program as before.
TEST_F(ReloadTest, SighupTakesUpANewDestinationAndKeepsTheOldOnARefusal) {
    WriteConfiguration(
        "first", "LogFileEnabled=1\nLogFileName=a.log\nLogFileDirectory=" + m_dir / "logs" + "\n");
    ChildProcess child(
        {SORVANE_BINARY, "--headless", "job.ini"}, m_dir.Path(),
        {"DISPLAY=", "WAYLAND_DISPLAY=", "LC_ALL=C", "XDG_RUNTIME_DIR=" + m_runtime.Path()});
    ASSERT_GE(child.WaitForLines(6).size(), 6u) << child.Errors();
    WriteFile(m_dir / "in/one.txt", "1");
    ASSERT_TRUE(WaitForFile(m_dir / "first/one.txt"));

    WriteConfiguration("second", "LogFileEnabled=1\nLogFileName=b.log\nLogFileDirectory=" +
                                     m_dir / "logs" + "\nScanTme=1\n");
    child.Signal(SIGHUP);
    ASSERT_TRUE(WaitForLineEnding(child, " Destination path \"" + m_dir / "second" + "\""));
    ASSERT_TRUE(WaitForLineEnding(
        child, " Unknown key \"ScanTme\" in the [General] section of the configuration file"));
    WriteFile(m_dir / "in/two.txt", "2");
    ASSERT_TRUE(WaitForFile(m_dir / "second/two.txt"));
    EXPECT_FALSE(FileExists(m_dir / "first/two.txt"));
    // The log moved with its settings, and starts with the settings it was opened for.
    ASSERT_TRUE(WaitForLogText(m_dir / "logs/b.log", "two.txt"));
    const std::string log = ReadFile(m_dir / "logs/b.log");
    EXPECT_NE(log.find("Destination path \"" + m_dir / "second" + "\""), std::string::npos);
    EXPECT_NE(log.find("two.txt"), std::string::npos);
    EXPECT_EQ(ReadFile(m_dir / "logs/a.log").find("two.txt"), std::string::npos);

    WriteFile(m_dir / "job.ini", "[General]\nSourcePath=" + m_dir / "in" + "\nDestinationPath=" +
                                     m_dir / "first" + "\nWildCard=*.*\nScanTime=1\n");
    child.Signal(SIGHUP);
    ASSERT_TRUE(WaitForLineEnding(
        child, " The configuration file \"" + m_dir / "job.ini" +
                   "\" was read again and is refused, so the settings stay as they were: A "
                   "valid WildCard must be specified in the [General] section of the "
                   "configuration file. Note *.* is NOT a valid wildcard."));
    WriteFile(m_dir / "in/three.txt", "3");
    ASSERT_TRUE(WaitForFile(m_dir / "second/three.txt"));

    child.Signal(SIGTERM);
    const int status = child.Wait();
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_TRUE(child.Lines().back().ends_with(" Sorvane shutdown")) << child.Lines().back();
    EXPECT_EQ(child.Errors(), "");
}

// A reload may name a folder on another file system: that is the user's choice, not a file system
// that went away under the old name, so files move there at once.
TEST_F(ReloadTest, SighupToADestinationOnAnotherFileSystemMovesThere) {
    const TempDir memory("/dev/shm");
    ASSERT_NE(DeviceOf(m_dir.Path()), DeviceOf(memory.Path()));
    WriteConfiguration("first");
    ChildProcess child(
        {SORVANE_BINARY, "--headless", "job.ini"}, m_dir.Path(),
        {"DISPLAY=", "WAYLAND_DISPLAY=", "LC_ALL=C", "XDG_RUNTIME_DIR=" + m_runtime.Path()});
    ASSERT_GE(child.WaitForLines(6).size(), 6u) << child.Errors();
    WriteFile(m_dir / "in/one.txt", "1");
    ASSERT_TRUE(WaitForFile(m_dir / "first/one.txt"));

    WriteFile(m_dir / "job.ini", "[General]\nSourcePath=" + m_dir / "in" + "\nDestinationPath=" +
                                     memory.Path() + "\nWildCard=*.txt\nScanTime=1\nQuietIdle=1\n");
    child.Signal(SIGHUP);
    ASSERT_TRUE(WaitForLineEnding(child, " Destination path \"" + memory.Path() + "\""));
    WriteFile(m_dir / "in/two.txt", "2");
    EXPECT_TRUE(WaitForFile(memory / "two.txt"));

    child.Signal(SIGTERM);
    child.Wait();
    for (const std::string& line : child.Lines())
        EXPECT_EQ(line.find("is now on another file system"), std::string::npos) << line;
}

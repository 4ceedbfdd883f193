#include <gtest/gtest.h>
#include <stdlib.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include "app/CJob.h"
#include "events/CEventHub.h"
#include "support/TestSupport.h"

namespace {

// A job moving from in to the folder the file names, with or without its log, and cycling
// without a pause, so that reloads meet cycles in every state.
class JobReloadTest : public testing::Test {
protected:
    JobReloadTest() {
        for (const char* folder : {"in", "a", "b", "logs"})
            std::filesystem::create_directories(m_dir / folder);
    }
    ~JobReloadTest() override { m_events.Close(); }

    void WriteConfiguration(const std::string& destination, const std::string& logName) {
        WriteFile(m_dir / "job.ini",
                  "[General]\nSourcePath=" + m_dir / "in" + "\nDestinationPath=" +
                      m_dir / destination + "\nWildCard=*.txt\nScanTime=0\nQuietIdle=1\n" +
                      (logName.empty() ? ""
                                       : "LogFileEnabled=1\nLogFileName=" + logName +
                                             "\nLogFileDirectory=" + m_dir / "logs\n"));
    }

    // Opens the file as a start does, and starts the worker.
    bool Start(CJob& job) {
        job.SetPathName(m_dir / "job.ini");
        std::string refusal;
        if (!job.Open(m_dir / "job.ini", refusal)) return false;
        job.StartMover();
        return true;
    }

    // Puts a file in the source; whether it reaches the folder within a generous guard.
    bool Moves(const std::string& name, const std::string& folder) {
        WriteFile(m_dir / "in" + "/" + name, "x");
        for (int i = 0; i < 300; ++i) {
            if (FileExists(m_dir / folder + "/" + name)) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        return false;
    }

    // Whether an event of the list has this text.
    bool Listed(const std::string& text) {
        m_events.Flush();
        for (std::size_t i = 0; i < m_events.GetEventCount(); ++i)
            if (m_events.GetEvent(i).text == text) return true;
        return false;
    }

    TempDir m_dir;
    RuntimeDir m_runtime;
    CEventHub m_events;
};

}  // namespace

// The worker takes reloaded settings up between two cycles, and the log moves with them; run
// under TSan this is also the test that nothing of the settings is shared unguarded.
TEST_F(JobReloadTest, ReloadsWhileTheWorkerCyclesTakeEffectAtTheNextCycle) {
    WriteConfiguration("a", "first.log");
    CJob job(m_events);
    ASSERT_TRUE(Start(job));

    for (int i = 0; i < 40; ++i) {
        const char* logs[] = {"first.log", "", "second.log", "first.log"};
        WriteConfiguration(i % 2 ? "b" : "a", logs[i % 4]);
        job.Reload();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    WriteConfiguration("b", "last.log");
    job.Reload();
    EXPECT_TRUE(Moves("moved.txt", "b"));
    job.ShutDown();
    EXPECT_TRUE(Listed("Destination path \"" + m_dir / "b" + "\""));
    EXPECT_NE(ReadFile(m_dir / "logs/last.log").find("moved.txt"), std::string::npos);
}

TEST_F(JobReloadTest, ARefusedFileKeepsTheSettingsAndSaysWhy) {
    WriteConfiguration("a", "");
    CJob job(m_events);
    ASSERT_TRUE(Start(job));
    std::filesystem::remove(m_dir / "job.ini");
    job.Reload();
    EXPECT_TRUE(Moves("kept.txt", "a"));
    job.ShutDown();
    EXPECT_TRUE(Listed("The configuration file \"" + m_dir / "job.ini" +
                       "\" was read again and is refused, so the settings stay as they were: "
                       "Unable to open the specified configuration file \"" +
                       m_dir / "job.ini" + "\""));
}

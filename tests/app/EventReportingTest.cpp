#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "app/CHeadlessView.h"
#include "app/CJob.h"
#include "app/CQueueReporter.h"
#include "events/CEventHub.h"
#include "platform/CNamedLock.h"
#include "support/FixedClock.h"
#include "support/TestSupport.h"

namespace {

// Reads a pipe to its end on a thread of its own, so that a writer never finds it full.
class PipeReader {
public:
    PipeReader() {
        int ends[2];
        if (pipe2(ends, O_CLOEXEC) != 0) std::abort();
        m_readFd = ends[0];
        m_writeFd = ends[1];
        m_thread = std::thread([this] {
            char buffer[4096];
            ssize_t count;
            while ((count = read(m_readFd, buffer, sizeof buffer)) > 0)
                m_text.append(buffer, std::size_t(count));
        });
    }
    ~PipeReader() { CloseAndRead(); }

    int WriteFd() const { return m_writeFd; }

    // Closes the writing end and returns everything written, one entry a line.
    std::vector<std::string> CloseAndRead() {
        if (m_writeFd >= 0) {
            close(m_writeFd);
            m_writeFd = -1;
            m_thread.join();
            close(m_readFd);
        }
        std::vector<std::string> lines;
        std::istringstream stream(m_text);
        for (std::string line; std::getline(stream, line);) lines.push_back(line);
        return lines;
    }

private:
    int m_readFd = -1;
    int m_writeFd = -1;
    std::string m_text;
    std::thread m_thread;
};

// The event texts of standard output lines or log records: what follows the label, the date
// and the time of the C locale (which hold no blank).
std::string TextOf(const std::string& line) {
    const std::size_t date = 11;
    const std::size_t blank = line.find(' ', line.find(' ', date + 1) + 1);
    return line.substr(blank + 1, line.find_last_not_of(" \r") - blank);
}

// The texts of the log's records in the order written, for a ring that has not wrapped.
std::vector<std::string> LogTexts(const std::string& path) {
    const std::string log = ReadFile(path);
    std::vector<std::string> texts;
    for (std::size_t at = 23; at + 1002 <= log.size(); at += 1002)
        texts.push_back(TextOf(log.substr(at, 1000)));
    return texts;
}

class EventReportingTest : public testing::Test {
protected:
    EventReportingTest() {
        setenv("XDG_RUNTIME_DIR", m_dir.Path().c_str(), 1);
        m_events.AddSink(&m_terminal);
    }
    ~EventReportingTest() override { m_events.Close(); }

    // The text of the newest event once everything reported has arrived.
    CEventRow Newest() {
        m_events.Flush();
        return m_events.GetEvent(0);
    }

    // The log is opened as the worker's first cycle opens it.
    void OpenLog() {
        m_events.PrepareLog(m_dir.Path(), "events.log");
        ASSERT_EQ(m_events.OpenLog([] { return true; }), 1);
    }

    FixedClock m_clock;
    TempDir m_dir;
    PipeReader m_stdout;
    CHeadlessView m_terminal{m_stdout.WriteFd()};
    CEventHub m_events;
    CQueueReporter m_reporter{m_events};
};

}  // namespace

TEST_F(EventReportingTest, StampsTheLocaleDateAndTimeOfTheReport) {
    m_reporter.ReportWarning("x");
    const CEventRow row = Newest();
    EXPECT_EQ(row.type, Warning);
    EXPECT_EQ(row.date, "12/15/26");
    EXPECT_EQ(row.time, "16:51:52");
}

TEST_F(EventReportingTest, KeepsTheNewestThousand) {
    for (int i = 0; i <= 1000; ++i) m_reporter.ReportInformation("event %d", i);
    EXPECT_EQ(Newest().text, "event 1000");
    ASSERT_EQ(m_events.GetEventCount(), 1000u);
    EXPECT_EQ(m_events.GetEvent(999).text, "event 1");
}

TEST_F(EventReportingTest, OnlyTheFormatIsInterpreted) {
    m_reporter.ReportWarning("Attempting to move file \"%s\" to \"%s\"", "100%s%n%d.txt", "/o%ut");
    EXPECT_EQ(Newest().text, "Attempting to move file \"100%s%n%d.txt\" to \"/o%ut\"");
}

TEST_F(EventReportingTest, TextsAreCutAt2047Characters) {
    const std::string longest(2047, 'a');
    m_reporter.ReportInformation("%s", longest.c_str());
    EXPECT_EQ(Newest().text, longest);
    m_reporter.ReportInformation("%s%s", longest.c_str(), "overflow");
    EXPECT_EQ(Newest().text, longest);
}

// The list, the log and the terminal hold the events of both threads whole, each thread's in
// its own order, and all three in one and the same order.
TEST_F(EventReportingTest, EventsFromTwoThreadsReachEveryOutputInOneOrder) {
    OpenLog();
    const auto report = [this](const char* who) {
        for (int i = 0; i < 400; ++i) m_reporter.ReportWarning("%s %d", who, i);
    };
    std::thread worker(report, "worker");
    report("ui");
    worker.join();
    m_events.Flush();
    ASSERT_EQ(m_events.GetEventCount(), 800u);
    std::vector<std::string> listed;
    for (std::size_t row = 800; row-- > 0;) listed.push_back(m_events.GetEvent(row).text);
    int next[2] = {0, 0};
    for (const std::string& text : listed) {
        const int who = text.rfind("worker", 0) == 0 ? 0 : 1;
        EXPECT_EQ(text.substr(text.find(' ') + 1), std::to_string(next[who]++));
    }
    m_events.Close();
    EXPECT_EQ(LogTexts(m_dir / "events.log"), listed);
    std::vector<std::string> printed;
    for (const std::string& line : m_stdout.CloseAndRead()) printed.push_back(TextOf(line));
    EXPECT_EQ(printed, listed);
}

// A close right after a burst of reports loses none of them, and the shutdown is the last
// event everywhere even while the worker was still reporting when it was asked to stop.
TEST_F(EventReportingTest, ShutdownWithABacklogLosesNothing) {
    OpenLog();
    class BusyJob : public CJob {
    public:
        using CJob::CJob;
        // Cycles without a pause (ScanTime 0), fewer than the log's ring holds.
        CycleOutcome RunCycle(CStopSignal) override {
            if (m_nCycles < 3000) GetReporter().ReportInformation("cycle %d", m_nCycles++);
            return {};
        }
        std::atomic<int> m_nCycles = 0;
    } job(m_events);
    job.StartMover();
    while (m_events.GetEventCount() < 100) std::this_thread::yield();
    job.ShutDown();
    m_events.Close();

    // The start-up events, every cycle's in order, the shutdown.
    const std::vector<std::string> logged = LogTexts(m_dir / "events.log");
    const std::size_t first =
        std::size_t(std::find(logged.begin(), logged.end(), "cycle 0") - logged.begin());
    ASSERT_EQ(logged.size(), first + std::size_t(job.m_nCycles) + 1);
    for (int cycle = 0; cycle < job.m_nCycles; ++cycle)
        EXPECT_EQ(logged[first + std::size_t(cycle)], "cycle " + std::to_string(cycle));
    EXPECT_EQ(logged.back(), "Sorvane shutdown");
    std::vector<std::string> printed;
    for (const std::string& line : m_stdout.CloseAndRead()) printed.push_back(TextOf(line));
    EXPECT_EQ(printed, logged);
}

// Another Sorvane's log of the same name keeps the opening waiting, said once; a stop ends it.
TEST_F(EventReportingTest, WaitForTheLogsNameIsToldOnceAndCanBeGivenUp) {
    CNamedLock other;
    std::string refusal;
    ASSERT_EQ(other.Acquire("events.log", refusal), 1);
    m_events.PrepareLog(m_dir.Path(), "events.log");
    std::atomic<bool> running{true};
    int opened = -1;
    std::thread worker([&] { opened = m_events.OpenLog([&] { return running.load(); }); });
    while (m_events.GetEventCount() == 0) m_events.Flush();
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    running = false;
    worker.join();
    EXPECT_EQ(opened, 0);
    m_events.Flush();
    ASSERT_EQ(m_events.GetEventCount(), 1u);
    EXPECT_EQ(m_events.GetEvent(0).type, Warning);
    EXPECT_EQ(m_events.GetEvent(0).text,
              "Waiting for another Sorvane using the log file name \"events.log\"");
    EXPECT_FALSE(FileExists(m_dir / "events.log"));
}

TEST_F(EventReportingTest, ALogThatCannotBeOpenedIsOneWarning) {
    m_events.PrepareLog(m_dir / "missing", "events.log");
    m_reporter.ReportInformation("before");
    ASSERT_EQ(m_events.OpenLog([] { return true; }), 1);
    m_reporter.ReportInformation("after");
    m_events.Flush();
    ASSERT_EQ(m_events.GetEventCount(), 3u);
    EXPECT_EQ(m_events.GetEvent(1).type, Warning);
    EXPECT_EQ(m_events.GetEvent(1).text, "Unable to use the log file \"" + m_dir / "missing" +
                                             "/events.log\": No such file or directory");
}

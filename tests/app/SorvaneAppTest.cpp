/*
 * Runs the application from start to exit with a front end that records calls instead of showing
 * windows, then checks the order of the calls, the events and the message boxes. Run holds the
 * application until enough events are listed, and Stop copies the list for the checks made after
 * Main has returned. Further tests build a CJob directly to check the scan interval, the name
 * taken from a path, and how pausing, resuming and Scan Now act on a running worker.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "app/CJob.h"
#include "app/CSorvaneApp.h"
#include "app/IFrontEnd.h"
#include "events/CEventHub.h"
#include "events/IEventSink.h"
#include "platform/MessageBox.h"
#include "support/TestSupport.h"

namespace {

// A front end that records what the application asks of it, and the events listed when the
// windows went.
class RecordingFrontEnd : public IFrontEnd {
public:
    bool Start(CEventHub& events) override {
        m_calls.push_back("Start");
        m_pEvents = &events;
        return true;
    }
    bool HasWindows() const override { return false; }
    void AnswerStarts(CSingleInstance&) override {}
    void SetJob(CJob& job) override { m_calls.push_back("SetJob " + job.GetJobName()); }
    void SetJobTitle(const std::string& title) override {
        m_calls.push_back("SetJobTitle " + title);
    }
    // The worker runs by then, so its first event may already be there too.
    void HideMainWindow() override {
        m_calls.push_back("HideMainWindow");
        m_eventsWhenHidden = ListedEvents();
    }
    // Six events belong to the start-up, so a seventh shows that something beyond them has
    // arrived. The function passed in is not called.
    void Run(const std::function<void()>&) override {
        m_calls.push_back("Run");
        // The worker's first cycle reports before the user shuts down.
        while (ListedEvents() < 7) std::this_thread::yield();
    }
    void HideWindows() override { m_calls.push_back("HideWindows"); }
    void Stop() override {
        m_calls.push_back("Stop");
        // The hub lists the newest event at index 0, so walking down from the end stores the
        // oldest first. Testing before the decrement keeps the unsigned index from wrapping: three
        // events visit 2, 1, 0, and an empty list visits none.
        for (std::size_t i = ListedEvents(); i-- > 0;) {
            m_events.push_back(m_pEvents->GetEvent(i).text);
            m_types.push_back(m_pEvents->GetEvent(i).type);
        }
    }
    // Flushes the hub before counting, so that events reported but not yet listed are included.
    std::size_t ListedEvents() {
        m_pEvents->Flush();
        return m_pEvents->GetEventCount();
    }

    std::vector<std::string> m_calls;
    std::vector<std::string> m_events;  // oldest first
    std::vector<int> m_types;           // of m_events
    std::size_t m_eventsWhenHidden = 0;
    // Borrowed from the application and null until Start, which must therefore come before any
    // call that reads events.
    CEventHub* m_pEvents = nullptr;
};

class SorvaneAppTest : public testing::Test {
protected:
    // Collects the texts of message boxes for the checks. The handler captures this fixture, so
    // TearDown has to put the previous one back before the fixture is destroyed.
    void SetUp() override {
        m_previous =
            SetMessageBoxHandler([this](const std::string& t) { m_messages.push_back(t); });
    }
    void TearDown() override { SetMessageBoxHandler(m_previous); }

    // Each call runs a new application, but m_frontEnd and m_messages belong to the fixture and
    // keep growing over several calls in one test.
    int RunWith(const std::vector<std::string>& arguments) {
        return CSorvaneApp(m_frontEnd).Main(CCommandLineInfo::Parse(arguments));
    }

    TempDir m_dir;
    RecordingFrontEnd m_frontEnd;
    std::vector<std::string> m_messages;
    MessageBoxHandler m_previous;
};

}  // namespace

TEST_F(SorvaneAppTest, VersionText) {
    EXPECT_EQ(CSorvaneApp::GetVersionText(), "1.01");
}

TEST_F(SorvaneAppTest, StartsAnnouncesAndShutsDownInOrder) {
    const std::string ini = m_dir / "mover.ini";
    // The missing source makes the first cycle report at once, and the hour until the next scan
    // keeps a second report out of the list compared below.
    WriteFile(ini, "[General]\nSourcePath=" + m_dir / "missing" +
                       "\nDestinationPath=/out\n"
                       "WildCard=*.txt\nScanTime=3600\n");
    // The option is passed over and the first path wins, so neither "--ignored" nor "second.ini"
    // shows up in the events.
    EXPECT_EQ(RunWith({"--ignored", ini, "second.ini"}), 0);

    EXPECT_EQ(m_frontEnd.m_calls,
              (std::vector<std::string>{"Start", "SetJobTitle mover.ini", "SetJob mover",
                                        "HideMainWindow", "Run", "HideWindows", "Stop"}));
    // A lower bound only, because the worker may already have added to the six start-up events.
    EXPECT_GE(m_frontEnd.m_eventsWhenHidden, 6u);
    const std::vector<std::string> expected = {
        "Sorvane v1.01 started",
        "Using configuration file \"" + ini + "\"",
        "Source path \"" + m_dir / "missing" + "\"",
        "Destination path \"/out\"",
        "Wild card \"*.txt\"",
        "Scan Time: 3600 seconds",
        "The source path \"" + m_dir / "missing" +
            "\" is not accessible! I will try again in 3600 seconds.",
        "Reason: No such file or directory (opening the folder)",
        "Sorvane shutdown",
    };
    EXPECT_EQ(m_frontEnd.m_events, expected);
    EXPECT_TRUE(m_messages.empty());
}

// Root moving files through a folder others may change is warned of once per folder, after
// the start-up events and before anything the worker reports.
TEST_F(SorvaneAppTest, WarnsAsRootOfFoldersOthersMayChange) {
    if (geteuid() != 0) GTEST_SKIP() << "the warning is for root only";
    const std::string shared = m_dir / "shared";
    // The parent comes first, as mkdir makes one level only. It lies above both the source and the
    // destination and yet is to be named once; the 0755 folder is not to be named at all.
    for (const auto& [folder, mode] :
         {std::pair{shared, 0777}, {shared + "/in", 0777}, {shared + "/out", 0755}}) {
        ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
        // The mode is set separately because mkdir applies the umask: with 022, a requested 0777
        // would end up as 0755.
        ASSERT_EQ(chmod(folder.c_str(), static_cast<mode_t>(mode)), 0);
    }
    const std::string ini = m_dir / "mover.ini";
    WriteFile(ini, "[General]\nSourcePath=" + shared + "/in\nDestinationPath=" + shared +
                       "/out\nWildCard=*.txt\nScanTime=3600\n");
    EXPECT_EQ(RunWith({ini}), 0);

    const std::string warning =
        "\" can be changed by other users (theirs, or writable by others without the sticky "
        "bit): moving files through it as root is unsafe";
    const std::vector<std::string> expected = {
        "Sorvane v1.01 started",
        "Using configuration file \"" + ini + "\"",
        "Source path \"" + shared + "/in\"",
        "Destination path \"" + shared + "/out\"",
        "Wild card \"*.txt\"",
        "Scan Time: 3600 seconds",
        "The folder \"" + shared + warning,
        "The folder \"" + shared + "/in" + warning,
    };
    // Eight expected events and the shutdown make at least nine. Stopping here when there are
    // fewer keeps the iterator ranges below within the vectors.
    ASSERT_GE(m_frontEnd.m_events.size(), expected.size() + 1);
    // Compares only the leading events: Run may return on the warnings alone, so how much the
    // worker has reported before the shutdown varies.
    EXPECT_EQ(std::vector<std::string>(m_frontEnd.m_events.begin(),
                                       m_frontEnd.m_events.begin() + expected.size()),
              expected);
    EXPECT_EQ(
        std::vector<int>(m_frontEnd.m_types.begin(), m_frontEnd.m_types.begin() + expected.size()),
        (std::vector<int>{Information, Information, Information, Information, Information,
                          Information, Warning, Warning}));
    EXPECT_EQ(m_frontEnd.m_events.back(), "Sorvane shutdown");
    EXPECT_TRUE(m_messages.empty());
}

TEST_F(SorvaneAppTest, RefusedConfigurationTearsTheWindowsDownWithoutEvents) {
    const std::string ini = m_dir / "bad.ini";
    // Leaves out DestinationPath, the setting the refusal names.
    WriteFile(ini, "[General]\nSourcePath=/in\n");
    EXPECT_EQ(RunWith({ini}), 1);
    // The front end is started before the file is judged, so a refusal still has to stop it; no
    // job is set and Run is not reached.
    EXPECT_EQ(m_frontEnd.m_calls, (std::vector<std::string>{"Start", "Stop"}));
    // Stop has copied the list by now, so empty means that the refusal went to the message box
    // alone.
    EXPECT_TRUE(m_frontEnd.m_events.empty());
    EXPECT_EQ(m_messages,
              std::vector<std::string>{"A DestinationPath must be specified in the [General] "
                                       "section of the configuration file"});
}

TEST_F(SorvaneAppTest, NoPathIsRefusedBeforeAnyWindow) {
    // Arguments that begin with a dash do not count as a path, so the second list is refused like
    // the empty one.
    for (const auto& arguments :
         {std::vector<std::string>{}, std::vector<std::string>{"-a", "--headless"}}) {
        m_messages.clear();
        EXPECT_EQ(RunWith(arguments), 1);
        EXPECT_EQ(m_messages, std::vector<std::string>{
                                  "A Configuration file must be specified on the command line."});
    }
    // Not even Start was called, unlike for a file that is refused.
    EXPECT_TRUE(m_frontEnd.m_calls.empty());
}

TEST_F(SorvaneAppTest, ScanTimeSetsTheWrappingInterval) {
    // Its cycles do nothing.
    class IdleJob : public CJob {
    public:
        using CJob::CJob;
        // Keeps the worker from scanning with settings that name no folders, since only the
        // interval matters here.
        CycleOutcome RunCycle(CStopSignal) override { return {}; }
    };
    // The interval is the scan time times 1000 in 32 bits. 4294967 gives 4294967000, which still
    // fits; 4294968 gives 4294968000, which wraps by 4294967296 to 704.
    const struct {
        std::uint32_t scanTime, interval;
    } cases[] = {
        {0, 0}, {5, 5000}, {4294967, 4294967000u}, {4294968, 704}, {4294967295u, 4294966296u}};
    for (const auto& c : cases) {
        CEventHub events;
        CSettings settings;
        settings.m_nScanTime = c.scanTime;
        IdleJob job(events, settings);
        // The scan time given to the constructor takes effect only in StartMover; until then the
        // interval is 100.
        EXPECT_EQ(job.GetWorker().GetInterval(), 100u);
        job.StartMover();
        EXPECT_EQ(job.GetWorker().GetInterval(), c.interval) << c.scanTime;
        job.ShutDown();
    }
}

TEST(Job, JobNameIsTheTitleWithoutIni) {
    // One lower-case ".ini" is cut from the end, so "a.ini.ini" keeps its first. A file named just
    // ".ini" keeps its whole name, and a newline stays as it is.
    const struct {
        const char* path;
        const char* name;
    } cases[] = {
        {"/etc/sorvane/scanner.ini", "scanner"},
        {"/etc/sorvane/scanner.INI", "scanner.INI"},
        {"/x/a.ini.ini", "a.ini"},
        {"/x/.ini", ".ini"},
        {"/x/photos", "photos"},
        {"/x/in\nbox.ini", "in\nbox"},
    };
    CEventHub events;
    CJob job(events);
    for (const auto& c : cases) {
        job.SetPathName(c.path);
        EXPECT_EQ(job.GetJobName(), c.name) << c.path;
    }
}

namespace {

// Counts every event by its text, however many a job scanning without a pause reports: the
// event list keeps only the last thousand.
class EventCounter : public IEventSink {
public:
    // The lock lets rows arrive on one thread while the test reads counts on another.
    bool OnEvents(const std::vector<CEventRow>& rows) override {
        std::lock_guard<std::mutex> lock(m_mutex);
        for (const CEventRow& row : rows) ++m_counts[row.text];
        return false;
    }
    int Count(const std::string& text) {
        std::lock_guard<std::mutex> lock(m_mutex);
        const auto found = m_counts.find(text);
        return found == m_counts.end() ? 0 : found->second;
    }

private:
    std::mutex m_mutex;
    std::map<std::string, int> m_counts;
};

}  // namespace

// A paused job moves nothing until its pause ends by Resume or by Scan Now, reports the pause
// and its end once each, and moves the waiting file at once after; Scan Now also cuts an
// hour's wait short.
TEST(Job, PauseHoldsMovesUntilResumeOrScanNow) {
    enum class End { kResume, kScanNow };
    const struct {
        const char* name;
        std::uint32_t scanTime;
        bool pause;
        End end;
    } cases[] = {
        {"scanning without a pause, resumed", 0, true, End::kResume},
        {"scanning without a pause, Scan Now", 0, true, End::kScanNow},
        {"an hour's wait, paused, Scan Now", 3600, true, End::kScanNow},
        {"an hour's wait, Scan Now", 3600, false, End::kScanNow},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        ASSERT_EQ(mkdir((dir / "in").c_str(), 0755), 0);
        ASSERT_EQ(mkdir((dir / "out").c_str(), 0755), 0);
        // Declared before the hub, which holds its address, so that it is destroyed after the hub.
        EventCounter counter;
        CEventHub events;
        // Added before the worker starts, so that no event goes uncounted.
        events.AddSink(&counter);
        CSettings settings;
        settings.m_strSourcePath = dir / "in";
        settings.m_strDestinationPath = dir / "out";
        settings.m_strWildCard = "*.txt";
        settings.m_nScanTime = c.scanTime;
        CJob job(events, settings);
        const auto count = [&](const std::string& text) {
            events.Flush();
            return counter.Count(text);
        };
        const auto waitFor = [](const std::function<bool()>& done) {
            while (!done()) std::this_thread::sleep_for(std::chrono::milliseconds(5));
        };
        job.StartMover();
        // Waits until the first cycle is over. Otherwise that cycle could pick up the file written
        // below, and the case with an hour's wait and no pause would fail.
        waitFor([&] { return count("0 file(s) moved") > 0; });
        if (c.pause) {
            job.SetPaused(true);
            EXPECT_TRUE(job.IsPaused());
            // Waits for the event and not just for IsPaused, because a cycle already under way
            // could still move the file.
            waitFor([&] { return count("Paused") == 1; });
        }
        WriteFile(dir / "in/a.txt", "a");
        // Time enough for a worker that scans without a pause to take the file if the pause did
        // not hold.
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        EXPECT_TRUE(FileExists(dir / "in/a.txt"));
        if (c.end == End::kResume)
            job.SetPaused(false);
        else
            job.ScanNow();
        EXPECT_FALSE(job.IsPaused());
        waitFor([&] { return FileExists(dir / "out/a.txt"); });
        if (c.pause) waitFor([&] { return count("Resumed") == 1; });
        job.ShutDown();
        // Counted after the shutdown, when no further cycle can add a second report. The case
        // without a pause expects neither text, so Scan Now alone must not report "Resumed".
        EXPECT_EQ(count("Paused"), c.pause ? 1 : 0);
        EXPECT_EQ(count("Resumed"), c.pause ? 1 : 0);
    }
}

#include <errno.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "app/CQueueReporter.h"
#include "app/CSourceArrivals.h"
#include "app/CWorker.h"
#include "config/CSettings.h"
#include "events/CEventHub.h"
#include "platform/Clock.h"
#include "platform/SysCalls.h"
#include "support/TestSupport.h"

namespace {

// Waits until counter reaches count; false when it has not within a minute, which no test here
// comes near: a worker that stopped cycling fails the test instead of hanging it.
bool Reaches(const std::atomic<int>& counter, int count) {
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    while (counter < count) {
        if (std::chrono::steady_clock::now() > giveUp) return false;
        std::this_thread::sleep_for(std::chrono::microseconds(100));
    }
    return true;
}

// Counts its cycles and the pauses it reports; the first `settlingCycles` find a file that has
// just settled.
class CountingWorker {
public:
    explicit CountingWorker(std::uint32_t interval, int settlingCycles = 0)
        : m_settling(settlingCycles) {
        m_worker.SetInterval(interval);
        m_worker.ReportPauses([this](bool paused) { ++(paused ? m_pauses : m_resumes); });
    }

    std::atomic<int> m_cycles{0};
    std::atomic<int> m_pauses{0};
    std::atomic<int> m_resumes{0};

private:
    const int m_settling;

public:
    // Last, so that its thread stops before the counts go.
    CWorker m_worker{[this](CStopSignal) {
        CycleOutcome outcome;
        if (++m_cycles <= m_settling) outcome.nextSettledAt = ClockNow();
        return outcome;
    }};
};

constexpr std::uint32_t kLongestPause = 4294967000u;

// Long enough for thousands of cycles that do not wait.
constexpr std::chrono::milliseconds kQuiet(300);

}  // namespace

// A worker that would pause for about 50 days after each cycle runs only the cycles that
// something cuts that pause short for: a settled file (with arrivals followed or not), Scan Now,
// a restart. Stop ends the pause at once.
TEST(Worker, RunsTheCyclesThatEndTheLongestPause) {
    const struct {
        const char* label;
        int settlingCycles;
        bool followArrivals;
        void (*act)(CountingWorker& counting);
        int cycles;
    } cases[] = {
        {"StartTwiceKeepsOneThread", 0, false,
         [](CountingWorker& counting) {
             ASSERT_EQ(counting.m_worker.Start(), 1);
             EXPECT_EQ(counting.m_worker.Start(), 0);
             ASSERT_TRUE(Reaches(counting.m_cycles, 1));
         },
         1},
        {"StopCutsThePauseShort", 0, false,
         [](CountingWorker& counting) {
             ASSERT_EQ(counting.m_worker.Start(), 1);
             ASSERT_TRUE(Reaches(counting.m_cycles, 1));
         },
         1},
        {"ASettledFileEndsThePauseWithoutArrivals", 4, false,
         [](CountingWorker& counting) {
             ASSERT_EQ(counting.m_worker.Start(), 1);
             ASSERT_TRUE(Reaches(counting.m_cycles, 5));
         },
         5},
        {"ASettledFileEndsThePauseWhereArrivalsAreFollowed", 4, true,
         [](CountingWorker& counting) {
             ASSERT_EQ(counting.m_worker.Start(), 1);
             ASSERT_TRUE(Reaches(counting.m_cycles, 5));
         },
         5},
        {"RestartsAfterStop", 0, false,
         [](CountingWorker& counting) {
             ASSERT_EQ(counting.m_worker.Start(), 1);
             ASSERT_TRUE(Reaches(counting.m_cycles, 1));
             counting.m_worker.Stop();
             ASSERT_EQ(counting.m_worker.Start(), 1);
             ASSERT_TRUE(Reaches(counting.m_cycles, 2));
         },
         2},
        {"ScanNowCutsThePauseShort", 0, false,
         [](CountingWorker& counting) {
             ASSERT_EQ(counting.m_worker.Start(), 1);
             ASSERT_TRUE(Reaches(counting.m_cycles, 1));
             counting.m_worker.ScanNow();
             ASSERT_TRUE(Reaches(counting.m_cycles, 2));
         },
         2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        TempDir dir;
        CSettings settings;
        settings.m_strSourcePath = dir.Path();
        CEventHub events;
        CQueueReporter reporter(events);
        CSourceArrivals arrivals(settings, reporter);
        CountingWorker counting(kLongestPause, c.settlingCycles);
        if (c.followArrivals) {
            arrivals.Follow();
            counting.m_worker.FollowArrivals(&arrivals);
        }
        c.act(counting);
        counting.m_worker.Stop();
        EXPECT_EQ(counting.m_cycles, c.cycles);
        EXPECT_EQ(counting.m_pauses, 0);
    }
}

TEST(Worker, StopWithoutStartReturns) {
    CountingWorker counting(kLongestPause);
    counting.m_worker.Stop();
    counting.m_worker.Stop();
    EXPECT_EQ(counting.m_cycles, 0);
}

TEST(Worker, NoCycleAfterStopReturns) {
    CountingWorker counting(0);
    ASSERT_EQ(counting.m_worker.Start(), 1);
    ASSERT_TRUE(Reaches(counting.m_cycles, 100));
    counting.m_worker.Stop();
    const int cycles = counting.m_cycles;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(counting.m_cycles, cycles);
}

// Paused without a pause between cycles: no cycle runs from the report of the pause until its
// end, whether Resume or Scan Now ends it, and each end is reported once and runs a cycle.
TEST(Worker, NoCycleWhilePausedAndOneAfterEitherEnd) {
    for (const bool byScanNow : {false, true}) {
        SCOPED_TRACE(byScanNow ? "Scan Now" : "Resume");
        CountingWorker counting(0);
        ASSERT_EQ(counting.m_worker.Start(), 1);
        ASSERT_TRUE(Reaches(counting.m_cycles, 10));
        counting.m_worker.SetPaused(true);
        EXPECT_TRUE(counting.m_worker.IsPaused());
        ASSERT_TRUE(Reaches(counting.m_pauses, 1));
        const int cycles = counting.m_cycles;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        EXPECT_EQ(counting.m_cycles, cycles);
        EXPECT_EQ(counting.m_resumes, 0);
        if (byScanNow)
            counting.m_worker.ScanNow();
        else
            counting.m_worker.SetPaused(false);
        EXPECT_FALSE(counting.m_worker.IsPaused());
        ASSERT_TRUE(Reaches(counting.m_cycles, cycles + 1));
        ASSERT_TRUE(Reaches(counting.m_resumes, 1));
        counting.m_worker.Stop();
        EXPECT_EQ(counting.m_pauses, 1);
        EXPECT_EQ(counting.m_resumes, 1);
    }
}

// A pause asked for during a cycle ends that cycle between two files without abandoning the file
// in hand, as a stop would; a stop during the pause ends it without a report of its end.
TEST(Worker, APauseEndsTheCycleButNotTheFileInHand) {
    std::atomic<int> cycles{0};
    bool endsCycle = false;
    bool abandonsFile = true;
    CWorker* self = nullptr;
    std::atomic<int> reports{0};
    CWorker worker([&](CStopSignal stop) {
        if (++cycles == 1) {
            self->SetPaused(true);
            endsCycle = stop.EndsCycle();
            abandonsFile = stop.Requested();
        }
        return CycleOutcome{};
    });
    self = &worker;
    worker.ReportPauses([&](bool paused) { reports += paused ? 1 : 100; });
    worker.SetInterval(0);
    ASSERT_EQ(worker.Start(), 1);
    ASSERT_TRUE(Reaches(reports, 1));
    worker.Stop();
    EXPECT_TRUE(endsCycle);
    EXPECT_FALSE(abandonsFile);
    EXPECT_EQ(cycles, 1);
    EXPECT_EQ(reports, 1);
}

// With no pause after a cycle and arrivals followed, the worker waits for what can bring work:
// an arrival, a settling file's time, a stop; and scans without waiting where the source folder
// cannot be watched. A stretch of quiet shows the waits: a worker that does not wait runs
// thousands of cycles in it.
TEST(Worker, WithoutAPauseWaitsForArrivalsWhileTheFolderIsWatched) {
    constexpr int kOverAndOver = -1;
    const struct {
        const char* label;
        int settlingCycles;
        bool watchRefused;
        void (*act)(CountingWorker& counting, const TempDir& source);
        int cycles;  // kOverAndOver: at least the hundred the action waited for
    } cases[] = {
        {"AnEmptySourceIsScannedOnce", 0, false,
         [](CountingWorker& counting, const TempDir&) {
             ASSERT_TRUE(Reaches(counting.m_cycles, 1));
             std::this_thread::sleep_for(kQuiet);
         },
         1},
        {"AnArrivalEndsTheWait", 0, false,
         [](CountingWorker& counting, const TempDir& source) {
             ASSERT_TRUE(Reaches(counting.m_cycles, 1));
             WriteFile(source / "new.txt", "x");
             ASSERT_TRUE(Reaches(counting.m_cycles, 2));
             std::this_thread::sleep_for(kQuiet);
         },
         2},
        {"ASettledFileEndsTheWait", 1, false,
         [](CountingWorker& counting, const TempDir&) {
             ASSERT_TRUE(Reaches(counting.m_cycles, 2));
             std::this_thread::sleep_for(kQuiet);
         },
         2},
        {"AFolderThatCannotBeWatchedIsScannedOverAndOver", 0, true,
         [](CountingWorker& counting, const TempDir&) {
             ASSERT_TRUE(Reaches(counting.m_cycles, 100));
         },
         kOverAndOver},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        TempDir dir;
        CSettings settings;
        settings.m_strSourcePath = dir.Path();
        settings.m_strWildCard = "*.txt";
        settings.m_nWatch = 1;
        CEventHub events;
        CQueueReporter reporter(events);
        CSourceArrivals arrivals(settings, reporter);
        {
            const ScopedSysCalls restore;
            if (c.watchRefused)
                Sys().inotify_add_watch = [](int, const char*, uint32_t) {
                    return errno = ENOSPC, -1;
                };
            arrivals.Follow();
        }
        CountingWorker counting(0, c.settlingCycles);
        counting.m_worker.FollowArrivals(&arrivals);
        ASSERT_EQ(counting.m_worker.Start(), 1);
        c.act(counting, dir);
        counting.m_worker.Stop();
        if (c.cycles == kOverAndOver)
            EXPECT_GE(counting.m_cycles, 100);
        else
            EXPECT_EQ(counting.m_cycles, c.cycles);
    }
}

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
#include "support/TestSupport.h"

namespace {

// Counts its cycles and the pauses it reports; the first `settlingCycles` find a file that has
// just settled.
class CountingWorker {
public:
    explicit CountingWorker(std::uint32_t interval, int settlingCycles = 0)
        : m_settling(settlingCycles) {
        m_worker.SetInterval(interval);
        m_worker.ReportPauses([this](bool paused) { ++(paused ? m_pauses : m_resumes); });
    }

    static void WaitFor(const std::atomic<int>& counter, int count) {
        while (counter < count) std::this_thread::yield();
    }
    void WaitForCycles(int count) const { WaitFor(m_cycles, count); }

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

}  // namespace

TEST(Worker, StartTwiceKeepsOneThread) {
    CountingWorker counting(kLongestPause);
    EXPECT_EQ(counting.m_worker.Start(), 1);
    EXPECT_EQ(counting.m_worker.Start(), 0);
    counting.WaitForCycles(1);
    counting.m_worker.Stop();
    EXPECT_EQ(counting.m_cycles, 1);
}

TEST(Worker, StopWithoutStartReturns) {
    CountingWorker counting(kLongestPause);
    counting.m_worker.Stop();
    counting.m_worker.Stop();
    EXPECT_EQ(counting.m_cycles, 0);
}

TEST(Worker, StopCutsTheLongestPauseShort) {
    CountingWorker counting(kLongestPause);
    ASSERT_EQ(counting.m_worker.Start(), 1);
    counting.WaitForCycles(1);
    counting.m_worker.Stop();  // would wait about 50 days if the pause were not cut short
    EXPECT_EQ(counting.m_cycles, 1);
}

// A cycle that passed over a file still settling pauses only until it has settled: here at once,
// four times, with arrivals followed or not.
TEST(Worker, ASettledFileEndsThePauseWhereArrivalsAreFollowed) {
    TempDir dir;
    CSettings settings;
    settings.m_strSourcePath = dir.Path();
    CEventHub events;
    CQueueReporter reporter(events);
    CSourceArrivals arrivals(settings, reporter);
    arrivals.Follow();
    CountingWorker counting(kLongestPause, 4);
    counting.m_worker.FollowArrivals(&arrivals);
    ASSERT_EQ(counting.m_worker.Start(), 1);
    counting.WaitForCycles(5);
    counting.m_worker.Stop();
    EXPECT_EQ(counting.m_cycles, 5);
}

TEST(Worker, ASettledFileEndsThePauseWithoutArrivals) {
    CountingWorker counting(kLongestPause, 4);
    ASSERT_EQ(counting.m_worker.Start(), 1);
    counting.WaitForCycles(5);
    counting.m_worker.Stop();
    EXPECT_EQ(counting.m_cycles, 5);
}

TEST(Worker, NoCycleAfterStopReturns) {
    CountingWorker counting(0);
    ASSERT_EQ(counting.m_worker.Start(), 1);
    counting.WaitForCycles(100);
    counting.m_worker.Stop();
    const int cycles = counting.m_cycles;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(counting.m_cycles, cycles);
}

TEST(Worker, RestartsAfterStop) {
    CountingWorker counting(kLongestPause);
    ASSERT_EQ(counting.m_worker.Start(), 1);
    counting.WaitForCycles(1);
    counting.m_worker.Stop();
    ASSERT_EQ(counting.m_worker.Start(), 1);
    counting.WaitForCycles(2);
    counting.m_worker.Stop();
    EXPECT_EQ(counting.m_cycles, 2);
}

TEST(Worker, ScanNowCutsTheLongestPauseShort) {
    CountingWorker counting(kLongestPause);
    ASSERT_EQ(counting.m_worker.Start(), 1);
    counting.WaitForCycles(1);
    counting.m_worker.ScanNow();
    counting.WaitForCycles(2);  // would wait about 50 days if the pause were not cut short
    counting.m_worker.Stop();
    EXPECT_EQ(counting.m_cycles, 2);
    EXPECT_EQ(counting.m_pauses, 0);
}

// Paused without a pause between cycles: no cycle runs from the report of the pause until its
// end, whether Resume or Scan Now ends it, and each end is reported once and runs a cycle.
TEST(Worker, NoCycleWhilePausedAndOneAfterEitherEnd) {
    for (const bool byScanNow : {false, true}) {
        SCOPED_TRACE(byScanNow ? "Scan Now" : "Resume");
        CountingWorker counting(0);
        ASSERT_EQ(counting.m_worker.Start(), 1);
        counting.WaitForCycles(10);
        counting.m_worker.SetPaused(true);
        EXPECT_TRUE(counting.m_worker.IsPaused());
        CountingWorker::WaitFor(counting.m_pauses, 1);
        const int cycles = counting.m_cycles;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        EXPECT_EQ(counting.m_cycles, cycles);
        EXPECT_EQ(counting.m_resumes, 0);
        if (byScanNow)
            counting.m_worker.ScanNow();
        else
            counting.m_worker.SetPaused(false);
        EXPECT_FALSE(counting.m_worker.IsPaused());
        counting.WaitForCycles(cycles + 1);
        CountingWorker::WaitFor(counting.m_resumes, 1);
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
    CWorker worker([&](CStopSignal stop) {
        if (++cycles == 1) {
            self->SetPaused(true);
            endsCycle = stop.EndsCycle();
            abandonsFile = stop.Requested();
        }
        return CycleOutcome{};
    });
    self = &worker;
    std::atomic<int> reports{0};
    worker.ReportPauses([&](bool paused) { reports += paused ? 1 : 100; });
    worker.SetInterval(0);
    ASSERT_EQ(worker.Start(), 1);
    CountingWorker::WaitFor(reports, 1);
    worker.Stop();
    EXPECT_TRUE(endsCycle);
    EXPECT_FALSE(abandonsFile);
    EXPECT_EQ(cycles, 1);
    EXPECT_EQ(reports, 1);
}

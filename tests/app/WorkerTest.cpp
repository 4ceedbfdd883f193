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

// Counts its cycles; the first `settlingCycles` find a file that has just settled.
class CountingWorker {
public:
    explicit CountingWorker(std::uint32_t interval, int settlingCycles = 0)
        : m_settling(settlingCycles) {
        m_worker.SetInterval(interval);
    }

    void WaitForCycles(int count) const {
        while (m_cycles < count) std::this_thread::yield();
    }

    std::atomic<int> m_cycles{0};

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

/*
 * Checks how CThreadBase starts, repeats, pauses and stops its worker. The thread calls Run,
 * pauses for m_nInterval milliseconds when it returns 0, and goes on at once otherwise. The tests
 * wait for a number of cycles, stop the worker and compare the count.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "app/CThreadBase.h"

namespace {

// Counts its cycles; the first `busyCycles` ask for the next cycle at once.
class CountingWorker : public CThreadBase {
public:
    explicit CountingWorker(std::uint32_t interval, int busyCycles = 0) : m_busy(busyCycles) {
        m_nInterval = interval;
    }
    // Stops the thread while m_cycles and the Run override still exist; the base destructor would
    // be too late.
    ~CountingWorker() { Stop(); }

    // With 4 busy cycles, calls 1 to 4 return 1 and the fifth returns 0, which begins the pause.
    int Run() override { return ++m_cycles <= m_busy ? 1 : 0; }

    void WaitForCycles(int count) const {
        while (m_cycles < count) std::this_thread::yield();
    }

    std::atomic<int> m_cycles{0};

private:
    const int m_busy;
};

constexpr std::uint32_t kLongestPause = 4294967000u;

}  // namespace

TEST(ThreadBase, StartTwiceKeepsOneThread) {
    CountingWorker worker(kLongestPause);
    EXPECT_EQ(worker.Start(), 1);
    EXPECT_EQ(worker.Start(), 0);
    worker.WaitForCycles(1);
    worker.Stop();
    EXPECT_EQ(worker.m_cycles, 1);
}

TEST(ThreadBase, StopWithoutStartReturns) {
    CountingWorker worker(kLongestPause);
    worker.Stop();
    worker.Stop();
    EXPECT_EQ(worker.m_cycles, 0);
}

TEST(ThreadBase, StopCutsTheLongestPauseShort) {
    CountingWorker worker(kLongestPause);
    ASSERT_EQ(worker.Start(), 1);
    worker.WaitForCycles(1);
    worker.Stop();  // would wait about 50 days if the pause were not cut short
    EXPECT_EQ(worker.m_cycles, 1);
}

TEST(ThreadBase, NonzeroRunSkipsThePause) {
    CountingWorker worker(kLongestPause, 4);
    ASSERT_EQ(worker.Start(), 1);
    worker.WaitForCycles(5);
    worker.Stop();
    EXPECT_EQ(worker.m_cycles, 5);
}

TEST(ThreadBase, NoCycleAfterStopReturns) {
    // Without a pause between cycles, a thread still running would raise the count within the 20
    // ms below.
    CountingWorker worker(0);
    ASSERT_EQ(worker.Start(), 1);
    worker.WaitForCycles(100);
    worker.Stop();
    const int cycles = worker.m_cycles;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(worker.m_cycles, cycles);
}

TEST(ThreadBase, RestartsAfterStop) {
    CountingWorker worker(kLongestPause);
    ASSERT_EQ(worker.Start(), 1);
    worker.WaitForCycles(1);
    worker.Stop();
    ASSERT_EQ(worker.Start(), 1);
    // The count goes on across the restart, so the second thread's first cycle makes 2.
    worker.WaitForCycles(2);
    worker.Stop();
    EXPECT_EQ(worker.m_cycles, 2);
}

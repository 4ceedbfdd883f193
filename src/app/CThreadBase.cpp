/*
 * Runs a derived class's Run on a pthread and sleeps between cycles in a ppoll that Stop can
 * interrupt. Start makes the eventfd before the thread that polls it, and Stop closes it only
 * after the join. m_bHasThread is a plain bool, so Start and Stop must not run concurrently.
 */
#include "app/CThreadBase.h"

#include <errno.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>

int CThreadBase::Start() {
    if (m_bHasThread) return 0;
    m_hStopEvent = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (m_hStopEvent < 0) return 0;
    // Set before the thread exists, since ThreadLoop tests it first and would end at once on 0.
    m_bRunning = 1;
    if (pthread_create(&m_hThread, nullptr, &CThreadBase::ThreadProc, this) != 0) {
        m_bRunning = 0;
        close(m_hStopEvent);
        m_hStopEvent = -1;
        return 0;
    }
    m_bHasThread = true;
    return 1;
}

// The event keeps its count until the worker is gone, so a worker about to wait cannot miss it.
void CThreadBase::Stop() {
    if (!m_bHasThread) return;
    // Cleared before the write, so that the woken worker finds 0 and leaves its loop.
    m_bRunning = 0;
    const std::uint64_t one = 1;
    (void)!write(m_hStopEvent, &one, sizeof one);
    pthread_join(m_hThread, nullptr);
    m_bHasThread = false;
    close(m_hStopEvent);
    m_hStopEvent = -1;
}

void* CThreadBase::ThreadProc(void* argument) {
    static_cast<CThreadBase*>(argument)->ThreadLoop();
    return nullptr;
}

void CThreadBase::ThreadLoop() {
    while (m_bRunning) {
        if (Run() == 0 && m_bRunning) Pause();
    }
}

void CThreadBase::Pause() {
    using Clock = std::chrono::steady_clock;
    std::chrono::milliseconds length(m_nInterval);
    // With an interval of 5000 a limit of 1200 pauses 1200 ms, and a limit of 0 not at all.
    if (const std::int64_t limit = GetPauseLimit(); limit >= 0)
        length = std::min(length, std::chrono::milliseconds(limit));
    Clock::time_point end = Clock::now() + length;
    int descriptor = GetPauseDescriptor();
    while (m_bRunning) {
        // Measured anew against a fixed end, so signals and wake-ups do not lengthen the pause.
        const Clock::duration left = end - Clock::now();
        if (left <= Clock::duration::zero()) return;
        const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(left);
        // tv_nsec must stay below one second: 2500 ms becomes 2 s and 500000000 ns.
        const struct timespec wait = {
            static_cast<time_t>(seconds.count()),
            static_cast<long>(std::chrono::nanoseconds(left - seconds).count())};
        struct pollfd waits[2] = {{m_hStopEvent, POLLIN, 0}, {descriptor, POLLIN, 0}};
        const int ready = ppoll(waits, descriptor >= 0 ? 2 : 1, &wait, nullptr);
        if (ready < 0 && errno != EINTR) return;
        if (ready <= 0 || waits[0].revents) continue;
        // A descriptor that went bad would wake the pause at once, over and over.
        if (waits[1].revents & (POLLERR | POLLNVAL)) {
            descriptor = -1;
            continue;
        }
        // The minimum lets a readable descriptor bring the end nearer but never put it off.
        if (const std::int64_t after = OnPauseDescriptorReadable(); after >= 0)
            end = std::min(end, Clock::now() + std::chrono::milliseconds(after));
    }
}

#include "app/CWorker.h"

#include <errno.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>

#include "app/CSourceArrivals.h"
#include "platform/Clock.h"

namespace {

using SteadyClock = std::chrono::steady_clock;

// How long a scan waits after an arrival, for the rest of a burst of files to arrive.
constexpr std::chrono::milliseconds kArrivalGathering(200);
// The pause that an interval of 0 has while arrivals are watched: a scan at least this often
// finds what inotify does not tell of (writes on another machine into a network file system,
// events lost when its queue overflowed).
constexpr std::chrono::minutes kLongestWaitForArrivals(1);

// The time left until a wall-clock second, none once it has come.
std::chrono::milliseconds Until(std::time_t when) {
    return std::chrono::seconds(std::max<std::time_t>(0, when - ClockNow()));
}

}  // namespace

int CWorker::Start() {
    if (m_bHasThread) return 0;
    m_stopEvent.Reset(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK));
    m_wakeEvent.Reset(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK));
    if (!m_stopEvent.IsOpen() || !m_wakeEvent.IsOpen()) {
        m_stopEvent.Reset();
        m_wakeEvent.Reset();
        return 0;
    }
    m_running = 1;
    // Set before the thread exists, so that a wake from the thread itself sees it.
    m_bHasThread = true;
    if (pthread_create(&m_thread, nullptr, &CWorker::ThreadProc, this) != 0) {
        m_bHasThread = false;
        m_running = 0;
        m_stopEvent.Reset();
        m_wakeEvent.Reset();
        return 0;
    }
    return 1;
}

void CWorker::Stop() {
    if (!m_bHasThread) return;
    m_running = 0;
    const std::uint64_t one = 1;
    (void)!write(m_stopEvent.Get(), &one, sizeof one);
    pthread_join(m_thread, nullptr);
    m_bHasThread = false;
    m_stopEvent.Reset();
    m_wakeEvent.Reset();
}

void CWorker::SetPaused(bool paused) {
    m_paused = paused ? 1 : 0;
    Wake();
}

void CWorker::ScanNow() {
    m_paused = 0;
    Wake();
}

// Before Start and after Stop there is no thread to wake: the flags alone count.
void CWorker::Wake() {
    if (!m_bHasThread) return;
    const std::uint64_t one = 1;
    (void)!write(m_wakeEvent.Get(), &one, sizeof one);
}

void CWorker::TakeWake() {
    std::uint64_t count;
    (void)!read(m_wakeEvent.Get(), &count, sizeof count);
}

void* CWorker::ThreadProc(void* worker) {
    static_cast<CWorker*>(worker)->Loop();
    return nullptr;
}

void CWorker::Loop() {
    while (m_running) {
        if (m_paused) {
            WaitWhilePaused();
            continue;
        }
        const CycleOutcome outcome = m_cycle(CStopSignal(m_running, &m_paused));
        if (m_running && !m_paused) WaitBeforeNextCycle(outcome);
    }
}

std::chrono::milliseconds CWorker::PauseAfter(const CycleOutcome& outcome) const {
    const bool waitsForArrivals = m_interval == 0 && m_pArrivals && m_pArrivals->IsWatching();
    const std::chrono::milliseconds length =
        waitsForArrivals ? kLongestWaitForArrivals : std::chrono::milliseconds(m_interval);
    return outcome.nextSettledAt == 0 ? length : std::min(length, Until(outcome.nextSettledAt));
}

void CWorker::WaitWhilePaused() {
    if (m_reportPause) m_reportPause(true);
    while (m_running && m_paused) {
        struct pollfd waits[2] = {{m_stopEvent.Get(), POLLIN, 0}, {m_wakeEvent.Get(), POLLIN, 0}};
        const int ready = poll(waits, 2, -1);
        // A wait that cannot be made (no memory) is tried again a second later, not at once.
        if (ready < 0 && errno != EINTR) poll(nullptr, 0, 1000);
        if (ready > 0 && waits[1].revents) TakeWake();
    }
    if (m_running && m_reportPause) m_reportPause(false);
}

void CWorker::WaitBeforeNextCycle(const CycleOutcome& outcome) {
    const std::chrono::milliseconds length = PauseAfter(outcome);
    int descriptor = m_pArrivals ? m_pArrivals->GetDescriptor() : -1;
    SteadyClock::time_point end = SteadyClock::now() + length;
    while (m_running) {
        const SteadyClock::duration left = end - SteadyClock::now();
        if (left <= SteadyClock::duration::zero()) return;
        const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(left);
        const struct timespec wait = {
            static_cast<time_t>(seconds.count()),
            static_cast<long>(std::chrono::nanoseconds(left - seconds).count())};
        struct pollfd waits[3] = {{m_stopEvent.Get(), POLLIN, 0},
                                  {m_wakeEvent.Get(), POLLIN, 0},
                                  {descriptor, POLLIN, 0}};
        const int ready = ppoll(waits, descriptor >= 0 ? 3 : 2, &wait, nullptr);
        if (ready < 0 && errno != EINTR) return;
        if (ready <= 0 || waits[0].revents) continue;
        // A scan asked for, or the user's pause: either is the loop's to begin.
        if (waits[1].revents) {
            TakeWake();
            return;
        }
        // A descriptor that went bad would wake the pause at once, over and over.
        if (waits[2].revents & (POLLERR | POLLNVAL)) {
            descriptor = -1;
            continue;
        }
        if (m_pArrivals->ReadArrivals())
            end = std::min(end, SteadyClock::now() + kArrivalGathering);
    }
}

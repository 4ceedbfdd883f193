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

// The time left until a wall-clock second, none once it has come.
std::chrono::milliseconds Until(std::time_t when) {
    return std::chrono::seconds(std::max<std::time_t>(0, when - ClockNow()));
}

}  // namespace

int CWorker::Start() {
    if (m_bHasThread) return 0;
    m_stopEvent.Reset(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK));
    if (!m_stopEvent.IsOpen()) return 0;
    m_running = 1;
    if (pthread_create(&m_thread, nullptr, &CWorker::ThreadProc, this) != 0) {
        m_running = 0;
        m_stopEvent.Reset();
        return 0;
    }
    m_bHasThread = true;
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
}

void* CWorker::ThreadProc(void* worker) {
    static_cast<CWorker*>(worker)->Loop();
    return nullptr;
}

void CWorker::Loop() {
    while (m_running) {
        const CycleOutcome outcome = m_cycle(CStopSignal(m_running));
        if (m_running) Pause(outcome);
    }
}

std::chrono::milliseconds CWorker::PauseAfter(const CycleOutcome& outcome) const {
    const std::chrono::milliseconds length(m_interval);
    return outcome.nextSettledAt == 0 ? length : std::min(length, Until(outcome.nextSettledAt));
}

void CWorker::Pause(const CycleOutcome& outcome) {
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
        struct pollfd waits[2] = {{m_stopEvent.Get(), POLLIN, 0}, {descriptor, POLLIN, 0}};
        const int ready = ppoll(waits, descriptor >= 0 ? 2 : 1, &wait, nullptr);
        if (ready < 0 && errno != EINTR) return;
        if (ready <= 0 || waits[0].revents) continue;
        // A descriptor that went bad would wake the pause at once, over and over.
        if (waits[1].revents & (POLLERR | POLLNVAL)) {
            descriptor = -1;
            continue;
        }
        if (m_pArrivals->ReadArrivals())
            end = std::min(end, SteadyClock::now() + kArrivalGathering);
    }
}

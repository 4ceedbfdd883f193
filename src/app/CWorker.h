#pragma once

#include <pthread.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>

#include "mover/CScanCycle.h"
#include "platform/CFileDescriptor.h"

class CSourceArrivals;

// A thread that runs a cycle over and over and plans the pause after each from what the cycle
// found: the interval, or less when a file the cycle passed over while it settled may have
// settled sooner. Where arrivals are followed (Watch=1), an arrival ends the pause after a short
// wait that gathers a burst into one scan. Stop cuts the pause short and waits
// for the cycle in progress, which it asks to end between two files.
class CWorker {
public:
    using Cycle = std::function<CycleOutcome(CStopSignal stop)>;

    explicit CWorker(Cycle cycle) : m_cycle(std::move(cycle)) {}
    // No thread outlives the worker.
    ~CWorker() { Stop(); }
    CWorker(const CWorker&) = delete;
    CWorker& operator=(const CWorker&) = delete;

    // The pause after a cycle in milliseconds, and the arrivals (none: nullptr) that may end it
    // early; both set before Start.
    void SetInterval(std::uint32_t interval) { m_interval = interval; }
    std::uint32_t GetInterval() const { return m_interval; }
    void FollowArrivals(CSourceArrivals* arrivals) { m_pArrivals = arrivals; }

    // How long the worker pauses after a cycle that found outcome, unless an arrival or a stop
    // ends the pause sooner.
    std::chrono::milliseconds PauseAfter(const CycleOutcome& outcome) const;

    // 1 when the thread was created; 0 when one already runs or it cannot be created.
    int Start();

    // Ends the thread and waits for it; returns at once when there is none.
    void Stop();

private:
    static void* ThreadProc(void* worker);
    void Loop();
    void Pause(const CycleOutcome& outcome);

    const Cycle m_cycle;
    std::uint32_t m_interval = 100;
    CSourceArrivals* m_pArrivals = nullptr;
    std::atomic<std::int32_t> m_running{0};
    // Signalled by Stop; it keeps its count until the thread is gone, so a thread about to
    // pause cannot miss it.
    CFileDescriptor m_stopEvent;
    // pthread rather than std::thread: a thread that cannot be created is a 0 from Start, not
    // an exception.
    pthread_t m_thread{};
    bool m_bHasThread = false;
};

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
// wait that gathers a burst into one scan; with an interval of 0 the worker then waits for
// arrivals, a minute at most, as long as the source folder is watched. Stop cuts the pause short
// and waits
// for the cycle in progress, which it asks to end between two files.
// The user may pause it: the cycle in progress ends after the file in hand, and none runs until
// the pause ends; and may ask for a scan now, which ends any wait (and the user's pause) at once.
// Neither waits for the worker.
class CWorker {
public:
    using Cycle = std::function<CycleOutcome(CStopSignal stop)>;
    // Told on the worker's thread when the user's pause takes effect (true) and when it ends
    // (false).
    using PauseReport = std::function<void(bool paused)>;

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
    void ReportPauses(PauseReport report) { m_reportPause = std::move(report); }

    // How long the worker pauses after a cycle that found outcome, unless an arrival or a stop
    // ends the pause sooner.
    std::chrono::milliseconds PauseAfter(const CycleOutcome& outcome) const;

    // 1 when the thread was created; 0 when one already runs or it cannot be created.
    int Start();

    // Ends the thread and waits for it; returns at once when there is none.
    void Stop();

    // Any thread; whether the user's pause was asked for, taken effect or not.
    void SetPaused(bool paused);
    bool IsPaused() const { return m_paused != 0; }
    // Any thread: a cycle at once, or right after the one in progress; ends the user's pause.
    void ScanNow();

private:
    static void* ThreadProc(void* worker);
    void Loop();
    void WaitBeforeNextCycle(const CycleOutcome& outcome);
    void WaitWhilePaused();
    void Wake();
    void TakeWake();

    const Cycle m_cycle;
    std::uint32_t m_interval = 100;
    CSourceArrivals* m_pArrivals = nullptr;
    PauseReport m_reportPause;
    std::atomic<std::int32_t> m_running{0};
    std::atomic<std::int32_t> m_paused{0};
    // Signalled by Stop; it keeps its count until the thread is gone, so a thread about to
    // pause cannot miss it.
    CFileDescriptor m_stopEvent;
    // Signalled by SetPaused and ScanNow; the thread empties it when it wakes, so a request made
    // during a cycle ends the wait after it.
    CFileDescriptor m_wakeEvent;
    // pthread rather than std::thread: a thread that cannot be created is a 0 from Start, not
    // an exception.
    pthread_t m_thread{};
    bool m_bHasThread = false;
};

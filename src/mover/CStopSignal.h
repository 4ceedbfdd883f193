#pragma once

#include <atomic>
#include <cstdint>

// Whether the worker that runs a cycle has been asked to stop: the cycle then ends between two
// files, and a copy in progress is abandoned, so that a shutdown never waits for a long cycle.
// A worker asked to pause ends its cycle between two files too, but finishes the file in hand.
class CStopSignal {
public:
    // A signal that never comes, for a move made outside a worker.
    CStopSignal() = default;
    // Comes when the worker's running flag is cleared, or (for the cycle only) its paused flag
    // is set.
    explicit CStopSignal(const std::atomic<std::int32_t>& running,
                         const std::atomic<std::int32_t>* paused = nullptr)
        : m_pRunning(&running), m_pPaused(paused) {}

    // A stop: the copy in hand is abandoned.
    bool Requested() const { return m_pRunning && *m_pRunning == 0; }
    // A stop or a pause: no further file is begun.
    bool EndsCycle() const { return Requested() || (m_pPaused && *m_pPaused != 0); }

private:
    const std::atomic<std::int32_t>* m_pRunning = nullptr;
    const std::atomic<std::int32_t>* m_pPaused = nullptr;
};

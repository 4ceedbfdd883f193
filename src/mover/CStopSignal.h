#pragma once

#include <atomic>
#include <cstdint>

// Whether the worker that runs a cycle has been asked to stop: the cycle then ends between two
// files, and a copy in progress is abandoned, so that a shutdown never waits for a long cycle.
class CStopSignal {
public:
    // A signal that never comes, for a move made outside a worker.
    CStopSignal() = default;
    // Comes when the worker's running flag is cleared.
    explicit CStopSignal(const std::atomic<std::int32_t>& running) : m_pRunning(&running) {}

    bool Requested() const { return m_pRunning && *m_pRunning == 0; }

private:
    const std::atomic<std::int32_t>* m_pRunning = nullptr;
};

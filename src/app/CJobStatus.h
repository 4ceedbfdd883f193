#pragma once

#include <chrono>
#include <cstdint>
#include <ctime>
#include <mutex>
#include <string>

#include "mover/ICopyProgress.h"

// What a job is doing, in one line for the front ends: the copy under way with its progress
// once it has run for a second, else the job's state (paused, its problem, or the files moved,
// the last move and the next scan). The worker writes it, the front ends read it whenever they
// like; neither holds the lock for more than a copy of a few fields.
class CJobStatus : public ICopyProgress {
public:
    using SteadyClock = std::chrono::steady_clock;

    void CopyBegun(const std::string& name, std::uint64_t size) override;
    void CopyAdvanced(std::uint64_t done) override;
    void CopyEnded(bool delivered) override;

    // A cycle ended: moved files more, the problem it left (empty: none) and the time the next
    // one begins (0: not known).
    void CycleEnded(int moved, const std::string& problem, std::time_t nextScan);
    void SetPaused(bool paused);

    // The status as the front ends show it; without a copy, without a move and without a cycle
    // yet, "Starting".
    std::string Line() const;
    // Changes whenever Line may read differently, so that a front end polls cheaply.
    std::uint64_t Version() const;

    // For tests: the steady time that copies are measured by.
    void SetSteadyNow(SteadyClock::time_point (*now)()) { m_steadyNow = now; }

private:
    std::string ProgressLine() const;
    std::string StateLine() const;

    mutable std::mutex m_mutex;
    std::uint64_t m_version = 0;
    SteadyClock::time_point (*m_steadyNow)() = &SteadyClock::now;
    bool m_bPaused = false;
    bool m_bCycleSeen = false;
    std::string m_strProblem;
    std::time_t m_nextScan = 0;
    std::uint64_t m_movedFiles = 0;
    // The last file a cycle moved, and when; with its size and rate when it was copied.
    std::time_t m_lastMoveTime = 0;
    std::string m_strLastCopy;
    bool m_bCopiedThisCycle = false;
    // The copy under way.
    bool m_bCopying = false;
    std::string m_strCopyName;
    std::uint64_t m_copySize = 0;
    std::uint64_t m_copyDone = 0;
    SteadyClock::time_point m_copyBegun{};
    // Whether the line shows the copy's progress: only once it has run for a second.
    bool m_bProgressShown = false;
    SteadyClock::time_point m_lastProgressVersion{};
};

// A count of bytes as people read it: "512 bytes", "1.5 KB", "3.0 GB" (powers of 1024).
std::string FormatBytes(std::uint64_t bytes);

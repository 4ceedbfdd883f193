#include "app/CJobStatus.h"

#include <cinttypes>
#include <cstdio>

#include "app/Escaped.h"
#include "platform/Clock.h"

namespace {

// A copy shorter than this shows no progress: it would be gone before anyone could read it.
constexpr std::chrono::seconds kProgressAfter(1);
// Progress changes the line no more often than this, so that pollers are not kept busy.
constexpr std::chrono::milliseconds kProgressStep(200);

std::string FormatTime(std::time_t when) {
    char text[100];
    FormatEventTime(when, text);
    return text;
}

double Seconds(CJobStatus::SteadyClock::duration length) {
    return std::chrono::duration<double>(length).count();
}

}  // namespace

std::string FormatBytes(std::uint64_t bytes) {
    static const char* const units[] = {"KB", "MB", "GB", "TB", "PB", "EB"};
    char text[64];
    if (bytes < 1024) {
        std::snprintf(text, sizeof text, "%" PRIu64 " bytes", bytes);
        return text;
    }
    double value = double(bytes) / 1024;
    std::size_t unit = 0;
    while (value >= 1024 && unit + 1 < std::size(units)) {
        value /= 1024;
        ++unit;
    }
    std::snprintf(text, sizeof text, "%.1f %s", value, units[unit]);
    return text;
}

void CJobStatus::CopyBegun(const std::string& name, std::uint64_t size) {
    const SteadyClock::time_point now = m_steadyNow();
    std::lock_guard<std::mutex> lock(m_mutex);
    m_bCopying = true;
    m_strCopyName = name;
    m_copySize = size;
    m_copyDone = 0;
    m_copyBegun = now;
    m_bProgressShown = false;
    // The scan that was planned is the one under way.
    if (m_nextScan != 0) ++m_version;
    m_nextScan = 0;
}

void CJobStatus::CopyAdvanced(std::uint64_t done) {
    const SteadyClock::time_point now = m_steadyNow();
    std::lock_guard<std::mutex> lock(m_mutex);
    m_copyDone = done;
    if (now - m_copyBegun < kProgressAfter) return;
    if (m_bProgressShown && now - m_lastProgressVersion < kProgressStep) return;
    m_bProgressShown = true;
    m_lastProgressVersion = now;
    ++m_version;
}

// A copy delivered counts at once, so that the status tells of it while the cycle goes on.
void CJobStatus::CopyEnded(bool delivered) {
    const SteadyClock::time_point now = m_steadyNow();
    const std::time_t wallNow = ClockNow();
    std::lock_guard<std::mutex> lock(m_mutex);
    m_bCopying = false;
    if (delivered) {
        const double seconds = Seconds(now - m_copyBegun);
        std::string copy = "\"" + Escaped(m_strCopyName) + "\", " + FormatBytes(m_copySize);
        if (seconds > 0) copy += " at " + FormatBytes(std::uint64_t(m_copySize / seconds)) + "/s";
        m_strLastCopy = std::move(copy);
        ++m_movedFiles;
        m_lastMoveTime = wallNow;
        ++m_copiesThisCycle;
    }
    if (m_bProgressShown || delivered) ++m_version;
    m_bProgressShown = false;
}

void CJobStatus::CycleEnded(int moved, const std::string& problem, std::time_t nextScan) {
    const std::time_t now = ClockNow();
    std::lock_guard<std::mutex> lock(m_mutex);
    m_bCycleSeen = true;
    // The copies were counted as they ended; the rest were renamed.
    const int renamed = moved - m_copiesThisCycle;
    if (renamed > 0) {
        m_movedFiles += std::uint64_t(renamed);
        m_lastMoveTime = now;
        // A cycle renames all its files or copies them all: renamed files have no rate to show.
        if (m_copiesThisCycle == 0) m_strLastCopy.clear();
    }
    m_copiesThisCycle = 0;
    m_strProblem = problem;
    m_nextScan = nextScan;
    ++m_version;
}

void CJobStatus::SetPaused(bool paused) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_bPaused = paused;
    ++m_version;
}

std::string CJobStatus::Line() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_bCopying && m_bProgressShown) return ProgressLine();
    return StateLine();
}

std::uint64_t CJobStatus::Version() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_version;
}

// Moving "big.iso": 1.2 GB of 3.0 GB, 85.3 MB/s, 21 s left
std::string CJobStatus::ProgressLine() const {
    const double seconds = Seconds(m_steadyNow() - m_copyBegun);
    const double rate = seconds > 0 ? double(m_copyDone) / seconds : 0;
    std::string line = "Moving \"" + Escaped(m_strCopyName) + "\": " + FormatBytes(m_copyDone) +
                       " of " + FormatBytes(m_copySize) + ", " + FormatBytes(std::uint64_t(rate)) +
                       "/s";
    if (rate > 0 && m_copySize >= m_copyDone) {
        char left[64];
        std::snprintf(left, sizeof left, ", %.0f s left", double(m_copySize - m_copyDone) / rate);
        line += left;
    }
    return line;
}

std::string CJobStatus::StateLine() const {
    if (m_bPaused) return "Paused";
    if (!m_strProblem.empty()) return Escaped(m_strProblem);
    if (!m_bCycleSeen && m_movedFiles == 0) return "Starting";
    std::string line;
    if (m_movedFiles == 0) {
        line = "No file moved yet";
    } else {
        line = std::to_string(m_movedFiles) + " file(s) moved, the last at " +
               FormatTime(m_lastMoveTime);
        if (!m_strLastCopy.empty()) line += " (" + m_strLastCopy + ")";
    }
    if (m_nextScan != 0) line += "; next scan at " + FormatTime(m_nextScan);
    return line;
}

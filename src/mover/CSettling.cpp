/*
 * Decides by one of two routes whether a file has stood still long enough. A trusted change time
 * not ahead of the clock is weighed directly and leaves nothing in m_seen. Otherwise the first
 * look stores the file's state there, and later looks measure the wait from it.
 */
#include "mover/CSettling.h"

#include "mover/ForgetUnmet.h"
#include "platform/Clock.h"
#include "platform/Files.h"

bool CSettling::Seen::SameState(const struct stat& status) const {
    return status.st_size == size && SameTime(status.st_mtim, modified) &&
           SameTime(status.st_ctim, changed);
}

// Whole seconds of the clock: more than seconds of them since the last change means at least
// seconds have passed.
bool CSettling::Settled(const struct stat& status, unsigned seconds, ChangeTime changeTime,
                        Look look, std::time_t& settledAt) {
    if (seconds == 0) return true;
    const std::time_t now = ClockNow();
    if (changeTime == ChangeTime::kUntrusted || status.st_ctim.tv_sec > now)
        return SettledAsSeen(status, seconds, look, now, settledAt);
    // Changed at second 100 with seconds 5 gives 106: at 105 as little as just over four seconds
    // may have passed.
    settledAt = status.st_ctim.tv_sec + std::time_t(seconds) + 1;
    return now >= settledAt;
}

bool CSettling::SettledAsSeen(const struct stat& status, unsigned seconds, Look look,
                              std::time_t now, std::time_t& settledAt) {
    const Steady::time_point steadyNow = m_steady();
    // An entry already there keeps its since, so repeated looks do not prolong the wait.
    auto [seen, first] = m_seen.try_emplace(FileIdentity(status), Seen{status, steadyNow});
    if (!first && look == Look::kFresh && !seen->second.SameState(status))
        seen->second = Seen{status, steadyNow};
    seen->second.met = true;
    const Steady::duration left = seen->second.since + std::chrono::seconds(seconds) - steadyNow;
    // settledAt stays untouched here, so it means something only after false.
    if (left <= Steady::duration::zero()) return true;
    // Rounded up, so 2.3 seconds left gives now + 3, not a second too early.
    settledAt = now + std::chrono::ceil<std::chrono::seconds>(left).count();
    return false;
}

void CSettling::EndCycle() {
    ForgetUnmet(m_seen);
}

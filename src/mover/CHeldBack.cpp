/*
 * Times how long each changing file has waited, by file identity, and says when to tell.
 */
#include "mover/CHeldBack.h"

#include "mover/ForgetUnmet.h"

namespace {

constexpr std::chrono::hours kRetell(1);

}  // namespace

long CHeldBack::PassedOver(const struct stat& status, std::chrono::seconds patience) {
    const Steady::time_point now = m_steady();
    Waiting& file = m_waiting.try_emplace(FileIdentity(status), Waiting{now}).first->second;
    file.met = true;
    if (now - file.since <= patience) return 0;
    // Without toldOnce, a first telling would be held back while the steady clock itself reads
    // under an hour.
    if (file.toldOnce && now - file.told < kRetell) return 0;
    file.toldOnce = true;
    file.told = now;
    return long(std::chrono::duration_cast<std::chrono::seconds>(now - file.since).count());
}

void CHeldBack::EndCycle() {
    ForgetUnmet(m_waiting);
}

#include "mover/CHeldBack.h"

#include "mover/ForgetUnmet.h"

namespace {

constexpr std::chrono::hours kRetell(1);

}  // namespace

long CHeldBack::PassedOver(const std::string& name, const struct stat& status,
                           std::chrono::seconds patience) {
    const Steady::time_point now = m_steady();
    auto [waiting, first] = m_waiting.try_emplace(name, Waiting{status.st_dev, status.st_ino, now});
    // Another file under the name waits afresh.
    if (!first &&
        (waiting->second.device != status.st_dev || waiting->second.inode != status.st_ino))
        waiting->second = Waiting{status.st_dev, status.st_ino, now};
    Waiting& file = waiting->second;
    file.met = true;
    if (now - file.since <= patience) return 0;
    if (file.toldOnce && now - file.told < kRetell) return 0;
    file.toldOnce = true;
    file.told = now;
    return long(std::chrono::duration_cast<std::chrono::seconds>(now - file.since).count());
}

void CHeldBack::EndCycle() {
    ForgetUnmet(m_waiting);
}

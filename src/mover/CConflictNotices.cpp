/*
 * Keeps one stamp per name, refreshed by IsNew and dropped by EndCycle, which has to follow a
 * cycle's last IsNew.
 */
#include "mover/CConflictNotices.h"

#include <iterator>

bool CConflictNotices::Stamp::operator==(const Stamp& other) const {
    return device == other.device && inode == other.inode && size == other.size &&
           modified.tv_sec == other.modified.tv_sec && modified.tv_nsec == other.modified.tv_nsec;
}

bool CConflictNotices::IsNew(const std::string& name, const struct stat& status) {
    // Marked even when the stamp is unchanged, or EndCycle would forget it and the file be
    // reported every other cycle.
    m_setMet.insert(name);
    const Stamp stamp{status.st_dev, status.st_ino, status.st_size, status.st_mtim};
    const auto [entry, inserted] = m_mapReported.try_emplace(name, stamp);
    if (inserted) return true;
    if (entry->second == stamp) return false;
    entry->second = stamp;
    return true;
}

void CConflictNotices::EndCycle() {
    for (auto entry = m_mapReported.begin(); entry != m_mapReported.end();)
        entry = m_setMet.count(entry->first) ? std::next(entry) : m_mapReported.erase(entry);
    // Without this, a name met once would never be forgotten.
    m_setMet.clear();
}

/*
 * Keeps the last stamp for each name, so that IsNew is true for a first sight or a changed stamp.
 */
#include "mover/CFileNotices.h"

#include "mover/ForgetUnmet.h"
#include "platform/Files.h"

bool CFileNotices::Stamp::operator==(const Stamp& other) const {
    return device == other.device && inode == other.inode && size == other.size &&
           SameTime(modified, other.modified);
}

bool CFileNotices::IsNew(const std::string& name, const Stamp& stamp) {
    const auto [entry, inserted] = m_mapReported.try_emplace(name, Reported{stamp});
    // Marked even when nothing is new, or EndCycle would forget a file still kept back.
    entry->second.met = true;
    if (inserted) return true;
    if (entry->second.stamp == stamp) return false;
    entry->second.stamp = stamp;
    return true;
}

void CFileNotices::EndCycle() {
    ForgetUnmet(m_mapReported);
}

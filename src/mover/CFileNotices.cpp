#include "mover/CFileNotices.h"

#include <iterator>

#include "platform/Files.h"

bool CFileNotices::Stamp::operator==(const Stamp& other) const {
    return device == other.device && inode == other.inode && size == other.size &&
           SameTime(modified, other.modified);
}

bool CFileNotices::IsNew(const std::string& name, const Stamp& stamp) {
    m_setMet.insert(name);
    const auto [entry, inserted] = m_mapReported.try_emplace(name, stamp);
    if (inserted) return true;
    if (entry->second == stamp) return false;
    entry->second = stamp;
    return true;
}

void CFileNotices::EndCycle() {
    for (auto entry = m_mapReported.begin(); entry != m_mapReported.end();)
        entry = m_setMet.count(entry->first) ? std::next(entry) : m_mapReported.erase(entry);
    m_setMet.clear();
}

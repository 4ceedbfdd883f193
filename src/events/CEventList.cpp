/*
 * Evicts from the back and inserts in front, so index 0 is newest.
 */
#include "events/CEventList.h"

#include <utility>

void CEventList::Add(CEventRow row) {
    while (m_rows.size() >= kMaxRows) m_rows.pop_back();
    m_rows.push_front(std::move(row));
}

#pragma once

#include <cstddef>
#include <deque>

#include "events/CEventRow.h"

// The bounded event list: newest first, at most kMaxRows rows. Not synchronised; its owner
// serialises access.
class CEventList {
public:
    static constexpr std::size_t kMaxRows = 1000;

    // Drops the oldest rows down to kMaxRows - 1, then puts the row on top.
    void Add(CEventRow row);

    std::size_t GetCount() const { return m_rows.size(); }
    const CEventRow& GetRow(std::size_t index) const { return m_rows[index]; }

private:
    std::deque<CEventRow> m_rows;
};

#pragma once

#include <map>

// A counted multiset of widths: adding and removing one width costs a logarithm of the number
// of distinct widths, and the widest is always at hand. It lets a table follow the widest text
// of a column without looking at every row again.
class CWidthTally {
public:
    void Add(int width) { ++m_counts[width]; }
    // Removes one occurrence of a width that was added.
    void Remove(int width);
    void Clear() { m_counts.clear(); }
    // The widest width held, or 0 when empty.
    int GetWidest() const { return m_counts.empty() ? 0 : m_counts.rbegin()->first; }

private:
    std::map<int, int> m_counts;
};

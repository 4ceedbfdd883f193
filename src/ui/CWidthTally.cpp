/*
 * Drops a width at count zero, so GetWidest skips it.
 */
#include "ui/CWidthTally.h"

void CWidthTally::Remove(int width) {
    const auto it = m_counts.find(width);
    if (it != m_counts.end() && --it->second == 0) m_counts.erase(it);
}

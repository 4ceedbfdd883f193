#include "app/CHeadlessView.h"

#include <cstdio>

void CHeadlessView::OnEventAdded(const CEventRow& row) {
    std::printf("%s %s %s %s\n", GetEventLabel(row.type), row.date.c_str(), row.time.c_str(),
                row.text.c_str());
    std::fflush(stdout);
}

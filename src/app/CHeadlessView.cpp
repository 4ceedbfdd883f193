#include "app/CHeadlessView.h"

#include <unistd.h>

#include <cstdio>

#include "app/JournalLevel.h"

CHeadlessView::CHeadlessView(CSorvaneDoc& document)
    : CEventListView(document), m_bToJournal(IsJournalStream(STDOUT_FILENO)) {}

void CHeadlessView::OnEventAdded(const CEventRow& row) {
    std::printf("%s%s %s %s %s\n", m_bToJournal ? GetJournalPrefix(row.type) : "",
                GetEventLabel(row.type), row.date.c_str(), row.time.c_str(), row.text.c_str());
    std::fflush(stdout);
}

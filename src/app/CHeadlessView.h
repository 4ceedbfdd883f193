#pragma once

#include "app/CEventListView.h"

// The terminal's event list: every event, as it is added, is one line on standard output
// (label, date, time and text), flushed at once. When standard output is the journal, the
// line starts with the level the journal reads from it.
class CHeadlessView : public CEventListView {
public:
    explicit CHeadlessView(CSorvaneDoc& document);

protected:
    void OnEventAdded(const CEventRow& row) override;

private:
    const bool m_bToJournal;
};

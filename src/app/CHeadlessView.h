#pragma once

#include "app/CEventListView.h"

// The terminal's event list: every event, as it is added, is one line on standard output
// (label, date, time and text), flushed at once.
class CHeadlessView : public CEventListView {
public:
    using CEventListView::CEventListView;

protected:
    void OnEventAdded(const CEventRow& row) override;
};

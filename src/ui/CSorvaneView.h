#pragma once

#include <QTableView>

#include "app/CEventListView.h"

class CSorvaneDoc;

// The event list window: the bounded event list as a table, newest on top.
class CSorvaneView : public QTableView, public CEventListView {
    Q_OBJECT
public:
    CSorvaneView(CSorvaneDoc& document, QWidget* parent = nullptr);
    ~CSorvaneView() override;
};

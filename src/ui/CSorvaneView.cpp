#include "ui/CSorvaneView.h"

// Placeholder until the table is written.
CSorvaneView::CSorvaneView(CSorvaneDoc& document, QWidget* parent)
    : QTableView(parent), CEventListView(document) {}

CSorvaneView::~CSorvaneView() = default;

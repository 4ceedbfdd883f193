#pragma once

#include <QHash>
#include <QString>
#include <QTableView>
#include <array>
#include <deque>
#include <mutex>
#include <string>

#include "events/CEventRow.h"
#include "events/IEventSink.h"
#include "ui/CEventTableModel.h"

// The event list window: the bounded event list as a table, newest on top, the type picture in
// front of the label, whole rows selected, no sorting and no action on a click. Rows come from
// the output thread and are handed over to the user-interface thread by a queued call, so the
// output never waits for that thread; there they are put on top in the order they were
// reported, and the first three columns follow the widest text then in the table. Ctrl+C copies
// the selected rows as the lines standard output has for them.
class CSorvaneView : public QTableView, public IEventSink {
    Q_OBJECT
public:
    explicit CSorvaneView(QWidget* parent = nullptr);
    ~CSorvaneView() override;

    bool OnEvents(const std::vector<CEventRow>& rows) override;

    // Characters in the text of a typical event, such as a move with both folders named.
    static constexpr int kTypicalTextCharacters = 90;

    // The width the table needs to show a typical event whole: its label, date and time, a
    // text of kTypicalTextCharacters average characters, the frame and the scroll bar.
    int GetTypicalRowWidth();

    // The selected rows as standard output shows them, oldest first: what Ctrl+C copies.
    std::string GetSelectedLines() const;

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void ShowPendingRows();
    CEventTableRow MakeTableRow(CEventRow row);
    int MeasureCell(int column, const QString& text);
    void FitColumns();

    CEventTableModel* m_pModel;

    // Rows reported but not yet in the table, oldest first. Never more than a full table:
    // older ones would leave it through the cap at once.
    std::mutex m_pendingMutex;
    std::deque<CEventRow> m_pendingRows;

    // Measured cell widths by text, per sized column: labels, dates and times repeat.
    std::array<QHash<QString, int>, CEventTableModel::kSizedColumns> m_cellWidths;
};

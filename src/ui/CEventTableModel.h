#pragma once

#include <QAbstractTableModel>
#include <QPixmap>
#include <QString>
#include <array>
#include <deque>
#include <vector>

#include "events/CEventRow.h"
#include "ui/CWidthTally.h"

// One row of the event table as shown: the type picture, the four texts, and the measured
// widths of the first three cells, which the table keeps so that a row leaving through the cap
// can take its widths out of the tallies again; and the event as reported, whose bytes a copy
// gives as they were, where the texts show replacement characters.
struct CEventTableRow {
    CEventRow event;
    int image = 0;
    std::array<QString, 4> texts;
    std::array<int, 3> widths{};
};

// The rows of the event table, newest on top, at most kMaxRows. Column 0 carries the type
// picture in front of the label; every cell is left-aligned; nothing is editable.
class CEventTableModel : public QAbstractTableModel {
    Q_OBJECT
public:
    static constexpr int kMaxRows = 1000;
    static constexpr int kSizedColumns = 3;

    explicit CEventTableModel(std::array<QPixmap, 3> images, QObject* parent = nullptr);

    // Puts the rows on top, the last one given becoming row 0, after dropping as many of the
    // oldest rows as the cap requires.
    void AddRows(std::vector<CEventTableRow> rows);

    // The event shown in a row, 0 being the top one.
    const CEventRow& GetEvent(int row) const { return m_rows[std::size_t(row)].event; }

    // The widest measured cell of a sized column among the rows held now.
    int GetWidestCell(int column) const { return m_widths[column].GetWidest(); }

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

private:
    void RemoveOldest(int count);

    std::array<QPixmap, 3> m_images;
    std::deque<CEventTableRow> m_rows;
    std::array<CWidthTally, kSizedColumns> m_widths;
};

/*
 * Holds the event table's rows in a deque, newest in front, and tells the view of each change.
 * AddRows makes room through RemoveOldest before it inserts, so the cap holds at every step. The
 * width tallies change along with the rows, so that the widest cell can be told without going
 * through them all.
 */
#include "ui/CEventTableModel.h"

#include <algorithm>
#include <utility>

namespace {

// In the order of CEventTableRow::texts, with as many entries as kColumns. The last column has no
// measured width.
const char* const kHeadings[] = {"Type", "Date", "Time", "Description"};
constexpr int kColumns = 4;

}  // namespace

CEventTableModel::CEventTableModel(std::array<QPixmap, 3> images, QObject* parent)
    : QAbstractTableModel(parent), m_images(std::move(images)) {}

void CEventTableModel::AddRows(std::vector<CEventTableRow> rows) {
    if (rows.empty()) return;
    // The newest are at the end, so a batch of 1200 loses its first 200.
    if (rows.size() > std::size_t(kMaxRows)) rows.erase(rows.begin(), rows.end() - kMaxRows);
    const int count = int(rows.size());
    // With 995 rows held and 10 given, 995 + 10 - 1000 = 5 go. The trim above keeps this from
    // exceeding the rows held.
    RemoveOldest(std::max(0, int(m_rows.size()) + count - kMaxRows));

    // Pushing each row to the front reverses the batch: a, b, c end up as rows 2, 1, 0.
    beginInsertRows(QModelIndex(), 0, count - 1);
    for (CEventTableRow& row : rows) {
        for (int column = 0; column < kSizedColumns; ++column)
            m_widths[column].Add(row.widths[column]);
        m_rows.push_front(std::move(row));
    }
    endInsertRows();
}

void CEventTableModel::RemoveOldest(int count) {
    if (count <= 0) return;
    // The oldest are at the back: removing 5 of 995 announces rows 990 to 994, before they go, as
    // Qt requires.
    const int first = int(m_rows.size()) - count;
    beginRemoveRows(QModelIndex(), first, int(m_rows.size()) - 1);
    for (int i = 0; i < count; ++i) {
        for (int column = 0; column < kSizedColumns; ++column)
            m_widths[column].Remove(m_rows.back().widths[column]);
        m_rows.pop_back();
    }
    endRemoveRows();
}

int CEventTableModel::rowCount(const QModelIndex& parent) const {
    // A table's cells have no children, so a valid parent has no rows.
    return parent.isValid() ? 0 : int(m_rows.size());
}

int CEventTableModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : kColumns;
}

QVariant CEventTableModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid()) return {};
    const CEventTableRow& row = m_rows[std::size_t(index.row())];
    switch (role) {
        case Qt::DisplayRole:
            return row.texts[std::size_t(index.column())];
        case Qt::DecorationRole:
            // The image number picks one of the three pictures, so it has to be 0 to 2.
            return index.column() == 0 ? QVariant(m_images[std::size_t(row.image)]) : QVariant();
        case Qt::TextAlignmentRole:
            return QVariant::fromValue(Qt::Alignment(Qt::AlignLeft | Qt::AlignVCenter));
        default:
            return {};
    }
}

QVariant CEventTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || section < 0 || section >= kColumns) return {};
    if (role == Qt::DisplayRole) return QString::fromLatin1(kHeadings[section]);
    if (role == Qt::TextAlignmentRole)
        return QVariant::fromValue(Qt::Alignment(Qt::AlignLeft | Qt::AlignVCenter));
    return {};
}

Qt::ItemFlags CEventTableModel::flags(const QModelIndex& index) const {
    return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::NoItemFlags;
}

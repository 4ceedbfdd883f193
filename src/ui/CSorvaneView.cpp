/*
 * Takes batches of events from a thread that may not be the window's, and shows them as table
 * rows, newest on top. OnEvents only queues the rows under a mutex and posts a call.
 * ShowPendingRows then runs in the view's own thread, where it turns the rows into texts and cell
 * widths, hands them to the model and refits the columns. Widths are measured as a row is made and
 * kept with it, so fitting asks the model for its widest cells. The selection can be copied as
 * text lines, oldest event first.
 */
#include "ui/CSorvaneView.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QStyle>
#include <QStyleOptionViewItem>
#include <algorithm>
#include <utility>
#include <vector>

#include "app/EventLine.h"
#include "events/EventType.h"
#include "platform/Clock.h"
#include "ui/EventImages.h"

namespace {

constexpr int kImageSize = 16;
constexpr int kMaxCachedWidths = 256;

}  // namespace

CSorvaneView::CSorvaneView(QWidget* parent)
    : QTableView(parent), m_pModel(new CEventTableModel(LoadEventImages(), this)) {
    // Comes before FitColumns, which needs the model's columns and its widest cells.
    setModel(m_pModel);
    setSelectionBehavior(SelectRows);
    setSelectionMode(ExtendedSelection);
    setEditTriggers(NoEditTriggers);
    setSortingEnabled(false);
    setShowGrid(false);
    setWordWrap(false);
    setIconSize(QSize(kImageSize, kImageSize));
    // Rows of one fixed height, so that no row is ever measured for its height.
    verticalHeader()->hide();
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->setMinimumSectionSize(0);
    // The taller of picture and font, plus 4 pixels: a font height of 19 gives rows of 23, one of
    // 12 gives 20.
    verticalHeader()->setDefaultSectionSize(std::max(kImageSize, fontMetrics().height()) + 4);
    horizontalHeader()->setSectionsClickable(false);
    horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    horizontalHeader()->setStretchLastSection(true);
    FitColumns();
}

CSorvaneView::~CSorvaneView() = default;

bool CSorvaneView::OnEvents(const std::vector<CEventRow>& rows) {
    std::lock_guard<std::mutex> lock(m_pendingMutex);
    // Taken before the loop fills the queue. Rows already waiting mean that a call is posted and
    // has yet to take them: after batches of 3 and 2 rows, only the first posts, and its call
    // shows all 5.
    const bool wake = m_pendingRows.empty() && !rows.empty();
    for (const CEventRow& row : rows) {
        // Bounds the queue while the window is busy: the oldest waiting row makes room for the
        // newest.
        if (m_pendingRows.size() >= std::size_t(CEventTableModel::kMaxRows))
            m_pendingRows.pop_front();
        m_pendingRows.push_back(row);
    }
    // One queued call per batch: it takes every row handed over until it runs.
    if (wake) QMetaObject::invokeMethod(this, &CSorvaneView::ShowPendingRows, Qt::QueuedConnection);
    return false;
}

void CSorvaneView::ShowPendingRows() {
    std::deque<CEventRow> pending;
    {
        std::lock_guard<std::mutex> lock(m_pendingMutex);
        // The swap empties the queue, so the next batch posts a call again, and the slow
        // formatting and measuring runs without the lock that OnEvents needs.
        pending.swap(m_pendingRows);
    }
    std::vector<CEventTableRow> rows;
    rows.reserve(pending.size());
    for (CEventRow& row : pending) rows.push_back(MakeTableRow(std::move(row)));
    m_pModel->AddRows(std::move(rows));
    FitColumns();
}

CEventTableRow CSorvaneView::MakeTableRow(CEventRow row) {
    CEventTableRow tableRow;
    tableRow.image = GetEventImage(row.type);
    // Bytes that are not UTF-8 show as replacement characters.
    tableRow.texts = {QString::fromLatin1(GetEventLabel(row.type)),
                      QString::fromUtf8(row.date.data(), qsizetype(row.date.size())),
                      QString::fromUtf8(row.time.data(), qsizetype(row.time.size())),
                      QString::fromUtf8(row.text.data(), qsizetype(row.text.size()))};
    for (int column = 0; column < CEventTableModel::kSizedColumns; ++column)
        tableRow.widths[std::size_t(column)] =
            MeasureCell(column, tableRow.texts[std::size_t(column)]);
    // Moved last, since the image, texts and widths above are made from the row.
    tableRow.event = std::move(row);
    return tableRow;
}

std::string CSorvaneView::GetSelectedLines() const {
    // The selection comes in no promised order, hence the sort: rows 0, 5 and 2 are written as 5,
    // 2, 0.
    QModelIndexList selected = selectionModel()->selectedRows();
    // The newest row is on top: the lowest row is the oldest event.
    std::sort(selected.begin(), selected.end(),
              [](const QModelIndex& a, const QModelIndex& b) { return a.row() > b.row(); });
    std::string lines;
    for (const QModelIndex& index : selected)
        lines += FormatEventLine(m_pModel->GetEvent(index.row()));
    return lines;
}

void CSorvaneView::keyPressEvent(QKeyEvent* event) {
    if (!event->matches(QKeySequence::Copy)) {
        QTableView::keyPressEvent(event);
        return;
    }
    const std::string lines = GetSelectedLines();
    // With nothing selected the clipboard keeps what it holds.
    if (!lines.empty())
        QGuiApplication::clipboard()->setText(
            QString::fromUtf8(lines.data(), qsizetype(lines.size())));
}

// Measures a sample row stamped with the present date and time, and adds the frame and a vertical
// scroll bar, so that neither cuts into the text.
int CSorvaneView::GetTypicalRowWidth() {
    const std::time_t now = ClockNow();
    char date[100];
    char time[100];
    FormatEventDate(now, date);
    FormatEventTime(now, time);
    // The cell's own margins, as the item delegate leaves them on either side of a text.
    const int text = kTypicalTextCharacters * fontMetrics().averageCharWidth() +
                     2 * (style()->pixelMetric(QStyle::PM_FocusFrameHMargin) + 1);
    return MeasureCell(0, QString::fromLatin1(GetEventLabel(Information))) +
           MeasureCell(1, QString::fromUtf8(date)) + MeasureCell(2, QString::fromUtf8(time)) +
           text + 2 * frameWidth() + style()->pixelMetric(QStyle::PM_ScrollBarExtent);
}

// The width the item delegate asks for a cell of this text: margins, and the picture in
// column 0, included.
int CSorvaneView::MeasureCell(int column, const QString& text) {
    // A cache for each column, because the same text is wider in column 0, where the picture is
    // added.
    QHash<QString, int>& cache = m_cellWidths[std::size_t(column)];
    const auto cached = cache.constFind(text);
    if (cached != cache.cend()) return *cached;

    QStyleOptionViewItem option;
    initViewItemOption(&option);
    option.features |= QStyleOptionViewItem::HasDisplay;
    option.text = text;
    option.displayAlignment = Qt::AlignLeft | Qt::AlignVCenter;
    if (column == 0) {
        option.features |= QStyleOptionViewItem::HasDecoration;
        option.decorationSize = QSize(kImageSize, kImageSize);
    }
    const int width =
        style()->sizeFromContents(QStyle::CT_ItemViewItem, &option, QSize(), this).width();
    // Times keep bringing new texts, so a full cache is emptied before the insert: the 257th text
    // finds 256 entries and leaves one.
    if (cache.size() >= kMaxCachedWidths) cache.clear();
    cache.insert(text, width);
    return width;
}

void CSorvaneView::FitColumns() {
    // The last column is left out, as it stretches over the remaining width. The header's own
    // width is the least a column gets, also while the table is empty.
    for (int column = 0; column < CEventTableModel::kSizedColumns; ++column)
        setColumnWidth(column, std::max(horizontalHeader()->sectionSizeHint(column),
                                        m_pModel->GetWidestCell(column)));
}

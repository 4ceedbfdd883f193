/*
 * Drives the event table as the program does: events are reported to an event hub, the hub hands
 * them to the view as one of its sinks, and the checks read the rows back through the view's Qt
 * model. Rows arrive by queued calls, so the hub is flushed and Qt's events are processed before a
 * row is looked at. Row 0 holds the newest event, so numbered texts read backwards down the table.
 * The fixture supplies the clock, view and hub; the start-up test builds its own view and hub
 * because it needs a job reporting into them.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QGuiApplication>
#include <QHeaderView>
#include <QImage>
#include <QItemSelectionModel>
#include <QPixmap>
#include <QTest>
#include <algorithm>
#include <array>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "app/CJob.h"
#include "events/CEventHub.h"
#include "events/EventType.h"
#include "support/FixedClock.h"
#include "support/TestSupport.h"
#include "ui/CSorvaneView.h"
#include "ui/EventImages.h"

namespace {

class SorvaneViewTest : public testing::Test {
protected:
    void SetUp() override {
        m_events.AddSink(&m_view);
        // The table is really shown, at a set size, because the column, stretching and click tests
        // read its laid-out geometry.
        m_view.resize(900, 400);
        m_view.show();
    }

    // Runs the queued hand-overs of every event reported so far, as the message loop would.
    void ShowQueuedRows() {
        // The flush must come first: processEvents runs only what has already been queued for this
        // thread.
        m_events.Flush();
        QCoreApplication::processEvents();
    }

    // The event is stamped with the clock's time, which the tests expect to see as 12/15/26
    // 16:51:52.
    void AddEvent(int type, const std::string& text) { m_events.AddEvent(type, text, ClockNow()); }
    // Numbers the texts from 0, so the last one reported ends on top: a count of 3 with "event "
    // leaves "event 2" in row 0 and "event 0" in row 2.
    void AddEvents(int type, const std::string& prefix, int count) {
        for (int i = 0; i < count; ++i) AddEvent(type, prefix + std::to_string(i));
    }

    int RowCount() const { return m_view.model()->rowCount(); }
    QString Cell(int row, int column) const {
        return m_view.model()->index(row, column).data().toString();
    }
    // Returns a QImage because images compare pixel by pixel with ==, which pixmaps do not offer.
    QImage Picture(int row) const {
        return m_view.model()->index(row, 0).data(Qt::DecorationRole).value<QPixmap>().toImage();
    }

    // What the view's own content measure and the heading ask for, over every row.
    int ContentWidth(int column) const {
        // The heading sets the lower bound, so a column whose cells are all narrower than its
        // title is still expected to show the title in full.
        int width = m_view.horizontalHeader()->sectionSizeHint(column);
        for (int row = 0; row < RowCount(); ++row)
            width = std::max(width,
                             m_view.sizeHintForIndex(m_view.model()->index(row, column)).width());
        return width;
    }
    // Only columns 0 to 2 are fitted to their content; column 3, the description, takes up the
    // width that is left and has its own test.
    void ExpectFittedColumns() const {
        for (int column = 0; column < 3; ++column)
            EXPECT_EQ(m_view.columnWidth(column), ContentWidth(column)) << "column " << column;
    }

    FixedClock m_clock;
    CSorvaneView m_view;
    // Closed before the view goes.
    CEventHub m_events;
};

// The job as a valid configuration file leaves it, scanning once an hour.
class StartedJob : public CJob {
public:
    // The path is set separately because the settings do not carry it, and the start-up events
    // quote it.
    StartedJob(const TempDir& dir, CEventHub& events) : CJob(events, Settings(dir)) {
        SetPathName(dir / "mover.ini");
    }

private:
    // Static because it runs while the arguments of the base class are being built, before any
    // part of this object exists.
    static CSettings Settings(const TempDir& dir) {
        CSettings settings;
        // Nothing in the test creates this folder; its path only has to show up in the
        // announcement.
        settings.m_strSourcePath = dir / "missing";
        settings.m_strDestinationPath = dir.Path();
        settings.m_strWildCard = "*.txt";
        settings.m_nScanTime = 3600;
        return settings;
    }
};

}  // namespace

TEST(SorvaneView, FirstRowsAreTheStartUpEventsWithTheInformationPicture) {
    TempDir dir;
    // Locals go in reverse order of declaration: first the job, then the hub it reports to, then
    // the view the hub hands rows to. Moving the view below the hub would leave the hub with a
    // sink that is already gone.
    CSorvaneView view;
    CEventHub events;
    events.AddSink(&view);
    StartedJob job(dir, events);
    view.show();
    job.StartMover();
    // Shutting down before the flush puts the job's last event in the table too, where it must be
    // row 0.
    job.ShutDown();
    events.Flush();
    QCoreApplication::processEvents();

    const std::vector<std::string> announcement = {
        "Sorvane v1.01 started",
        "Using configuration file \"" + dir / "mover.ini" + "\"",
        "Source path \"" + dir / "missing" + "\"",
        "Destination path \"" + dir.Path() + "\"",
        "Wild card \"*.txt\"",
        "Scan Time: 3600 seconds",
    };
    const int rows = view.model()->rowCount();
    // The table must hold as many rows as the hub has events, so a row lost on the way fails here
    // rather than as a puzzling mismatch below.
    ASSERT_EQ(std::size_t(rows), events.GetEventCount());
    // The six announcement lines and the shutdown line make at least seven rows; other events may
    // lie between them.
    ASSERT_GT(rows, 6);
    const QImage information = LoadEventImages()[0].toImage();
    // Walks up from the bottom row. With 9 rows, announcement 0 is expected in row 8 and
    // announcement 5 in row 3.
    for (int i = 0; i < 6; ++i) {
        const int row = rows - 1 - i;  // the oldest row is the first one reported
        EXPECT_EQ(view.model()->index(row, 0).data().toString(), "Information");
        EXPECT_EQ(view.model()->index(row, 3).data().toString(),
                  QString::fromStdString(announcement[std::size_t(i)]));
        EXPECT_EQ(view.model()->index(row, 0).data(Qt::DecorationRole).value<QPixmap>().toImage(),
                  information);
    }
    EXPECT_EQ(view.model()->index(0, 3).data().toString(), "Sorvane shutdown");
}

TEST_F(SorvaneViewTest, EachTypeShowsItsLabelAndPicture) {
    const std::array<QPixmap, 3> images = LoadEventImages();
    // A picture that failed to load would be null, and two null images compare equal, so the
    // comparisons below would pass without showing anything.
    for (const QPixmap& image : images) ASSERT_FALSE(image.isNull());
    // Labels are padded with blanks to the 11 characters of "Information". Types outside the three
    // named ones, above or below, share the label "Unknown" and the picture of an error.
    const struct {
        int type;
        const char* label;
        int image;
    } cases[] = {
        {Information, "Information", 0}, {Warning, "Warning    ", 1}, {Error, "Error      ", 2},
        {7, "Unknown    ", 2},           {-1, "Unknown    ", 2},
    };
    for (const auto& c : cases) {
        AddEvent(c.type, "text");
        ShowQueuedRows();
        // Each new event goes on top, so row 0 is the case just added while the earlier cases move
        // down.
        EXPECT_EQ(Cell(0, 0), c.label) << c.type;
        EXPECT_EQ(Picture(0), images[std::size_t(c.image)].toImage()) << c.type;
        EXPECT_EQ(Cell(0, 1), "12/15/26");
        EXPECT_EQ(Cell(0, 2), "16:51:52");
        EXPECT_EQ(Cell(0, 3), "text");
    }
}

TEST_F(SorvaneViewTest, PicturesAreSmallSixteenColourBitmapsWithMagentaTransparent) {
    const std::array<QPixmap, 3> images = LoadEventImages();
    // Listed in the order of the loaded pictures: information, warning, error. The file numbers do
    // not follow that order.
    const char* const bitmaps[] = {":/bitmap132.bmp", ":/bitmap133.bmp", ":/bitmap131.bmp"};
    for (std::size_t i = 0; i < images.size(); ++i) {
        const QImage bitmap(QString::fromLatin1(bitmaps[i]));
        ASSERT_EQ(bitmap.size(), QSize(16, 16)) << bitmaps[i];
        EXPECT_EQ(bitmap.colorCount(), 16) << bitmaps[i];
        const QImage shown = images[i].toImage();
        ASSERT_EQ(shown.size(), QSize(16, 16));
        int transparent = 0;
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 16; ++x) {
                // Pure magenta marks the background in the bitmap; such a pixel must have alpha 0
                // in the loaded picture, and any other must be fully opaque.
                const bool magenta = bitmap.pixelColor(x, y) == QColor(255, 0, 255);
                EXPECT_EQ(shown.pixelColor(x, y).alpha(), magenta ? 0 : 255)
                    << bitmaps[i] << " at " << x << "," << y;
                transparent += magenta;
            }
        // Of the 256 pixels some, but not all, must be transparent; otherwise a bitmap without
        // magenta, or of nothing else, would pass the loop above.
        EXPECT_GT(transparent, 0) << bitmaps[i];
        EXPECT_LT(transparent, 256) << bitmaps[i];
    }
}

TEST_F(SorvaneViewTest, HoldsAtMostAThousandRowsNewestOnTop) {
    AddEvents(Information, "event ", 1000);
    ShowQueuedRows();
    ASSERT_EQ(RowCount(), 1000);
    EXPECT_EQ(Cell(0, 3), "event 999");
    EXPECT_EQ(Cell(999, 3), "event 0");

    // The 1001st event drops the oldest row, "event 0", from the bottom; the others move down by
    // one, so "event 1" becomes row 999.
    AddEvent(Warning, "newest");
    ShowQueuedRows();
    ASSERT_EQ(RowCount(), 1000);
    EXPECT_EQ(Cell(0, 3), "newest");
    EXPECT_EQ(Cell(1, 3), "event 999");
    EXPECT_EQ(Cell(999, 3), "event 1");
}

TEST_F(SorvaneViewTest, ColumnsFollowTheWidestTextInTheTable) {
    // The widest and the narrowest label in the font at hand.
    std::vector<std::pair<int, int>> labelWidths;  // width, type
    // Type 7 stands for the types without a name of their own, so each of the four labels is
    // measured once. The new event is in row 0 each time.
    for (int type : {0, 1, 2, 7}) {
        AddEvent(type, "measure");
        ShowQueuedRows();
        labelWidths.emplace_back(m_view.sizeHintForIndex(m_view.model()->index(0, 0)).width(),
                                 type);
        ExpectFittedColumns();
    }
    const int widest = std::max_element(labelWidths.begin(), labelWidths.end())->second;
    const int narrowest = std::min_element(labelWidths.begin(), labelWidths.end())->second;
    if (widest == narrowest) GTEST_SKIP() << "every label is equally wide in this font";

    AddEvent(widest, "wide");
    ShowQueuedRows();
    const int wideColumn = m_view.columnWidth(0);
    // With the four measuring rows and the wide one this makes 1004 events. The four oldest have
    // dropped out, and the wide row is now the very last, row 999.
    AddEvents(narrowest, "narrow ", 999);
    ShowQueuedRows();
    EXPECT_EQ(m_view.columnWidth(0), wideColumn) << "the widest label is still in the table";
    ExpectFittedColumns();

    // One more event removes the wide row. The column must now shrink, so its width has to follow
    // the rows still held and not the widest one ever shown.
    AddEvent(narrowest, "pushes the widest out");
    ShowQueuedRows();
    EXPECT_LT(m_view.columnWidth(0), wideColumn);
    ExpectFittedColumns();
}

TEST_F(SorvaneViewTest, DescriptionStretchesToTheRightEdge) {
    AddEvent(Information, "short");
    ShowQueuedRows();
    const QHeaderView* header = m_view.horizontalHeader();
    // Position plus size is the right edge of the last column, which must meet the viewport's edge
    // with neither a gap nor an overhang.
    EXPECT_EQ(header->sectionPosition(3) + header->sectionSize(3), m_view.viewport()->width());
}

TEST_F(SorvaneViewTest, HeadingsAndCellsAreLeftAligned) {
    AddEvent(Warning, "text");
    ShowQueuedRows();
    const char* const headings[] = {"Type", "Date", "Time", "Description"};
    ASSERT_EQ(m_view.model()->columnCount(), 4);
    for (int column = 0; column < 4; ++column) {
        EXPECT_EQ(m_view.model()->headerData(column, Qt::Horizontal).toString(), headings[column]);
        // The mask drops the vertical flags, so the check holds whether or not the model also
        // centres the text vertically.
        EXPECT_EQ(m_view.model()
                          ->headerData(column, Qt::Horizontal, Qt::TextAlignmentRole)
                          .value<Qt::Alignment>() &
                      Qt::AlignHorizontal_Mask,
                  Qt::AlignLeft);
        EXPECT_EQ(
            m_view.model()->index(0, column).data(Qt::TextAlignmentRole).value<Qt::Alignment>() &
                Qt::AlignHorizontal_Mask,
            Qt::AlignLeft);
    }
}

TEST_F(SorvaneViewTest, AClickSelectsTheWholeRowAndHeadingsAndDoubleClicksDoNothing) {
    AddEvents(Information, "event ", 3);
    ShowQueuedRows();
    const QModelIndex cell = m_view.model()->index(1, 2);
    // visualRect gives viewport coordinates, so the click must go to the viewport and not to the
    // view itself.
    QTest::mouseClick(m_view.viewport(), Qt::LeftButton, {}, m_view.visualRect(cell).center());
    const QModelIndexList selected = m_view.selectionModel()->selectedRows();
    ASSERT_EQ(selected.size(), 1);
    EXPECT_EQ(selected[0].row(), 1);
    // One selected row of four columns gives four indexes, although only the Time cell was
    // clicked.
    EXPECT_EQ(m_view.selectionModel()->selectedIndexes().size(), 4);

    QHeaderView* header = m_view.horizontalHeader();
    for (int column = 0; column < 4; ++column)
        QTest::mouseClick(
            header->viewport(), Qt::LeftButton, {},
            QPoint(header->sectionViewportPosition(column) + 3, header->height() / 2));
    QTest::mouseDClick(m_view.viewport(), Qt::LeftButton, {}, m_view.visualRect(cell).center());
    ShowQueuedRows();

    EXPECT_FALSE(header->isSortIndicatorShown());
    // A sort started by a heading click would change this order: row 0 must still read "event 2"
    // and row 2 "event 0".
    for (int row = 0; row < 3; ++row) EXPECT_EQ(Cell(row, 3), QString("event %1").arg(2 - row));
    EXPECT_EQ(m_view.selectionModel()->selectedRows().size(), 1);
    EXPECT_TRUE(m_view.selectionModel()->isRowSelected(1, QModelIndex()));
    // An item view opens its cell editors as child widgets of the viewport, so an empty list means
    // the double-click started no editing.
    EXPECT_TRUE(m_view.viewport()->findChildren<QWidget*>().isEmpty()) << "no editor opened";
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

TEST_F(SorvaneViewTest, BytesThatAreNotUtf8ShowAsReplacementCharacters) {
    // Byte E9 opens a three-byte UTF-8 sequence that is not continued, and FF occurs in no valid
    // sequence. Each becomes one U+FFFD, and the text after them is kept.
    const std::string name = "Successfully moved file \"caf\xe9\xff.txt\" to \"/out\"";
    AddEvent(Information, name);
    ShowQueuedRows();
    EXPECT_EQ(Cell(0, 3), QString::fromUtf8("Successfully moved file \"caf\uFFFD\uFFFD.txt\" to "
                                            "\"/out\""));
    EXPECT_EQ(m_events.GetEvent(0).text, name) << "the event itself keeps its bytes";
}

// The user-interface thread waits for a busy worker, as at shutdown: the worker's reports must
// not need that thread, and once it runs again the table shows the newest rows in order.
TEST_F(SorvaneViewTest, AReportingWorkerNeverWaitsForTheWindow) {
    std::thread worker([this] { AddEvents(Warning, "worker ", 20000); });
    worker.join();
    ShowQueuedRows();
    ASSERT_EQ(RowCount(), 1000);
    // Of 20000 reports the last 1000 remain, from "worker 19999" in row 0 down to "worker 19000"
    // in row 999.
    for (int row = 0; row < 1000; ++row)
        ASSERT_EQ(Cell(row, 3), QString("worker %1").arg(19999 - row));
    ExpectFittedColumns();
}

TEST_F(SorvaneViewTest, RowsFromBothThreadsKeepTheOrderTheyWereReportedIn) {
    std::thread worker([this] { AddEvents(Warning, "worker ", 3000); });
    for (int i = 0; i < 300; ++i) {
        AddEvent(Information, "window " + std::to_string(i));
        // Showing rows every tenth time lets batches reach the table while the worker is still
        // reporting, instead of all at the end.
        if (i % 10 == 0) ShowQueuedRows();
    }
    worker.join();
    ShowQueuedRows();
    // How the two threads interleave differs from run to run, so the hub's own record, also newest
    // first, is what the table is compared with.
    ASSERT_EQ(std::size_t(RowCount()), m_events.GetEventCount());
    for (int row = 0; row < RowCount(); ++row) {
        const CEventRow event = m_events.GetEvent(std::size_t(row));
        ASSERT_EQ(Cell(row, 3), QString::fromStdString(event.text)) << "row " << row;
        ASSERT_EQ(Cell(row, 0), GetEventLabel(event.type)) << "row " << row;
    }
}

// Ctrl+C copies the selected rows as standard output shows them, oldest first, whatever their
// order of selection; with nothing selected it leaves the clipboard alone. A right-click opens
// nothing.
TEST_F(SorvaneViewTest, CtrlCCopiesTheSelectedRowsAsTheirOutputLines) {
    AddEvent(Information, "Attempting to move file \"a\nb\\c.txt\" to \"/out\"");
    AddEvent(Warning, "skipped");
    AddEvent(Error, "Failed to move file \"\x85\x1b[2J.txt\"");
    ShowQueuedRows();
    // A known text beforehand tells a clipboard left alone from one that was emptied.
    QGuiApplication::clipboard()->setText("untouched");
    QTest::keySequence(&m_view, QKeySequence::Copy);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "untouched");

    QItemSelectionModel* selection = m_view.selectionModel();
    // Selects the newest row before the oldest, the reverse of the order in which the copied lines
    // must come out. Row 1 stays unselected and must be missing from the text.
    for (const int row : {0, 2})
        selection->select(m_view.model()->index(row, 0),
                          QItemSelectionModel::Select | QItemSelectionModel::Rows);
    QTest::keySequence(&m_view, QKeySequence::Copy);
    // A line break inside a text comes out as \n, a backslash is doubled, and bytes such as 85 and
    // 1B become \x85 and \x1b, so one event stays one line. The padded label and one blank precede
    // the date, and every line ends in a line break.
    EXPECT_EQ(QGuiApplication::clipboard()->text(),
              "Information 12/15/26 16:51:52 Attempting to move file \"a\\nb\\\\c.txt\" to "
              "\"/out\"\n"
              "Error       12/15/26 16:51:52 Failed to move file \"\\x85\\x1b[2J.txt\"\n");

    QTest::mouseClick(m_view.viewport(), Qt::RightButton, {},
                      m_view.visualRect(m_view.model()->index(1, 3)).center());
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
    // Under this policy Qt passes a context request to the widget's own contextMenuEvent, rather
    // than building a menu from its actions or emitting a signal.
    EXPECT_EQ(m_view.contextMenuPolicy(), Qt::DefaultContextMenu);
}

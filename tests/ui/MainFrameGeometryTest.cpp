/*
 * Checks the size the main window takes when first shown, how its table's description column fills
 * that window, and that a chosen place carries over from one frame to the next. The fixture
 * removes the settings file before and after each test, so a test begins with no remembered place.
 * Within a test that file is the only link between one frame and a later one.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QHeaderView>
#include <QScreen>
#include <QSettings>
#include <QStandardPaths>
#include <memory>
#include <string>

#include "events/CEventHub.h"
#include "events/EventType.h"
#include "platform/Clock.h"
#include "ui/CMainFrame.h"
#include "ui/CSorvaneView.h"

namespace {

// The file the window's place is kept in, removed before and after each test.
QString SettingsFile() {
    return QSettings(QStringLiteral("sorvane"), QStringLiteral("sorvane")).fileName();
}

class MainFrameGeometryTest : public testing::Test {
protected:
    void SetUp() override { QFile::remove(SettingsFile()); }
    void TearDown() override { QFile::remove(SettingsFile()); }

    std::unique_ptr<CMainFrame> MakeFrame() {
        return std::make_unique<CMainFrame>(TrayKind::Classic);
    }

    CEventHub m_events;
};

}  // namespace

TEST_F(MainFrameGeometryTest, FirstSizeShowsATypicalEventWhole) {
    const QSize screen = QGuiApplication::primaryScreen()->availableGeometry().size();
    auto frame = MakeFrame();
    frame->OnShowWindowCommand();
    QCoreApplication::processEvents();
    // The smaller of each dimension is taken: on a screen of 800 by 600 this gives 800 by 420, so
    // the lower bounds below cannot exceed the upper ones.
    const QSize expected = QSize(900, 420).boundedTo(screen);
    EXPECT_GE(frame->width(), expected.width());
    EXPECT_GE(frame->height(), expected.height());
    EXPECT_LE(frame->width(), screen.width());
    EXPECT_LE(frame->height(), screen.height());
    EXPECT_EQ(frame->size(), frame->GetFirstSize());

    // A typical event of 90 characters fits in the Description column, which still reaches
    // the right edge; on a screen too small for it, the window takes the whole width.
    CSorvaneView* view = frame->GetView();
    m_events.AddSink(view);
    const std::string text(CSorvaneView::kTypicalTextCharacters, 'x');
    m_events.AddEvent(Information, text, ClockNow());
    m_events.Flush();
    QCoreApplication::processEvents();
    // The hub is a fixture member and outlives the frame, so the view is taken out while it still
    // exists.
    m_events.RemoveSink(view);
    const int description = view->columnWidth(3);
    const int textWidth = view->fontMetrics().horizontalAdvance(QString::fromStdString(text));
    if (frame->GetFirstSize().width() < screen.width()) {
        EXPECT_GE(description, textWidth);
    }
    const QHeaderView* header = view->horizontalHeader();
    // A column that starts at 300 in a viewport 1000 wide must be exactly 700 wide.
    EXPECT_EQ(header->sectionPosition(3) + description, header->viewport()->width());
}

TEST_F(MainFrameGeometryTest, PlaceAndSizeAreRememberedBetweenRuns) {
    const QRect chosen(40, 30, 700, 380);
    {
        // This frame is destroyed at the end of the block, before the second one is made.
        auto frame = MakeFrame();
        frame->OnShowWindowCommand();
        frame->setGeometry(chosen);
        QCoreApplication::processEvents();
        frame->OnShowWindowCommand();  // to the tray
        QCoreApplication::processEvents();
        ASSERT_FALSE(frame->isVisible());
    }
    ASSERT_TRUE(QFile::exists(SettingsFile()));
    // With the variable unset, the path would have to begin with "/sorvane/".
    EXPECT_TRUE(SettingsFile().startsWith(qEnvironmentVariable("XDG_CONFIG_HOME") +
                                          QStringLiteral("/sorvane/")))
        << SettingsFile().toStdString();
    auto frame = MakeFrame();
    frame->OnShowWindowCommand();
    QCoreApplication::processEvents();
    EXPECT_EQ(frame->geometry(), chosen);
}

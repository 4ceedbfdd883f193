#include <gtest/gtest.h>

#include <QApplication>
#include <functional>
#include <memory>
#include <string>

#include "ui/CMainFrame.h"

namespace {

// A tray that comes after start-up or goes while the program runs, and the window with it.
struct Change {
    const char* name;
    TrayKind atStart;
    std::function<void(CMainFrame&)> before;  // what the user did before the change
    TrayKind after;
    bool visible;
};

void PrintTo(const Change& change, std::ostream* out) {
    *out << change.name;
}

class MainFrameTrayKindTest : public testing::TestWithParam<Change> {};

void Nothing(CMainFrame&) {}

}  // namespace

TEST_P(MainFrameTrayKindTest, WindowFollowsTheTray) {
    const Change& c = GetParam();
    auto frame = std::make_unique<CMainFrame>(c.atStart);
    frame->HideAfterStartUp();
    c.before(*frame);
    QCoreApplication::processEvents();
    frame->SetTrayKind(c.after);
    QCoreApplication::processEvents();
    EXPECT_EQ(frame->isVisible(), c.visible);
    EXPECT_FALSE(frame->isMinimized());
    EXPECT_EQ(frame->GetTrayIcon().GetKind(), c.after);
}

INSTANTIATE_TEST_SUITE_P(
    Changes, MainFrameTrayKindTest,
    testing::Values(
        // A tray that comes takes a window that was on screen only for want of one.
        Change{"ClassicTrayComes", TrayKind::None, Nothing, TrayKind::Classic, false},
        Change{"StatusNotifierHostComes", TrayKind::None, Nothing, TrayKind::StatusNotifier, false},
        Change{"TrayComesToAMinimisedWindow", TrayKind::None,
               [](CMainFrame& f) { f.showMinimized(); }, TrayKind::Classic, false},
        // A tray that goes gives the hidden window back; a shown one stays.
        Change{"ClassicTrayGoes", TrayKind::Classic, Nothing, TrayKind::None, true},
        Change{"StatusNotifierHostGoes", TrayKind::StatusNotifier, Nothing, TrayKind::None, true},
        Change{"TrayGoesWhileShown", TrayKind::Classic,
               [](CMainFrame& f) { f.OnShowWindowCommand(); }, TrayKind::None, true},
        // From one kind of tray to the other, the window stays as it was.
        Change{"HiddenFromClassicToStatusNotifier", TrayKind::Classic, Nothing,
               TrayKind::StatusNotifier, false},
        Change{"ShownFromStatusNotifierToClassic", TrayKind::StatusNotifier,
               [](CMainFrame& f) { f.OnShowWindowCommand(); }, TrayKind::Classic, true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(MainFrameTrayKind, MinimisingHidesOnlyOnceATrayHasCome) {
    CMainFrame frame(TrayKind::None);
    frame.HideAfterStartUp();
    frame.showMinimized();
    QCoreApplication::processEvents();
    EXPECT_TRUE(frame.isMinimized());
    frame.showNormal();
    frame.SetTrayKind(TrayKind::Classic);  // takes the window, shown for want of a tray
    QCoreApplication::processEvents();
    frame.OnShowWindowCommand();
    QCoreApplication::processEvents();
    ASSERT_TRUE(frame.isVisible());
    frame.showMinimized();
    QCoreApplication::processEvents();
    EXPECT_FALSE(frame.isVisible());
    EXPECT_FALSE(frame.isMinimized());
}

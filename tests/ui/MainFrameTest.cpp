/*
 * Drives the main frame through its menu bar, tray menu, tray icon and window calls, and checks
 * what the window, the tray's texts, the job and the shutdown request do in return. Helpers find
 * menu items by their text, and a missing one comes back as null. The fixture puts its own handler
 * in place of the confirmation box, so a test sets the answer first, then closes the window, then
 * reads the questions asked and whether a shutdown was requested. Tests that open real modal boxes
 * create a ModalBoxAnswerer beforehand, because the call that opens the box does not return until
 * the box is closed.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QApplication>
#include <QDeadlineTimer>
#include <QDialog>
#include <QMenu>
#include <QMenuBar>
#include <QWindow>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <tuple>
#include <vector>

#include "app/CJob.h"
#include "events/CEventHub.h"
#include "support/TestSupport.h"
#include "ui/CAboutDlg.h"
#include "ui/CMainFrame.h"
#include "ui/MessageBoxCheck.h"
#include "ui/MessageBoxes.h"
#include "ui/ModalBoxAnswerer.h"

namespace {

const QString kQuestion =
    "Are you sure you want to shutdown? This will prevent files from being moved.";

// A separator counts too, as an empty text, so comparing the whole list also fixes the number and
// the order of the entries.
QStringList Texts(const QList<QAction*>& actions) {
    QStringList texts;
    for (const QAction* action : actions) texts << action->text();
    return texts;
}

// The text must match in full, with the ampersand that marks the shortcut key: "Pause" does not
// find "&Pause". The first match wins. Null means there is no such item, which tests also use to
// show that an item has changed its text.
QAction* FindAction(const QList<QAction*>& actions, const QString& text) {
    for (QAction* action : actions)
        if (action->text() == text) return action;
    return nullptr;
}

QMenu* MenuBarMenu(CMainFrame& frame, const QString& title) {
    QAction* action = FindAction(frame.menuBar()->actions(), title);
    return action ? action->menu() : nullptr;
}

// Null when either the menu or the item is missing, so the result can go straight to Trigger,
// which turns a null into a test failure.
QAction* MenuBarItem(CMainFrame& frame, const QString& title, const QString& item) {
    QMenu* menu = MenuBarMenu(frame, title);
    return menu ? FindAction(menu->actions(), item) : nullptr;
}

QAction* TrayItem(CMainFrame& frame, const QString& item) {
    return FindAction(frame.GetTrayIcon().GetMenu().actions(), item);
}

// The assertion returns from this function alone: a missing action is reported and not triggered,
// but the calling test goes on to its next line.
void Trigger(QAction* action) {
    ASSERT_NE(action, nullptr);
    action->trigger();
}

// Something done to the frame, named for the test's name.
struct FrameAction {
    const char* name;
    std::function<void(CMainFrame&)> act;
};

// GoogleTest finds this overload by the argument's type and uses it to print the parameter;
// without it a failure would show the raw bytes of the struct.
void PrintTo(const FrameAction& action, std::ostream* out) {
    *out << action.name;
}

// A frame, the confirmation answered by a preset answer that the
// test can change, and a note of whether the shutdown was requested.
class MainFrameTest : public testing::Test {
protected:
    void SetUp() override {
        // The handler captures the fixture, so it must not stay installed after the test. What the
        // call returns is kept, and TearDown installs it again.
        m_previousHandler = SetQuestionHandler([this](const QString& text) {
            m_questions.push_back(text);
            return m_nAnswer;
        });
    }
    void TearDown() override { SetQuestionHandler(m_previousHandler); }

    // Each call replaces the frame of the call before, so a reference from an earlier call must
    // not be used afterwards. The new frame is constructed before the old one is destroyed, so the
    // two exist side by side for a moment. The note of a requested shutdown is not reset here.
    CMainFrame& MakeFrame(TrayKind kind = TrayKind::Classic) {
        m_pFrame = std::make_unique<CMainFrame>(kind);
        QObject::connect(m_pFrame.get(), &CMainFrame::ShutdownRequested,
                         [this] { m_bShutdownRequested = true; });
        return *m_pFrame;
    }

    // Lives as long as the fixture, which is longer than the local variables of a test body.
    std::unique_ptr<CMainFrame> m_pFrame;
    QuestionHandler m_previousHandler;
    // Gathers every question of the test in order and is never cleared, so comparing it with a
    // list of one also proves that the question came only once.
    std::vector<QString> m_questions;
    // 1 stands for Yes and 0 for No, so a test that sets nothing declines the shutdown.
    int m_nAnswer = 0;
    bool m_bShutdownRequested = false;
};

}  // namespace

TEST_F(MainFrameTest, MenuBarHasShutdownInFileAndAboutInHelp) {
    CMainFrame& frame = MakeFrame();
    EXPECT_EQ(Texts(frame.menuBar()->actions()), QStringList({"&File", "&Help"}));
    ASSERT_NE(MenuBarMenu(frame, "&File"), nullptr);
    ASSERT_NE(MenuBarMenu(frame, "&Help"), nullptr);
    EXPECT_EQ(Texts(MenuBarMenu(frame, "&File")->actions()), QStringList({"&Shutdown"}));
    EXPECT_EQ(Texts(MenuBarMenu(frame, "&Help")->actions()), QStringList({"&About Sorvane..."}));
    EXPECT_TRUE(MenuBarItem(frame, "&File", "&Shutdown")->isEnabled());
    EXPECT_TRUE(MenuBarItem(frame, "&Help", "&About Sorvane...")->isEnabled());
}

TEST_F(MainFrameTest, CaptionIsTheFileNameThenTheTitleAndTheTooltipIsTheTitle) {
    CMainFrame& frame = MakeFrame();
    frame.SetJobTitle("mover.ini");
    EXPECT_EQ(frame.windowTitle(), "mover.ini - Sorvane v1.01");
    EXPECT_EQ(frame.GetTrayIcon().GetToolTip(), "Sorvane v1.01");
}

// The job's name, escaped, in the tooltip's second line beside its status, which the status bar
// shows too and which follows the job; the log's item greyed for a job without a log.
TEST_F(MainFrameTest, TheJobIsNamedInCaptionTooltipAndStatusBar) {
    TempDir dir;
    CEventHub events;
    CSettings settings;
    settings.m_strSourcePath = dir / "in";
    settings.m_strDestinationPath = dir / "out";
    CJob job(events, settings);
    // The file name holds a real line break. The tooltip must show it as a backslash and an "n",
    // so that the break after the title stays the only one and the job keeps to the second line.
    // The ".ini" is dropped.
    job.SetPathName(dir / "scan\nner.ini");
    CMainFrame& frame = MakeFrame();
    frame.SetJob(job);
    EXPECT_EQ(frame.GetStatusText(), "Starting");
    EXPECT_EQ(frame.GetTrayIcon().GetToolTip(), "Sorvane v1.01\nscan\\nner: Starting");
    ASSERT_NE(TrayItem(frame, "Open &Log File"), nullptr);
    EXPECT_FALSE(TrayItem(frame, "Open &Log File")->isEnabled());

    job.GetStatus().SetPaused(true);
    // The new status may reach the frame only through the event loop, so events are processed
    // until the text changes; the tooltip is compared after that.
    while (frame.GetStatusText() != "Paused")
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    EXPECT_EQ(frame.GetTrayIcon().GetToolTip(), "Sorvane v1.01\nscan\\nner: Paused");
}

// A reload that turns the log off and asks for news only reaches the tray once the worker takes
// the settings up: the log's item greys and balloons follow Notify.
TEST_F(MainFrameTest, TheTrayFollowsReloadedSettings) {
    TempDir dir;
    RuntimeDir runtime;  // the log's lock, apart from other tests' logs
    ASSERT_EQ(mkdir((dir / "in").c_str(), 0700), 0);
    ASSERT_EQ(mkdir((dir / "out").c_str(), 0700), 0);
    // Both versions of the job file start with these lines, so they differ only in the log
    // settings and in Notify.
    const std::string folders = "[General]\nSourcePath=" + dir / "in" +
                                "\nDestinationPath=" + dir / "out" +
                                "\nWildCard=*.txt\nScanTime=1\nQuietIdle=1\n";
    WriteFile(dir / "job.ini", folders +
                                   "LogFileEnabled=1\nLogFileName=followed.log\n"
                                   "LogFileDirectory=" +
                                   dir.Path() + "\n");
    CEventHub events;
    CJob job(events);
    job.SetPathName(dir / "job.ini");
    std::string refusal;
    ASSERT_TRUE(job.Open(dir / "job.ini", refusal)) << refusal;
    CMainFrame& frame = MakeFrame();
    frame.SetJob(job);
    job.StartMover();
    ASSERT_NE(TrayItem(frame, "Open &Log File"), nullptr);
    EXPECT_TRUE(TrayItem(frame, "Open &Log File")->isEnabled());
    EXPECT_FALSE(frame.GetTrayIcon().IsNewsOnly());

    WriteFile(dir / "job.ini", folders + "Notify=news\n");
    job.Reload();
    // The deadline is looked at between calls that are limited to 100 milliseconds, so a reload
    // that does not reach the tray ends in the failed expectation below and not in an endless
    // loop.
    const QDeadlineTimer guard(30000);
    while (!frame.GetTrayIcon().IsNewsOnly() && !guard.hasExpired())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 100);
    EXPECT_TRUE(frame.GetTrayIcon().IsNewsOnly());
    EXPECT_FALSE(TrayItem(frame, "Open &Log File")->isEnabled());
    // The job and the hub are locals that go when the body ends, while the frame belongs to the
    // fixture, so all three are wound up here in a fixed order.
    job.ShutDown();
    events.Close();
    m_pFrame.reset();  // before the job it polls
}

// Pause and Resume flip the job's pause and the item; Scan Now ends the pause.
TEST_F(MainFrameTest, PauseResumeAndScanNowActOnTheJob) {
    CEventHub events;
    CJob job(events);
    job.SetPathName("/etc/sorvane/scanner.ini");
    CMainFrame& frame = MakeFrame();
    frame.SetJob(job);
    Trigger(TrayItem(frame, "&Pause"));
    EXPECT_TRUE(job.IsPaused());
    // The item now reads "&Resume", so a search for the old text finds nothing.
    EXPECT_EQ(TrayItem(frame, "&Pause"), nullptr);
    Trigger(TrayItem(frame, "&Resume"));
    EXPECT_FALSE(job.IsPaused());
    // Paused once more, so that Scan Now has a pause to end.
    Trigger(TrayItem(frame, "&Pause"));
    Trigger(TrayItem(frame, "Scan &Now"));
    EXPECT_FALSE(job.IsPaused());
    EXPECT_NE(TrayItem(frame, "&Pause"), nullptr);
}

TEST_F(MainFrameTest, AfterStartUpTheWindowIsHiddenOnlyWhenATrayCanBringItBack) {
    const struct {
        TrayKind kind;
        bool visible;
    } cases[] = {
        {TrayKind::Classic, false},
        {TrayKind::StatusNotifier, false},
        {TrayKind::None, true},
    };
    for (const auto& c : cases) {
        CMainFrame& frame = MakeFrame(c.kind);
        // Shown first, so that a hidden window below is the work of HideAfterStartUp and not of a
        // window that never appeared.
        frame.show();
        frame.HideAfterStartUp();
        QCoreApplication::processEvents();
        EXPECT_EQ(frame.isVisible(), c.visible) << static_cast<int>(c.kind);
        EXPECT_FALSE(frame.isMinimized()) << static_cast<int>(c.kind);
    }
}

TEST_F(MainFrameTest, MinimisingHidesWithATrayAndMinimisesWithout) {
    // Qt counts a minimised window as visible, so the case without a tray expects both to be true,
    // while a window hidden to a tray is neither.
    const struct {
        TrayKind kind;
        bool visible;
        bool minimised;
    } cases[] = {
        {TrayKind::Classic, false, false},
        {TrayKind::StatusNotifier, false, false},
        {TrayKind::None, true, true},
    };
    for (const auto& c : cases) {
        CMainFrame& frame = MakeFrame(c.kind);
        frame.show();
        frame.showMinimized();
        QCoreApplication::processEvents();
        EXPECT_EQ(frame.isVisible(), c.visible) << static_cast<int>(c.kind);
        EXPECT_EQ(frame.isMinimized(), c.minimised) << static_cast<int>(c.kind);
        // Minimising is not a way of closing, so it must neither ask nor request a shutdown. The
        // list is shared by the three cases, and a question in one would fail the later ones as
        // well.
        EXPECT_TRUE(m_questions.empty());
        EXPECT_FALSE(m_bShutdownRequested);
    }
}

TEST_F(MainFrameTest, BothAboutCommandsOpenTheAboutBox) {
    const struct {
        const char* where;
        std::function<QAction*(CMainFrame&)> item;
    } cases[] = {
        {"menu bar", [](CMainFrame& f) { return MenuBarItem(f, "&Help", "&About Sorvane..."); }},
        {"tray menu", [](CMainFrame& f) { return TrayItem(f, "&About..."); }},
    };
    CMainFrame& frame = MakeFrame();
    frame.show();
    for (const auto& c : cases) {
        // Must exist before the command is triggered, as only its timers can reach the box while
        // the trigger is held up by it.
        ModalBoxAnswerer answerer([&c](QWidget& modal) {
            auto* about = qobject_cast<CAboutDlg*>(&modal);
            // A wrong window ends this lambda but stays open, and the answerer does not poll
            // again; its watchdog rejects the window later if it is a dialog.
            ASSERT_NE(about, nullptr) << c.where << ": " << modal.metaObject()->className();
            about->accept();
        });
        Trigger(c.item(frame));
        EXPECT_TRUE(answerer.WasAnswered()) << c.where;
        EXPECT_TRUE(frame.isVisible()) << c.where;
    }
}

// Every way of closing the window asks the same question; only Yes requests the shutdown, and
// No leaves the window as it was.
class MainFrameCloseTest : public MainFrameTest,
                           public testing::WithParamInterface<std::tuple<FrameAction, bool>> {};

TEST_P(MainFrameCloseTest, AsksAndOnlyYesShutsDown) {
    const auto& [way, yes] = GetParam();
    CMainFrame& frame = MakeFrame();
    frame.show();
    frame.resize(640, 480);
    QCoreApplication::processEvents();
    // Noted only after the pending events are processed, so that the resize has settled and a
    // later difference comes from the closing.
    const QRect geometry = frame.geometry();
    m_nAnswer = yes ? 1 : 0;
    way.act(frame);
    QCoreApplication::processEvents();
    // Exactly one entry: a way of closing that asked twice would fail here, just as one that did
    // not ask.
    EXPECT_EQ(m_questions, std::vector<QString>{kQuestion});
    EXPECT_EQ(m_bShutdownRequested, yes);
    if (!yes) {
        EXPECT_TRUE(frame.isVisible());
        EXPECT_EQ(frame.windowState(), Qt::WindowNoState);
        EXPECT_EQ(frame.geometry(), geometry);
    }
}

// Four ways combined with both answers make eight tests.
INSTANTIATE_TEST_SUITE_P(
    Ways, MainFrameCloseTest,
    testing::Combine(
        testing::Values(
            FrameAction{"close", [](CMainFrame& f) { f.close(); }},
            // What the title bar's close button and Alt+F4 send through the window system.
            FrameAction{"windowSystemClose", [](CMainFrame& f) { f.windowHandle()->close(); }},
            FrameAction{"menuBarShutdown",
                        [](CMainFrame& f) { Trigger(MenuBarItem(f, "&File", "&Shutdown")); }},
            FrameAction{"trayShutdown", [](CMainFrame& f) { Trigger(TrayItem(f, "&Shutdown")); }}),
        testing::Bool()),
    [](const auto& info) {
        // GoogleTest accepts only letters, digits and underscores in these names and needs each to
        // be unique, so way and answer are joined, as in "closeYes" or "trayShutdownNo".
        return std::string(std::get<0>(info.param).name) + (std::get<1>(info.param) ? "Yes" : "No");
    });

TEST_F(MainFrameTest, ConfirmationIsAModalQuestionBoxWithYesAsTheDefault) {
    const struct {
        const char* how;
        ModalBoxAnswerer::Answer answer;
        bool shutdown;
    } cases[] = {
        {"Return", ModalBoxAnswerer::PressReturn(), true},
        {"Yes", ModalBoxAnswerer::Click(QMessageBox::Yes), true},
        {"No", ModalBoxAnswerer::Click(QMessageBox::No), false},
    };
    // An empty handler takes the fixture's preset answer out of the way, so the real box opens.
    // TearDown still restores the handler from before the test, because the saved one is not
    // touched here.
    SetQuestionHandler({});
    for (const auto& c : cases) {
        CMainFrame& frame = MakeFrame();
        frame.show();
        // MakeFrame leaves the note of the case before: after "Yes" it is true, and "No" would
        // then fail without having requested anything.
        m_bShutdownRequested = false;
        ModalBoxAnswerer answerer([&c](QWidget& modal) {
            // The box is checked before it is answered, since the answer may close it.
            ExpectMessageBox(modal, {kQuestion, QMessageBox::Question,
                                     QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes});
            c.answer(modal);
        });
        frame.close();
        EXPECT_TRUE(answerer.WasAnswered()) << c.how;
        EXPECT_EQ(m_bShutdownRequested, c.shutdown) << c.how;
        // The window stays even after Yes: closing it only emits the request, and here the fixture
        // does no more than note it.
        EXPECT_TRUE(frame.isVisible()) << c.how;
    }
}

// "Show &Window" from the tray menu and a double-click on the icon: a visible window hides, a
// hidden one comes back shown, at its normal size, and active.
struct WindowBefore {
    const char* name;
    // Brings a new frame into the state to start from; the test processes the pending events
    // before it toggles the window.
    std::function<void(CMainFrame&)> prepare;
    // False only for the window that starts in view, since the same command hides that one and
    // brings back the others.
    bool visibleAfter;
};

void PrintTo(const WindowBefore& before, std::ostream* out) {
    *out << before.name;
}

class MainFrameShowWindowTest
    : public MainFrameTest,
      public testing::WithParamInterface<std::tuple<FrameAction, WindowBefore>> {};

TEST_P(MainFrameShowWindowTest, TogglesTheWindow) {
    const auto& [route, before] = GetParam();
    CMainFrame& frame = MakeFrame();
    before.prepare(frame);
    QCoreApplication::processEvents();
    route.act(frame);
    QCoreApplication::processEvents();
    EXPECT_EQ(frame.isVisible(), before.visibleAfter);
    if (before.visibleAfter) {
        // A window that was maximised when it was hidden must not come back maximised, nor one
        // hidden by minimising come back minimised.
        EXPECT_EQ(frame.windowState(), Qt::WindowNoState);
        EXPECT_TRUE(frame.isActiveWindow());
    }
}

// Two routes combined with five starting states make ten tests, with names such as
// "menuItemFromHidden".
INSTANTIATE_TEST_SUITE_P(
    RoutesAndStates, MainFrameShowWindowTest,
    testing::Combine(
        testing::Values(FrameAction{"menuItem",
                                    [](CMainFrame& f) { Trigger(TrayItem(f, "Show &Window")); }},
                        FrameAction{"doubleClick",
                                    [](CMainFrame& f) {
                                        // The notification is handed straight to the icon's
                                        // handler, so no click on a real tray icon is needed.
                                        f.GetTrayIcon().OnTrayNotification(
                                            QSystemTrayIcon::DoubleClick);
                                    }}),
        testing::Values(WindowBefore{"Visible", [](CMainFrame& f) { f.show(); }, false},
                        WindowBefore{"NeverShown", [](CMainFrame&) {}, true},
                        WindowBefore{"Hidden",
                                     [](CMainFrame& f) {
                                         f.show();
                                         f.hide();
                                     },
                                     true},
                        WindowBefore{"HiddenWhileMaximised",
                                     [](CMainFrame& f) {
                                         f.showMaximized();
                                         f.hide();
                                     },
                                     true},
                        WindowBefore{"HiddenByMinimising",
                                     [](CMainFrame& f) {
                                         f.show();
                                         // MakeFrame gives a classic tray unless told otherwise,
                                         // so this ends in a hidden window and not in a minimised
                                         // one.
                                         f.showMinimized();
                                     },
                                     true})),
    [](const auto& info) {
        return std::string(std::get<0>(info.param).name) + "From" + std::get<1>(info.param).name;
    });

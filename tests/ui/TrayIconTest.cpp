/*
 * Tests the tray icon from both sides: menu items, mouse notifications, events and balloon
 * requests go in, and the signals that come out are recorded by the fixture as command names and
 * balloons. Balloons are looked at only after Qt's events have been processed, since a request may
 * come from another thread and is shown on the user-interface thread. The plain tests use a
 * classic tray; the mouse tests at the end take the kind of tray from their parameter, because the
 * same click means different things on each.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QIcon>
#include <QThread>
#include <chrono>
#include <future>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "events/EventType.h"
#include "ui/CTrayIcon.h"

namespace {

// Builds a text of count copies of one character (given as UTF-8).
std::string Repeat(const std::string& character, int count) {
    // The count is of characters, not bytes: 130 copies of a two-byte character give 260 bytes. A
    // count of 0 gives an empty text.
    std::string text;
    for (int i = 0; i < count; ++i) text += character;
    return text;
}

QString Q(const std::string& utf8) {
    return QString::fromStdString(utf8);
}

struct Balloon {
    QString title;
    QString text;
    int timeout;
    // Taken while the balloon's signal is being handled: true when that happened on the
    // application's own thread.
    bool onUserInterfaceThread;
};

// A tray icon whose commands and balloons are written down as they arrive.
class TrayIconTest : public testing::Test {
protected:
    // Tests that name no kind get a classic tray; a derived fixture can pass another one.
    explicit TrayIconTest(TrayKind kind = TrayKind::Classic) : m_icon(kind) {
        m_icon.SetIcon(QIcon(":/icon128.png"), "Sorvane v1.01");
        QObject::connect(&m_icon, &CTrayIcon::ShowWindowCommand,
                         [this] { m_commands.push_back("ShowWindow"); });
        QObject::connect(&m_icon, &CTrayIcon::ShutdownCommand,
                         [this] { m_commands.push_back("Shutdown"); });
        QObject::connect(&m_icon, &CTrayIcon::AboutCommand,
                         [this] { m_commands.push_back("About"); });
        // These signals share one signature without arguments, so a table of member pointers can
        // connect them in a single loop.
        const std::pair<void (CTrayIcon::*)(), const char*> commands[] = {
            {&CTrayIcon::PauseCommand, "Pause"},
            {&CTrayIcon::ScanNowCommand, "ScanNow"},
            {&CTrayIcon::OpenSourceFolderCommand, "OpenSourceFolder"},
            {&CTrayIcon::OpenDestinationFolderCommand, "OpenDestinationFolder"},
            {&CTrayIcon::OpenLogFileCommand, "OpenLogFile"},
            {&CTrayIcon::ReloadCommand, "Reload"}};
        // The name is copied into a capture of its own because C++17 does not let a lambda capture
        // a structured binding directly.
        for (const auto& [signal, name] : commands)
            QObject::connect(&m_icon, signal, [this, name = name] { m_commands.push_back(name); });
        // There is no receiver object in this connection, so Qt calls the lambda directly on
        // whichever thread emits the signal. That is what makes the thread noted here the one the
        // balloon was shown on.
        QObject::connect(&m_icon, &CTrayIcon::BalloonShown,
                         [this](const QString& title, const QString& text, int timeout) {
                             m_balloons.push_back({title, text, timeout,
                                                   QThread::currentThread() == qApp->thread()});
                         });
    }
    // The right-click case leaves the menu open as a popup; it is closed here, while the icon that
    // provides it still exists.
    ~TrayIconTest() override { m_icon.GetMenu().hide(); }

    CTrayIcon m_icon;
    std::vector<std::string> m_commands;
    std::vector<Balloon> m_balloons;
};

}  // namespace

// The first four entries as they always were, then the job's commands after a separator.
TEST_F(TrayIconTest, MenuShowsWindowByDefaultThenShutdownSeparatorAboutThenTheJobsCommands) {
    QMenu& menu = m_icon.GetMenu();
    const QList<QAction*> items = menu.actions();
    QStringList texts;
    for (const QAction* item : items) texts << item->text();
    // Separators have an empty text, hence the gaps at positions 2 and 4. This is an assertion,
    // not an expectation, because the lines below index into the list and need all its entries.
    ASSERT_EQ(texts, QStringList({"Show &Window", "&Shutdown", "", "&About...", "", "&Pause",
                                  "Scan &Now", "Open S&ource Folder", "Open &Destination Folder",
                                  "Open &Log File", "R&eload Settings"}));
    EXPECT_TRUE(items[2]->isSeparator());
    EXPECT_TRUE(items[4]->isSeparator());
    EXPECT_EQ(menu.defaultAction(), items[0]) << "the default item is drawn bold";
    for (QAction* item : items) {
        EXPECT_TRUE(item->isEnabled()) << item->text().toStdString();
        // Separators are triggered as well: eleven items go through the loop, but the nine names
        // expected below leave no room for a command from either separator.
        item->trigger();
    }
    EXPECT_EQ(m_commands,
              (std::vector<std::string>{"ShowWindow", "Shutdown", "About", "Pause", "ScanNow",
                                        "OpenSourceFolder", "OpenDestinationFolder", "OpenLogFile",
                                        "Reload"}));
}

// The index counts separators too, so Pause is 5 and Open Log File is 9. It must lie within the
// menu, as at() does not accept a position outside the list.
QAction* MenuItem(QMenu& menu, int index) {
    return menu.actions().at(index);
}

// One item flips between "&Pause" and "&Resume" and says the same command; the icon is greyed
// and badged while paused, and the same again once resumed.
TEST_F(TrayIconTest, PauseItemFlipsAndTheIconShowsThePause) {
    // Reads the picture afresh at each call, so values taken before, during and after the pause
    // can be compared. Entry 1 requires the icon to offer at least two pixmaps.
    const auto pixels = [this] { return m_icon.GetStatusNotifierItem().GetIconPixmap()[1].data; };
    const QByteArray runningPixels = pixels();
    m_icon.SetPaused(true);
    EXPECT_TRUE(m_icon.IsPaused());
    EXPECT_EQ(MenuItem(m_icon.GetMenu(), 5)->text(), "&Resume");
    EXPECT_NE(pixels(), runningPixels);
    // Triggered while the item reads Resume. The single "Pause" expected at the end shows that
    // both wordings give the same command, and that SetPaused emits none by itself.
    MenuItem(m_icon.GetMenu(), 5)->trigger();
    m_icon.SetPaused(false);
    EXPECT_EQ(MenuItem(m_icon.GetMenu(), 5)->text(), "&Pause");
    // The bytes must equal those taken before the pause, so nothing of the greying or the badge
    // may be left behind.
    EXPECT_EQ(pixels(), runningPixels);
    EXPECT_EQ(m_commands, std::vector<std::string>{"Pause"});
}

// A key that two items share only selects the first of them; each item's own chooses it at once.
TEST_F(TrayIconTest, NoTwoItemsShareAnAccessKey) {
    // Both states are checked because the wording of one item changes. Running, it takes P;
    // paused, it takes R, which is why Reload Settings has its mark on the E.
    for (bool paused : {false, true}) {
        m_icon.SetPaused(paused);
        // Starts empty for each state, as Pause and Resume are never in the menu together.
        QStringList keys;
        for (const QAction* item : m_icon.GetMenu().actions()) {
            if (item->isSeparator()) continue;
            const qsizetype amp = item->text().indexOf('&');
            // An item without a mark would give -1, and the letter taken next would then be the
            // first of its text.
            ASSERT_GE(amp, 0) << item->text().toStdString();
            // Access keys ignore case, so letters are compared in lower case: the S of Shutdown
            // would clash with an s marked elsewhere.
            const QString key = item->text().mid(amp + 1, 1).toLower();
            EXPECT_FALSE(keys.contains(key)) << item->text().toStdString() << " paused " << paused;
            keys << key;
        }
    }
}

TEST_F(TrayIconTest, OpenLogFileIsGreyedWithoutALog) {
    QAction* openLog = MenuItem(m_icon.GetMenu(), 9);
    m_icon.SetLogFileEnabled(false);
    EXPECT_FALSE(openLog->isEnabled());
    // Enabling again on the same action shows that the greying can be undone and is not fixed by
    // the first call.
    m_icon.SetLogFileEnabled(true);
    EXPECT_TRUE(openLog->isEnabled());
}

// The tooltip's first line is the StatusNotifierItem's tooltip title, the rest its text.
TEST_F(TrayIconTest, TooltipLinesAreTheStatusNotifierTitleAndText) {
    // Only the first line break splits the tip. "a: b\nc" after the title stays one text with its
    // own break, and a tip of a single line leaves the text empty.
    const struct {
        const char* tip;
        const char* title;
        const char* text;
    } cases[] = {
        {"Sorvane v1.01", "Sorvane v1.01", ""},
        {"Sorvane v1.01\nscanner: Paused", "Sorvane v1.01", "scanner: Paused"},
        {"Sorvane v1.01\na: b\nc", "Sorvane v1.01", "a: b\nc"},
    };
    for (const auto& c : cases) {
        m_icon.SetToolTip(c.tip);
        // The tooltip itself is read back whole; the split applies only to what the
        // StatusNotifierItem gives out.
        EXPECT_EQ(m_icon.GetToolTip(), c.tip);
        const CStatusNotifierToolTip tip = m_icon.GetStatusNotifierItem().GetToolTip();
        EXPECT_EQ(tip.title, c.title) << c.tip;
        EXPECT_EQ(tip.text, c.text) << c.tip;
    }
}

// Qt's own balloon has no place for an application's name: the job's leads the text.
TEST_F(TrayIconTest, ClassicBalloonsNameTheJobOnTheirFirstLine) {
    // No other test here sets a job name, so elsewhere the balloon's text is expected without a
    // leading line.
    m_icon.SetJobName("scanner");
    m_icon.ShowBalloon("Warning    ", "Unable to move", 5000);
    QCoreApplication::processEvents();
    ASSERT_EQ(m_balloons.size(), 1u);
    EXPECT_EQ(m_balloons[0].title, "Warning    ");
    EXPECT_EQ(m_balloons[0].text, "scanner\nUnable to move");
}

// The limit counts characters, not bytes: 130 two-byte characters are cut to 127, which is still
// 254 bytes. In the last case 126 letters and the first three-byte sign make 127, so that sign
// stays whole and the second goes; a cut at byte 127 would have split it.
TEST_F(TrayIconTest, TooltipKeepsAtMost127Characters) {
    const struct {
        const char* name;
        std::string tip;
        std::string shown;
    } cases[] = {
        {"title", "Sorvane v1.01", "Sorvane v1.01"},
        {"127", std::string(127, 'x'), std::string(127, 'x')},
        {"128", std::string(128, 'x'), std::string(127, 'x')},
        {"two-byte", Repeat("\xc3\xa9", 130), Repeat("\xc3\xa9", 127)},
        {"cut inside a character", std::string(126, 'a') + "\xe2\x82\xac\xe2\x82\xac",
         std::string(126, 'a') + "\xe2\x82\xac"},
    };
    for (const auto& c : cases) {
        // The tip is given along with the icon here, so the limit is checked on SetIcon rather
        // than on SetToolTip.
        m_icon.SetIcon(QIcon(":/icon128.png"), Q(c.tip));
        EXPECT_EQ(m_icon.GetToolTip(), Q(c.shown)) << c.name;
    }
}

TEST_F(TrayIconTest, BalloonKeepsAtMost48TitleAnd200TextCharacters) {
    // Title and text are cut separately, at 48 and 200 characters. A four-byte character counts as
    // one although a QString stores it in two units, so 48 of them fill 96 units. In the last case
    // 47 letters and one sign make up the title, 199 letters and one two-byte character the text,
    // and whatever follows is dropped whole.
    const struct {
        const char* name;
        std::string title;
        std::string text;
        std::string shownTitle;
        std::string shownText;
    } cases[] = {
        {"label with its blanks", "Warning    ", "Unable to move", "Warning    ", "Unable to move"},
        {"at the limits", std::string(48, 't'), std::string(200, 'x'), std::string(48, 't'),
         std::string(200, 'x')},
        {"one over", std::string(49, 't'), std::string(201, 'x'), std::string(48, 't'),
         std::string(200, 'x')},
        {"two-byte", Repeat("\xc3\xa9", 60), Repeat("\xc3\xbc", 250), Repeat("\xc3\xa9", 48),
         Repeat("\xc3\xbc", 200)},
        {"four-byte", Repeat("\xf0\x9f\x93\x81", 50), Repeat("\xf0\x9f\x93\x84", 201),
         Repeat("\xf0\x9f\x93\x81", 48), Repeat("\xf0\x9f\x93\x84", 200)},
        {"cut inside a character", std::string(47, 't') + "\xe2\x82\xac\xe2\x82\xac",
         std::string(199, 'x') + "\xc3\xa9\xf0\x9f\x93\x84", std::string(47, 't') + "\xe2\x82\xac",
         std::string(199, 'x') + "\xc3\xa9"},
    };
    for (const auto& c : cases) {
        // One icon serves all the cases, so the record is emptied for the next one to find exactly
        // its own balloon.
        m_balloons.clear();
        // The result is 1 even when title or text had to be shortened. The blanks that pad a label
        // count as characters and are kept.
        EXPECT_EQ(m_icon.ShowBalloon(c.title, c.text, 5000), 1) << c.name;
        QCoreApplication::processEvents();
        ASSERT_EQ(m_balloons.size(), 1u) << c.name;
        EXPECT_EQ(m_balloons[0].title, Q(c.shownTitle)) << c.name;
        EXPECT_EQ(m_balloons[0].text, Q(c.shownText)) << c.name;
        EXPECT_EQ(m_balloons[0].timeout, 5000) << c.name;
    }
}

// Every event but Information raises one balloon, its label without its padding as the title.
TEST_F(TrayIconTest, EventsOtherThanInformationRaiseBalloons) {
    // A null title marks the case that must raise no balloon. Types without a name are treated
    // like warnings and errors, so an unfamiliar type is not passed over in silence.
    const struct {
        int type;
        const char* title;
    } cases[] = {{Information, nullptr},
                 {Warning, "Warning"},
                 {Error, "Error"},
                 {7, "Unknown"},
                 {-1, "Unknown"}};
    for (const auto& c : cases) {
        m_balloons.clear();
        // The result is false whether or not the event raised a balloon, so it does not tell the
        // two apart.
        EXPECT_FALSE(m_icon.OnEvents({CEventRow{c.type, "12/15/26", "16:51:52", "text"}}));
        QCoreApplication::processEvents();
        ASSERT_EQ(m_balloons.size(), c.title ? 1u : 0u) << c.type;
        // Without a balloon there is no entry 0 to read.
        if (!c.title) continue;
        EXPECT_EQ(m_balloons[0].title, c.title);
        EXPECT_EQ(m_balloons[0].text, "text");
        // Event balloons take their time from the kind of tray, unlike ShowBalloon, where the
        // caller gives it.
        EXPECT_EQ(m_balloons[0].timeout, m_icon.GetKind() == TrayKind::Classic
                                             ? CTrayIcon::kClassicEventTimeout
                                             : CTrayIcon::kDesktopExpiry);
    }
}

TEST_F(TrayIconTest, AShortBalloonAfterALongOneShowsOnlyItsOwnTexts) {
    // Both texts exceed their limits, 60 over 48 and 250 over 200, so they fill all the room there
    // is. Anything of them left over would show behind the short texts that follow.
    m_icon.ShowBalloon(std::string(60, 'T'), std::string(250, 'L'), 5000);
    m_icon.ShowBalloon("Error      ", "short", 5000);
    QCoreApplication::processEvents();
    // Both requests are made before events are processed, so neither may replace the other, and
    // they must arrive in the order they were made.
    ASSERT_EQ(m_balloons.size(), 2u);
    EXPECT_EQ(m_balloons[1].title, "Error      ");
    EXPECT_EQ(m_balloons[1].text, "short");
}

TEST_F(TrayIconTest, BalloonFromAWorkerReachesTheUserInterfaceThreadWithoutTheWorkerWaiting) {
    // This thread takes no events until the worker is done: a worker that waited for it would
    // never finish, so the wait is bounded only to fail instead of hanging.
    std::future<int> worker = std::async(std::launch::async, [this] {
        return m_icon.ShowBalloon("Warning    ", "Unable to move file", 5000);
    });
    const bool finishedAlone =
        worker.wait_for(std::chrono::seconds(30)) == std::future_status::ready;
    EXPECT_TRUE(finishedAlone) << "the worker waited for the user-interface thread";
    // The worker may be finished by now, but this thread has not processed events yet, so a
    // balloon already recorded must have been shown on the worker's thread.
    EXPECT_TRUE(m_balloons.empty()) << "shown on the worker's thread";
    // If the worker is waiting for this thread after all, processing events lets it finish. The
    // test then reports the failure above instead of hanging in get().
    while (worker.wait_for(std::chrono::seconds(0)) != std::future_status::ready)
        QCoreApplication::processEvents();
    EXPECT_EQ(worker.get(), 1);
    QCoreApplication::processEvents();
    ASSERT_EQ(m_balloons.size(), 1u);
    EXPECT_EQ(m_balloons[0].text, "Unable to move file");
    EXPECT_TRUE(m_balloons[0].onUserInterfaceThread);
}

// What each mouse event on the icon does, per kind of tray: a classic tray reports a right
// click as Context and a double-click as Trigger then DoubleClick; a StatusNotifierItem host
// draws the menu itself and reports a click as Trigger.
struct MouseCase {
    const char* name;
    TrayKind kind;
    QSystemTrayIcon::ActivationReason reason;
    // The value OnTrayNotification must return: 1 when the event did something, 0 when it was
    // ignored.
    int acted;
    bool menuOpen;
    // The commands expected in order; empty when the event gives none, which includes opening the
    // menu.
    std::vector<std::string> commands;
};

// GoogleTest finds this function through the parameter's type and uses it to print a case by name
// instead of as raw bytes. It must stay in the same namespace as MouseCase.
void PrintTo(const MouseCase& c, std::ostream* out) {
    *out << c.name;
}

class TrayIconMouseTest : public TrayIconTest, public testing::WithParamInterface<MouseCase> {
protected:
    // The kind is needed before the icon is built. GetParam is static and the parameter is set
    // before the fixture is constructed, so it can be used this early.
    TrayIconMouseTest() : TrayIconTest(GetParam().kind) {}
};

TEST_P(TrayIconMouseTest, OnlyRightClickAndShowWindowEventsAct) {
    const MouseCase& c = GetParam();
    EXPECT_EQ(m_icon.OnTrayNotification(c.reason), c.acted);
    QCoreApplication::processEvents();
    // The menu may be open only after a right click on a classic tray; a StatusNotifierItem host
    // shows its own, and a second one must not appear.
    EXPECT_EQ(m_icon.GetMenu().isVisible(), c.menuOpen);
    EXPECT_EQ(m_commands, c.commands);
    EXPECT_TRUE(m_balloons.empty());
}

// A classic double-click arrives as two events, so only the second may act: Trigger alone gives 0,
// and the window is asked for once. With a StatusNotifierItem, Trigger is the click itself and has
// to act. The names become part of the test names, so they must be unique and made of letters and
// digits.
INSTANTIATE_TEST_SUITE_P(
    Events, TrayIconMouseTest,
    testing::Values(
        MouseCase{"ClassicRightClick", TrayKind::Classic, QSystemTrayIcon::Context, 1, true, {}},
        MouseCase{"ClassicDoubleClick",
                  TrayKind::Classic,
                  QSystemTrayIcon::DoubleClick,
                  1,
                  false,
                  {"ShowWindow"}},
        MouseCase{"ClassicClick", TrayKind::Classic, QSystemTrayIcon::Trigger, 0, false, {}},
        MouseCase{
            "ClassicMiddleClick", TrayKind::Classic, QSystemTrayIcon::MiddleClick, 0, false, {}},
        MouseCase{"ClassicUnknown", TrayKind::Classic, QSystemTrayIcon::Unknown, 0, false, {}},
        MouseCase{"StatusNotifierActivate",
                  TrayKind::StatusNotifier,
                  QSystemTrayIcon::Trigger,
                  1,
                  false,
                  {"ShowWindow"}},
        MouseCase{"StatusNotifierContextMenu",
                  TrayKind::StatusNotifier,
                  QSystemTrayIcon::Context,
                  0,
                  false,
                  {}},
        MouseCase{"StatusNotifierMiddleClick",
                  TrayKind::StatusNotifier,
                  QSystemTrayIcon::MiddleClick,
                  0,
                  false,
                  {}}),
    [](const auto& info) { return std::string(info.param.name); });

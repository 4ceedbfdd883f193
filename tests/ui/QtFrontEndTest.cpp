#include <gtest/gtest.h>
#include <signal.h>

#include <QApplication>
#include <QSessionManager>
#include <QTimer>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "app/CCommandLineInfo.h"
#include "support/TestSupport.h"
#include "ui/CMainFrame.h"
#include "ui/MessageBoxCheck.h"
#include "ui/MessageBoxes.h"
#include "ui/ModalBoxAnswerer.h"
#include "ui/RunQtFrontEnd.h"

namespace {

CMainFrame* FindMainFrame() {
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (auto* frame = qobject_cast<CMainFrame*>(widget)) return frame;
    return nullptr;
}

// The whole program with its Qt front end, on a configuration in a fresh folder. Questions
// are written down and answered No, so a shutdown that asks does not happen.
class QtFrontEndTest : public testing::Test {
protected:
    void SetUp() override {
        m_previousHandler = SetQuestionHandler([this](const QString& text) {
            m_questions.push_back(text);
            return 0;
        });
        WriteFile(m_dir / "in/.keep", "");
        WriteFile(m_dir / "mover.ini", "[General]\nSourcePath=" + m_dir / "in" +
                                           "\nDestinationPath=" + m_dir / "out" +
                                           "\nWildCard=*.txt\nScanTime=3600\n");
    }
    void TearDown() override { SetQuestionHandler(m_previousHandler); }

    // As the binary runs it once the Qt application exists.
    int RunProgram(const std::vector<std::string>& arguments) {
        return RunWithWindows(CCommandLineInfo::Parse(arguments));
    }

    // Runs the program on the configuration and, once its message loop runs, ends the
    // session with the given action. Returns the exit status.
    int RunAndEndSession(const std::function<void(CMainFrame&)>& endSession) {
        QTimer::singleShot(0, [&endSession] {
            CMainFrame* frame = FindMainFrame();
            ASSERT_NE(frame, nullptr);
            EXPECT_EQ(frame->windowTitle(), "mover.ini - Sorvane v1.01");
            endSession(*frame);
        });
        // Far beyond any shutdown; only a message loop that does not end reaches it.
        QTimer watchdog;
        watchdog.setSingleShot(true);
        QObject::connect(&watchdog, &QTimer::timeout, [] {
            ADD_FAILURE() << "the message loop did not end";
            QCoreApplication::exit(0);
        });
        watchdog.start(30000);
        return RunProgram({m_dir / "mover.ini"});
    }

    TempDir m_dir;
    QuestionHandler m_previousHandler;
    std::vector<QString> m_questions;
};

void EndWithSignal(int number) {
    raise(number);
}

// The session manager first asks the program to save its data, then asks it to quit.
void EndFromSessionManager(bool closeWindow) {
    QSessionManager* manager = qApp->findChild<QSessionManager*>();
    ASSERT_NE(manager, nullptr);
    emit qApp->commitDataRequest(*manager);
    if (closeWindow) {
        FindMainFrame()->close();
        return;
    }
    QEvent quit(QEvent::Quit);
    QCoreApplication::sendEvent(qApp, &quit);
}

}  // namespace

TEST_F(QtFrontEndTest, TheEndOfTheSessionShutsDownWithoutAsking) {
    const struct {
        const char* how;
        std::function<void(CMainFrame&)> end;
    } cases[] = {
        {"SIGTERM", [](CMainFrame&) { EndWithSignal(SIGTERM); }},
        {"SIGINT", [](CMainFrame&) { EndWithSignal(SIGINT); }},
        {"session manager, quit", [](CMainFrame&) { EndFromSessionManager(false); }},
        {"session manager, window closed", [](CMainFrame&) { EndFromSessionManager(true); }},
        {"SIGTERM while the window is shown",
         [](CMainFrame& frame) {
             frame.OnShowWindowCommand();
             EndWithSignal(SIGTERM);
         }},
    };
    for (const auto& c : cases) {
        m_questions.clear();
        EXPECT_EQ(RunAndEndSession(c.end), 0) << c.how;
        EXPECT_TRUE(m_questions.empty()) << c.how;
        EXPECT_EQ(FindMainFrame(), nullptr) << c.how << ": the window outlived the shutdown";
    }
}

// SIGHUP reads the configuration again, and the next scan takes the new settings up: here a
// wildcard that only the new file names and a new destination.
TEST_F(QtFrontEndTest, SighupReloadsTheConfiguration) {
    std::filesystem::create_directories(m_dir / "in");
    std::filesystem::create_directories(m_dir / "second");
    WriteFile(m_dir / "in/a.txt", "a");
    WriteFile(m_dir / "mover.ini", "[General]\nSourcePath=" + m_dir / "in" + "\nDestinationPath=" +
                                       m_dir / "out" + "\nWildCard=*.dat\nScanTime=1\n");
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [this, &poll] {
        if (!FileExists(m_dir / "second/a.txt")) return;
        poll.stop();
        EndWithSignal(SIGTERM);
    });
    EXPECT_EQ(RunAndEndSession([this, &poll](CMainFrame&) {
                  WriteFile(m_dir / "mover.ini",
                            "[General]\nSourcePath=" + m_dir / "in" + "\nDestinationPath=" +
                                m_dir / "second" + "\nWildCard=*.txt\nScanTime=1\nSettleTime=0\n");
                  EndWithSignal(SIGHUP);
                  poll.start(100);
              }),
              0);
    EXPECT_TRUE(FileExists(m_dir / "second/a.txt"));
    EXPECT_EQ(FindMainFrame(), nullptr) << "the window outlived the shutdown";
}

TEST_F(QtFrontEndTest, TheEndOfTheSessionWhileTheConfirmationIsOpenShutsDown) {
    SetQuestionHandler({});
    ModalBoxAnswerer signalInstead([](QWidget&) { EndWithSignal(SIGTERM); });
    EXPECT_EQ(RunAndEndSession([](CMainFrame& frame) { frame.close(); }), 0);
    EXPECT_TRUE(signalInstead.WasAnswered()) << "no confirmation was open";
    EXPECT_EQ(FindMainFrame(), nullptr) << "the window outlived the shutdown";
}

TEST_F(QtFrontEndTest, StartUpMessagesAreModalWarningBoxesWithOkOnly) {
    const struct {
        const char* why;
        std::vector<std::string> arguments;
        QString text;
    } cases[] = {
        {"no configuration path",
         {},
         "A Configuration file must be specified on the command line."},
        {"missing configuration file",
         {m_dir / "missing.ini"},
         QString::fromStdString("Unable to open the specified configuration file \"" +
                                m_dir / "missing.ini" + "\"")},
        {"markup in the path",
         {m_dir / "<i>missing<i>.ini"},
         QString::fromStdString("Unable to open the specified configuration file \"" +
                                m_dir / "<i>missing<i>.ini" + "\"")},
    };
    for (const auto& c : cases) {
        ModalBoxAnswerer answerer([&c](QWidget& modal) {
            ExpectMessageBox(modal,
                             {c.text, QMessageBox::Warning, QMessageBox::Ok, QMessageBox::Ok});
            ModalBoxAnswerer::Click(QMessageBox::Ok)(modal);
        });
        EXPECT_EQ(RunProgram(c.arguments), 1) << c.why;
        EXPECT_TRUE(answerer.WasAnswered()) << c.why;
        EXPECT_EQ(FindMainFrame(), nullptr) << c.why << ": the window outlived the refusal";
    }
}

// The end of the session while start-up shows its refusal: the box closes and the program ends
// as the refusal does, before the windows are made and after.
TEST_F(QtFrontEndTest, TheEndOfTheSessionClosesARefusalAndEndsWithIt) {
    const struct {
        const char* how;
        int signal;
        std::vector<std::string> arguments;
    } cases[] = {
        {"SIGTERM, no configuration path", SIGTERM, {}},
        {"SIGTERM, missing configuration file", SIGTERM, {m_dir / "missing.ini"}},
        {"SIGINT, missing configuration file", SIGINT, {m_dir / "missing.ini"}},
    };
    for (const auto& c : cases) {
        ModalBoxAnswerer signalInstead([&c](QWidget&) { EndWithSignal(c.signal); });
        EXPECT_EQ(RunProgram(c.arguments), 1) << c.how;
        EXPECT_TRUE(signalInstead.WasAnswered()) << c.how << ": no refusal was shown";
        EXPECT_EQ(FindMainFrame(), nullptr) << c.how << ": the window outlived the refusal";
    }
}

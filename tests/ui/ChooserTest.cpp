/*
 * Drives the job chooser and the job form as a user would, on real files in temporary folders, and
 * checks both what the windows show and what ends up on disk. Where a window runs modally, a
 * ModalBoxAnswerer is set up before the call or click that opens it, since that call returns only
 * once the window has closed. Other tests build a form or chooser directly and call it without a
 * modal loop. For a running job, the test claims the job's file itself and answers the window's
 * request from a second thread. The tests share one jobs folder, so each relies on the one before
 * having emptied it.
 */
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "app/Autostart.h"
#include "app/CCommandLineInfo.h"
#include "platform/CSingleInstance.h"
#include "platform/Trash.h"
#include "support/TestSupport.h"
#include "ui/CChooserDlg.h"
#include "ui/CJobForm.h"
#include "ui/MessageBoxes.h"
#include "ui/ModalBoxAnswerer.h"
#include "ui/RunQtFrontEnd.h"

namespace {

// The jobs' folder in the test program's own configuration folder: Qt takes that folder once
// per process, for the window's settings too, so it stays; each test removes its jobs again.
class ChooserTest : public testing::Test {
protected:
    void SetUp() override {
        // A question that goes through the handler gets the answer 0 with nobody at the screen.
        // The handler that was there is kept, as it holds for the whole process and TearDown has
        // to put it back.
        m_previousHandler = SetQuestionHandler([](const QString&) { return 0; });
        for (const char* folder : {"in", "out"})
            std::filesystem::create_directories(m_dir / folder);
        WriteFile(m_dir / "in/a.txt", "a");
    }
    void TearDown() override {
        SetQuestionHandler(m_previousHandler);
        // Tests that never save a job may leave no folder behind; with the error code, a missing
        // folder is just false and the loop is skipped.
        std::error_code ignored;
        if (std::filesystem::is_directory(JobFolder(), ignored))
            for (const auto& entry : std::filesystem::directory_iterator(JobFolder()))
                if (entry.path().extension() == ".ini") std::filesystem::remove(entry.path());
    }

    // Needs XDG_CONFIG_HOME to be set for the test program: unset, it would read as empty and the
    // path would become /sorvane at the root.
    std::string JobFolder() const {
        return qEnvironmentVariable("XDG_CONFIG_HOME").toStdString() + "/sorvane";
    }

    TempDir m_dir;
    QuestionHandler m_previousHandler;
};

// The cast gives null both for an unknown key and for a field that is not a line edit. The
// assertion then leaves this helper only, not the test that called it, which goes on with the
// field unset.
void SetText(CJobForm& form, const char* key, const std::string& text) {
    auto* field = qobject_cast<QLineEdit*>(form.GetField(key));
    ASSERT_NE(field, nullptr) << key;
    field->setText(QString::fromStdString(text));
}

// Compares without the "&" that marks a button's shortcut letter, so "&Save" is found as "Save".
// The text is copied first because remove changes the string it is called on. With no match the
// test is marked as failed and the caller gets null.
QAbstractButton* ButtonOf(QWidget& dialog, const QString& text) {
    for (auto* button : dialog.findChildren<QAbstractButton*>())
        if (QString(button->text()).remove('&') == text) return button;
    ADD_FAILURE() << "no button " << text.toStdString();
    return nullptr;
}

// The folder macro must be a string literal, as it is joined to the file name pattern at compile
// time. Pictures of the same name replace each other: "job-form" is saved by more than one test,
// and the last to run wins.
void SaveScreenshot(QWidget& widget, const char* name) {
    QDir().mkpath(SORVANE_SCREENSHOT_DIR);
    EXPECT_TRUE(widget.grab().save(QStringLiteral(SORVANE_SCREENSHOT_DIR "/%1.png").arg(name)));
}

}  // namespace

// New, the form refusing what a start would refuse, then filled and saved, the list showing the
// job, and Start running it until a file has moved; then the program is ended by its PID.
TEST_F(ChooserTest, NewJobSavedListedAndStarted) {
    bool formSeen = false, listed = false;
    // Two answerers are nested as the windows are: this one acts on the chooser, and the inner one
    // on the form that the chooser opens. The inner one has to exist before New... is clicked,
    // because the click returns only after the form has closed.
    ModalBoxAnswerer chooserAnswerer([&](QWidget& modal) {
        auto* chooser = qobject_cast<CChooserDlg*>(&modal);
        ASSERT_NE(chooser, nullptr);
        EXPECT_EQ(chooser->GetList()->topLevelItemCount(), 0);
        EXPECT_FALSE(ButtonOf(*chooser, "Start")->isEnabled());

        ModalBoxAnswerer formAnswerer([&](QWidget& formWindow) {
            auto* form = qobject_cast<CJobForm*>(&formWindow);
            ASSERT_NE(form, nullptr);
            formSeen = true;
            form->GetNameField()->setText("photos");
            SetText(*form, "SourcePath", m_dir / "in");
            // The same folder twice is the one thing wrong with this job; the other fields are
            // already good, so the refusal can only be about the folders. Correcting the
            // destination alone must then be enough for the second Save to go through.
            SetText(*form, "DestinationPath", m_dir / "in");
            SetText(*form, "WildCard", "*.txt");
            qobject_cast<QSpinBox*>(form->GetField("ScanTime"))->setValue(1);
            // This value and the one of OnConflict differ from the defaults, 0 and replace, so
            // that both have to appear in the file that is read at the end.
            qobject_cast<QCheckBox*>(form->GetField("QuietIdle"))->setChecked(true);
            qobject_cast<QComboBox*>(form->GetField("OnConflict"))->setCurrentText("rename");
            QAbstractButton* save = ButtonOf(*form, "Save");
            ASSERT_NE(save, nullptr);
            QTest::mouseClick(save, Qt::LeftButton);
            EXPECT_TRUE(form->isVisible()) << "a refused form stays open";
            EXPECT_EQ(form->GetRefusal(),
                      "The SourcePath and DestinationPath must not be the same folder");
            EXPECT_FALSE(FileExists(JobFolder() + "/photos.ini"));
            SaveScreenshot(*form, "job-form-refusal");

            SetText(*form, "DestinationPath", m_dir / "out");
            QTest::mouseClick(save, Qt::LeftButton);
            EXPECT_EQ(form->GetRefusal(), "");
        });
        QTest::mouseClick(ButtonOf(*chooser, "New..."), Qt::LeftButton);
        EXPECT_TRUE(formSeen);

        ASSERT_EQ(chooser->GetList()->topLevelItemCount(), 1);
        const QTreeWidgetItem* item = chooser->GetList()->topLevelItem(0);
        EXPECT_EQ(item->text(0), "photos");
        // The "/" of TempDir binds tighter than "+", so this is the one path, the arrow and the
        // other path, as in "/tmp/x/in → /tmp/x/out".
        EXPECT_EQ(item->text(1), QString::fromStdString(m_dir / "in" + " \u2192 " + m_dir / "out"));
        listed = true;
        SaveScreenshot(*chooser, "chooser");
        QTest::mouseClick(ButtonOf(*chooser, "Start"), Qt::LeftButton);
    });

    // Once the job runs, the file moves; then the program is ended as a user's kill would.
    QTimer moved;
    // Looks for the moved file every 50 ms. The timer is stopped before the signal is sent, so
    // that the signal goes out once only.
    QObject::connect(&moved, &QTimer::timeout, [&] {
        if (!FileExists(m_dir / "out/a.txt")) return;
        moved.stop();
        // The job runs inside this test process, so the signal goes to the process itself.
        // RunWithWindows has to turn it into a normal end with 0; left to its default action,
        // SIGTERM would end the whole test program.
        kill(getpid(), SIGTERM);
    });
    moved.start(50);
    // If the file never moves, nothing else would end the event loop: after 30 seconds this marks
    // the test as failed and leaves the loop. Both timers are started before RunWithWindows
    // because that call blocks, and it is its loop that fires them.
    QTimer watchdog;
    watchdog.setSingleShot(true);
    QObject::connect(&watchdog, &QTimer::timeout, [] {
        ADD_FAILURE() << "the job did not move the file";
        QCoreApplication::exit(0);
    });
    watchdog.start(30000);

    EXPECT_EQ(RunWithWindows(CCommandLineInfo::Parse({"--choose"})), 0);
    EXPECT_TRUE(listed);
    EXPECT_TRUE(FileExists(m_dir / "out/a.txt"));
    EXPECT_FALSE(FileExists(m_dir / "in/a.txt"));
    const std::string written = ReadFile(JobFolder() + "/photos.ini");
    // The line breaks on both sides make this a match of a whole line: a longer key ending in
    // SourcePath, or a longer path starting with this one, would not pass.
    EXPECT_NE(written.find("\nSourcePath=" + m_dir / "in" + "\n"), std::string::npos) << written;
    EXPECT_NE(written.find("\nOnConflict=rename\n"), std::string::npos) << written;
    EXPECT_NE(written.find("\nQuietIdle=1\n"), std::string::npos) << written;
}

TEST_F(ChooserTest, CancelEndsWithZeroAndStartsNothing) {
    ModalBoxAnswerer answerer(
        [](QWidget& modal) { QTest::mouseClick(ButtonOf(modal, "Cancel"), Qt::LeftButton); });
    EXPECT_EQ(RunWithWindows(CCommandLineInfo::Parse({"--choose"})), 0);
    EXPECT_TRUE(answerer.WasAnswered());
    EXPECT_TRUE(FileExists(m_dir / "in/a.txt"));
}

// Edit changes only what was changed: comments, unknown keys and other sections stay, and keys
// left alone are not added.
TEST_F(ChooserTest, EditKeepsWhatTheFormDoesNotShow) {
    // ScanTime stands only under [Other], so the form's ScanTime has no line of its own in
    // [General] yet. A save that looked for the key without regard to its section would change the
    // wrong line.
    const std::string original = "; my job\n[General]\nSourcePath=" + m_dir / "in" +
                                 "\nDestinationPath=" + m_dir / "out" +
                                 "\nWildCard=*.txt\nMine=kept\n\n[Other]\nScanTime=1\n";
    std::filesystem::create_directories(JobFolder());
    // A job of the folder's own, and one kept elsewhere and linked in: listed, and saved
    // where the link leads, the link staying.
    const struct {
        const char* name;
        std::string file;
    } cases[] = {
        {"own file", JobFolder() + "/edited.ini"},
        {"linked file", m_dir / "kept.ini"},
    };
    for (const auto& c : cases) {
        WriteFile(c.file, original);
        // In the second round the list shows a link named edited.ini, while the text is written to
        // and read back from kept.ini in the test's own folder.
        if (c.file != JobFolder() + "/edited.ini")
            std::filesystem::create_symlink(c.file, JobFolder() + "/edited.ini");
        CChooserDlg chooser(JobFolder());
        ASSERT_EQ(chooser.GetList()->topLevelItemCount(), 1) << c.name;
        ModalBoxAnswerer formAnswerer([&](QWidget& formWindow) {
            auto* form = qobject_cast<CJobForm*>(&formWindow);
            ASSERT_NE(form, nullptr);
            EXPECT_TRUE(form->GetNameField()->isReadOnly());
            EXPECT_EQ(form->GetNameField()->text(), "edited");
            EXPECT_EQ(qobject_cast<QLineEdit*>(form->GetField("WildCard"))->text(), "*.txt");
            qobject_cast<QSpinBox*>(form->GetField("ScanTime"))->setValue(30);
            SaveScreenshot(*form, "job-form");
            QTest::mouseClick(ButtonOf(*form, "Save"), Qt::LeftButton);
        });
        // No row is picked first, so the chooser has to have selected its only job by itself.
        QTest::mouseClick(ButtonOf(chooser, "Edit..."), Qt::LeftButton);
        std::string expected = original;
        // The position found is that of the empty line before [Other], so the new key lands right
        // after "Mine=kept" and the empty line still parts the sections. The "ScanTime=1" under
        // [Other] stays as it was.
        expected.insert(expected.find("\n[Other]"), "ScanTime=30\n");
        EXPECT_EQ(ReadFile(c.file), expected) << c.name;
        EXPECT_EQ(chooser.GetList()->topLevelItemCount(), 1) << c.name;
        // Clears the name for the next round: create_symlink throws when the path exists already.
        // For the linked job this removes the link and not the file it leads to.
        std::filesystem::remove(JobFolder() + "/edited.ini");
    }
}

// What the form refuses before anything is written.
TEST_F(ChooserTest, TheFormRefusesBadNamesAndConfigurations) {
    std::filesystem::create_directories(JobFolder());
    WriteFile(JobFolder() + "/taken.ini", "");
    // Each row has a single fault, either in the name or in the wildcard, so the message it
    // expects cannot come from another check. The name "taken" meets the empty file written above;
    // a file needs no content to hold its name.
    const struct {
        const char* name;
        const char* wildCard;
        QString refusal;
    } cases[] = {
        {"", "*.txt", "A job needs a name"},
        {".hidden", "*.txt", "A job's name must not start with \".\""},
        {"a/b", "*.txt", "A job's name must not hold \"/\""},
        {"tab\there", "*.txt", "A job's name must not hold a control character"},
        {"taken", "*.txt", "A job named \"taken\" exists already"},
        {"fine", "*.*",
         "A valid WildCard must be specified in the [General] section of the configuration "
         "file. Note *.* is NOT a valid wildcard."},
        {"fine", "",
         "A valid WildCard must be specified in the [General] section of the configuration "
         "file. Note *.* is NOT a valid wildcard."},
    };
    for (const auto& c : cases) {
        CJobForm form(JobFolder());
        form.GetNameField()->setText(c.name);
        SetText(form, "SourcePath", m_dir / "in");
        SetText(form, "DestinationPath", m_dir / "out");
        SetText(form, "WildCard", c.wildCard);
        form.Save();
        EXPECT_EQ(form.GetRefusal(), c.refusal) << c.name;
        // A dialog's result is Rejected from the start and changes only when it is accepted, so
        // this shows that Save did not accept the form.
        EXPECT_EQ(form.result(), QDialog::Rejected) << c.name;
    }
    // One look after all rows is enough, as a job written by any of them would still be there. The
    // name ".hidden" would show up too, since the extension of ".hidden.ini" is ".ini".
    for (const auto& entry : std::filesystem::directory_iterator(JobFolder()))
        EXPECT_TRUE(entry.path().filename() == "taken.ini" || entry.path().extension() != ".ini")
            << entry.path();
}

TEST_F(ChooserTest, TheLogKeysCanBeSetOnlyWithTheLogOn) {
    CJobForm form(JobFolder());
    auto* logOn = qobject_cast<QCheckBox*>(form.GetField("LogFileEnabled"));
    ASSERT_NE(logOn, nullptr);
    // Off, on and off again, so that both directions of the change are seen and not just the state
    // a new form starts in. WildCard is the control: it must not follow the log's checkbox.
    for (const bool on : {false, true, false}) {
        logOn->setChecked(on);
        EXPECT_EQ(form.GetField("LogFileName")->isEnabled(), on);
        EXPECT_EQ(form.GetField("LogFileDirectory")->isEnabled(), on);
        EXPECT_TRUE(form.GetField("WildCard")->isEnabled());
    }
}

namespace {

// Answers one request on the instance's socket from another thread, as the running process's
// message loop would, and records it.
class RequestAnswerer {
public:
    explicit RequestAnswerer(CSingleInstance& instance)
        : m_thread([this, &instance] {
              // Waits at most 30 seconds. If no request comes, the thread ends with nothing
              // recorded, and the test fails on an empty list instead of hanging in Join.
              pollfd watched{instance.GetListenFd(), POLLIN, 0};
              if (poll(&watched, 1, 30000) != 1) return;
              instance.AnswerOne([this](InstanceRequest request) {
                  m_requests.push_back(request);
                  return true;
              });
          }) {}
    // A std::thread that is destroyed while still joinable ends the program, so a test that leaves
    // early through a failed assertion needs this join. The instance is used by reference and has
    // to be declared before the answerer, so that it outlives the thread.
    ~RequestAnswerer() { Join(); }
    // The requests are read only after the thread has ended, which is why they need no lock.
    // Calling it again is harmless: a joined thread is no longer joinable.
    const std::vector<InstanceRequest>& Join() {
        if (m_thread.joinable()) m_thread.join();
        return m_requests;
    }

private:
    // Has to stay above m_thread: members are built in this order, and the thread may add to the
    // list as soon as it starts.
    std::vector<InstanceRequest> m_requests;
    std::thread m_thread;
};

// Goes by the buddy link and not by position or text, so a label that is not tied to its field
// counts as missing and gives null.
QLabel* LabelOf(QWidget& form, QWidget* field) {
    for (auto* label : form.findChildren<QLabel*>())
        if (label->buddy() == field) return label;
    return nullptr;
}

}  // namespace

// Each setting's label says what it does and its tooltip names the key and its default; a new
// job scans every minute; what a start would warn about shows below the fields as they change.
TEST_F(ChooserTest, TheFormSaysWhatEachSettingDoesAndWarnsAsAStartWould) {
    CJobForm form(JobFolder());
    const struct {
        const char* key;
        QString label;
        QString tip;
    } labels[] = {
        {"SourcePath", "Source folder:", "SourcePath in the file; no default"},
        {"DestinationPath", "Destination folder:", "DestinationPath in the file; no default"},
        {"WildCard", "Files to move:", "WildCard in the file; no default"},
        {"ScanTime", "Scan every:", "ScanTime in the file; default 0"},
        {"SettleTime", "Move once unchanged for:", "SettleTime in the file; default 2"},
        {"Watch", "Move files as they arrive:", "Watch in the file; default 0"},
        {"Exclude", "Never move:", "Exclude in the file; no default"},
        {"Recursive", "Move files of subfolders too:", "Recursive in the file; default 0"},
        {"DestinationSubfolder",
         "Destination subfolder:", "DestinationSubfolder in the file; no default"},
        {"OnConflict",
         "When the destination has the name:", "OnConflict in the file; default replace"},
        {"QuietIdle", "Quiet when nothing moves:", "QuietIdle in the file; default 0"},
        {"Notify", "Notify:", "Notify in the file; default every"},
        {"LogFileEnabled", "Keep a log file:", "LogFileEnabled in the file; default 0"},
    };
    for (const auto& c : labels) {
        QLabel* label = LabelOf(form, form.GetField(c.key));
        ASSERT_NE(label, nullptr) << c.key;
        EXPECT_EQ(label->text(), c.label) << c.key;
        EXPECT_EQ(label->toolTip(), c.tip) << c.key;
    }
    // A new form starts at 60, while a file without the key means 0, as the tooltip says; the two
    // are different on purpose of the check and must not be made one.
    EXPECT_EQ(qobject_cast<QSpinBox*>(form.GetField("ScanTime"))->value(), 60);

    SetText(form, "SourcePath", m_dir / "in");
    SetText(form, "DestinationPath", m_dir / "out");
    SetText(form, "WildCard", "*.txt");
    EXPECT_EQ(form.GetWarnings(), "");
    // From here one field changes at a time and the warning is read again without a save. 0 alone
    // warns of scanning without a pause, Watch turns that into the once-a-minute text, and a
    // relative destination puts its own warning first.
    qobject_cast<QSpinBox*>(form.GetField("ScanTime"))->setValue(0);
    EXPECT_EQ(form.GetWarnings(),
              "ScanTime 0 without Watch=1: the source folder is scanned over and over without a "
              "pause");
    qobject_cast<QCheckBox*>(form.GetField("Watch"))->setChecked(true);
    EXPECT_EQ(form.GetWarnings(),
              "ScanTime 0 with Watch=1: the source folder is scanned when files arrive, and at "
              "least once a minute");
    SetText(form, "DestinationPath", "out");
    EXPECT_TRUE(form.GetWarnings().startsWith("DestinationPath \"out\" is a relative path: "))
        << form.GetWarnings().toStdString();
    SetText(form, "DestinationPath", m_dir / "out");
    form.GetNameField()->setText("look");
    SaveScreenshot(form, "job-form");
}

// Saving the form of a job that runs has its process read the file again, as SIGHUP does.
TEST_F(ChooserTest, SavingTheFormOfARunningJobReloadsIt) {
    std::filesystem::create_directories(JobFolder());
    const std::string path = JobFolder() + "/running.ini";
    WriteFile(path, "[General]\nSourcePath=" + m_dir / "in" + "\nDestinationPath=" + m_dir / "out" +
                        "\nWildCard=*.txt\n");
    CSingleInstance instance;
    std::string reason;
    ASSERT_EQ(instance.Claim(path, reason), CSingleInstance::kClaimed) << reason;
    // Has to be listening before Save is called, because Save runs on this thread and its request
    // needs someone else to answer it. The claim above makes this test process the one that runs
    // the job.
    RequestAnswerer answerer(instance);
    CJobForm form(JobFolder(), "running");
    qobject_cast<QSpinBox*>(form.GetField("ScanTime"))->setValue(30);
    form.Save();
    EXPECT_EQ(form.GetRefusal(), "");
    // Comparing the whole list checks the kind of the request as well as that one came at all.
    EXPECT_EQ(answerer.Join(), std::vector<InstanceRequest>{InstanceRequest::kReload});
}

// A job that runs is marked with its process, and offered to be shown rather than started.
TEST_F(ChooserTest, TheChooserMarksARunningJob) {
    std::filesystem::create_directories(JobFolder());
    for (const char* name : {"idle", "running"})
        WriteFile(JobFolder() + "/" + name + ".ini", "[General]\nSourcePath=" + m_dir / "in" +
                                                         "\nDestinationPath=" + m_dir / "out" +
                                                         "\nWildCard=*.txt\n");
    CSingleInstance instance;
    std::string reason;
    ASSERT_EQ(instance.Claim(JobFolder() + "/running.ini", reason), CSingleInstance::kClaimed)
        << reason;
    // The chooser asks about its jobs while it is being built, so the answerer must be there
    // first. Only running.ini has been claimed; idle.ini has no process to ask and its column
    // stays empty.
    RequestAnswerer answerer(instance);
    CChooserDlg chooser(JobFolder());
    EXPECT_EQ(answerer.Join(), std::vector<InstanceRequest>{InstanceRequest::kQuery});
    ASSERT_EQ(chooser.GetList()->topLevelItemCount(), 2);
    EXPECT_EQ(chooser.GetList()->topLevelItem(0)->text(2), "");
    // The claim was made by this test, so the process shown is the test's own.
    EXPECT_EQ(chooser.GetList()->topLevelItem(1)->text(2),
              QStringLiteral("Running (process %1)").arg(getpid()));
    // One button changes its text with the selected row, so it is looked up anew after each
    // selection.
    chooser.GetList()->setCurrentItem(chooser.GetList()->topLevelItem(1));
    EXPECT_NE(ButtonOf(chooser, "Show"), nullptr);
    chooser.GetList()->setCurrentItem(chooser.GetList()->topLevelItem(0));
    EXPECT_NE(ButtonOf(chooser, "Start"), nullptr);
}

// "Start at login" writes the job's autostart entry on saving, and takes it away again.
TEST_F(ChooserTest, StartAtLoginWritesAndRemovesTheAutostartEntry) {
    std::filesystem::create_directories(JobFolder());
    const std::string path = JobFolder() + "/login.ini";
    WriteFile(path, "[General]\nSourcePath=" + m_dir / "in" + "\nDestinationPath=" + m_dir / "out" +
                        "\nWildCard=*.txt\n");
    const std::string entry = GetAutostartEntryPath(path);
    // The first round starts without an entry and the second with the one just written. Each
    // builds a new form, so the checkbox has to take its state from what is on disk, and the last
    // round leaves no entry behind.
    for (const bool on : {true, false}) {
        CJobForm form(JobFolder(), "login");
        auto* startAtLogin = qobject_cast<QCheckBox*>(ButtonOf(form, "Start at login"));
        ASSERT_NE(startAtLogin, nullptr);
        EXPECT_EQ(startAtLogin->isChecked(), !on);
        startAtLogin->setChecked(on);
        form.Save();
        EXPECT_EQ(form.GetRefusal(), "");
        EXPECT_EQ(FileExists(entry), on) << entry;
    }
}

// Delete moves the job's file into the trash with the info a file manager restores it by; a
// second job of the same name gets a name of its own there.
TEST_F(ChooserTest, DeleteMovesTheJobIntoTheTrash) {
    const TempDir data;
    const QByteArray previous = qgetenv("XDG_DATA_HOME");
    // Points the trash at a folder of the test's own, so the files land there and the names in it
    // are free at the start.
    qputenv("XDG_DATA_HOME", QByteArray::fromStdString(data.Path()));
    std::filesystem::create_directories(JobFolder());
    const std::string path = JobFolder() + "/old job.ini";
    for (const char* kept : {"old job.ini", "old job.ini.2"}) {
        // The content holds the name the file should get in the trash, so a second delete that
        // replaced the first file, or swapped the two, would show.
        WriteFile(path, std::string("[General]\nMine=") + kept + "\n");
        CJobForm form(JobFolder(), "old job");
        QTest::mouseClick(ButtonOf(form, "Delete"), Qt::LeftButton);
        EXPECT_TRUE(form.IsDeleted());
        EXPECT_FALSE(FileExists(path));
        EXPECT_EQ(ReadFile(data / "Trash/files/" + kept),
                  std::string("[General]\nMine=") + kept + "\n");
        const std::string info = ReadFile(data / "Trash/info/" + kept + ".trashinfo");
        // Both info files name the original path, even the one stored as "old job.ini.2", since
        // that is where the file goes back to. The space is written as %20, and the check stops at
        // "DeletionDate=" because the time differs with each run.
        EXPECT_TRUE(info.starts_with("[Trash Info]\nPath=" + TrashInfoPath(JobFolder()) +
                                     "/old%20job.ini\nDeletionDate="))
            << info;
    }
    // Null means that the variable was not set at all; setting it to an empty value instead would
    // not be the same state.
    if (previous.isNull())
        qunsetenv("XDG_DATA_HOME");
    else
        qputenv("XDG_DATA_HOME", previous);
}

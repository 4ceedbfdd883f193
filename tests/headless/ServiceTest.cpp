/*
 * Starts the program headless as a child process and checks what a service manager sees of it:
 * level labels on its output, the message of a refused start, and the notifications sent to
 * NOTIFY_SOCKET. The fixture writes good.ini but not the source folder it names, so a good start
 * gives six information lines and then two warnings, and the tests count on that order. A name
 * that was never written, missing.ini, gives the refused start. A running child is ended with
 * SIGTERM before its exit status is read.
 */
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>

#include <string>
#include <vector>

#include "support/ChildProcess.h"
#include "support/NotifySocket.h"
#include "support/TestSupport.h"

namespace {

// An hour between scans keeps the retry of the missing source out of the test, so the number of
// lines before SIGTERM is fixed.
std::string Configuration(const TempDir& dir) {
    return "[General]\nSourcePath=" + dir / "in" + "\nDestinationPath=" + dir / "out" +
           "\nWildCard=*.txt\nScanTime=3600\n";
}

// The headless program under a shell that points JOURNAL_STREAM at the program's own standard
// output, as systemd does for a service whose output goes to the journal, or at something else.
std::vector<std::string> UnderShell(const std::string& journalStream,
                                    const std::string& configuration = "good.ini") {
    // The shell expands journalStream, so a stat in it looks at the descriptors the child was
    // given. It has to name them through $$, which stays the shell's own process inside $(...),
    // where descriptor 1 is the substitution's pipe. The exec keeps the process id and the
    // descriptors, so signals and the exit status belong to the program and not to a shell around
    // it.
    return {"/bin/sh", "-c",
            "JOURNAL_STREAM=" + journalStream + " exec \"$0\" --headless " + configuration,
            SORVANE_BINARY};
}

class ServiceTest : public testing::Test {
protected:
    void SetUp() override { WriteFile(m_dir / "good.ini", Configuration(m_dir)); }

    // The children's working directory, so that a bare "good.ini" is found.
    TempDir m_dir;
};

}  // namespace

TEST_F(ServiceTest, LinesCarryTheirLevelOnlyWhenStandardOutputIsTheJournal) {
    // The journal case gives the device and inode of descriptor 1 itself. The second case gives a
    // well-formed value for descriptor 2, which shows that the variable being set is not enough:
    // it has to match the stream written to.
    const struct {
        const char* what;
        std::string journalStream;
        const char* information;
        const char* warning;
        bool stamped;  // the date and time follow the label: the journal stamps its own
    } cases[] = {
        {"the journal", "$(stat -L -c %d:%i /proc/$$/fd/1)", "<6>Information ", "<4>Warning     ",
         false},
        {"another stream", "$(stat -L -c %d:%i /proc/$$/fd/2)", "Information ", "Warning     ",
         true},
        {"no journal", "", "Information ", "Warning     ", true},
    };
    for (const auto& c : cases) {
        // LC_ALL=C fixes the wording of the system's error text, which is compared below.
        ChildProcess child(UnderShell(c.journalStream), m_dir.Path(),
                           {"DISPLAY=", "WAYLAND_DISPLAY=", "LC_ALL=C"});
        const std::vector<std::string> lines = child.WaitForLines(8);
        ASSERT_EQ(lines.size(), 8u) << c.what << ": " << child.Errors();
        // rfind from position 0 can match only at the start, so this is a prefix test.
        for (std::size_t i = 0; i < 6; ++i)
            EXPECT_EQ(lines[i].rfind(c.information, 0), 0u) << c.what << ": " << lines[i];
        EXPECT_EQ(lines[6].rfind(c.warning, 0), 0u) << c.what << ": " << lines[6];
        EXPECT_NE(lines[6].find("The source path \"" + m_dir / "in" + "\" is not accessible!"),
                  std::string::npos);
        // The leading blank is also the last character of the label, hence the 1 taken off the
        // expected length. For "Information ", that is 12 characters, then 18 for the stamp (17
        // and a blank), then the text less its first blank.
        const std::string text = " Using configuration file \"" + m_dir / "good.ini" + "\"";
        EXPECT_TRUE(lines[1].ends_with(text)) << lines[1];
        // "MM/DD/YY HH:MM:SS" and a blank, or nothing.
        EXPECT_EQ(lines[1].size(),
                  std::string(c.information).size() + (c.stamped ? 18 : 0) + text.size() - 1)
            << c.what << ": " << lines[1];
        EXPECT_EQ(lines[7].rfind(c.warning, 0), 0u) << c.what << ": " << lines[7];
        EXPECT_NE(lines[7].find("Reason: No such file or directory (opening the folder)"),
                  std::string::npos);
        child.Signal(SIGTERM);
        const int status = child.Wait();
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << c.what;
        // Looked at after the exit: the last line is no longer the warning but an information line
        // written on the way down.
        EXPECT_EQ(child.Lines().back().rfind(c.information, 0), 0u) << c.what;
    }
}

// A refused start is the one thing the service says on standard error.
TEST_F(ServiceTest, MessagesCarryTheErrorLevelOnlyWhenStandardErrorIsTheJournal) {
    // The descriptors change places with those of the test above: a match with standard output
    // must not label what goes to standard error.
    const struct {
        const char* what;
        std::string journalStream;
        const char* start;
    } cases[] = {
        {"the journal", "$(stat -L -c %d:%i /proc/$$/fd/2)", "<3>Sorvane: "},
        {"another stream", "$(stat -L -c %d:%i /proc/$$/fd/1)", "Sorvane: "},
        {"no journal", "", "Sorvane: "},
    };
    for (const auto& c : cases) {
        ChildProcess child(UnderShell(c.journalStream, "missing.ini"), m_dir.Path(),
                           {"DISPLAY=", "WAYLAND_DISPLAY=", "LC_ALL=C"});
        const int status = child.Wait();
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << c.what;
        // A match at position 0 also shows that nothing was written before the message.
        EXPECT_EQ(child.Errors().rfind(std::string(c.start) + "Unable to open", 0), 0u)
            << c.what << ": " << child.Errors();
    }
}

TEST_F(ServiceTest, TellsTheServiceManagerItIsReadyAndStopping) {
    // Bound before the child starts, so that the first notification has a socket to arrive at.
    NotifySocket manager(m_dir / "notify");
    ASSERT_TRUE(manager.IsBound());
    ChildProcess child(
        {SORVANE_BINARY, "--headless", "good.ini"}, m_dir.Path(),
        {"DISPLAY=", "WAYLAND_DISPLAY=", "LC_ALL=C", "NOTIFY_SOCKET=" + m_dir / "notify"});
    EXPECT_EQ(manager.ReceiveState(), "READY=1");
    // Ready once the worker runs: the six start-up events were written before, so they wait
    // in the pipe already.
    EXPECT_GE(child.WaitForLines(6, 1).size(), 6u) << child.Errors();
    EXPECT_EQ(child.WaitForLines(8).size(), 8u) << child.Errors();
    // Between the two, the job's status as it changes, the missing source last.
    std::string message;
    // Ends at the status that names the missing source, or at the first message of another kind,
    // an empty one included. The comparison below then fails and shows that message, instead of
    // the loop going on.
    while ((message = manager.Receive()).rfind("STATUS=", 0) == 0)
        if (message.find("is not accessible!") != std::string::npos) break;
    EXPECT_EQ(message, "STATUS=good: The source path \"" + m_dir / "in" +
                           "\" is not accessible! I will try again in 3600 seconds. Reason: No "
                           "such file or directory (opening the folder)");
    child.Signal(SIGTERM);
    EXPECT_EQ(manager.ReceiveState(), "STOPPING=1");
    const int status = child.Wait();
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_NE(child.Lines().back().find("Sorvane shutdown"), std::string::npos);
    EXPECT_EQ(manager.ReceiveState(100), "") << "more than READY and STOPPING";
}

TEST_F(ServiceTest, ARefusedStartNeverSaysReady) {
    // A listening socket is needed here too, or the silence would prove nothing.
    NotifySocket manager(m_dir / "notify");
    ASSERT_TRUE(manager.IsBound());
    ChildProcess child({SORVANE_BINARY, "--headless", "missing.ini"}, m_dir.Path(),
                       {"DISPLAY=", "WAYLAND_DISPLAY=", "NOTIFY_SOCKET=" + m_dir / "notify"});
    // Once the child has ended, whatever it sent is already queued, so a short wait is enough to
    // show that there was nothing.
    const int status = child.Wait();
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1);
    EXPECT_EQ(manager.Receive(100), "");
}

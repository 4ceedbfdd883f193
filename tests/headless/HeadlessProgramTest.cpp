/*
 * Checks the program from outside, by its arguments, signals, output and exit status, on
 * configurations written into a temporary folder. Each test starts its children through the
 * fixture, waits for them to end and compares what they wrote. Runs that keep scanning are first
 * awaited by line count and then signalled, while refused starts and the help and version options
 * end by themselves. In the scanning runs the source or the destination is missing, so a scan
 * yields known warnings and moves nothing.
 */
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <filesystem>
#include <string>
#include <vector>

#include "headless/EventLine.h"
#include "support/ChildProcess.h"
#include "support/TestSupport.h"

namespace {

class HeadlessProgramTest : public testing::Test {
protected:
    // The fixture owns the child, so the returned pointer is good only until the next Start, which
    // replaces it.
    ChildProcess* Start(const std::vector<std::string>& arguments) {
        std::vector<std::string> argv = {SORVANE_BINARY};
        argv.insert(argv.end(), arguments.begin(), arguments.end());
        m_child = std::make_unique<ChildProcess>(
            argv, m_dir.Path(),
            std::vector<std::string>{"DISPLAY=", "WAYLAND_DISPLAY=", "LC_ALL=C"});
        return m_child.get();
    }

    // Declared before the child and so destroyed after it: the folder object outlives the program
    // that runs in it.
    TempDir m_dir;
    std::unique_ptr<ChildProcess> m_child;
};

}  // namespace

TEST_F(HeadlessProgramTest, RunsUntilTheSessionEnds) {
    WriteFile(m_dir / "good.ini", "[General]\nSourcePath=" + m_dir / "in" + "\nDestinationPath=" +
                                      m_dir / "out" + "\nWildCard=*.txt\nScanTime=3600\n");
    // SIGHUP reads the configuration again instead (ReloadTest).
    for (int number : {SIGTERM, SIGINT}) {
        ChildProcess* child = Start({"good.ini"});
        // Six start-up events and two about the source folder, which is never made; signalling
        // earlier could cut the expected list short.
        ASSERT_GE(child->WaitForLines(8).size(), 8u) << child->Errors();
        child->Signal(number);
        const int status = child->Wait();
        // A signal that killed the child would fail here: the program has to catch it and exit.
        ASSERT_TRUE(WIFEXITED(status)) << number;
        EXPECT_EQ(WEXITSTATUS(status), 0);
        std::vector<std::string> events;
        for (const std::string& line : child->Lines()) events.push_back(LabelAndText(line));
        const std::vector<std::string> expected = {
            "Information Sorvane v1.01 started",
            "Information Using configuration file \"" + m_dir / "good.ini" + "\"",
            "Information Source path \"" + m_dir / "in" + "\"",
            "Information Destination path \"" + m_dir / "out" + "\"",
            "Information Wild card \"*.txt\"",
            "Information Scan Time: 3600 seconds",
            "Warning     The source path \"" + m_dir / "in" +
                "\" is not accessible! I will try again in 3600 seconds.",
            "Warning     Reason: No such file or directory (opening the folder)",
            "Information Sorvane shutdown",
        };
        EXPECT_EQ(events, expected);
        EXPECT_EQ(child->Errors(), "");
    }
}

// The pause is a number of seconds without a sign, and the retry texts say it as it is.
TEST_F(HeadlessProgramTest, RetryTextsGiveTheLargestScanTimeAsItIs) {
    // Only in exists, so the first case stops at its missing source and the second gets past its
    // source to the missing destination.
    std::filesystem::create_directory(m_dir / "in");
    const struct {
        const char* what;
        std::string source, destination;
    } cases[] = {
        {"source", m_dir / "gone", m_dir / "out"},
        {"destination", m_dir / "in", m_dir / "gone"},
    };
    for (const auto& c : cases) {
        // 4294967295 is 2^32 - 1, the largest 32-bit unsigned number; taken as a signed one it
        // would show as -1.
        WriteFile(m_dir / "job.ini", "[General]\nSourcePath=" + c.source + "\nDestinationPath=" +
                                         c.destination + "\nWildCard=*.txt\nScanTime=4294967295\n");
        ChildProcess* child = Start({"job.ini"});
        // The six start-up events, the warning that the pause wraps, the Warning of the scan.
        ASSERT_GE(child->WaitForLines(8).size(), 8u) << child->Errors();
        child->Signal(SIGTERM);
        EXPECT_EQ(child->Wait(), 0);
        EXPECT_EQ(LabelAndText(child->Lines()[7]),
                  std::string("Warning     The ") + c.what + " path \"" +
                      (c.what == std::string("source") ? c.source : c.destination) +
                      "\" is not accessible! I will try again in 4294967295 seconds.")
            << c.what;
    }
}

TEST_F(HeadlessProgramTest, RefusedStartsExitWithOne) {
    WriteFile(m_dir / "bad.ini", "[General]\nSourcePath=in\nDestinationPath=out\nWildCard=*.*\n");
    // Opening a FIFO for reading would wait for a writer that never comes.
    ASSERT_EQ(mkfifo((m_dir / "fifo.ini").c_str(), 0600), 0);
    const struct {
        std::vector<std::string> arguments;
        std::string message;
    } cases[] = {
        {{"--headless"}, "A Configuration file must be specified on the command line."},
        {{"--headless", "missing.ini"},
         "Unable to open the specified configuration file \"" + m_dir / "missing.ini" + "\""},
        {{"--headless", "fifo.ini"},
         "Unable to open the specified configuration file \"" + m_dir / "fifo.ini" + "\""},
        {{"bad.ini"},
         "A valid WildCard must be specified in the [General] section of the configuration file. "
         "Note *.* is NOT a valid wildcard."},
    };
    for (const auto& c : cases) {
        ChildProcess* child = Start(c.arguments);
        // No signal is sent: a refused start has to end on its own.
        const int status = child->Wait();
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 1);
        // The whole of standard error is compared, so a second message would fail the test too.
        EXPECT_EQ(child->Errors(), "Sorvane: " + c.message + "\n");
        EXPECT_TRUE(child->Lines().empty());
    }
}

// No whatever.ini is written, so --version has to be answered without a configuration file.
TEST_F(HeadlessProgramTest, HelpAndVersion) {
    ChildProcess* child = Start({"--version", "whatever.ini"});
    EXPECT_EQ(child->Wait(), 0);
    EXPECT_EQ(child->Lines(), std::vector<std::string>{"Sorvane v1.01"});
    child = Start({"--help"});
    EXPECT_EQ(child->Wait(), 0);
    ASSERT_FALSE(child->Lines().empty());
    // A result of 0 means the line begins with the text, as rfind from position 0 can match
    // nowhere else.
    EXPECT_EQ(child->Lines()[0].rfind("Usage: sorvane", 0), 0u);
}

/*
 * Runs the program twice on one log file and compares the whole file, after each run, with one
 * rebuilt from the lines the program printed. The printed lines pile up over both runs, so the
 * second comparison also shows that the restart kept the first run's records.
 */
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <string>
#include <vector>

#include "events/CCyclicLogTest.h"
#include "support/ChildProcess.h"
#include "support/TestSupport.h"

namespace {

// The size check comes first because the unsigned subtraction would wrap for a text shorter than
// the ending.
bool EndsWith(const std::string& text, const std::string& end) {
    return text.size() >= end.size() &&
           text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// With logging on, every event the program prints is one record of its log, from the six
// start-up events to the shutdown, and the next run goes on after the last record.
TEST(HeadlessLogFileTest, EveryEventIsOneRecordAndARestartGoesOn) {
    TempDir dir;
    TempDir runtime;
    ASSERT_EQ(mkdir((dir / "logs").c_str(), 0700), 0);
    WriteFile(dir / "log.ini",
              "[General]\nSourcePath=in\nDestinationPath=out\nWildCard=*.txt\nScanTime=3600\n"
              "LogFileEnabled=1\nLogFileName=sorvane.log\nLogFileDirectory=" +
                  dir / "logs" + "\n");
    std::vector<std::string> events;
    for (int run = 1; run <= 2; ++run) {
        ChildProcess child(
            {SORVANE_BINARY, "log.ini"}, dir.Path(),
            {"DISPLAY=", "WAYLAND_DISPLAY=", "LC_ALL=C", "XDG_RUNTIME_DIR=" + runtime.Path()});
        // Six start-up events and two warnings, since the folder in is never made; the shutdown is
        // the ninth line.
        ASSERT_EQ(child.WaitForLines(8).size(), 8u) << child.Errors();
        child.Signal(SIGTERM);
        ASSERT_EQ(child.Wait(), 0) << "run " << run;
        EXPECT_EQ(child.Errors(), "");
        ASSERT_EQ(child.Lines().size(), 9u);
        EXPECT_TRUE(EndsWith(child.Lines()[0], " Sorvane v1.01 started"));
        EXPECT_TRUE(EndsWith(child.Lines()[8], " Sorvane shutdown"));
        events.insert(events.end(), child.Lines().begin(), child.Lines().end());

        // Nine lines a run make the third argument 11 after the first run and 20 after the second.
        std::string expected = Header(1000, 5000, int(events.size()) + 2, 1);
        for (const std::string& event : events) expected += Record(event, 1000);
        EXPECT_EQ(ReadFile(dir / "logs/sorvane.log"), expected) << "after run " << run;
    }
}

}  // namespace

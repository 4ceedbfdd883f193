/*
 * Runs the built program headless as a child process in a temporary folder and checks that new
 * files cut its pause short. The test paces itself by the child's output lines, then checks the
 * files on disk. A signal ends the child, which must exit with 0.
 */
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <algorithm>
#include <string>

#include "support/ChildProcess.h"
#include "support/TestSupport.h"

namespace {

// Matches text anywhere in a line, not just at its start; a line holding it twice counts once.
int CountStartingWith(const std::vector<std::string>& lines, const std::string& text) {
    return int(std::count_if(lines.begin(), lines.end(), [&](const std::string& line) {
        return line.find(text) != std::string::npos;
    }));
}

// With Watch=1 and a pause of an hour, files written into the source folder after the first
// scan still move: a burst of 1,000 in one or a few scans, then a single file on its own.
TEST(WatchTest, ArrivalsEndThePause) {
    TempDir root;
    const std::string source = root / "in", destination = root / "out";
    ASSERT_EQ(mkdir(source.c_str(), 0755), 0);
    ASSERT_EQ(mkdir(destination.c_str(), 0755), 0);
    WriteFile(root / "watch.ini", "[General]\nSourcePath=" + source + "\nDestinationPath=" +
                                      destination + "\nWildCard=*.txt\nScanTime=3600\nWatch=1\n");
    ChildProcess program({SORVANE_BINARY, "--headless", "watch.ini"}, root.Path(), {"LC_ALL=C"});
    ASSERT_GE(program.WaitForLines(6 + 2).size(), 8u) << program.Errors();

    constexpr int kBurst = 1000;
    for (int i = 0; i < kBurst; ++i) WriteFile(source + "/" + std::to_string(i) + ".txt", "x");
    // Ends early when a wait brings no new line, so a stalled program fails the count below
    // instead of hanging the test.
    for (int seen = 0; seen < kBurst;) {
        const std::size_t before = program.Lines().size();
        if (program.WaitForLines(before + 1, 30).size() == before) break;
        seen = CountStartingWith(program.Lines(), "Successfully moved");
    }
    EXPECT_EQ(CountStartingWith(program.Lines(), "Successfully moved"), kBurst);
    // The first scan came before the burst: 11 such lines mean 10 scans.
    const int scans = CountStartingWith(program.Lines(), "Looking for") - 1;
    EXPECT_GE(scans, 1);
    EXPECT_LE(scans, 10) << "the burst was not gathered";

    WriteFile(source + "/alone.txt", "alone");
    // The line count is taken before the search, so a line arriving in between ends the wait at
    // once.
    for (std::size_t lines = program.Lines().size();
         CountStartingWith(program.Lines(), "\"alone.txt\"") < 2 &&
         program.WaitForLines(lines + 1, 30).size() > lines;)
        lines = program.Lines().size();
    EXPECT_EQ(ReadFile(destination + "/alone.txt"), "alone");

    program.Signal(SIGTERM);
    EXPECT_EQ(program.Wait(), 0);
    EXPECT_FALSE(FileExists(source + "/0.txt"));
}

}  // namespace

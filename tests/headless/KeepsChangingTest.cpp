#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <vector>

#include "headless/EventLine.h"
#include "support/ChildProcess.h"
#include "support/TestSupport.h"
#include "support/TestUser.h"

namespace {

using Steady = std::chrono::steady_clock;

const char kWaited[] = "Warning     File \"log.txt\" has waited ";
const char kWhy[] =
    " seconds and is not moved: it keeps changing, and moves once it has stayed unchanged for 5 "
    "second(s)";

// The events about log.txt that are not Information, without their date and time.
std::vector<std::string> WarningsOfTheFile(const std::vector<std::string>& lines) {
    std::vector<std::string> warnings;
    for (const std::string& line : lines) {
        if (line.rfind("Information", 0) == 0 || line.find("log.txt") == std::string::npos)
            continue;
        warnings.push_back(LabelAndText(line));
    }
    return warnings;
}

// Reads the program's lines until the deadline (a guard, and the quiet time asked for).
void ReadUntil(ChildProcess& program, Steady::time_point deadline) {
    for (auto now = Steady::now(); now < deadline; now = Steady::now()) {
        const int left = int(std::chrono::ceil<std::chrono::seconds>(deadline - now).count());
        program.WaitForLines(program.Lines().size() + 1, left);
    }
}

}  // namespace

// Another user appends a line every half second, opening and closing the file each time and
// holding no lease: the file never settles. The settle time is many times the writer's pause, so
// that a busy machine stalling the writer for a moment does not let the file settle. Once it has
// been passed over for a minute that is said, once; the hour until it is said again is left to the
// unit test of the held-back files.
TEST(KeepsChangingTest, AFileThatNeverSettlesIsToldOfOnce) {
    TestUser user;
    if (!user.Created()) GTEST_SKIP() << user.Reason();
    TempDir dir;
    ASSERT_EQ(chmod(dir.Path().c_str(), 0755), 0);
    ASSERT_EQ(mkdir((dir / "in").c_str(), 0755), 0);
    ASSERT_EQ(chown((dir / "in").c_str(), user.Uid(), user.Gid()), 0);
    ASSERT_EQ(mkdir((dir / "out").c_str(), 0755), 0);
    WriteFile(dir / "move.ini",
              "[General]\nSourcePath=in\nDestinationPath=out\nWildCard=*.txt\nScanTime=1\n"
              "SettleTime=5\n");
    ChildProcess writer(user.Command(
        {"/usr/bin/perl", "-e",
         "while (1) { open(my $f, '>>', $ARGV[0]) or exit 1; print $f \"line\\n\"; close $f; "
         "select(undef, undef, undef, 0.5) }",
         dir / "in/log.txt"}));
    ChildProcess program({SORVANE_BINARY, "--headless", "move.ini"}, dir.Path(),
                         {"DISPLAY=", "WAYLAND_DISPLAY=", "LC_ALL=C"});

    // A minute's patience and a few scans, then ten seconds in which nothing more may come.
    const Steady::time_point guard = Steady::now() + std::chrono::seconds(90);
    while (WarningsOfTheFile(program.Lines()).empty() && Steady::now() < guard)
        program.WaitForLines(program.Lines().size() + 1, 1);
    ReadUntil(program, Steady::now() + std::chrono::seconds(10));
    program.Signal(SIGTERM);
    EXPECT_EQ(program.Wait(), 0);

    const std::vector<std::string> warnings = WarningsOfTheFile(program.Lines());
    ASSERT_EQ(warnings.size(), 1u) << program.Errors();
    const std::string& told = warnings[0];
    ASSERT_EQ(told.rfind(kWaited, 0), 0u) << told;
    ASSERT_GT(told.size(), std::size(kWaited) - 1 + std::size(kWhy) - 1) << told;
    EXPECT_EQ(told.substr(told.size() - (std::size(kWhy) - 1)), kWhy);
    const long waited = std::stol(told.substr(std::size(kWaited) - 1));
    EXPECT_GE(waited, 60) << told;
    EXPECT_TRUE(FileExists(dir / "in/log.txt"));
    EXPECT_FALSE(FileExists(dir / "out/log.txt"));
}

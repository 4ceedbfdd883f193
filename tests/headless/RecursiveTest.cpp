#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "headless/EventLine.h"
#include "support/ChildProcess.h"
#include "support/TestSupport.h"

namespace {

// The program, headless, moves a tree from ext4 to tmpfs with Recursive=1: a file at each of
// three levels arrives in the same folder of the destination, named in the events by its path
// under the source; a link to a folder outside the source is never entered, and a folder that
// Exclude names keeps what it holds.
TEST(HeadlessRecursiveTest, MovesATreeButNeitherLinkedNorExcludedFolders) {
    TempDir home;
    TempDir onTmpfs("/dev/shm");
    TempDir outside;
    const std::string source = home / "in", destination = onTmpfs / "out";
    for (const std::string& folder : {source, source + "/a", source + "/a/b", source + "/a/b/c",
                                      source + "/skipped", destination})
        ASSERT_EQ(mkdir(folder.c_str(), 0755), 0) << folder;
    WriteFile(source + "/top.txt", "top");
    WriteFile(source + "/a/b/c/x.txt", "x");
    WriteFile(source + "/skipped/inside.txt", "inside");
    WriteFile(outside / "secret.txt", "secret");
    ASSERT_EQ(symlink(outside.Path().c_str(), (source + "/away").c_str()), 0);
    WriteFile(home / "move.ini", "[General]\nSourcePath=" + source +
                                     "\nDestinationPath=" + destination +
                                     "\nWildCard=*.txt\nScanTime=3600\nSettleTime=0\n"
                                     "Recursive=1\nExclude=skip*\n");

    ChildProcess program({SORVANE_BINARY, "move.ini"}, home.Path(),
                         {"DISPLAY=", "WAYLAND_DISPLAY=", "LC_ALL=C"});
    const std::size_t events = 6 + 1 + 2 * 2 + 1;
    EXPECT_EQ(program.WaitForLines(events).size(), events) << program.Errors();
    program.Signal(SIGTERM);
    EXPECT_EQ(program.Wait(), 0);
    EXPECT_EQ(program.Errors(), "");
    std::vector<std::string> lines;
    for (const std::string& line : program.Lines()) lines.push_back(LabelAndText(line));
    ASSERT_GE(lines.size(), events);
    const std::vector<std::string> cycle(lines.begin() + 6, lines.begin() + long(events));
    const std::string to = "\" to \"" + destination + "\"";
    EXPECT_EQ(cycle, (std::vector<std::string>{
                         "Information Looking for \"*.txt\" in \"" + source + "\"",
                         "Information Attempting to move file \"top.txt" + to,
                         "Information Successfully moved file \"top.txt" + to,
                         "Information Attempting to move file \"a/b/c/x.txt" + to,
                         "Information Successfully moved file \"a/b/c/x.txt" + to,
                         "Information 2 file(s) moved",
                     }));

    EXPECT_EQ(ReadFile(destination + "/top.txt"), "top");
    EXPECT_EQ(ReadFile(destination + "/a/b/c/x.txt"), "x");
    EXPECT_FALSE(FileExists(source + "/a/b/c/x.txt"));
    EXPECT_TRUE(FileExists(source + "/a/b/c"));
    EXPECT_EQ(ReadFile(source + "/skipped/inside.txt"), "inside");
    EXPECT_FALSE(FileExists(destination + "/skipped"));
    EXPECT_EQ(ReadFile(outside / "secret.txt"), "secret");
    EXPECT_FALSE(FileExists(destination + "/away"));
}

}  // namespace

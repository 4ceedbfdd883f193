#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <ctime>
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

// A date folder from a set modification time: the file arrives under DestinationSubfolder's
// folder for that date, and the start names no key as unknown.
TEST(HeadlessRecursiveTest, MovesIntoTheDateFolderOfTheModificationTime) {
    TempDir home;
    const std::string source = home / "in", destination = home / "out";
    ASSERT_EQ(mkdir(source.c_str(), 0755), 0);
    ASSERT_EQ(mkdir(destination.c_str(), 0755), 0);
    WriteFile(source + "/scan.txt", "scan");
    std::tm local{};
    local.tm_year = 2024 - 1900;
    local.tm_mon = 2;
    local.tm_mday = 15;
    local.tm_hour = 12;
    local.tm_isdst = -1;
    const struct timespec times[2] = {{0, UTIME_OMIT}, {std::mktime(&local), 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, (source + "/scan.txt").c_str(), times, 0), 0);
    WriteFile(home / "move.ini", "[General]\nSourcePath=" + source +
                                     "\nDestinationPath=" + destination +
                                     "\nWildCard=*.txt\nScanTime=3600\nSettleTime=0\n"
                                     "DestinationSubfolder=%Y/%m-%d\n");

    ChildProcess program({SORVANE_BINARY, "move.ini"}, home.Path(),
                         {"DISPLAY=", "WAYLAND_DISPLAY=", "LC_ALL=C"});
    const std::size_t events = 6 + 1 + 2 + 1;
    EXPECT_EQ(program.WaitForLines(events).size(), events) << program.Errors();
    program.Signal(SIGTERM);
    EXPECT_EQ(program.Wait(), 0);
    EXPECT_EQ(program.Errors(), "");
    std::vector<std::string> lines;
    for (const std::string& line : program.Lines()) lines.push_back(LabelAndText(line));
    ASSERT_GE(lines.size(), events);
    EXPECT_EQ(lines[events - 1], "Information 1 file(s) moved");
    EXPECT_EQ(ReadFile(destination + "/2024/03-15/scan.txt"), "scan");
    EXPECT_FALSE(FileExists(source + "/scan.txt"));
}

// --check lists the files of the subfolders by their paths under the source, each with the
// folder under the destination it would arrive in; the destination, inside the source, is not
// one of the folders a scan would take files from.
TEST(HeadlessRecursiveTest, CheckSaysWhereEachFileWouldGo) {
    TempDir home;
    const std::string source = home / "in", destination = source + "/out";
    for (const std::string& folder : {source, source + "/a", source + "/a/b", destination})
        ASSERT_EQ(mkdir(folder.c_str(), 0755), 0) << folder;
    std::tm local{};
    local.tm_year = 2022 - 1900;
    local.tm_mon = 6;
    local.tm_mday = 1;
    local.tm_hour = 12;
    local.tm_isdst = -1;
    const struct timespec times[2] = {{0, UTIME_OMIT}, {std::mktime(&local), 0}};
    WriteFile(destination + "/arrived.txt", "");
    for (const std::string& file : {source + "/top.txt", source + "/a/b/x.txt"}) {
        WriteFile(file, "");
        ASSERT_EQ(utimensat(AT_FDCWD, file.c_str(), times, 0), 0);
    }
    WriteFile(home / "move.ini", "[General]\nSourcePath=" + source +
                                     "\nDestinationPath=" + destination +
                                     "\nWildCard=*.txt\nScanTime=60\nRecursive=1\n"
                                     "DestinationSubfolder=%Y-%m\n");

    ChildProcess check({SORVANE_BINARY, "--check", "move.ini"}, home.Path(), {"LC_ALL=C"});
    EXPECT_EQ(check.Wait(), 0) << check.Errors();
    std::vector<std::string> lines = check.Lines();
    ASSERT_GE(lines.size(), 3u);
    std::vector<std::string> listed(lines.end() - 3, lines.end() - 1);
    std::sort(listed.begin(), listed.end());
    EXPECT_EQ(listed, (std::vector<std::string>{"  a/b/x.txt into \"2022-07/a/b\"",
                                                "  top.txt into \"2022-07\""}));
    EXPECT_EQ(lines.back(), "2 file(s)");
    EXPECT_NE(std::find(lines.begin(), lines.end(), "DestinationSubfolder=%Y-%m"), lines.end());
    EXPECT_NE(std::find(lines.begin(), lines.end(), "Recursive=1"), lines.end());
}

// Waits, a bounded while, until a line holds text; true when one does.
bool WaitForLineWith(ChildProcess& program, const std::string& text) {
    const auto holds = [&] {
        return std::any_of(
            program.Lines().begin(), program.Lines().end(),
            [&](const std::string& line) { return line.find(text) != std::string::npos; });
    };
    for (std::size_t lines = program.Lines().size();
         !holds() && program.WaitForLines(lines + 1, 30).size() > lines;)
        lines = program.Lines().size();
    return holds();
}

// With Watch=1 and a pause of an hour, a file dropped into a folder made after the start moves
// without waiting for the pause to end: the new folder wakes a scan and is watched from then on,
// so a second file dropped into it later moves as well.
TEST(HeadlessRecursiveTest, WatchSeesFilesInFoldersMadeAfterTheStart) {
    TempDir home;
    const std::string source = home / "in", destination = home / "out";
    ASSERT_EQ(mkdir(source.c_str(), 0755), 0);
    ASSERT_EQ(mkdir(destination.c_str(), 0755), 0);
    WriteFile(home / "watch.ini", "[General]\nSourcePath=" + source +
                                      "\nDestinationPath=" + destination +
                                      "\nWildCard=*.txt\nScanTime=3600\nSettleTime=0\n"
                                      "Watch=1\nRecursive=1\n");
    ChildProcess program({SORVANE_BINARY, "--headless", "watch.ini"}, home.Path(), {"LC_ALL=C"});
    ASSERT_TRUE(WaitForLineWith(program, "Looking for")) << program.Errors();

    ASSERT_EQ(mkdir((source + "/a").c_str(), 0755), 0);
    ASSERT_EQ(mkdir((source + "/a/b").c_str(), 0755), 0);
    WriteFile(source + "/a/b/first.txt", "first");
    EXPECT_TRUE(WaitForLineWith(program, "Successfully moved file \"a/b/first.txt\""));
    WriteFile(source + "/a/b/second.txt", "second");
    EXPECT_TRUE(WaitForLineWith(program, "Successfully moved file \"a/b/second.txt\""));

    program.Signal(SIGTERM);
    EXPECT_EQ(program.Wait(), 0);
    EXPECT_EQ(program.Errors(), "");
    EXPECT_EQ(ReadFile(destination + "/a/b/first.txt"), "first");
    EXPECT_EQ(ReadFile(destination + "/a/b/second.txt"), "second");
}

}  // namespace

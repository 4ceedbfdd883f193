#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "headless/EventLine.h"
#include "support/ChildProcess.h"
#include "support/PrivateMount.h"
#include "support/TestSupport.h"
#include "support/TestUser.h"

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

    const std::size_t events = 6 + 1 + 2 * 2 + 1;
    const std::vector<std::string> lines = EventsUntil(home.Path(), "move.ini", events);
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
    ASSERT_TRUE(SetModifiedAtNoon(source + "/scan.txt", 2024, 3, 15));
    WriteFile(home / "move.ini", "[General]\nSourcePath=" + source +
                                     "\nDestinationPath=" + destination +
                                     "\nWildCard=*.txt\nScanTime=3600\nSettleTime=0\n"
                                     "DestinationSubfolder=%Y/%m-%d\n");

    const std::size_t events = 6 + 1 + 2 + 1;
    const std::vector<std::string> lines = EventsUntil(home.Path(), "move.ini", events);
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
    WriteFile(destination + "/arrived.txt", "");
    for (const std::string& file : {source + "/top.txt", source + "/a/b/x.txt"}) {
        WriteFile(file, "");
        ASSERT_TRUE(SetModifiedAtNoon(file, 2022, 7, 1));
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

// How many lines of the program so far hold text.
std::size_t LinesWith(const ChildProcess& program, const std::string& text) {
    return std::count_if(
        program.Lines().begin(), program.Lines().end(),
        [&](const std::string& line) { return line.find(text) != std::string::npos; });
}

// Waits until count lines hold text, or the program has been quiet for 30 s, or has written
// 10,000 lines; true when count lines hold it.
bool WaitForLinesWith(ChildProcess& program, const std::string& text, std::size_t count = 1) {
    for (std::size_t lines = program.Lines().size();
         LinesWith(program, text) < count && lines < 10000 &&
         program.WaitForLines(lines + 1, 30).size() > lines;)
        lines = program.Lines().size();
    return LinesWith(program, text) >= count;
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
    ASSERT_TRUE(WaitForLinesWith(program, "Looking for")) << program.Errors();

    ASSERT_EQ(mkdir((source + "/a").c_str(), 0755), 0);
    ASSERT_EQ(mkdir((source + "/a/b").c_str(), 0755), 0);
    WriteFile(source + "/a/b/first.txt", "first");
    EXPECT_TRUE(WaitForLinesWith(program, "Successfully moved file \"a/b/first.txt\""));
    WriteFile(source + "/a/b/second.txt", "second");
    EXPECT_TRUE(WaitForLinesWith(program, "Successfully moved file \"a/b/second.txt\""));

    program.Signal(SIGTERM);
    EXPECT_EQ(program.Wait(), 0);
    EXPECT_EQ(program.Errors(), "");
    EXPECT_EQ(ReadFile(destination + "/a/b/first.txt"), "first");
    EXPECT_EQ(ReadFile(destination + "/a/b/second.txt"), "second");
}

// As root, over a destination every user may write in (sticky, as /tmp is) and files of another
// real user: that user has planted links where date folders and folders mirroring the file's
// subfolder are to be made, and while the program runs takes two of them away and plants them
// again, over and over. No link is followed: nothing arrives where they lead, the files whose
// folders the user kept stay whole in the source, and the others arrive, each in its own folder,
// once the folder could be made (at the latest when the planting ends).
TEST(HeadlessRecursiveTest, LinksAnotherUserPlantsWhereFoldersAreToBeMadeAreNeverFollowed) {
    if (geteuid() != 0) GTEST_SKIP() << "Only root moves the files of other users";
    const TestUser user;
    if (!user.Created()) GTEST_SKIP() << user.Reason();
    TempDir work;
    ASSERT_EQ(chmod(work.Path().c_str(), 0755), 0);
    const std::string source = work / "in", lure = work / "lure", mountPoint = work / "other";
    const std::string destination = mountPoint + "/shared";
    ASSERT_EQ(mkdir(mountPoint.c_str(), 0755), 0);
    const PrivateMount otherFileSystem = PrivateMount::Tmpfs(mountPoint, "mode=0755");
    if (!otherFileSystem.Mounted()) GTEST_SKIP() << otherFileSystem.Reason();
    ASSERT_EQ(mkdir(destination.c_str(), 0), 0);
    ASSERT_EQ(chmod(destination.c_str(), 01777), 0);
    for (const std::string& folder : {source, lure}) {
        ASSERT_EQ(mkdir(folder.c_str(), 0755), 0);
        ASSERT_EQ(chown(folder.c_str(), user.Uid(), user.Gid()), 0);
    }
    struct Dated {
        std::string name;
        int year;
    };
    std::vector<Dated> files = {{"a/2024.txt", 2024}, {"a/2025.txt", 2025}};
    for (int i = 0; i < 8; ++i) {
        files.push_back({"a/2026-" + std::to_string(i) + ".txt", 2026});
        files.push_back({"a/2027-" + std::to_string(i) + ".txt", 2027});
    }
    const std::string takenByRace[] = {destination + "/2026", destination + "/2027/a"};
    const int planted = user.Run([&] {
        if (mkdir((source + "/a").c_str(), 0755) != 0) return 1;
        for (const Dated& file : files) {
            WriteFile(source + "/" + file.name, file.name);
            if (!SetModifiedAtNoon(source + "/" + file.name, file.year, 6, 1)) return 2;
        }
        const bool done = symlink(lure.c_str(), (destination + "/2024").c_str()) == 0 &&
                          mkdir((destination + "/2025").c_str(), 0755) == 0 &&
                          symlink(lure.c_str(), (destination + "/2025/a").c_str()) == 0 &&
                          mkdir((destination + "/2027").c_str(), 0755) == 0 &&
                          symlink(lure.c_str(), takenByRace[0].c_str()) == 0 &&
                          symlink(lure.c_str(), takenByRace[1].c_str()) == 0;
        return done ? 0 : 3;
    });
    ASSERT_EQ(planted, 0);
    TempDir home;
    WriteFile(home / "move.ini", "[General]\nSourcePath=" + source +
                                     "\nDestinationPath=" + destination +
                                     "\nWildCard=*.txt\nScanTime=1\nSettleTime=0\n"
                                     "Recursive=1\nDestinationSubfolder=%Y\n");
    ChildProcess program({SORVANE_BINARY, "--headless", "move.ini"}, home.Path(), {"LC_ALL=C"});
    ASSERT_TRUE(WaitForLinesWith(program, "The folder \"2027/a\" of the destination"))
        << program.Errors();

    // A few cycles race the planter; then the links it may have left are gone, as its own
    // clean-up would have them, and the files of 2026 and 2027 have their folders.
    ChildProcess planter(
        user.Command({"/bin/sh", "-c",
                      "while :; do rm -f \"$1\" \"$2\"; rmdir \"$2\"; ln -s -T \"$0\" \"$1\"; "
                      "ln -s -T \"$0\" \"$2\"; done 2>/dev/null",
                      lure, takenByRace[0], takenByRace[1]}));
    EXPECT_TRUE(WaitForLinesWith(program, "Looking for", 4)) << program.Errors();
    planter.Signal(SIGKILL);
    planter.Wait();
    for (const std::string& link : takenByRace) unlink(link.c_str());
    EXPECT_TRUE(WaitForLinesWith(program, "Successfully moved file", 16)) << program.Errors();
    program.Signal(SIGTERM);
    EXPECT_EQ(program.Wait(), 0);
    EXPECT_EQ(program.Errors(), "");

    EXPECT_TRUE(std::filesystem::is_empty(lure));
    for (const Dated& file : files) {
        const std::string arrived = destination + "/" + std::to_string(file.year) + "/" + file.name;
        if (file.year < 2026) {
            EXPECT_EQ(ReadFile(source + "/" + file.name), file.name);
        } else {
            EXPECT_EQ(ReadFile(arrived), file.name);
            EXPECT_FALSE(FileExists(source + "/" + file.name)) << file.name;
        }
    }
    for (const char* taken : {"2024/a", "2025/a", "2026/a", "2027/a"})
        EXPECT_GE(
            LinesWith(program, std::string("The folder \"") + taken + "\" of the destination"), 1u)
            << taken;
    struct stat mirrored;
    ASSERT_EQ(lstat((destination + "/2026/a").c_str(), &mirrored), 0);
    EXPECT_TRUE(S_ISDIR(mirrored.st_mode));
    EXPECT_EQ(mirrored.st_uid, user.Uid());
}

}  // namespace

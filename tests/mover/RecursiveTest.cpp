#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#include "MoverTestSupport.h"
#include "mover/CCycleMemory.h"
#include "mover/CScanCycle.h"
#include "mover/MatchingFiles.h"
#include "support/PrivateMount.h"
#include "support/TestSupport.h"

namespace {

// Within one file system the files are renamed, across two they are copied.
const FileSystems kFileSystems[] = {
    {"WithinExt4", "/tmp", "/tmp"},
    {"Ext4ToTmpfs", "/tmp", "/dev/shm"},
};

bool IsLink(const std::string& path) {
    struct stat status;
    return lstat(path.c_str(), &status) == 0 && S_ISLNK(status.st_mode);
}

class RecursiveTest : public FolderPairTest {
protected:
    TestSettings Settings(const std::string& wildcard = "*.txt") const {
        TestSettings settings(m_source, m_destination, wildcard);
        settings.Recursive();
        return settings;
    }

    std::vector<Event> Moves(const std::vector<std::string>& names) const {
        std::vector<Event> events{LookingFor("*.txt", m_source)};
        for (const std::string& name : names) {
            events.push_back(Attempting(name, m_destination));
            events.push_back(Moved(name, m_destination));
        }
        events.push_back(Count(int(names.size())));
        return events;
    }
};

// Each file arrives in the same folder under the destination, the folders made as their source
// folders are (their mode; for root, their owner), the source folders left in place, emptied.
TEST_P(RecursiveTest, ATreeOfThreeLevelsMovesWithItsFolders) {
    MakeFolder(m_source + "/a", 0750);
    MakeFolder(m_source + "/a/b", 0705);
    MakeFolder(m_source + "/a/b/c");
    WriteFile(m_source + "/top.txt", "top");
    WriteFile(m_source + "/a/y.txt", "y");
    WriteFile(m_source + "/a/keep.dat", "kept");
    WriteFile(m_source + "/a/b/c/x.txt", "x");
    const bool root = geteuid() == 0;
    if (root) {
        ASSERT_EQ(chown((m_source + "/a/b").c_str(), 4321, 4322), 0);
    }

    EXPECT_EQ(RunCycle(Settings()), Moves({"top.txt", "a/y.txt", "a/b/c/x.txt"}));

    EXPECT_EQ(ReadFile(m_destination + "/top.txt"), "top");
    EXPECT_EQ(ReadFile(m_destination + "/a/y.txt"), "y");
    EXPECT_EQ(ReadFile(m_destination + "/a/b/c/x.txt"), "x");
    EXPECT_FALSE(FileExists(m_destination + "/a/keep.dat"));
    EXPECT_EQ(ListFolder(m_source), std::vector<std::string>{"a"});
    EXPECT_EQ(ListFolder(m_source + "/a"), (std::vector<std::string>{"b", "keep.dat"}));
    EXPECT_EQ(ListFolder(m_source + "/a/b/c"), std::vector<std::string>{});
    struct stat a, b;
    ASSERT_EQ(stat((m_destination + "/a").c_str(), &a), 0);
    ASSERT_EQ(stat((m_destination + "/a/b").c_str(), &b), 0);
    EXPECT_EQ(a.st_mode & 07777, 0750u);
    EXPECT_EQ(b.st_mode & 07777, 0705u);
    if (root) {
        EXPECT_EQ(b.st_uid, 4321u);
        EXPECT_EQ(b.st_gid, 4322u);
    }
}

// Without Recursive, nothing changes: subfolders are not looked into.
TEST_P(RecursiveTest, WithoutRecursiveSubfoldersStayAsTheyAre) {
    MakeFolder(m_source + "/a");
    WriteFile(m_source + "/a/y.txt", "y");
    WriteFile(m_source + "/top.txt", "top");
    EXPECT_EQ(RunCycle(TestSettings(m_source, m_destination, "*.txt")), Moves({"top.txt"}));
    EXPECT_EQ(ListFolder(m_destination), std::vector<std::string>{"top.txt"});
    EXPECT_TRUE(FileExists(m_source + "/a/y.txt"));
}

// A link to a folder outside the source is never entered; it moves as a link where it matches.
// A folder that Exclude names stays out with all it holds, and a folder with nothing to move
// is not made in the destination.
TEST_P(RecursiveTest, LinksToFoldersAndExcludedFoldersAreNotEntered) {
    const TempDir outside;
    WriteFile(outside / "secret.txt", "secret");
    ASSERT_EQ(symlink(outside.Path().c_str(), (m_source + "/linked.txt").c_str()), 0);
    ASSERT_EQ(symlink(outside.Path().c_str(), (m_source + "/away").c_str()), 0);
    MakeFolder(m_source + "/skipped");
    WriteFile(m_source + "/skipped/inside.txt", "inside");
    MakeFolder(m_source + "/empty");
    WriteFile(m_source + "/empty/other.dat", "other");
    TestSettings settings = Settings();
    settings.Exclude({"skip*"});

    EXPECT_EQ(RunCycle(settings), Moves({"linked.txt"}));

    EXPECT_TRUE(IsLink(m_destination + "/linked.txt"));
    EXPECT_EQ(ListFolder(m_destination), std::vector<std::string>{"linked.txt"});
    EXPECT_EQ(ListFolder(outside.Path()), std::vector<std::string>{"secret.txt"});
    EXPECT_TRUE(FileExists(m_source + "/skipped/inside.txt"));
    EXPECT_TRUE(IsLink(m_source + "/away"));
}

// A link or a file where a destination folder is to be made is refused, never followed: the
// files of that folder stay in the source, said once with the reason, and the rest goes on.
TEST_P(RecursiveTest, ALinkOrAFileInPlaceOfADestinationFolderKeepsItsFiles) {
    const TempDir elsewhere;
    MakeFolder(m_source + "/a");
    MakeFolder(m_source + "/b");
    MakeFolder(m_source + "/c");
    WriteFile(m_source + "/a/x.txt", "x");
    WriteFile(m_source + "/b/y.txt", "y");
    WriteFile(m_source + "/c/z.txt", "z");
    ASSERT_EQ(symlink(elsewhere.Path().c_str(), (m_destination + "/a").c_str()), 0);
    WriteFile(m_destination + "/b", "a file");
    TestSettings settings = Settings();

    RecordingReporter reporter;
    reporter.m_bKeepReasons = true;
    CScanCycle(settings, reporter).Run();

    EXPECT_EQ(ListFolder(elsewhere.Path()), std::vector<std::string>{});
    EXPECT_EQ(ReadFile(m_destination + "/b"), "a file");
    EXPECT_TRUE(FileExists(m_source + "/a/x.txt"));
    EXPECT_TRUE(FileExists(m_source + "/b/y.txt"));
    EXPECT_EQ(ReadFile(m_destination + "/c/z.txt"), "z");
    const auto refused = [&](const std::string& folder, const std::string& reason) {
        return std::vector<Event>{
            {Warning, "The folder \"" + folder + "\" of the destination path \"" + m_destination +
                          "\" cannot be used; its files stay in the source. I will try again in 7 "
                          "seconds."},
            {Warning, "Reason: " + reason}};
    };
    const std::vector<Event> linkRefused =
        refused("a", "A symbolic link is in its place, which is never followed");
    const std::vector<Event> fileRefused = refused("b", "Not a directory (opening the folder)");
    const auto has = [&](const std::vector<Event>& wanted) {
        return std::search(reporter.m_events.begin(), reporter.m_events.end(), wanted.begin(),
                           wanted.end()) != reporter.m_events.end();
    };
    EXPECT_TRUE(has(linkRefused)) << testing::PrintToString(reporter.m_events);
    EXPECT_TRUE(has(fileRefused)) << testing::PrintToString(reporter.m_events);
}

// OnConflict applies in each destination folder: a name taken at the top of the destination is
// no conflict for a file of a subfolder, and one taken in the subfolder is handled there as at
// the top, the events naming the file by its path.
TEST_P(RecursiveTest, OnConflictAppliesInEachDestinationFolder) {
    MakeFolder(m_source + "/a");
    MakeFolder(m_source + "/a/b");
    MakeFolder(m_destination + "/a");
    MakeFolder(m_destination + "/a/b");
    WriteFile(m_source + "/a/x.txt", "a");
    WriteFile(m_source + "/a/b/x.txt", "b");
    WriteFile(m_destination + "/x.txt", "top");
    WriteFile(m_destination + "/a/b/x.txt", "taken");

    std::vector<Event> events = Moves({"a/x.txt", "a/b/x.txt"});
    events.insert(events.end() - 1,
                  {Information, "File \"a/b/x.txt\" arrived as \"a/b/x (1).txt\""});
    EXPECT_EQ(RunCycle(Settings().Conflict(OnConflict::kRename)), events);

    EXPECT_EQ(ReadFile(m_destination + "/x.txt"), "top");
    EXPECT_EQ(ReadFile(m_destination + "/a/x.txt"), "a");
    EXPECT_EQ(ReadFile(m_destination + "/a/b/x.txt"), "taken");
    EXPECT_EQ(ReadFile(m_destination + "/a/b/x (1).txt"), "b");
}

// Folders deeper than the bound are not entered, said as of a folder that cannot be entered:
// once, so that a next cycle, quiet when idle, says nothing. Down to the bound, folders are
// entered.
TEST_P(RecursiveTest, FoldersAreEnteredDownTo32Levels) {
    std::string deepest = m_source;
    std::string relative;
    for (int depth = 1; depth <= 33; ++depth) {
        deepest += "/d";
        relative += "d/";
        MakeFolder(deepest);
        if (depth >= 32) WriteFile(deepest + "/f" + std::to_string(depth) + ".txt", "");
    }
    const std::string at32 = relative.substr(0, relative.size() - 2) + "f32.txt";
    const std::vector<Event> notEntered{
        {Warning, "The folder \"" + relative.substr(0, relative.size() - 1) +
                      "\" of the source path \"" + m_source +
                      "\" is not entered. I will try again in 7 seconds."},
        {Warning, "Reason: Folders more than 32 levels below the source path are not entered"}};
    std::vector<Event> first = Moves({at32});
    first.insert(first.end() - 1, notEntered.begin(), notEntered.end());
    TestSettings settings = Settings();
    CCycleMemory memory;
    for (const std::vector<Event>& expected : {first, std::vector<Event>{}}) {
        RecordingReporter reporter;
        reporter.m_bKeepReasons = true;
        CScanCycle(settings, reporter, {}, &memory).Run();
        EXPECT_EQ(reporter.m_events, expected);
        settings.QuietIdle();
    }
    EXPECT_TRUE(FileExists(deepest + "/f33.txt"));
}

// Each file goes into the date folder of its modification time, its subfolder under it; the
// events name the file as without date folders. A date folder takes the mode of the folder it is
// made in (a shared destination's group bits) and, for root, its owner and group, so that the
// destination's owner keeps the use of what arrives; a subfolder mirrors its source folder.
TEST_P(RecursiveTest, DateFoldersFollowEachFilesModificationTime) {
    const bool root = geteuid() == 0;
    ASSERT_EQ(chmod(m_destination.c_str(), 02775), 0);
    if (root) {
        ASSERT_EQ(chown(m_destination.c_str(), 4321, 4322), 0);
    }
    MakeFolder(m_source + "/a", 0750);
    WriteFile(m_source + "/x.txt", "x");
    WriteFile(m_source + "/a/y.txt", "y");
    ASSERT_TRUE(SetModifiedAtNoon(m_source + "/x.txt", 2024, 2, 10));
    ASSERT_TRUE(SetModifiedAtNoon(m_source + "/a/y.txt", 2025, 11, 30));
    TestSettings settings = Settings();
    settings.DestinationSubfolder("%Y/%m");

    EXPECT_EQ(RunCycle(settings), Moves({"x.txt", "a/y.txt"}));

    EXPECT_EQ(ReadFile(m_destination + "/2024/02/x.txt"), "x");
    EXPECT_EQ(ReadFile(m_destination + "/2025/11/a/y.txt"), "y");
    EXPECT_EQ(ListFolder(m_destination), (std::vector<std::string>{"2024", "2025"}));
    for (const char* dated : {"/2024", "/2024/02", "/2025/11"}) {
        struct stat folder;
        ASSERT_EQ(stat((m_destination + dated).c_str(), &folder), 0);
        EXPECT_EQ(folder.st_mode & 07777, 02775u) << dated;
        if (root) {
            EXPECT_EQ(folder.st_uid, 4321u) << dated;
        }
    }
    struct stat a;
    ASSERT_EQ(stat((m_destination + "/2025/11/a").c_str(), &a), 0);
    EXPECT_EQ(a.st_mode & 07777, 0750u);
}

// Files of one folder with different dates each reach their own date folder, also when they
// wait in one batch of copies; a link where a date folder is to be made keeps its files in the
// source, and never leads them elsewhere.
TEST_P(RecursiveTest, ALinkInPlaceOfADateFolderKeepsItsFiles) {
    const TempDir elsewhere;
    for (int day = 1; day <= 4; ++day) {
        const std::string name = m_source + "/f" + std::to_string(day) + ".txt";
        WriteFile(name, std::to_string(day));
        ASSERT_TRUE(SetModifiedAtNoon(name, 2023, day % 2 ? 5 : 6, day));
    }
    ASSERT_EQ(mkdir((m_destination + "/2023-06").c_str(), 0755), 0);
    ASSERT_EQ(symlink(elsewhere.Path().c_str(), (m_destination + "/2023-06/x").c_str()), 0);
    TestSettings settings(m_source, m_destination, "*.txt");
    settings.DestinationSubfolder("%Y-%m/x");

    RecordingReporter reporter;
    CScanCycle(settings, reporter).Run();

    EXPECT_EQ(ListFolder(m_destination + "/2023-05/x"),
              (std::vector<std::string>{"f1.txt", "f3.txt"}));
    EXPECT_EQ(ListFolder(m_source), (std::vector<std::string>{"f2.txt", "f4.txt"}));
    EXPECT_EQ(ListFolder(elsewhere.Path()), std::vector<std::string>{});
    EXPECT_EQ(std::count(reporter.m_events.begin(), reporter.m_events.end(),
                         Event{Warning, "The folder \"2023-06/x\" of the destination path \"" +
                                            m_destination +
                                            "\" cannot be used; its files stay in the source. I "
                                            "will try again in 7 seconds."}),
              1)
        << testing::PrintToString(reporter.m_events);
}

// A destination inside the source is not walked as one of its subfolders: what arrived there
// stays, and is not moved into a folder of its own name below.
TEST(RecursiveDestinationTest, ADestinationInsideTheSourceIsNotEntered) {
    const TempDir source;
    const std::string destination = source / "out";
    MakeFolder(destination);
    MakeFolder(source / "a");
    WriteFile(source / "a/x.txt", "x");
    TestSettings settings(source.Path(), destination, "*.txt");
    settings.Recursive();

    for (int cycle = 0; cycle < 2; ++cycle) RunCycle(settings);

    EXPECT_EQ(ReadFile(destination + "/a/x.txt"), "x");
    EXPECT_EQ(ListFolder(destination), std::vector<std::string>{"a"});
    EXPECT_EQ(ListFolder(source / "a"), std::vector<std::string>{});
}

// A subfolder on a file system of its own (a mount point in the source) is not entered, by the
// scan, which says why, nor by the list of what a scan would take up.
TEST(RecursiveMountTest, ASubfolderOnAnotherFileSystemIsNotEntered) {
    const TempDir root;
    const std::string source = root / "in", destination = root / "out";
    MakeFolder(source);
    MakeFolder(source + "/mounted");
    MakeFolder(destination);
    const PrivateMount mount = PrivateMount::Tmpfs(source + "/mounted", "size=1m");
    if (!mount.Mounted()) GTEST_SKIP() << mount.Reason();
    WriteFile(source + "/mounted/x.txt", "x");
    WriteFile(source + "/top.txt", "top");
    TestSettings settings(source, destination, "*.txt");
    settings.Recursive();

    std::vector<std::string> listed;
    ForEachMatchingFile(
        settings, [&](const MatchingFile& file) { listed.push_back(file.folder + file.name); });
    EXPECT_EQ(listed, std::vector<std::string>{"top.txt"});

    RecordingReporter reporter;
    reporter.m_bKeepReasons = true;
    CScanCycle(settings, reporter).Run();
    EXPECT_EQ(reporter.m_events,
              (std::vector<Event>{
                  LookingFor("*.txt", source),
                  Attempting("top.txt", destination),
                  Moved("top.txt", destination),
                  {Warning, "The folder \"mounted\" of the source path \"" + source +
                                "\" is not entered. I will try again in 7 seconds."},
                  {Warning, "Reason: It is on another file system than the folder above it"},
                  Count(1)}));
    EXPECT_EQ(ReadFile(source + "/mounted/x.txt"), "x");
    EXPECT_EQ(ListFolder(destination), std::vector<std::string>{"top.txt"});
}

INSTANTIATE_TEST_SUITE_P(FileSystems, RecursiveTest, ::testing::ValuesIn(kFileSystems),
                         FileSystemsName);

}  // namespace

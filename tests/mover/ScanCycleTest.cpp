#include <gtest/gtest.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "MoverTestSupport.h"
#include "mover/CScanCycle.h"
#include "platform/SysCalls.h"
#include "support/PrivateMount.h"
#include "support/TestSupport.h"

namespace {

// One ext4, across ext4 and tmpfs both ways.
const FileSystems kFileSystems[] = {
    {"WithinExt4", "/tmp", "/tmp"},
    {"Ext4ToTmpfs", "/tmp", "/dev/shm"},
    {"TmpfsToExt4", "/dev/shm", "/tmp"},
};

std::string ContentOf(const std::string& name) {
    return "content of " + name;
}

void Put(const std::string& folder, const std::string& name) {
    WriteFile(folder + "/" + name, ContentOf(name));
}

class CycleTest : public FolderPairTest {
protected:
    TestSettings Settings(const std::string& wildcard = "*") const {
        return TestSettings(m_source, m_destination, wildcard);
    }
};

// The cases every cycle must get right, each with its events and the folders it leaves.
struct CycleCase {
    const char* label;
    const char* wildcard;
    void (*setup)(const std::string& source, const std::string& destination);
    enum { kSearched, kSourceMissing, kDestinationMissing } ending;
    std::vector<std::pair<std::string, bool>> outcomes;
    std::vector<std::string> sourceAfter;
    std::vector<std::string> destinationAfter;
};

const CycleCase kCycleCases[] = {
    {"EmptyFolder",
     "*",
     [](const std::string&, const std::string&) {},
     CycleCase::kSearched,
     {},
     {},
     {}},
    {"NothingMatches",
     "*.txt",
     [](const std::string& source, const std::string&) { Put(source, "b.log"); },
     CycleCase::kSearched,
     {},
     {"b.log"},
     {}},
    {"FiveFilesMove",
     "*.txt",
     [](const std::string& source, const std::string&) {
         for (const char* name : {"1.txt", "2.txt", "3.txt", "4.txt", "5.txt", "other.log"})
             Put(source, name);
     },
     CycleCase::kSearched,
     {{"1.txt", true}, {"2.txt", true}, {"3.txt", true}, {"4.txt", true}, {"5.txt", true}},
     {"other.log"},
     {"1.txt", "2.txt", "3.txt", "4.txt", "5.txt"}},
    {"BothFoldersMissing",
     "*",
     [](const std::string& source, const std::string& destination) {
         rmdir(source.c_str());
         rmdir(destination.c_str());
     },
     CycleCase::kSourceMissing,
     {},
     {},
     {}},
    {"DestinationMissing",
     "*",
     [](const std::string& source, const std::string& destination) {
         Put(source, "a.txt");
         rmdir(destination.c_str());
     },
     CycleCase::kDestinationMissing,
     {},
     {"a.txt"},
     {}},
    // A source that cannot be listed is out of reach, not an empty folder.
    {"SourceIsAFile",
     "*",
     [](const std::string& source, const std::string&) {
         rmdir(source.c_str());
         WriteFile(source, "a file");
     },
     CycleCase::kSourceMissing,
     {},
     {},
     {}},
    {"DestinationIsAFile",
     "*",
     [](const std::string& source, const std::string& destination) {
         Put(source, "a.txt");
         Put(source, "b.txt");
         rmdir(destination.c_str());
         WriteFile(destination, "a file");
     },
     CycleCase::kSearched,
     {{"a.txt", false}, {"b.txt", false}},
     {"a.txt", "b.txt"},
     {}},
    {"MatchingSubfolderSkipped",
     "*.txt",
     [](const std::string& source, const std::string&) {
         MakeFolder(source + "/sub.txt");
         Put(source, "a.txt");
     },
     CycleCase::kSearched,
     {{"a.txt", true}},
     {"sub.txt"},
     {"a.txt"}},
    {"ReplacesFileOfSameName",
     "*",
     [](const std::string& source, const std::string& destination) {
         Put(source, "a.txt");
         WriteFile(destination + "/a.txt", "older and longer content");
     },
     CycleCase::kSearched,
     {{"a.txt", true}},
     {},
     {"a.txt"}},
    {"ThreeOfFiveMove",
     "*.txt",
     [](const std::string& source, const std::string& destination) {
         for (const char* name : {"1.txt", "2.txt", "3.txt", "4.txt", "5.txt"}) Put(source, name);
         // A folder of the same name in the destination cannot be replaced by a file.
         MakeFolder(destination + "/2.txt");
         MakeFolder(destination + "/4.txt");
     },
     CycleCase::kSearched,
     {{"1.txt", true}, {"2.txt", false}, {"3.txt", true}, {"4.txt", false}, {"5.txt", true}},
     {"2.txt", "4.txt"},
     {"1.txt", "2.txt", "3.txt", "4.txt", "5.txt"}},
    {"HiddenReadOnlyAndLinks",
     "*.txt",
     [](const std::string& source, const std::string&) {
         Put(source, ".hidden.txt");
         Put(source, "read-only.txt");
         chmod((source + "/read-only.txt").c_str(), 0444);
         MakeFolder(source + "/folder");
         symlink("folder", (source + "/link-to-folder.txt").c_str());
         symlink("read-only.txt", (source + "/link-to-file.txt").c_str());
         symlink("nowhere", (source + "/dangling.txt").c_str());
     },
     CycleCase::kSearched,
     {{".hidden.txt", true},
      {"dangling.txt", true},
      {"link-to-file.txt", true},
      {"link-to-folder.txt", true},
      {"read-only.txt", true}},
     {"folder"},
     {".hidden.txt", "dangling.txt", "link-to-file.txt", "link-to-folder.txt", "read-only.txt"}},
};

TEST_P(CycleTest, EveryCaseReportsAndMovesAsExpected) {
    for (const CycleCase& c : kCycleCases) {
        SCOPED_TRACE(c.label);
        TempDir sourceRoot(GetParam().sourceBase);
        TempDir destinationRoot(GetParam().destinationBase);
        const std::string source = sourceRoot / "in";
        const std::string destination = destinationRoot / "out";
        MakeFolder(source);
        MakeFolder(destination);
        c.setup(source, destination);
        const TestSettings settings(source, destination, c.wildcard);

        const std::vector<Event> events = SortedByName(RunCycle(settings));

        switch (c.ending) {
            case CycleCase::kSourceMissing:
                EXPECT_EQ(events, std::vector<Event>{SourceMissing(source)});
                break;
            case CycleCase::kDestinationMissing:
                EXPECT_EQ(events, std::vector<Event>{DestinationMissing(destination)});
                break;
            case CycleCase::kSearched:
                EXPECT_EQ(events, CycleEvents(settings, c.outcomes));
                EXPECT_EQ(events.size(), 2 * c.outcomes.size() + 2);
                break;
        }
        EXPECT_EQ(ListFolder(source), c.sourceAfter);
        EXPECT_EQ(ListFolder(destination), c.destinationAfter);
        for (const auto& [name, moved] : c.outcomes) {
            const std::string where = (moved ? destination : source) + "/" + name;
            if (std::filesystem::is_symlink(where)) continue;
            EXPECT_EQ(ReadFile(where), ContentOf(name)) << where;
        }
    }
}

// Links move as the links themselves: the same target text, the file they lead to untouched.
TEST_P(CycleTest, LinksMoveAsLinks) {
    const TempDir elsewhere;
    WriteFile(elsewhere / "target", "target content");
    symlink((elsewhere / "target").c_str(), (m_source + "/absolute").c_str());
    symlink("../relative/nowhere", (m_source + "/dangling").c_str());

    RunCycle(Settings());

    EXPECT_EQ(std::filesystem::read_symlink(m_destination + "/absolute"), elsewhere / "target");
    EXPECT_EQ(std::filesystem::read_symlink(m_destination + "/dangling"), "../relative/nowhere");
    EXPECT_EQ(ReadFile(elsewhere / "target"), "target content");
    EXPECT_EQ(ListFolder(m_source), std::vector<std::string>{});
}

// Names are bytes: whatever a name holds, it moves unchanged and the events show it unchanged.
TEST_P(CycleTest, AwkwardNamesMoveByteForByte) {
    const std::vector<std::string> names = {
        "\xFF\xFE not UTF-8",
        "caf\xC3\xA9",
        "100%",
        "%s%n%d",
        "line\nbreak",
        "carriage\rreturn",
        "-rf",
        "--help",
        " leading and trailing blank ",
        "tab\there",
        "star*question?",
        "[brackets]",
        "back\\slash",
        "\"quoted\"",
        std::string(NAME_MAX, 'n'),
    };
    for (const std::string& name : names) Put(m_source, name);
    const TestSettings settings = Settings();

    std::vector<std::pair<std::string, bool>> outcomes;
    for (const std::string& name : names) outcomes.emplace_back(name, true);
    EXPECT_EQ(SortedByName(RunCycle(settings)), CycleEvents(settings, outcomes));

    for (const std::string& name : names)
        EXPECT_EQ(ReadFile(m_destination + "/" + name), ContentOf(name)) << name;
    EXPECT_EQ(ListFolder(m_source), std::vector<std::string>{});
}

// The last step of a search finds no more, and the entry it leaves current is still moved.
TEST_P(CycleTest, SingleFileIsMoved) {
    Put(m_source, "only");
    const TestSettings settings = Settings();
    EXPECT_EQ(RunCycle(settings), CycleEvents(settings, {{"only", true}}));
}

// The source folder of SourceFolderRemovedDuringCycle, removed as the second move begins: its
// rename, or the creation of its copy.
std::string g_removedSource;
int g_movesBegun = 0;

void MoveBegins() {
    if (++g_movesBegun == 2) std::filesystem::remove_all(g_removedSource);
}

// A folder removed in the middle of a cycle: the move under way fails, the files that went with
// the folder are passed over as any file that vanished (another mover may have taken it), and
// the cycle still ends with its count. A copy across file systems waits in its batch until its
// source is deleted: a source gone meanwhile fails that move too, its copy kept.
TEST_P(CycleTest, SourceFolderRemovedDuringCycle) {
    for (int i = 0; i < 5; ++i) Put(m_source, "f" + std::to_string(i));
    const TestSettings settings = Settings();
    RecordingReporter reporter;
    ScopedSysCalls restore;
    g_removedSource = m_source;
    g_movesBegun = 0;
    Sys().renameat2 = [](int fromFd, const char* from, int toFd, const char* to, unsigned flags) {
        if (from[0] == 'f') MoveBegins();
        return RealSysCalls().renameat2(fromFd, from, toFd, to, flags);
    };
    Sys().openat = [](int folderFd, const char* path, int flags, mode_t mode) {
        if ((flags & O_TMPFILE) == O_TMPFILE) MoveBegins();
        return RealSysCalls().openat(folderFd, path, flags, mode);
    };

    CScanCycle(settings, reporter).Run();

    const bool copies = std::string(GetParam().sourceBase) != GetParam().destinationBase;
    const std::vector<Event>& events = reporter.m_events;
    ASSERT_EQ(events.size(), 6u);
    EXPECT_EQ(events.back(), Count(copies ? 0 : 1));
    EXPECT_EQ(events[2].type, copies ? Warning : Information);  // the first file
    EXPECT_EQ(events[4].type, Warning);
    ASSERT_EQ(ListFolder(m_destination).size(), 1u);
    const std::string moved = ListFolder(m_destination)[0];
    EXPECT_EQ(ReadFile(m_destination + "/" + moved), ContentOf(moved));
}

// A search pattern, folder and wildcard joined, of PATH_MAX bytes or more finds nothing.
TEST_P(CycleTest, OverlongSearchPatternFindsNothing) {
    Put(m_source, "a");
    const std::size_t room = PATH_MAX - m_source.size() - 1;  // bytes left for the wildcard

    EXPECT_EQ(RunCycle(Settings(std::string(room, '*'))),
              CycleEvents(Settings(std::string(room, '*')), {}));
    EXPECT_EQ(ListFolder(m_source), std::vector<std::string>{"a"});

    EXPECT_EQ(RunCycle(Settings(std::string(room - 1, '*'))),
              CycleEvents(Settings(std::string(room - 1, '*')), {{"a", true}}));
}

INSTANTIATE_TEST_SUITE_P(FileSystems, CycleTest, ::testing::ValuesIn(kFileSystems),
                         FileSystemsName);

// Source and destination are one folder, reached by three roads: the cycle stops at once with
// the destination's warning, as for a destination out of reach, and every file stays.
class SameFolderTest : public ::testing::Test {
protected:
    SameFolderTest() : m_folder(m_root / "in") {
        MakeFolder(m_folder);
        Put(m_folder, "a.txt");
        Put(m_folder, "b.txt");
    }

    void ExpectFilesStay(const std::string& destination) {
        const TestSettings settings(m_folder, destination, "*");
        EXPECT_EQ(RunCycle(settings), std::vector<Event>{DestinationMissing(destination)});
        EXPECT_EQ(ListFolder(m_folder), (std::vector<std::string>{"a.txt", "b.txt"}));
        EXPECT_EQ(ReadFile(m_folder + "/a.txt"), ContentOf("a.txt"));
        EXPECT_EQ(ReadFile(m_folder + "/b.txt"), ContentOf("b.txt"));
    }

    TempDir m_root;
    const std::string m_folder;
};

TEST_F(SameFolderTest, ByPath) {
    ExpectFilesStay(m_folder);
}

TEST_F(SameFolderTest, ThroughSymlink) {
    ASSERT_EQ(symlink(m_folder.c_str(), (m_root / "link").c_str()), 0);
    ExpectFilesStay(m_root / "link");
}

// A bind mount is another mount of the same folder, and rename answers EXDEV across it.
TEST_F(SameFolderTest, ThroughBindMount) {
    MakeFolder(m_root / "bound");
    const PrivateMount bound = PrivateMount::Bind(m_folder, m_root / "bound");
    if (!bound.Mounted()) GTEST_SKIP() << "mounting is refused here";
    ASSERT_EQ(rename((m_folder + "/a.txt").c_str(), (m_root / "bound/a.txt").c_str()), -1);
    ASSERT_EQ(errno, EXDEV);
    ExpectFilesStay(m_root / "bound");
}

}  // namespace

#include <errno.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

#include "MoverTestSupport.h"
#include "mover/ArrivalName.h"
#include "mover/CCycleMemory.h"
#include "mover/CScanCycle.h"
#include "support/TestSupport.h"

namespace {

// A source on ext4, and destinations on ext4 (a rename) and on tmpfs (a copy).
struct Folders {
    const char* label;
    const char* destinationBase;
};

const Folders kFolders[] = {{"WithinExt4", "/tmp"}, {"Ext4ToTmpfs", "/dev/shm"}};

class OptionsTest : public ::testing::TestWithParam<Folders> {
protected:
    OptionsTest() {
        mkdir(m_source.c_str(), 0755);
        mkdir(m_destination.c_str(), 0755);
    }
    std::string In(const std::string& name) const { return m_source + "/" + name; }
    std::string Out(const std::string& name) const { return m_destination + "/" + name; }

    TempDir m_sourceRoot{"/tmp"};
    TempDir m_destinationRoot{GetParam().destinationBase};
    const std::string m_source = m_sourceRoot / "in";
    const std::string m_destination = m_destinationRoot / "out";
};

Event AlreadyThere(const std::string& name, const std::string& destination) {
    return {Warning, "File \"" + name + "\" already exists in \"" + destination + "\"; not moved"};
}

Event ArrivedAs(const std::string& name, const std::string& arrivedAs) {
    return {Information, "File \"" + name + "\" arrived as \"" + arrivedAs + "\""};
}

std::string Repeated(const std::string& text, int times) {
    std::string repeated;
    for (int i = 0; i < times; ++i) repeated += text;
    return repeated;
}

// Names that match an exclude pattern are passed over like folders: no event, no count.
TEST_P(OptionsTest, ExcludedNamesAreNeverMoved) {
    for (const char* name : {"a.pdf", "b.pdf.part", "c.crdownload", "~$d.docx", ".~lock.e#"})
        WriteFile(In(name), name);
    const TestSettings settings = TestSettings(m_source, m_destination, "*")
                                      .Exclude({"*.part", "*.crdownload", "~$*", ".~lock.*"});
    EXPECT_EQ(RunCycle(settings), CycleEvents(settings, {{"a.pdf", true}}));
    EXPECT_EQ(ListFolder(m_source).size(), 4u);
}

// A browser writes a download under a partial name and renames it when it is complete: only
// the complete file moves, under its final name.
TEST_P(OptionsTest, PartialDownloadMovesOnceRenamed) {
    const TestSettings settings =
        TestSettings(m_source, m_destination, "*").Exclude({"*.crdownload"});
    WriteFile(In("report.pdf.crdownload"), "half");
    EXPECT_EQ(RunCycle(settings), CycleEvents(settings, {}));
    WriteFile(In("report.pdf.crdownload"), "whole file");
    ASSERT_EQ(rename(In("report.pdf.crdownload").c_str(), In("report.pdf").c_str()), 0);
    EXPECT_EQ(RunCycle(settings), CycleEvents(settings, {{"report.pdf", true}}));
    EXPECT_EQ(ReadFile(Out("report.pdf")), "whole file");
}

// The destination already has the name. Each choice over two cycles: what each cycle reports,
// and what both folders hold afterwards. The source file is newer than the destination's unless
// the case makes it older.
struct ConflictCase {
    const char* label;
    OnConflict onConflict;
    bool sourceOlder;
    bool moved;              // the first cycle moves the file
    bool warnedOnce;         // the first cycle warns, the second is silent
    const char* arrivedAs;   // the name the source's content has in the destination
    const char* existingAs;  // the name the destination's older file keeps, if it stays
};

const ConflictCase kConflictCases[] = {
    {"Replace", OnConflict::kReplace, false, true, false, "a.txt", nullptr},
    {"Skip", OnConflict::kSkip, false, false, true, nullptr, "a.txt"},
    {"Rename", OnConflict::kRename, false, true, false, "a (1).txt", "a.txt"},
    {"NewerSource", OnConflict::kNewer, false, true, false, "a.txt", nullptr},
    {"OlderSource", OnConflict::kNewer, true, false, true, nullptr, "a.txt"},
};

TEST_P(OptionsTest, ChoiceOnNameConflicts) {
    for (const ConflictCase& c : kConflictCases) {
        SCOPED_TRACE(c.label);
        WriteFile(Out("a.txt"), "already there");
        WriteFile(In("a.txt"), "arriving");
        const struct timespec older[2] = {{1000000000, 0}, {1000000000, 0}};
        utimensat(AT_FDCWD, (c.sourceOlder ? In("a.txt") : Out("a.txt")).c_str(), older, 0);
        const TestSettings settings =
            TestSettings(m_source, m_destination, "*.txt").Conflict(c.onConflict);
        CCycleMemory memory;
        std::vector<std::vector<Event>> cycles;
        for (int cycle = 0; cycle < 2; ++cycle) {
            RecordingReporter reporter;
            CScanCycle(settings, reporter, {}, &memory).Run();
            cycles.push_back(reporter.m_events);
        }

        if (c.warnedOnce) {
            EXPECT_EQ(cycles[0],
                      (std::vector<Event>{LookingFor("*.txt", m_source),
                                          AlreadyThere("a.txt", m_destination), Count(0)}));
            EXPECT_EQ(cycles[1], (std::vector<Event>{LookingFor("*.txt", m_source), Count(0)}));
        } else {
            std::vector<Event> expected = CycleEvents(settings, {{"a.txt", c.moved}});
            if (c.arrivedAs != std::string("a.txt"))
                expected.insert(expected.end() - 1, ArrivedAs("a.txt", c.arrivedAs));
            EXPECT_EQ(cycles[0], expected);
        }
        EXPECT_EQ(FileExists(In("a.txt")), !c.moved);
        if (c.arrivedAs) {
            EXPECT_EQ(ReadFile(Out(c.arrivedAs)), "arriving");
        }
        if (c.existingAs) {
            EXPECT_EQ(ReadFile(Out(c.existingAs)), "already there");
        }
        for (const std::string& name : ListFolder(m_destination)) unlink(Out(name).c_str());
        unlink(In("a.txt").c_str());
    }
}

// A file kept back by a conflict is reported again once it has changed.
TEST_P(OptionsTest, SkippedFileIsReportedAgainWhenItChanges) {
    WriteFile(Out("a.txt"), "already there");
    WriteFile(In("a.txt"), "arriving");
    const TestSettings settings =
        TestSettings(m_source, m_destination, "*").Conflict(OnConflict::kSkip);
    CCycleMemory memory;
    const auto warnings = [&] {
        RecordingReporter reporter;
        CScanCycle(settings, reporter, {}, &memory).Run();
        return std::count_if(reporter.m_events.begin(), reporter.m_events.end(),
                             [](const Event& event) { return event.type == Warning; });
    };
    EXPECT_EQ(warnings(), 1);
    EXPECT_EQ(warnings(), 0);
    WriteFile(In("a.txt"), "arriving, longer now");
    EXPECT_EQ(warnings(), 1);
}

// Two movers with files of the same names race into one destination under OnConflict=rename:
// nothing is overwritten and every file arrives once.
TEST_P(OptionsTest, RenamingMoversNeverOverwrite) {
    constexpr int kFiles = 100;
    const std::string second = m_sourceRoot / "in2";
    mkdir(second.c_str(), 0755);
    std::vector<std::string> contents;
    for (int i = 0; i < kFiles; ++i)
        for (const std::string& folder : {m_source, second}) {
            contents.push_back(folder + " " + std::to_string(i));
            WriteFile(folder + "/f" + std::to_string(i) + ".txt", contents.back());
        }
    std::vector<std::unique_ptr<ForkedChild>> movers;
    for (const std::string& folder : {m_source, second})
        movers.push_back(std::make_unique<ForkedChild>([&, folder](const std::function<void()>&) {
            RunCycle(TestSettings(folder, m_destination, "*").Conflict(OnConflict::kRename));
        }));
    for (const auto& mover : movers) EXPECT_EQ(mover->Wait(), 0);

    std::vector<std::string> arrived;
    for (const std::string& name : ListFolder(m_destination))
        arrived.push_back(ReadFile(Out(name)));
    std::sort(arrived.begin(), arrived.end());
    std::sort(contents.begin(), contents.end());
    EXPECT_EQ(arrived, contents);
}

// A name of 255 bytes is taken in the destination: under OnConflict=rename the file arrives
// under a shortened, numbered name at the first cycle, and stays there.
TEST_P(OptionsTest, RenameShortensANameAtTheLimit) {
    const std::string name = Repeated("caf\xC3\xA9 ", 41) + "zzzzz.pdf";  // 255 bytes
    WriteFile(Out(name), "already there");
    WriteFile(In(name), "arriving");
    const TestSettings settings =
        TestSettings(m_source, m_destination, "*").Conflict(OnConflict::kRename);
    const std::string arrivedAs = ArrivalName(name, 1);
    std::vector<Event> expected = CycleEvents(settings, {{name, true}});
    expected.insert(expected.end() - 1, ArrivedAs(name, arrivedAs));
    EXPECT_EQ(RunCycle(settings), expected);
    EXPECT_EQ(ReadFile(Out(arrivedAs)), "arriving");
    EXPECT_EQ(ReadFile(Out(name)), "already there");
    EXPECT_EQ(RunCycle(settings), CycleEvents(settings, {}));
}

INSTANTIATE_TEST_SUITE_P(Folders, OptionsTest, ::testing::ValuesIn(kFolders),
                         [](const auto& info) { return std::string(info.param.label); });

// Near the length limit the stem gives way, a whole UTF-8 character at a time, and the
// extension stays; an extension too long to leave any stem gives way itself.
TEST(ArrivalNameTest, NumberGoesBeforeTheExtension) {
    const std::string e = "\xC3\xA9";              // two bytes
    const std::string smile = "\xF0\x9F\x98\x80";  // four bytes
    const struct {
        std::string name;
        int attempt;
        std::string expected;
    } cases[] = {
        {"a.txt", 0, "a.txt"},
        {"a.txt", 1, "a (1).txt"},
        {"a.tar.gz", 2, "a.tar (2).gz"},
        {"README", 3, "README (3)"},
        {".bashrc", 1, ".bashrc (1)"},
        {"trailing.", 1, "trailing (1)."},
        {std::string(251, 'a') + ".txt", 1, std::string(247, 'a') + " (1).txt"},
        {std::string(251, 'a') + ".txt", 12, std::string(246, 'a') + " (12).txt"},
        {std::string(255, 'b'), 1, std::string(251, 'b') + " (1)"},
        {"." + std::string(254, 'c'), 1, "." + std::string(250, 'c') + " (1)"},
        // 125 characters of two bytes: the cut at byte 247 falls within the 124th.
        {Repeated(e, 125) + ".txt", 1, Repeated(e, 123) + " (1).txt"},
        // 62 characters of four bytes: the cut at byte 247 falls on the last byte of the 62nd.
        {Repeated(smile, 62) + ".txt", 1, Repeated(smile, 61) + " (1).txt"},
        {"a." + std::string(253, 'x'), 1, "a." + std::string(249, 'x') + " (1)"},
        // Not UTF-8 at all: the cut moves back no further than one character could reach.
        {std::string(255, '\x80'), 1, std::string(248, '\x80') + " (1)"},
    };
    for (const auto& c : cases) {
        const std::string arrival = ArrivalName(c.name, c.attempt);
        EXPECT_EQ(arrival, c.expected) << c.name;
        EXPECT_LE(arrival.size(), std::size_t(NAME_MAX)) << c.name;
    }
}

// The first name that nothing in the folder has, a dangling link or a folder included.
TEST(ArrivalNameTest, FirstFreeNameInTheFolder) {
    TempDir folder;
    WriteFile(folder / "a.txt", "");
    WriteFile(folder / "a (1).txt", "");
    ASSERT_EQ(symlink("nowhere", (folder / "a (2).txt").c_str()), 0);
    ASSERT_EQ(mkdir((folder / "a (3).txt").c_str(), 0755), 0);
    const int fd = open(folder.Path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    const int file = open((folder / "a.txt").c_str(), O_RDONLY | O_CLOEXEC);
    const struct {
        const char* label;
        int folderFd;
        std::string name;
        bool found;
        std::string expected;
        int error;
    } cases[] = {
        {"NameFree", fd, "b.txt", true, "b.txt", 0},
        {"NumbersTaken", fd, "a.txt", true, "a (4).txt", 0},
        {"NotAFolder", file, "a.txt", false, "", ENOTDIR},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        std::string freeName;
        std::error_code error;
        EXPECT_EQ(FindFreeArrivalName(c.folderFd, c.name, freeName, error), c.found);
        EXPECT_EQ(freeName, c.expected);
        EXPECT_EQ(error.value(), c.error);
    }
    close(file);
    close(fd);
}

// With QuietIdle, a cycle with nothing to move says nothing; one that moves reports as always,
// and warnings are never quiet.
TEST(QuietIdleTest, OnlyIdleCyclesAreSilent) {
    TempDir root;
    const std::string source = root / "in", destination = root / "out";
    mkdir(source.c_str(), 0755);
    mkdir(destination.c_str(), 0755);
    const TestSettings settings = TestSettings(source, destination, "*.txt").QuietIdle();
    WriteFile(source + "/other.log", "not matched");
    EXPECT_EQ(RunCycle(settings), std::vector<Event>{});
    WriteFile(source + "/a.txt", "a");
    EXPECT_EQ(RunCycle(settings), CycleEvents(settings, {{"a.txt", true}}));
    unlink((destination + "/a.txt").c_str());
    rmdir(destination.c_str());
    EXPECT_EQ(RunCycle(settings), std::vector<Event>{DestinationMissing(destination)});
}

}  // namespace

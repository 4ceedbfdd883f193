#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <utility>
#include <vector>

#include "MoverTestSupport.h"
#include "mover/CFolderPair.h"
#include "mover/CMoveJournal.h"
#include "mover/CTempEntry.h"
#include "mover/JournalRecovery.h"
#include "platform/CFileDescriptor.h"
#include "support/TestSupport.h"

namespace {

// One entry in a destination folder when the journal is recovered. Only an entry that a mover
// recorded as its copy under a private name, and whose mover is gone, goes; a name of the same
// form that someone else made stays, whatever it holds.
struct Leftover {
    const char* label;
    const char* name;
    bool recorded;
    bool moverAlive;  // the record is still held by its mover
    void (*make)(const std::string& path);
    bool removed;
};

void PlainFile(const std::string& path) {
    WriteFile(path, "part of a copy");
}

void Link(const std::string& path) {
    ASSERT_EQ(symlink("elsewhere", path.c_str()), 0);
}

const Leftover kLeftovers[] = {
    {"CopyOfAKilledMover", ".sorvane-4242-7.tmp", true, false, PlainFile, true},
    {"LinkCopyOfAKilledMover", ".sorvane-4242-9.tmp", true, false, Link, true},
    {"CopyStillWritten", ".sorvane-4242-8.tmp", true, true, PlainFile, false},
    {"UserFileOfTheSameForm", ".sorvane-4242-7.tmp", false, false, PlainFile, false},
    {"UserLinkOfTheSameForm", ".sorvane-4242-9.tmp", false, false, Link, false},
    {"UserFileOfLikeName", ".sorvane-notes", false, false, PlainFile, false},
};

// A source in one folder being copied into another, as a mover's journal record tells it.
class JournalFixture {
public:
    JournalFixture() {
        WriteFile(m_source / "scan.pdf", "the source");
        EXPECT_EQ(m_folders.Open(m_source.Path(), m_destination.Path()), CFolderPair::kOpen);
        std::string reason;
        EXPECT_TRUE(m_journal.Open(reason)) << reason;
    }

    // Takes the source's record and writes that the copy has the private name, with the identity
    // of entry, or else of what has that name now.
    void RecordCopy(CJournalRecord& record, const std::string& name,
                    const struct stat* entry = nullptr) {
        struct stat source, copy, sourceFolder, destinationFolder;
        ASSERT_EQ(lstat((m_source / "scan.pdf").c_str(), &source), 0);
        if (entry)
            copy = *entry;
        else
            ASSERT_EQ(lstat((m_destination / name).c_str(), &copy), 0);
        ASSERT_EQ(fstat(m_folders.Source(), &sourceFolder), 0);
        ASSERT_EQ(fstat(m_folders.Destination(), &destinationFolder), 0);
        ASSERT_EQ(m_journal.TakeRecord(source, record), CMoveJournal::Take::kHeld);
        JournalEntry& e = record.Entry();
        e.sourceFolderDev = sourceFolder.st_dev;
        e.sourceFolderIno = sourceFolder.st_ino;
        e.sourceDev = source.st_dev;
        e.sourceIno = source.st_ino;
        e.destinationFolderDev = destinationFolder.st_dev;
        e.destinationFolderIno = destinationFolder.st_ino;
        e.sourceName = "scan.pdf";
        e.copyPrivateName = name;
        e.copyDev = copy.st_dev;
        e.copyIno = copy.st_ino;
        record.Write();
    }

    void Recover() {
        RecoveryNotes notes;
        RecoverJournal(m_journal, m_folders, "", notes);
        EXPECT_TRUE(notes.putBack.empty());
        EXPECT_TRUE(notes.discarded.empty());
    }

    TempDir m_source{"/dev/shm"};
    TempDir m_destination{"/tmp"};
    CFolderPair m_folders;
    CMoveJournal m_journal;
};

class LeftoverTest : public ::testing::TestWithParam<Leftover> {};

TEST_P(LeftoverTest, OnlyRecordedEntriesNobodyHoldsGo) {
    JournalFixture fixture;
    const std::string path = fixture.m_destination / GetParam().name;
    GetParam().make(path);
    CJournalRecord record;
    if (GetParam().recorded) fixture.RecordCopy(record, GetParam().name);
    if (!GetParam().moverAlive) record.Release();  // as a kill leaves it

    fixture.Recover();

    struct stat status;
    EXPECT_EQ(lstat(path.c_str(), &status) != 0, GetParam().removed);
}

INSTANTIATE_TEST_SUITE_P(Entries, LeftoverTest, ::testing::ValuesIn(kLeftovers),
                         [](const auto& info) { return std::string(info.param.label); });

// Someone removed the copy and put a file of their own under its private name: the file is not
// the one recorded, so it stays, and the record, of no use any more, goes.
TEST(LeftoverTest, NameTakenByAnotherFileStays) {
    JournalFixture fixture;
    const std::string name = ".sorvane-4242-3.tmp";
    PlainFile(fixture.m_destination / name);
    CJournalRecord record;
    fixture.RecordCopy(record, name);
    record.Release();
    const std::string other = fixture.m_destination / "other";
    WriteFile(other, "someone else's");
    ASSERT_EQ(rename(other.c_str(), (fixture.m_destination / name).c_str()), 0);

    fixture.Recover();

    EXPECT_EQ(ReadFile(fixture.m_destination / name), "someone else's");
    EXPECT_EQ(ListFolder(CMoveJournal::Path()), std::vector<std::string>{});
}

// The copy a mover is making right now is never taken for a leftover, on a file system that
// gives it no name until it is complete and on one where it has a private name meanwhile.
TEST(LeftoverTest, CopyInTheMakingStays) {
    JournalFixture fixture;
    const std::string& folder = fixture.m_destination.Path();
    WriteFile(folder + "/done", "an older file of that name");
    CJournalRecord record;
    CTempEntry copy(fixture.m_folders.Destination(),
                    [&](const std::string& name, const struct stat* entry) {
                        if (entry) fixture.RecordCopy(record, name, entry);
                    });
    std::error_code error;
    ASSERT_TRUE(copy.CreateFile(error));
    const int fd = copy.GetDescriptor();
    ASSERT_GE(fd, 0);
    ASSERT_EQ(write(fd, "new", 3), 3);
    fixture.Recover();
    EXPECT_TRUE(copy.Commit("done", true, error));
    EXPECT_EQ(ListFolder(folder), std::vector<std::string>{"done"});
    EXPECT_EQ(ReadFile(folder + "/done"), "new");
}

// A source parked under a private name is a mover's, on its way to be deleted or put back: it is
// never moved as a user's file, whatever the pattern.
TEST(LeftoverTest, ParkedSourceIsNeverMovedAsAFile) {
    const TempDir source("/tmp"), destination("/dev/shm");
    WriteFile(source / ".sorvane-4242-0123456789abcdef.tmp", "parked");
    const TestSettings settings(source.Path(), destination.Path(), "*");
    EXPECT_EQ(RunCycle(settings), CycleEvents(settings, {}));
    EXPECT_EQ(ListFolder(destination.Path()), std::vector<std::string>{});
}

// A record, damaged or left by another version, whose names or folder lead outside the job's two
// folders is discarded with a warning; one of another destination, or of a subfolder that a link
// has taken the place of, is left to the mover of that folder, or for later.
// Nothing outside is renamed, deleted or taken as the proof of a delivery, and the source stays.
struct DamagedRecord {
    const char* label;
    JournalEntry::Stage stage;
    // "{out}" stands for the name of a folder beside the two, "{outPath}" for its path.
    const char* sourceName;
    const char* copyName;
    bool otherDestination;  // the record's destination folder is that folder
    // The record's folder under the source; "link/" is a link to that folder, in the source.
    const char* folder = "";
};

const DamagedRecord kDamagedRecords[] = {
    {"SourceNameLeadsUp", JournalEntry::Stage::kParking, "../{out}/x", "", false},
    {"SourceNameIsAPath", JournalEntry::Stage::kParking, "{outPath}/x", "", false},
    {"SourceNameIsDotDot", JournalEntry::Stage::kParking, "..", "", false},
    {"CopyNameLeadsUp", JournalEntry::Stage::kNaming, "scan.pdf", "../{out}/scan.pdf", false},
    {"OtherDestination", JournalEntry::Stage::kNaming, "scan.pdf", "scan.pdf", true},
    {"FolderLeadsUp", JournalEntry::Stage::kNaming, "scan.pdf", "scan.pdf", false, "../{out}/"},
    {"FolderIsAPath", JournalEntry::Stage::kNaming, "scan.pdf", "scan.pdf", false, "{outPath}/"},
    {"FolderIsALink", JournalEntry::Stage::kNaming, "scan.pdf", "scan.pdf", false, "link/"},
};

std::string WithOutside(std::string text, const std::string& outside) {
    const std::string base = outside.substr(outside.rfind('/') + 1);
    for (const auto& [mark, value] :
         {std::pair<std::string, std::string>{"{outPath}", outside}, {"{out}", base}})
        for (std::size_t at; (at = text.find(mark)) != std::string::npos;)
            text.replace(at, mark.size(), value);
    return text;
}

class DamagedRecordTest : public ::testing::TestWithParam<DamagedRecord> {};

TEST_P(DamagedRecordTest, IsNotFollowedOutsideTheFolders) {
    const DamagedRecord& damaged = GetParam();
    JournalFixture fixture;
    // Beside the destination, an identical file and a private copy of the same form.
    const TempDir outside("/tmp");
    const std::string parked = ".sorvane-4242-5.tmp", privateCopy = ".sorvane-4242-6.tmp";
    struct stat source, outsideFolder;
    ASSERT_EQ(lstat((fixture.m_source / "scan.pdf").c_str(), &source), 0);
    for (const std::string& name : {std::string("scan.pdf"), privateCopy}) {
        WriteFile(outside / name, "the source");
        const struct timespec times[2] = {source.st_atim, source.st_mtim};
        ASSERT_EQ(utimensat(AT_FDCWD, (outside / name).c_str(), times, 0), 0);
    }
    struct stat outsideCopy;
    ASSERT_EQ(lstat(outside.Path().c_str(), &outsideFolder), 0);
    ASSERT_EQ(lstat((outside / "scan.pdf").c_str(), &outsideCopy), 0);
    const std::vector<std::string> outsideBefore = ListFolder(outside.Path());

    // The record takes the identical file outside for the copy.
    CJournalRecord record;
    fixture.RecordCopy(record, privateCopy, &outsideCopy);
    JournalEntry& e = record.Entry();
    e.stage = damaged.stage;
    e.size = source.st_size;
    e.mtimeSec = source.st_mtim.tv_sec;
    e.mtimeNsec = source.st_mtim.tv_nsec;
    e.sourceName = WithOutside(damaged.sourceName, outside.Path());
    e.copyName = WithOutside(damaged.copyName, outside.Path());
    e.folder = WithOutside(damaged.folder, outside.Path());
    const bool throughLink = e.folder == "link/";
    if (throughLink) {
        ASSERT_EQ(symlink(outside.Path().c_str(), (fixture.m_source / "link").c_str()), 0);
    }
    if (damaged.otherDestination) {
        e.destinationFolderDev = outsideFolder.st_dev;
        e.destinationFolderIno = outsideFolder.st_ino;
    }
    if (damaged.stage == JournalEntry::Stage::kParking) {
        e.parkedName = parked;
        ASSERT_EQ(
            rename((fixture.m_source / "scan.pdf").c_str(), (fixture.m_source / parked).c_str()),
            0);
    }
    record.Write();
    record.Release();  // as a kill leaves it

    RecoveryNotes notes;
    RecoverJournal(fixture.m_journal, fixture.m_folders, "", notes);

    EXPECT_EQ(notes.discarded, damaged.otherDestination || throughLink
                                   ? std::vector<std::string>{}
                                   : std::vector<std::string>{e.folder + e.sourceName});
    EXPECT_EQ(ListFolder(outside.Path()), outsideBefore);
    EXPECT_EQ(ReadFile(outside / "scan.pdf"), "the source");
    std::vector<std::string> sourceLeft{
        damaged.stage == JournalEntry::Stage::kParking ? parked : "scan.pdf"};
    if (throughLink) sourceLeft.insert(sourceLeft.begin(), "link");
    EXPECT_EQ(ListFolder(fixture.m_source.Path()), sourceLeft);
}

INSTANTIATE_TEST_SUITE_P(Records, DamagedRecordTest, ::testing::ValuesIn(kDamagedRecords),
                         [](const auto& info) { return std::string(info.param.label); });

}  // namespace

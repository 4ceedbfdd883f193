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
        if (entry) copy = *entry;
        else ASSERT_EQ(lstat((m_destination / name).c_str(), &copy), 0);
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
        e.destinationPath = m_destination.Path();
        e.sourceName = "scan.pdf";
        e.copyPrivateName = name;
        e.copyDev = copy.st_dev;
        e.copyIno = copy.st_ino;
        record.Write();
    }

    void Recover() {
        PutBackList putBack;
        RecoverJournal(m_journal, m_folders, putBack);
        EXPECT_TRUE(putBack.empty());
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
    const int fd = copy.CreateFile();
    ASSERT_GE(fd, 0);
    ASSERT_EQ(write(fd, "new", 3), 3);
    fixture.Recover();
    EXPECT_TRUE(copy.Commit("done"));
    EXPECT_EQ(ListFolder(folder), std::vector<std::string>{"done"});
    EXPECT_EQ(ReadFile(folder + "/done"), "new");
}

}  // namespace

#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdio.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "MoverTestSupport.h"
#include "mover/CClaimedSource.h"
#include "mover/CCycleMemory.h"
#include "mover/CDeliveredCopy.h"
#include "mover/CFolderPair.h"
#include "mover/CMoveJournal.h"
#include "mover/CScanCycle.h"
#include "platform/CFileDescriptor.h"
#include "platform/SysCalls.h"
#include "support/TestSupport.h"

namespace {

std::function<void()> g_ready;
std::string g_victim;

[[noreturn]] void StopHere() {
    g_ready();
    for (;;) pause();
}

// A mover copying across file systems, killed at a moment of its move by a forked copy of the
// test; the next cycle is the recovery.
class JournalTest : public ::testing::Test {
protected:
    JournalTest() {
        mkdir(m_source.c_str(), 0755);
        mkdir(m_destination.c_str(), 0755);
    }

    void RunAndKill(void (*install)()) {
        const TestSettings settings(m_source, m_destination, "*");
        ForkedChild program([&](const std::function<void()>& ready) {
            g_ready = ready;
            install();
            RunCycle(settings);
        });
        ASSERT_TRUE(program.WaitReady()) << "the cycle ended before the moment came";
        program.Kill();
    }

    std::string Source(const std::string& name) const { return m_source + "/" + name; }
    std::string Destination(const std::string& name) const { return m_destination + "/" + name; }

    static constexpr const char* kName = "report.pdf";
    TempDir m_sourceRoot{"/tmp"};
    TempDir m_destinationRoot{"/dev/shm"};
    const std::string m_source = m_sourceRoot / "in";
    const std::string m_destination = m_destinationRoot / "out";
};

// A newer file takes the source's name just before the source is parked, so the newer one is
// parked instead, and the mover is killed before it could put it back. The next cycle puts it
// back under its name; when someone took the name meanwhile, beside it, and says so.
struct ParkedByMistake {
    const char* label;
    bool nameTakenMeanwhile;
    const char* visibleAs;
};

const ParkedByMistake kParkedByMistake[] = {
    {"NameFree", false, "report.pdf"},
    {"NameTaken", true, "report (recovered).pdf"},
};

class ParkedByMistakeTest : public JournalTest,
                            public ::testing::WithParamInterface<ParkedByMistake> {};

TEST_P(ParkedByMistakeTest, NewerFileIsVisibleAgainAfterTheNextCycle) {
    WriteFile(Source(kName), "version 1");
    g_victim = Source(kName);
    RunAndKill([] {
        Sys().renameat2 = [](int fromFd, const char* from, int toFd, const char* to,
                             unsigned flags) {
            if (!(flags & RENAME_NOREPLACE))
                return RealSysCalls().renameat2(fromFd, from, toFd, to, flags);
            WriteFile(g_victim + ".new", "version 2");
            rename((g_victim + ".new").c_str(), g_victim.c_str());
            RealSysCalls().renameat2(fromFd, from, toFd, to, flags);
            StopHere();
        };
    });
    ASSERT_FALSE(FileExists(Source(kName)));  // hidden under a private name
    if (GetParam().nameTakenMeanwhile) WriteFile(Source(kName), "someone else's");

    const TestSettings next(m_source, m_destination, "nothing matches");
    const std::vector<Event> events = RunCycle(next);

    EXPECT_EQ(ReadFile(Source(GetParam().visibleAs)), "version 2");
    EXPECT_EQ(ReadFile(Destination(kName)), "version 1");
    std::vector<std::string> expected = {kName};
    if (GetParam().nameTakenMeanwhile) {
        expected.insert(expected.begin(), GetParam().visibleAs);
        EXPECT_EQ(ReadFile(Source(kName)), "someone else's");
    }
    EXPECT_EQ(ListFolder(m_source), expected);
    const bool warned =
        std::find(events.begin(), events.end(),
                  Event{1, std::string("File \"report.pdf\" could not go back under its name and "
                                       "is now \"") +
                               GetParam().visibleAs + "\""}) != events.end();
    EXPECT_EQ(warned, GetParam().nameTakenMeanwhile);
    EXPECT_EQ(ListFolder(CMoveJournal::Path()), std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(Names, ParkedByMistakeTest, ::testing::ValuesIn(kParkedByMistake),
                         [](const auto& info) { return std::string(info.param.label); });

// The mover is killed just before its copy gets its name: the copy, never named, is freed, and a
// new file given the name in the destination may get the freed inode number. A record that then
// seems to describe the new file proves nothing: the source stays and moves again, whole.
// Where the file system keeps inode generations they tell the two apart; where not (tmpfs), the
// bytes do, even with the same size and modification time.
struct ReusedInode {
    const char* label;
    const char* destinationBase;
    bool sameBytes;  // the new file even holds the source's bytes: only the generation tells
};

const ReusedInode kReusedInodes[] = {
    {"Ext4", "/tmp", false},
    {"Tmpfs", "/dev/shm", false},
    {"Ext4SameBytes", "/tmp", true},
};

class ReusedInodeTest : public ::testing::TestWithParam<ReusedInode> {};

TEST_P(ReusedInodeTest, SourceOfACopyNeverNamedIsNeverDeleted) {
    TempDir sourceRoot(std::string(GetParam().destinationBase) == "/tmp" ? "/dev/shm" : "/tmp");
    TempDir destination(GetParam().destinationBase);
    const std::string source = sourceRoot.Path();
    const std::string content = MakeContent(1 << 16, 4);
    WriteFile(source + "/invoice.pdf", content);
    const TestSettings settings(source, destination.Path(), "*");
    {
        ForkedChild program([&](const std::function<void()>& ready) {
            g_ready = ready;
            Sys().linkat = [](int, const char*, int, const char*, int) -> int { StopHere(); };
            RunCycle(settings);
        });
        ASSERT_TRUE(program.WaitReady());
        program.Kill();
    }
    // Someone's own file of the same size and times under the name, and a record that names its
    // inode, as a reused inode number would.
    std::string other = content;
    if (!GetParam().sameBytes) other[other.size() / 2] ^= 1;
    WriteFile(destination / "invoice.pdf", other);
    struct stat original, planted;
    ASSERT_EQ(lstat((source + "/invoice.pdf").c_str(), &original), 0);
    const struct timespec times[2] = {original.st_atim, original.st_mtim};
    ASSERT_EQ(utimensat(AT_FDCWD, (destination / "invoice.pdf").c_str(), times, 0), 0);
    ASSERT_EQ(lstat((destination / "invoice.pdf").c_str(), &planted), 0);
    {
        CMoveJournal journal;
        std::string reason;
        ASSERT_TRUE(journal.Open(reason));
        CJournalRecord record;
        ASSERT_EQ(journal.TakeRecord(original, record), CMoveJournal::Take::kHeld);
        ASSERT_TRUE(record.Left());
        record.Entry() = *record.Left();
        record.Entry().copyDev = planted.st_dev;
        record.Entry().copyIno = planted.st_ino;
        record.Write();
        record.Release();
    }

    // Not proven delivered, the source moves again, as this cycle's own move.
    EXPECT_EQ(RunCycle(settings), CycleEvents(settings, {{"invoice.pdf", true}}));
    EXPECT_EQ(ListFolder(source), std::vector<std::string>{});
    EXPECT_EQ(ReadFile(destination / "invoice.pdf"), content);
}

INSTANTIATE_TEST_SUITE_P(FileSystems, ReusedInodeTest, ::testing::ValuesIn(kReusedInodes),
                         [](const auto& info) { return std::string(info.param.label); });

// The gate takes a proof only for the file it was made for: the proof of one file's delivery
// never deletes another.
TEST_F(JournalTest, ProofOfOneFileNeverDeletesAnother) {
    WriteFile(Source("a"), "same bytes");
    WriteFile(Source("b"), "same bytes");
    WriteFile(Destination("a"), "same bytes");
    CFolderPair folders;
    ASSERT_EQ(folders.Open(m_source, m_destination), CFolderPair::kOpen);
    CClaimedSource a(folders.Source(), folders.SourcePromises(), "a"),
        b(folders.Source(), folders.SourcePromises(), "b");
    MoveFailure failure;
    ASSERT_EQ(a.Begin(DT_UNKNOWN, {}, {}, failure), CClaimedSource::kClaimed);
    ASSERT_EQ(b.Begin(DT_UNKNOWN, {}, {}, failure), CClaimedSource::kClaimed);
    struct stat copy, sourceFolder, destinationFolder;
    ASSERT_EQ(lstat(Destination("a").c_str(), &copy), 0);
    ASSERT_EQ(fstat(folders.Source(), &sourceFolder), 0);
    ASSERT_EQ(fstat(folders.Destination(), &destinationFolder), 0);
    // The copy must carry the source's times, as a copy does.
    const struct timespec times[2] = {a.GetStatus().st_atim, a.GetStatus().st_mtim};
    ASSERT_EQ(utimensat(AT_FDCWD, Destination("a").c_str(), times, 0), 0);
    JournalEntry entry;
    entry.sourceDev = a.GetStatus().st_dev;
    entry.sourceIno = a.GetStatus().st_ino;
    entry.size = a.GetStatus().st_size;
    entry.mtimeSec = a.GetStatus().st_mtim.tv_sec;
    entry.mtimeNsec = a.GetStatus().st_mtim.tv_nsec;
    entry.destinationFolderDev = destinationFolder.st_dev;
    entry.destinationFolderIno = destinationFolder.st_ino;
    entry.copyName = "a";
    entry.copyDev = copy.st_dev;
    entry.copyIno = copy.st_ino;
    const std::optional<CDeliveredCopy> proof = VerifyRecordedCopy(entry, a, folders.Destination());
    ASSERT_TRUE(proof);

    EXPECT_FALSE(b.DeleteDelivered(*proof, failure));
    EXPECT_EQ(failure.step, MoveStep::kSourceChanged);
    EXPECT_TRUE(FileExists(Source("b")));
    EXPECT_TRUE(a.DeleteDelivered(*proof, failure));
    EXPECT_FALSE(FileExists(Source("a")));
}

// Anyone who can read a file can lock it; that neither stops nor delays its move, within one
// file system or across.
struct ForeignLock {
    const char* label;
    int operation;
    const char* destinationBase;
};

const ForeignLock kForeignLocks[] = {
    {"SharedWithin", LOCK_SH, "/tmp"},
    {"ExclusiveWithin", LOCK_EX, "/tmp"},
    {"SharedAcross", LOCK_SH, "/dev/shm"},
    {"ExclusiveAcross", LOCK_EX, "/dev/shm"},
};

class ForeignLockTest : public ::testing::TestWithParam<ForeignLock> {};

TEST_P(ForeignLockTest, DoesNotStopTheMove) {
    TempDir source("/tmp");
    TempDir destination(GetParam().destinationBase);
    WriteFile(source / "invoice.pdf", "paid");
    const CFileDescriptor reader(open((source / "invoice.pdf").c_str(), O_RDONLY | O_CLOEXEC));
    ASSERT_EQ(flock(reader.Get(), GetParam().operation | LOCK_NB), 0);

    const TestSettings settings(source.Path(), destination.Path(), "*");
    EXPECT_EQ(RunCycle(settings), CycleEvents(settings, {{"invoice.pdf", true}}));
    EXPECT_EQ(ReadFile(destination / "invoice.pdf"), "paid");
}

INSTANTIATE_TEST_SUITE_P(Locks, ForeignLockTest, ::testing::ValuesIn(kForeignLocks),
                         [](const auto& info) { return std::string(info.param.label); });

// Without a journal a copier's flock is all that keeps two movers of one user off a file: a
// file locked is left to its holder, while a renamer, whose rename is its claim, goes on.
TEST_F(JournalTest, WithoutAJournalALockedFileIsLeftToItsHolder) {
    WriteFile(Source(kName), "scanned");
    const CFileDescriptor holder(open(Source(kName).c_str(), O_RDONLY | O_CLOEXEC));
    ASSERT_EQ(flock(holder.Get(), LOCK_EX | LOCK_NB), 0);
    const CFileDescriptor folder(open(m_source.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    for (const bool copies : {true, false}) {
        CClaimedSource source(folder.Get(), Promises::kLocal, kName);
        MoveFailure failure;
        EXPECT_EQ(source.Begin(DT_UNKNOWN, {}, {nullptr, copies}, failure),
                  copies ? CClaimedSource::kPassOver : CClaimedSource::kClaimed)
            << (copies ? "copier" : "renamer");
    }
}

// A mover that renames within one file system passes over a file that a mover of the same user
// is copying elsewhere: it would otherwise arrive twice.
TEST_F(JournalTest, RenamerPassesOverAFileACopierHolds) {
    WriteFile(Source(kName), "scanned");
    struct stat status;
    ASSERT_EQ(lstat(Source(kName).c_str(), &status), 0);
    CMoveJournal journal;
    std::string reason;
    ASSERT_TRUE(journal.Open(reason)) << reason;
    CJournalRecord record;
    ASSERT_EQ(journal.TakeRecord(status, record), CMoveJournal::Take::kHeld);
    const CFileDescriptor copier(open(Source(kName).c_str(), O_RDONLY | O_CLOEXEC));
    ASSERT_EQ(flock(copier.Get(), LOCK_EX | LOCK_NB), 0);
    const std::string within = m_sourceRoot / "within";
    ASSERT_EQ(mkdir(within.c_str(), 0755), 0);

    const TestSettings renamer(m_source, within, "*");
    EXPECT_EQ(RunCycle(renamer), CycleEvents(renamer, {}));
    EXPECT_EQ(ListFolder(m_source), std::vector<std::string>{kName});
}

// Another mover took the source just as this one, its copy named, came to delete it: the copy
// would deliver the file a second time, so it goes, and the file is found once, where the other
// mover put it.
TEST_F(JournalTest, CopyOfAFileAnotherMoverTookGoes) {
    WriteFile(Source(kName), "scanned");
    g_victim = Source(kName);
    const ScopedSysCalls restore;
    Sys().renameat2 = [](int fromFd, const char* from, int toFd, const char* to, unsigned flags) {
        if (flags & RENAME_NOREPLACE) rename(g_victim.c_str(), (g_victim + ".taken").c_str());
        return RealSysCalls().renameat2(fromFd, from, toFd, to, flags);
    };
    const TestSettings settings(m_source, m_destination, "*");
    const std::vector<Event> events = RunCycle(settings);

    EXPECT_EQ(events, CycleEvents(settings, {{kName, false}}));
    EXPECT_EQ(ListFolder(m_destination), std::vector<std::string>{});
    EXPECT_EQ(ListFolder(m_source), std::vector<std::string>{std::string(kName) + ".taken"});
}

// A file system that keeps no inode generations (tmpfs): a file of the copy's very bytes and
// times that took the copy's name after a kill is told apart by its inode, and proves nothing.
TEST_F(JournalTest, CopyReplacedBySameBytesProvesNothing) {
    const std::string content = MakeContent(1 << 16, 6);
    WriteFile(Source(kName), content);
    RunAndKill([] {
        Sys().linkat = [](int fromFd, const char* from, int toFd, const char* to,
                          int flags) -> int {
            RealSysCalls().linkat(fromFd, from, toFd, to, flags);
            StopHere();
        };
    });
    struct stat copy;
    ASSERT_EQ(lstat(Destination(kName).c_str(), &copy), 0);
    WriteFile(Destination("new"), content);
    const struct timespec times[2] = {copy.st_atim, copy.st_mtim};
    ASSERT_EQ(utimensat(AT_FDCWD, Destination("new").c_str(), times, 0), 0);
    ASSERT_EQ(rename(Destination("new").c_str(), Destination(kName).c_str()), 0);

    const TestSettings settings(m_source, m_destination, "*");
    EXPECT_EQ(RunCycle(settings), CycleEvents(settings, {{kName, true}}));
    EXPECT_EQ(ListFolder(m_source), std::vector<std::string>{});
    EXPECT_EQ(ReadFile(Destination(kName)), content);
}

// A runtime folder that another user could have placed or can change holds no journal: the
// mover says so once and moves without records.
TEST(JournalRefusedTest, SaidOnceAndFilesStillMove) {
    RuntimeDir runtime("/dev/shm");
    ASSERT_EQ(mkdir((runtime / "sorvane").c_str(), 0777), 0);
    ASSERT_EQ(chmod((runtime / "sorvane").c_str(), 0777), 0);
    TempDir source("/tmp"), destination("/dev/shm");
    const TestSettings settings(source.Path(), destination.Path(), "*");
    CCycleMemory memory;
    std::vector<std::vector<Event>> cycles;
    for (const char* name : {"first", "second"}) {
        WriteFile(source / name, name);
        RecordingReporter reporter;
        CScanCycle(settings, reporter, {}, &memory).Run();
        cycles.push_back(reporter.m_events);
    }

    const Event refused{1, "The runtime folder \"" + runtime / "sorvane" +
                               "\" is open to other users (mode 0777): unfinished moves cannot be "
                               "recorded, and files are moved without such records"};
    std::vector<Event> first = CycleEvents(settings, {{"first", true}});
    first.insert(first.begin(), refused);
    EXPECT_EQ(cycles[0], first);
    EXPECT_EQ(cycles[1], CycleEvents(settings, {{"second", true}}));
    EXPECT_EQ(ListFolder(destination.Path()), (std::vector<std::string>{"first", "second"}));
}

}  // namespace

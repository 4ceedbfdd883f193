/*
 * Checks that a problem met by a scan cycle is reported with its cause, and that repeated cycles
 * mark it as new, lasting or cleared. Faults come from replacing entries of the Sys() table or
 * from removing and replacing a folder; a cycle then runs and its recorded events are compared.
 * The cycles of one test share a memory, so the order in which they run decides the notices
 * expected.
 */
#include <errno.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "MoverTestSupport.h"
#include "mover/CCycleMemory.h"
#include "mover/CScanCycle.h"
#include "platform/SysCalls.h"
#include "support/TestSupport.h"

namespace {

using Notices = std::vector<std::pair<std::string, EventNotice>>;

// A source on one file system, a destination on another, and what the cycles remember.
class ReasonTest : public ::testing::Test {
protected:
    ReasonTest() {
        mkdir(m_source.c_str(), 0755);
        mkdir(m_destination.c_str(), 0755);
        m_reporter.m_bKeepReasons = true;
    }

    // Both records are emptied first, so the result holds this cycle's events alone, while
    // m_memory stays and lets the cycle know what an earlier one reported.
    std::vector<Event> Cycle() {
        m_reporter.m_events.clear();
        m_reporter.m_reported.clear();
        CScanCycle(m_settings, m_reporter, {}, &m_memory).Run();
        return m_reporter.m_events;
    }

    // The cycle's problems and what is gone, each with its notice.
    Notices CycleNotices() {
        // The returned events are dropped because they carry no notice; the same run also filled
        // m_reported, which is read below.
        Cycle();
        Notices notices;
        for (const CReportedEvent& event : m_reporter.m_reported)
            if (event.notice != EventNotice::kNone) notices.emplace_back(event.text, event.notice);
        return notices;
    }

    // Order matters: the paths are built from the two folders above them, and the settings from
    // the paths. The two file systems matter too, as within one a file is renamed and the failing
    // copy_file_range would not be reached.
    TempDir m_onExt4{"/tmp"};
    TempDir m_onTmpfs{"/dev/shm"};
    const std::string m_source = m_onExt4 / "in";
    const std::string m_destination = m_onTmpfs / "out";
    TestSettings m_settings{m_source, m_destination, "*"};
    RecordingReporter m_reporter;
    CCycleMemory m_memory;
    ScopedSysCalls m_restoreSysCalls;
};

struct FailingCall {
    const char* label;
    void (*fail)();
    const char* reason;
};

// Other tests pick entries by position, 0 for ENOSPC and 1 for EIO, so a new case belongs at the
// end. Each expected reason is the system's text for errno, then the failed step in parentheses.
const FailingCall kFailingCalls[] = {
    {"full disk while copying",
     [] {
         Sys().copy_file_range = [](int, off_t*, int, off_t*, std::size_t, unsigned) -> ssize_t {
             errno = ENOSPC;
             return -1;
         };
     },
     "Reason: No space left on device (writing the copy)"},
    {"I/O error while copying",
     [] {
         Sys().copy_file_range = [](int, off_t*, int, off_t*, std::size_t, unsigned) -> ssize_t {
             errno = EIO;
             return -1;
         };
     },
     "Reason: Input/output error (writing the copy)"},
    {"quota while creating the copy",
     [] {
         Sys().openat = [](int dirFd, const char* path, int flags, mode_t mode) {
             // The whole O_TMPFILE mask is compared because it contains the O_DIRECTORY bit, which
             // a plain opening of a folder may also set. Other opens go on to the real call.
             const bool copy = (flags & O_TMPFILE) == O_TMPFILE ||
                               ((flags & O_CREAT) && std::string(path).starts_with(".sorvane-"));
             if (copy) return errno = EDQUOT, -1;
             return RealSysCalls().openat(dirFd, path, flags, mode);
         };
     },
     "Reason: Disk quota exceeded (creating the copy)"},
};

class FailedMoveReasonTest : public ReasonTest,
                             public ::testing::WithParamInterface<FailingCall> {};

// The Warning keeps its text, and the reason follows it at once.
TEST_P(FailedMoveReasonTest, FollowsTheWarning) {
    WriteFile(m_source + "/file", "data");
    GetParam().fail();
    const std::vector<Event> events = Cycle();
    // The five are the search, the attempt, the warning at 2, its reason at 3 and the final count.
    ASSERT_EQ(events.size(), 5u) << ::testing::PrintToString(events);
    EXPECT_EQ(events[2], Failed("file", m_destination));
    EXPECT_EQ(events[3], (Event{Warning, GetParam().reason}));
    EXPECT_TRUE(m_reporter.m_reported[3].reasonOfPrevious);
    EXPECT_TRUE(FileExists(m_source + "/file"));
}

INSTANTIATE_TEST_SUITE_P(Calls, FailedMoveReasonTest, ::testing::ValuesIn(kFailingCalls));

struct UnusableFolder {
    const char* label;
    bool source;
    void (*make)(const std::string& path);
    const char* reason;
};

const UnusableFolder kUnusableFolders[] = {
    {"missing source", true, [](const std::string&) {},
     "Reason: No such file or directory (opening the folder)"},
    {"source is a file", true, [](const std::string& path) { WriteFile(path, ""); },
     "Reason: Not a directory (opening the folder)"},
    {"missing destination", false, [](const std::string&) {},
     "Reason: No such file or directory (opening the folder)"},
};

class FolderReasonTest : public ReasonTest, public ::testing::WithParamInterface<UnusableFolder> {};

TEST_P(FolderReasonTest, FollowsTheWarning) {
    const std::string path = GetParam().source ? m_source : m_destination;
    // The folder goes first, so that make can put a file in its place or leave the path missing.
    ASSERT_EQ(rmdir(path.c_str()), 0);
    GetParam().make(path);
    const Event warning =
        GetParam().source ? SourceMissing(m_source) : DestinationMissing(m_destination);
    // Just two events: with a folder out of reach, neither a search nor a count is reported.
    EXPECT_EQ(Cycle(), (std::vector<Event>{warning, {Warning, GetParam().reason}}));
}

INSTANTIATE_TEST_SUITE_P(Folders, FolderReasonTest, ::testing::ValuesIn(kUnusableFolders));

// A full destination fails every file the same way: the cycle ends after the first.
TEST_F(ReasonTest, FullDestinationEndsTheCycle) {
    for (const char* name : {"a", "b", "c"}) WriteFile(m_source + "/" + name, "data");
    kFailingCalls[0].fail();
    const std::vector<Event> events = Cycle();
    // Search, attempt, warning, reason and count make five; trying all three files would give 2 +
    // 3 * 3 = 11.
    ASSERT_EQ(events.size(), 5u);
    EXPECT_EQ(events.back(), Count(0));
    for (const char* name : {"a", "b", "c"}) EXPECT_TRUE(FileExists(m_source + "/" + name));
}

// A problem is news once, lasting while it lasts, and said to be gone when it clears.
TEST_F(ReasonTest, FolderProblemIsNewThenLastingThenGone) {
    ASSERT_EQ(rmdir(m_source.c_str()), 0);
    const std::string warning = SourceMissing(m_source).text;
    const std::string reason = "Reason: No such file or directory (opening the folder)";
    EXPECT_EQ(CycleNotices(), (Notices{{warning, EventNotice::kNew}, {reason, EventNotice::kNew}}));
    EXPECT_EQ(CycleNotices(),
              (Notices{{warning, EventNotice::kLasting}, {reason, EventNotice::kLasting}}));
    ASSERT_EQ(mkdir(m_source.c_str(), 0755), 0);
    EXPECT_EQ(CycleNotices(), (Notices{{"The source path \"" + m_source + "\" is accessible again",
                                        EventNotice::kCleared}}));
    // The clearing is told once; after it the problem is forgotten.
    EXPECT_EQ(CycleNotices(), Notices{});
}

// Another reason is another problem: news again.
TEST_F(ReasonTest, ChangedReasonIsNews) {
    WriteFile(m_source + "/file", "data");
    kFailingCalls[1].fail();
    // Entry 0 is the warning on the file, whose text is the same for both errors. It turns new
    // again below because its reason changed from EIO to ENOSPC.
    ASSERT_EQ(CycleNotices().at(0).second, EventNotice::kNew);
    ASSERT_EQ(CycleNotices().at(0).second, EventNotice::kLasting);
    kFailingCalls[0].fail();
    EXPECT_EQ(CycleNotices().at(0).second, EventNotice::kNew);
}

// The move that failed before tells of its success as of a problem gone.
TEST_F(ReasonTest, FileThatFailedThenMovedIsGone) {
    WriteFile(m_source + "/file", "data");
    kFailingCalls[1].fail();
    Cycle();
    // With the real calls back, the copy succeeds, and the one notice left is on the Moved event
    // itself.
    Sys() = RealSysCalls();
    EXPECT_EQ(CycleNotices(),
              (Notices{{Moved("file", m_destination).text, EventNotice::kCleared}}));
}

}  // namespace

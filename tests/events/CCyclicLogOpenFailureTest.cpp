#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "CCyclicLogTest.h"
#include "events/CCyclicLog.h"
#include "platform/CNamedLock.h"

namespace {

using CyclicLogOpenFailureTest = CyclicLogTest;

// Whether another opener could take the named lock of the log file's name right now.
bool NamedLockIsFree() {
    const int fd =
        open((CNamedLock::Folder() + "/" + kLogName).c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    const bool free = fd >= 0 && flock(fd, LOCK_EX | LOCK_NB) == 0;
    if (fd >= 0) close(fd);
    return free;
}

// A width or count out of range leaves the log inactive: nothing on disk, no lock, no message.
struct RangeCase {
    int width;
    int count;
};

void PrintTo(const RangeCase& range, std::ostream* out) {
    *out << "width " << range.width << " count " << range.count;
}

class CyclicLogRangeTest : public CyclicLogTest, public ::testing::WithParamInterface<RangeCase> {};

TEST_P(CyclicLogRangeTest, LeavesTheLogInactive) {
    CCyclicLog log(m_logs.Path(), kLogName, 0, GetParam().width, GetParam().count);
    EXPECT_EQ(log.Write("%s", "text"), 1);
    EXPECT_FALSE(FileExists(LogPath()));
    EXPECT_FALSE(FileExists(CNamedLock::Folder()));
    EXPECT_TRUE(m_messages.empty());
    log.Close();
    EXPECT_EQ(log.Write("%s", "text"), 1);
}

INSTANTIATE_TEST_SUITE_P(OutOfRange, CyclicLogRangeTest,
                         ::testing::Values(RangeCase{0, 3}, RangeCase{-1, 3}, RangeCase{1001, 3},
                                           RangeCase{10, 0}, RangeCase{10, -5}, RangeCase{10, 9999},
                                           RangeCase{10, 10000}, RangeCase{10, 20000},
                                           RangeCase{10, 20001}));

// The largest count whose next line number still fits the header's four digits.
TEST_F(CyclicLogOpenFailureTest, LargestCountFillsItsRing) {
    CCyclicLog log(m_logs.Path(), kLogName, 0, 1, 9998);
    for (int i = 0; i < 9997; ++i) ASSERT_EQ(log.Write("%d", i % 10), 1);
    EXPECT_EQ(ReadFile(LogPath()).substr(0, 23), Header(1, 9998, 9999, 1));
    ASSERT_EQ(log.Write("%s", "z"), 1);
    const std::string file = ReadFile(LogPath());
    EXPECT_EQ(file.size(), 23u + 9998u * 3u);
    EXPECT_EQ(file.substr(0, 23), Header(1, 9998, 2, 2));
}

const std::vector<std::string> kLockFailure{"CCyclicLog: Failed to create mutex"};

// A file name that cannot name a lock: the warning, never a message box, which the thread that
// opens the log may not show; the log stays inactive.
class CyclicLogLockNameTest : public CyclicLogTest,
                              public ::testing::WithParamInterface<std::string> {};

TEST_P(CyclicLogLockNameTest, WarnsAndStaysInactive) {
    CCyclicLog log(m_logs.Path(), GetParam(), 0, 10, 3);
    EXPECT_EQ(Told(log), kLockFailure);
    EXPECT_TRUE(m_messages.empty());
    EXPECT_EQ(log.Write("%s", "text"), 1);
    EXPECT_TRUE(std::filesystem::is_empty(m_logs.Path()));
    log.Close();
}

INSTANTIATE_TEST_SUITE_P(Names, CyclicLogLockNameTest,
                         ::testing::Values("sub/test.log", "/test.log", "test.log/", "", ".",
                                           ".."));

TEST_F(CyclicLogOpenFailureTest, UnsafeLockFolderWarns) {
    ASSERT_EQ(symlink(m_logs.Path().c_str(), CNamedLock::Folder().c_str()), 0);
    CCyclicLog log(m_logs.Path(), kLogName, 0, 10, 3);
    EXPECT_EQ(Told(log), kLockFailure);
    EXPECT_TRUE(m_messages.empty());
    EXPECT_EQ(log.Write("%s", "text"), 1);
    EXPECT_FALSE(FileExists(LogPath()));
}

// The lock is held without a file, and the folder looked for at every record: the log comes
// back with it.
TEST_F(CyclicLogOpenFailureTest, MissingDirectoryHoldsTheLockUntilItComes) {
    const std::string folder = m_logs / "missing";
    const std::string path = folder + "/" + kLogName;
    CCyclicLog log(folder, kLogName, 0, 10, 3);
    EXPECT_TRUE(m_messages.empty());
    EXPECT_EQ(Told(log), std::vector<std::string>{"Unable to use the log file \"" + path +
                                                  "\": No such file or directory"});
    EXPECT_EQ(log.Write("%s", "text"), 0);
    EXPECT_EQ(log.Write("%s", "text"), 0);
    EXPECT_TRUE(Told(log).empty()) << "told once";
    EXPECT_FALSE(FileExists(folder));
    EXPECT_FALSE(NamedLockIsFree());

    ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
    EXPECT_EQ(log.Write("%s", "back"), 1);
    EXPECT_EQ(ReadFile(path), Header(10, 3, 3, 1) + Record("back", 10));
    EXPECT_EQ(Told(log), std::vector<std::string>{"gone: The log file \"" + path +
                                                  "\" is written again; the records of the "
                                                  "meantime are lost"});
    log.Close();
    EXPECT_TRUE(NamedLockIsFree());
    EXPECT_EQ(log.Write("%s", "text"), 1);
}

// Another opener holds the file itself: this opening fails without touching the file, even
// through the creating form.
TEST_F(CyclicLogOpenFailureTest, FileHeldByAnotherOpenerIsLeftAlone) {
    const std::string content = Header(10, 3, 3, 1) + Record("theirs", 10);
    WriteFile(LogPath(), content);
    const int theirs = open(LogPath().c_str(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(theirs, 0);
    ASSERT_EQ(flock(theirs, LOCK_EX | LOCK_NB), 0);

    CCyclicLog log(m_logs.Path(), kLogName, 1, 10, 3);
    EXPECT_EQ(log.Write("%s", "mine"), 0);
    EXPECT_EQ(ReadFile(LogPath()), content);
    log.Close();
    close(theirs);
}

TEST_F(CyclicLogOpenFailureTest, SecondCloseAndWriteAfterCloseDoNothing) {
    CCyclicLog log(m_logs.Path(), kLogName, 0, 10, 3);
    ASSERT_EQ(log.Write("%s", "alpha"), 1);
    log.Close();
    EXPECT_TRUE(NamedLockIsFree());
    const std::string closed = ReadFile(LogPath());
    log.Close();
    EXPECT_EQ(log.Write("%s", "bravo"), 1);
    EXPECT_EQ(ReadFile(LogPath()), closed);
    EXPECT_EQ(closed, Header(10, 3, 3, 1) + Record("alpha", 10));
}

TEST_F(CyclicLogOpenFailureTest, NewFileHoldsOnlyTheHeaderAndTheDestructorGivesTheLockUp) {
    {
        CCyclicLog log(m_logs.Path(), kLogName, 0, 10, 3);
        EXPECT_EQ(ReadFile(LogPath()), Header(10, 3, 2, 0));
        EXPECT_FALSE(NamedLockIsFree());
    }
    EXPECT_TRUE(NamedLockIsFree());
}

}  // namespace

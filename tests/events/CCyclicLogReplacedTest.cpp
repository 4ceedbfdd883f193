#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <string>
#include <vector>

#include "CCyclicLogTest.h"
#include "events/CCyclicLog.h"

namespace {

// What becomes of the log's file between two writes, and what the next write finds: the file at
// the log's name afterwards, whether that write worked, and how the one warning ends.
struct ReplacedCase {
    const char* name;
    std::function<void(const std::string& path, const std::string& aside)> change;
    int written;
    std::string file;
    std::string warningEnd;
};

void PrintTo(const ReplacedCase& replaced, std::ostream* out) {
    *out << replaced.name;
}

const std::string kNotes = "my notes\n";
const std::string kAnotherLog = Header(10, 3, 4, 1) + Record("x", 10) + Record("y", 10);

class CyclicLogReplacedTest : public CyclicLogTest,
                              public ::testing::WithParamInterface<ReplacedCase> {};

// The old file keeps what it held: nothing more is written into a file that no one can find.
TEST_P(CyclicLogReplacedTest, IsNoticedAtTheNextWriteAndOpenedAgain) {
    const ReplacedCase& replaced = GetParam();
    const std::string aside = m_logs / "aside";
    CCyclicLog log(m_logs.Path(), kLogName, 0, 10, 3);
    ASSERT_EQ(log.Write("%s", "alpha"), 1);
    const std::string before = ReadFile(LogPath());
    ASSERT_EQ(link(LogPath().c_str(), (m_logs / "old").c_str()), 0);

    replaced.change(LogPath(), aside);
    EXPECT_EQ(log.Write("%s", "bravo"), replaced.written);
    EXPECT_EQ(ReadFile(LogPath()), replaced.file);
    EXPECT_EQ(ReadFile(m_logs / "old"), before);
    EXPECT_EQ(log.TakeWarnings(),
              std::vector<std::string>{"The log file \"" + LogPath() +
                                       "\" was deleted or replaced while in use; " +
                                       replaced.warningEnd});
    log.Write("%s", "charlie");
    EXPECT_TRUE(log.TakeWarnings().empty()) << "told once";
}

const std::string kOpenedAgain = "it is opened again";

INSTANTIATE_TEST_SUITE_P(
    Changes, CyclicLogReplacedTest,
    ::testing::Values(
        ReplacedCase{"Deleted",
                     [](const std::string& path, const std::string&) { unlink(path.c_str()); }, 1,
                     Header(10, 3, 3, 1) + Record("bravo", 10), kOpenedAgain},
        ReplacedCase{"RenamedAway",
                     [](const std::string& path, const std::string& aside) {
                         rename(path.c_str(), aside.c_str());
                     },
                     1, Header(10, 3, 3, 1) + Record("bravo", 10), kOpenedAgain},
        ReplacedCase{"ReplacedByAnotherLog",
                     [](const std::string& path, const std::string& aside) {
                         WriteFile(aside, kAnotherLog);
                         rename(aside.c_str(), path.c_str());
                     },
                     1,
                     Header(10, 3, 2, 2) + Record("x", 10) + Record("y", 10) + Record("bravo", 10),
                     kOpenedAgain},
        ReplacedCase{"ReplacedByAUsersNotes",
                     [](const std::string& path, const std::string& aside) {
                         WriteFile(aside, kNotes);
                         rename(aside.c_str(), path.c_str());
                     },
                     0, kNotes,
                     "unable to open it again: it holds something other than a log, which is "
                     "left as it is"},
        ReplacedCase{"ReplacedBySymlink",
                     [](const std::string& path, const std::string& aside) {
                         WriteFile(aside, kNotes);
                         unlink(path.c_str());
                         symlink(aside.c_str(), path.c_str());
                     },
                     0, kNotes, "unable to open it again: it is a symbolic link"}),
    [](const ::testing::TestParamInfo<ReplacedCase>& info) { return info.param.name; });

using CyclicLogKeptTest = CyclicLogTest;

// A file left at its name, written by another program meanwhile, is still the log's.
TEST_F(CyclicLogKeptTest, FileLeftAtItsNameIsNotOpenedAgain) {
    CCyclicLog log(m_logs.Path(), kLogName, 0, 10, 3);
    ASSERT_EQ(log.Write("%s", "alpha"), 1);
    ASSERT_EQ(truncate(LogPath().c_str(), 0), 0);
    ASSERT_EQ(log.Write("%s", "bravo"), 1);
    EXPECT_EQ(ReadFile(LogPath()),
              Header(10, 3, 4, 1) + std::string(12, '\0') + Record("bravo", 10));
    EXPECT_TRUE(log.TakeWarnings().empty());
}

}  // namespace

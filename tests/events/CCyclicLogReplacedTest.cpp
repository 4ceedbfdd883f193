#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <functional>
#include <string>
#include <tuple>
#include <vector>

#include "CCyclicLogTest.h"
#include "events/CCyclicLog.h"
#include "platform/CFileDescriptor.h"
#include "platform/Files.h"
#include "platform/SysCalls.h"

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

int FailToWatch(int) {
    errno = EMFILE;
    return -1;
}

// Each change, with the file watched and with no watch to be had, where every write looks the
// name up.
class CyclicLogReplacedTest : public CyclicLogTest,
                              public ::testing::WithParamInterface<std::tuple<ReplacedCase, bool>> {
protected:
    ScopedSysCalls m_restore;
};

// The old file keeps what it held: nothing more is written into a file that no one can find. A
// log that could not be opened again comes back once the file in its way is gone.
TEST_P(CyclicLogReplacedTest, IsNoticedAtTheNextWriteAndOpenedAgain) {
    const ReplacedCase& replaced = std::get<0>(GetParam());
    if (!std::get<1>(GetParam())) Sys().inotify_init1 = &FailToWatch;
    const std::string aside = m_logs / "aside";
    CCyclicLog log(m_logs.Path(), kLogName, 0, 10, 3);
    ASSERT_EQ(log.Write("%s", "alpha"), 1);
    const std::string before = ReadFile(LogPath());
    // Kept open to read the old file by, without a second name, which the watch would see.
    const CFileDescriptor old(open(LogPath().c_str(), O_RDONLY | O_CLOEXEC));
    ASSERT_TRUE(old.IsOpen());

    replaced.change(LogPath(), aside);
    EXPECT_EQ(log.Write("%s", "bravo"), replaced.written);
    EXPECT_EQ(ReadFile(LogPath()), replaced.file);
    EXPECT_EQ(ReadFile(DescriptorPath(old.Get())), before);
    EXPECT_EQ(Told(log), std::vector<std::string>{"The log file \"" + LogPath() +
                                                  "\" was deleted or replaced while in use; " +
                                                  replaced.warningEnd});
    log.Write("%s", "charlie");
    EXPECT_TRUE(Told(log).empty()) << "told once";
    if (replaced.written) return;

    ASSERT_EQ(unlink(LogPath().c_str()), 0);
    EXPECT_EQ(log.Write("%s", "delta"), 1);
    EXPECT_EQ(ReadFile(LogPath()), Header(10, 3, 3, 1) + Record("delta", 10));
    EXPECT_EQ(Told(log), std::vector<std::string>{"gone: The log file \"" + LogPath() +
                                                  "\" is written again; the records of the "
                                                  "meantime are lost"});
}

const std::string kOpenedAgain = "it is opened again";

INSTANTIATE_TEST_SUITE_P(
    Changes, CyclicLogReplacedTest,
    ::testing::
        Combine(
            ::testing::Values(
                ReplacedCase{
                    "Deleted",
                    [](const std::string& path, const std::string&) { unlink(path.c_str()); }, 1,
                    Header(10, 3, 3, 1) + Record("bravo", 10), kOpenedAgain},
                ReplacedCase{"RenamedAway",
                             [](const std::string& path,
                                const std::string& aside) { rename(path.c_str(), aside.c_str()); },
                             1,
                             Header(10, 3, 3, 1) + Record("bravo", 10), kOpenedAgain},
                ReplacedCase{
                    "FolderMadeAgain",
                    [](const std::string& path, const std::string&) {
                        const std::string folder = path.substr(0, path.rfind('/'));
                        unlink(path.c_str());
                        rmdir(folder.c_str());
                        mkdir(folder.c_str(), 0700);
                    },
                    1, Header(10, 3, 3, 1) + Record("bravo", 10), kOpenedAgain},
                ReplacedCase{"ReplacedByAnotherLog",
                             [](const std::string& path, const std::string& aside) {
                                 WriteFile(aside, kAnotherLog);
                                 rename(aside.c_str(), path.c_str());
                             },
                             1,
                             Header(10, 3, 2, 2) + Record("x", 10) + Record("y", 10) +
                                 Record("bravo", 10),
                             kOpenedAgain},
                ReplacedCase{
                    "ReplacedByAUsersNotes",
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
            ::testing::Bool()),
    [](const ::testing::TestParamInfo<std::tuple<ReplacedCase, bool>>& info) {
        return std::string(std::get<0>(info.param).name) +
               (std::get<1>(info.param) ? "Watched" : "Unwatched");
    });

using CyclicLogKeptTest = CyclicLogTest;

// A file left at its name, written, given another mode and another name as well by another
// program meanwhile, is still the log's.
TEST_F(CyclicLogKeptTest, FileLeftAtItsNameIsNotOpenedAgain) {
    CCyclicLog log(m_logs.Path(), kLogName, 0, 10, 3);
    ASSERT_EQ(log.Write("%s", "alpha"), 1);
    ASSERT_EQ(truncate(LogPath().c_str(), 0), 0);
    ASSERT_EQ(chmod(LogPath().c_str(), 0600), 0);
    ASSERT_EQ(link(LogPath().c_str(), (m_logs / "second name").c_str()), 0);
    ASSERT_EQ(log.Write("%s", "bravo"), 1);
    EXPECT_EQ(ReadFile(LogPath()),
              Header(10, 3, 4, 1) + std::string(12, '\0') + Record("bravo", 10));
    EXPECT_TRUE(Told(log).empty());
}

}  // namespace

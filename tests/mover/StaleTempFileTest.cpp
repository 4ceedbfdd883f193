#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "MoverTestSupport.h"
#include "mover/CTempEntry.h"
#include "mover/RemoveStaleTempFiles.h"
#include "support/TestSupport.h"

namespace {

// One entry in a destination folder when the sweep for leftovers runs. A held descriptor,
// when the case makes one, stands for the mover still writing the copy.
struct Leftover {
    const char* label;
    const char* name;
    int (*make)(const std::string& path);  // returns a descriptor to hold, or -1
    bool removed;
};

int PlainFile(const std::string& path) {
    WriteFile(path, "part of a copy");
    return -1;
}

int LockedFile(const std::string& path) {
    PlainFile(path);
    const int fd = open(path.c_str(), O_WRONLY | O_CLOEXEC);
    flock(fd, LOCK_EX);
    return fd;
}

int Link(const std::string& path) {
    return symlink("elsewhere", path.c_str()) == 0 ? -1 : -2;
}

int Folder(const std::string& path) {
    return mkdir(path.c_str(), 0755) == 0 ? -1 : -2;
}

const Leftover kLeftovers[] = {
    {"CopyOfAKilledMover", ".sorvane-4242-7.tmp", PlainFile, true},
    {"CopyStillWritten", ".sorvane-4242-8.tmp", LockedFile, false},
    {"UserFileOfLikeName", ".sorvane-notes", PlainFile, false},
    {"UserTmpFile", "report.tmp", PlainFile, false},
    {"TemporaryLink", ".sorvane-4242-9.tmp", Link, false},
    {"FolderOfThatName", ".sorvane-4242-10.tmp", Folder, false},
};

class StaleTempFileTest : public ::testing::TestWithParam<Leftover> {};

TEST_P(StaleTempFileTest, OnlyUnlockedTemporaryFilesGo) {
    TempDir folder("/dev/shm");
    const std::string path = folder / GetParam().name;
    const int held = GetParam().make(path);
    ASSERT_NE(held, -2);
    RemoveStaleTempFiles(folder.Path());
    struct stat status;
    EXPECT_EQ(lstat(path.c_str(), &status) != 0, GetParam().removed);
    if (held >= 0) close(held);
}

INSTANTIATE_TEST_SUITE_P(Entries, StaleTempFileTest, ::testing::ValuesIn(kLeftovers),
                         [](const auto& info) { return std::string(info.param.label); });

// The copy a mover is making right now is never taken for a leftover.
TEST(StaleTempFileTest, CopyInTheMakingStays) {
    TempDir folder("/tmp");
    CTempEntry copy(folder.Path());
    ASSERT_GE(copy.CreateFile(), 0);
    RemoveStaleTempFiles(folder.Path());
    EXPECT_TRUE(CTempEntry::IsTempName(ListFolder(folder.Path()).at(0)));
    EXPECT_TRUE(copy.Commit(folder / "done"));
    EXPECT_EQ(ListFolder(folder.Path()), std::vector<std::string>{"done"});
}

}  // namespace

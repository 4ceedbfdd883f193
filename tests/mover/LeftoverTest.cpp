#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "MoverTestSupport.h"
#include "mover/CEntryRecords.h"
#include "mover/CTempEntry.h"
#include "platform/CFileDescriptor.h"
#include "platform/Clock.h"
#include "support/TestSupport.h"

namespace {

// One entry in a destination folder when the sweep for leftovers runs. Only an entry that this
// program recorded as its own, and that nobody holds locked, goes; a name of the same form that
// someone else made stays, whatever it holds.
struct Leftover {
    const char* label;
    const char* name;
    bool recorded;
    int (*make)(const std::string& path);  // a descriptor to hold while the sweep runs, or -1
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

const Leftover kLeftovers[] = {
    {"CopyOfAKilledMover", ".sorvane-4242-7.tmp", true, PlainFile, true},
    {"LinkCopyOfAKilledMover", ".sorvane-4242-9.tmp", true, Link, true},
    {"CopyStillWritten", ".sorvane-4242-8.tmp", true, LockedFile, false},
    {"UserFileOfTheSameForm", ".sorvane-4242-7.tmp", false, PlainFile, false},
    {"UserLinkOfTheSameForm", ".sorvane-4242-9.tmp", false, Link, false},
    {"UserFileOfLikeName", ".sorvane-notes", false, PlainFile, false},
};

class LeftoverTest : public ::testing::TestWithParam<Leftover> {};

TEST_P(LeftoverTest, OnlyRecordedEntriesNobodyHoldsGo) {
    TempDir folder("/dev/shm");
    const std::string path = folder / GetParam().name;
    const CFileDescriptor held(GetParam().make(path));
    ASSERT_NE(held.Get(), -2);
    const CFileDescriptor folderFd(open(folder.Path().c_str(), O_RDONLY | O_DIRECTORY));
    struct stat status;
    ASSERT_EQ(lstat(path.c_str(), &status), 0);
    if (GetParam().recorded) {
        ASSERT_TRUE(CEntryRecords::Add(folderFd.Get(), GetParam().name, status));
    }

    CEntryRecords::RemoveLeftovers({folderFd.Get()});

    EXPECT_EQ(lstat(path.c_str(), &status) != 0, GetParam().removed);
}

INSTANTIATE_TEST_SUITE_P(Entries, LeftoverTest, ::testing::ValuesIn(kLeftovers),
                         [](const auto& info) { return std::string(info.param.label); });

// A record outlives its entry when someone else removed the entry and put a file of their own
// under that name: the file is not the one recorded, so it stays. The record stays as long as
// a mover could still be about to give its entry the name, and goes once it is old.
TEST(LeftoverTest, NameTakenByAnotherFileStays) {
    TempDir folder("/tmp");
    const CFileDescriptor folderFd(open(folder.Path().c_str(), O_RDONLY | O_DIRECTORY));
    const std::string name = ".sorvane-4242-3.tmp";
    PlainFile(folder / name);
    struct stat copy;
    ASSERT_EQ(lstat((folder / name).c_str(), &copy), 0);
    ASSERT_TRUE(CEntryRecords::Add(folderFd.Get(), name, copy));
    const std::string other = folder / "other";
    WriteFile(other, "someone else's");
    ASSERT_EQ(rename(other.c_str(), (folder / name).c_str()), 0);

    CEntryRecords::RemoveLeftovers({folderFd.Get()});
    EXPECT_EQ(ReadFile(folder / name), "someone else's");
    EXPECT_EQ(ListFolder(CEntryRecords::Folder()).size(), 1u);

    const ClockFunction previous = SetClock([] { return std::time(nullptr) + 7200; });
    CEntryRecords::RemoveLeftovers({folderFd.Get()});
    SetClock(previous);
    EXPECT_EQ(ReadFile(folder / name), "someone else's");
    EXPECT_EQ(ListFolder(CEntryRecords::Folder()), std::vector<std::string>{});
}

// The copy a mover is making right now is never taken for a leftover, on a file system that
// gives it no name until it is complete and on one where it has a private name meanwhile.
TEST(LeftoverTest, CopyInTheMakingStays) {
    TempDir folder("/tmp");
    const CFileDescriptor folderFd(open(folder.Path().c_str(), O_RDONLY | O_DIRECTORY));
    WriteFile(folder / "done", "an older file of that name");
    CTempEntry copy(folderFd.Get());
    const int fd = copy.CreateFile();
    ASSERT_GE(fd, 0);
    ASSERT_EQ(write(fd, "new", 3), 3);
    CEntryRecords::RemoveLeftovers({folderFd.Get()});
    EXPECT_TRUE(copy.Commit("done"));
    EXPECT_EQ(ListFolder(folder.Path()), std::vector<std::string>{"done"});
    EXPECT_EQ(ReadFile(folder / "done"), "new");
}

}  // namespace

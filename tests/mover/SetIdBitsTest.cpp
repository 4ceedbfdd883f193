#include <errno.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "MoverTestSupport.h"
#include "mover/CScanCycle.h"
#include "mover/CTempEntry.h"
#include "platform/SysCalls.h"
#include "support/TestSupport.h"

namespace {

// fchmod as under a service that may not set set-ID bits (RestrictSUIDSGID=).
int FchmodWithoutSetIdBits(int fd, mode_t mode) {
    if (mode & (S_ISUID | S_ISGID)) return errno = EPERM, -1;
    return RealSysCalls().fchmod(fd, mode);
}

// The permission bits a copy gets: the file's own, but no set-ID bit for a file of more than one
// link, and the others alone where the system refuses set-ID bits, which the caller learns.
TEST(SetIdBitsTest, CopyGetsWhatItMayHold) {
    const struct {
        const char* label;
        mode_t mode;
        bool linkedTwice;
        bool refused;  // the system refuses set-ID bits
        mode_t expected;
        bool told;  // SetIdBitsRefused()
    } cases[] = {
        {"Plain", 0644, false, true, 0644, false},
        {"SetUserId", 04755, false, false, 04755, false},
        {"SetUserIdRefused", 04755, false, true, 0755, true},
        {"SetGroupIdRefused", 02750, false, true, 0750, true},
        {"LinkedTwice", 06755, true, false, 0755, false},
        {"LinkedTwiceAndRefused", 06755, true, true, 0755, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        TempDir source("/tmp");
        TempDir destination("/dev/shm");
        WriteFile(source / "file", "program");
        ASSERT_EQ(chmod((source / "file").c_str(), c.mode), 0);
        if (c.linkedTwice) {
            ASSERT_EQ(link((source / "file").c_str(), (source / "other").c_str()), 0);
        }
        const int sourceFd = open((source / "file").c_str(), O_RDONLY | O_CLOEXEC);
        struct stat status;
        ASSERT_EQ(fstat(sourceFd, &status), 0);
        const int folderFd = open(destination.Path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        {
            const ScopedSysCalls restore;
            if (c.refused) Sys().fchmod = FchmodWithoutSetIdBits;
            CTempEntry copy(folderFd);
            std::error_code error;
            ASSERT_TRUE(copy.CreateFile(error));
            const int copyFd = copy.GetDescriptor();
            ASSERT_GE(copyFd, 0);
            EXPECT_TRUE(copy.CopyAttributes(status, sourceFd, error));
            struct stat copied;
            ASSERT_EQ(fstat(copyFd, &copied), 0);
            EXPECT_EQ(copied.st_mode & 07777, c.expected);
            EXPECT_EQ(copy.SetIdBitsRefused(), c.told);
        }
        close(folderFd);
        close(sourceFd);
    }
}

// Through a whole cycle to another file system: the program arrives without its set-user-ID
// bit, but with the rest of its bits rather than as a file only its owner may read, and the
// cycle says what it lost.
TEST(SetIdBitsTest, RefusedBitsLeaveTheRest) {
    TempDir source("/tmp");
    TempDir destination("/dev/shm");
    WriteFile(source / "program", "#!/bin/sh\n");
    ASSERT_EQ(chmod((source / "program").c_str(), 04755), 0);
    const ScopedSysCalls restore;
    Sys().fchmod = FchmodWithoutSetIdBits;
    const TestSettings settings(source.Path(), destination.Path(), "*");
    std::vector<Event> expected = CycleEvents(settings, {{"program", true}});
    expected.insert(expected.end() - 1,
                    Event{1,
                          "File \"program\" arrived without its set-user-ID and set-group-ID "
                          "bits: the destination refused them"});
    EXPECT_EQ(RunCycle(settings), expected);
    struct stat moved;
    ASSERT_EQ(lstat((destination / "program").c_str(), &moved), 0);
    EXPECT_EQ(moved.st_mode, S_IFREG | 0755);
}

}  // namespace

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <map>
#include <string>
#include <system_error>
#include <vector>

#include "MoverTestSupport.h"
#include "mover/CDirectorySearch.h"
#include "platform/SysCalls.h"
#include "support/TestSupport.h"

namespace {

// The entries of the folder at path with the kinds the search gives them.
std::map<std::string, unsigned char> KindsOf(const std::string& path) {
    std::map<std::string, unsigned char> kinds;
    const int fd = open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    CDirectorySearch search;
    std::error_code error;
    search.Open(fd, path, "*", error);
    while (search.Next(error)) {
        kinds[search.GetFileName()] = search.GetType();
        EXPECT_EQ(search.IsDirectory(), search.GetType() == DT_DIR);
    }
    search.Close();
    close(fd);
    EXPECT_FALSE(error) << error.message();
    return kinds;
}

// readdir as on a file system that does not tell the kind of an entry with it.
struct dirent* ReadWithoutKinds(DIR* directory) {
    struct dirent* found = RealSysCalls().readdir(directory);
    if (found) found->d_type = DT_UNKNOWN;
    return found;
}

// A link is a link, whatever it leads to: a folder, a file, nothing, or a place the mover may
// not look into; only a folder itself is a folder. Also where the kind must be looked up.
TEST(DirectorySearchTest, LinksAreNeverFollowed) {
    TempDir root;
    const std::string folder = root / "in";
    mkdir(folder.c_str(), 0755);
    mkdir((root / "secret").c_str(), 0700);
    WriteFile(root / "secret/x", "");
    mkdir((folder + "/folder").c_str(), 0755);
    WriteFile(folder + "/file", "");
    symlink("folder", (folder + "/to-folder").c_str());
    symlink("file", (folder + "/to-file").c_str());
    symlink("nowhere", (folder + "/dangling").c_str());
    symlink((root / "secret/x").c_str(), (folder + "/to-secret").c_str());
    symlink("to-folder", (folder + "/to-link").c_str());
    const std::map<std::string, unsigned char> expected = {
        {".", DT_DIR},        {"..", DT_DIR},        {"folder", DT_DIR},
        {"file", DT_REG},     {"to-folder", DT_LNK}, {"to-file", DT_LNK},
        {"dangling", DT_LNK}, {"to-secret", DT_LNK}, {"to-link", DT_LNK},
    };
    const struct {
        const char* label;
        bool kindsTold;
    } cases[] = {{"KindsTold", true}, {"KindsLookedUp", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        const ScopedSysCalls restore;
        if (!c.kindsTold) Sys().readdir = ReadWithoutKinds;
        EXPECT_EQ(KindsOf(folder), expected);
    }
}

// The source folder's inode, for the faults below to strike its listing only: the cycle lists
// other folders (its records) as well.
ino_t g_source = 0;
int g_readsBeforeFailure = 0;

bool IsSource(int fd) {
    struct stat status;
    return RealSysCalls().fstat(fd, &status) == 0 && status.st_ino == g_source;
}

int OpenAtFails(int dirFd, const char* path, int flags, mode_t mode) {
    const bool listing = (flags & O_DIRECTORY) && (flags & O_TMPFILE) != O_TMPFILE;
    if (listing && IsSource(dirFd) && std::strcmp(path, ".") == 0) return errno = EMFILE, -1;
    return RealSysCalls().openat(dirFd, path, flags, mode);
}

DIR* FdOpenDirFails(int fd) {
    if (IsSource(fd)) return errno = ENOMEM, nullptr;
    return RealSysCalls().fdopendir(fd);
}

struct dirent* ReadDirFails(DIR* directory) {
    if (IsSource(dirfd(directory)) && g_readsBeforeFailure-- == 0) return errno = EIO, nullptr;
    return RealSysCalls().readdir(directory);
}

// A source folder that cannot be opened as a stream or read to its end is out of reach, not
// empty: the cycle warns, after moving what it could read.
TEST(DirectorySearchTest, ListingFailuresAreWarnedOf) {
    const struct {
        const char* label;
        void (*fault)();
        std::vector<std::pair<std::string, bool>> moved;
    } cases[] = {
        {"OpenFails", [] { Sys().openat = OpenAtFails; }, {}},
        {"StreamFails", [] { Sys().fdopendir = FdOpenDirFails; }, {}},
        {"FirstReadFails",
         [] {
             g_readsBeforeFailure = 0;
             Sys().readdir = ReadDirFails;
         },
         {}},
        // ".", ".." and the file, then a failure instead of the end.
        {"ReadFailsAfterTheFile",
         [] {
             g_readsBeforeFailure = 3;
             Sys().readdir = ReadDirFails;
         },
         {{"a", true}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        TempDir root;
        const std::string source = root / "in";
        const std::string destination = root / "out";
        mkdir(source.c_str(), 0755);
        mkdir(destination.c_str(), 0755);
        WriteFile(source + "/a", "a");
        struct stat status;
        ASSERT_EQ(stat(source.c_str(), &status), 0);
        g_source = status.st_ino;
        const TestSettings settings(source, destination, "*");
        std::vector<Event> expected = CycleEvents(settings, c.moved);
        expected.insert(expected.end() - 1, SourceMissing(source));

        const ScopedSysCalls restore;
        c.fault();
        EXPECT_EQ(RunCycle(settings), expected);
        EXPECT_EQ(FileExists(destination + "/a"), !c.moved.empty());
    }
}

}  // namespace

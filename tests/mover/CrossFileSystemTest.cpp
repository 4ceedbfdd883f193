#include <errno.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <unistd.h>

#include <ctime>
#include <string>
#include <vector>

#include "MoverTestSupport.h"
#include "mover/CScanCycle.h"
#include "mover/PrivateName.h"
#include "platform/SysCalls.h"
#include "support/PrivateMount.h"
#include "support/TestSupport.h"

namespace {

// Moves the file of that bare name as the mover does: a cycle whose wildcard names it alone.
// 1 when it moved, 0 when it did not.
int MoveAlone(TestSettings settings, const std::string& name) {
    settings.m_strWildCard = name;
    RecordingReporter reporter;
    return CScanCycle(settings, reporter).Run().moved;
}

bool IsTemporary(const std::string& name) {
    return name.rfind(".sorvane-", 0) == 0 || name.find("/.sorvane-") != std::string::npos;
}

bool IsFolder(int fd) {
    struct stat status;
    return fstat(fd, &status) == 0 && S_ISDIR(status.st_mode);
}

// A source folder on one file system and a destination folder on another.
class CrossTest : public ::testing::Test {
protected:
    explicit CrossTest(const char* sourceBase = "/tmp", const char* destinationBase = "/dev/shm")
        : m_sourceRoot(sourceBase),
          m_destinationRoot(destinationBase),
          m_source(m_sourceRoot / "in"),
          m_destination(m_destinationRoot / "out"),
          m_settings(m_source, m_destination, "*") {
        mkdir(m_source.c_str(), 0755);
        mkdir(m_destination.c_str(), 0755);
    }

    int MoveOneFile(const std::string& name) { return MoveAlone(m_settings, name); }

    std::string Source(const std::string& name) const { return m_source + "/" + name; }
    std::string Destination(const std::string& name) const { return m_destination + "/" + name; }

    TempDir m_sourceRoot;
    TempDir m_destinationRoot;
    const std::string m_source;
    const std::string m_destination;
    TestSettings m_settings;
    ScopedSysCalls m_restoreSysCalls;
};

// Both directions: to tmpfs, and to ext4 where the syncs reach a disk.
class AttributesTest : public CrossTest,
                       public ::testing::WithParamInterface<std::pair<const char*, const char*>> {
protected:
    AttributesTest() : CrossTest(GetParam().first, GetParam().second) {}
};

TEST_P(AttributesTest, FileKeepsDataModeTimesAndOwner) {
    const std::string content = MakeContent(20 << 20, 1);  // more than one chunk of the copy
    WriteFile(Source("file"), content);
    ASSERT_EQ(chown(Source("file").c_str(), 1234, 5678), 0);
    ASSERT_EQ(chmod(Source("file").c_str(), 04751), 0);  // after chown, which clears set-user-ID
    const struct timespec times[2] = {{1000000000, 123456789}, {1100000000, 987654321}};
    ASSERT_EQ(utimensat(AT_FDCWD, Source("file").c_str(), times, 0), 0);

    ASSERT_EQ(MoveOneFile("file"), 1);

    EXPECT_FALSE(FileExists(Source("file")));
    struct stat moved;  // before reading the copy, which sets its access time
    ASSERT_EQ(lstat(Destination("file").c_str(), &moved), 0);
    EXPECT_EQ(ReadFile(Destination("file")), content);
    EXPECT_EQ(moved.st_mode, S_IFREG | 04751);
    EXPECT_EQ(moved.st_uid, 1234u);
    EXPECT_EQ(moved.st_gid, 5678u);
    EXPECT_EQ(moved.st_atim.tv_sec, times[0].tv_sec);
    EXPECT_EQ(moved.st_atim.tv_nsec, times[0].tv_nsec);
    EXPECT_EQ(moved.st_mtim.tv_sec, times[1].tv_sec);
    EXPECT_EQ(moved.st_mtim.tv_nsec, times[1].tv_nsec);
    EXPECT_EQ(ListFolder(m_destination), std::vector<std::string>{"file"});
}

TEST_P(AttributesTest, LinkKeepsTargetTimesAndOwner) {
    ASSERT_EQ(symlink("../some/target", Source("link").c_str()), 0);
    ASSERT_EQ(lchown(Source("link").c_str(), 1234, 5678), 0);
    const struct timespec times[2] = {{1000000000, 5}, {1100000000, 7}};
    ASSERT_EQ(utimensat(AT_FDCWD, Source("link").c_str(), times, AT_SYMLINK_NOFOLLOW), 0);

    ASSERT_EQ(MoveOneFile("link"), 1);

    EXPECT_FALSE(FileExists(Source("link")));
    char target[64] = {};
    ASSERT_GT(readlink(Destination("link").c_str(), target, sizeof target - 1), 0);
    EXPECT_STREQ(target, "../some/target");
    struct stat moved;
    ASSERT_EQ(lstat(Destination("link").c_str(), &moved), 0);
    EXPECT_EQ(moved.st_uid, 1234u);
    EXPECT_EQ(moved.st_gid, 5678u);
    EXPECT_EQ(moved.st_mtim.tv_sec, times[1].tv_sec);
    EXPECT_EQ(moved.st_mtim.tv_nsec, times[1].tv_nsec);
}

// The data takes the slowest road when the kernel copies neither in place nor by sendfile.
TEST_P(AttributesTest, DataSurvivesTheReadWriteFallback) {
    Sys().copy_file_range = [](int, off_t*, int, off_t*, std::size_t, unsigned) -> ssize_t {
        errno = EXDEV;
        return -1;
    };
    Sys().sendfile = [](int, int, off_t*, std::size_t) -> ssize_t {
        errno = EINVAL;
        return -1;
    };
    const std::string content = MakeContent((3 << 20) + 17, 2);
    WriteFile(Source("file"), content);

    ASSERT_EQ(MoveOneFile("file"), 1);

    EXPECT_EQ(ReadFile(Destination("file")), content);
    EXPECT_FALSE(FileExists(Source("file")));
}

// A sparse file takes no more room in the destination than in the source: a hole at the start,
// in the middle and at the end stays a hole.
TEST_P(AttributesTest, HolesStayHoles) {
    constexpr off_t kSize = 64 << 20;
    std::string expected(std::size_t(kSize), '\0');
    const int fd = open(Source("sparse").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
    ASSERT_GE(fd, 0);
    for (const off_t at : {off_t(16) << 20, off_t(40) << 20}) {
        const std::string data = MakeContent(5000, int(at >> 20));
        ASSERT_EQ(pwrite(fd, data.data(), data.size(), at), ssize_t(data.size()));
        expected.replace(std::size_t(at), data.size(), data);
    }
    ASSERT_EQ(ftruncate(fd, kSize), 0);
    close(fd);

    ASSERT_EQ(MoveOneFile("sparse"), 1);

    struct stat moved;
    ASSERT_EQ(stat(Destination("sparse").c_str(), &moved), 0);
    EXPECT_EQ(moved.st_size, kSize);
    EXPECT_LT(moved.st_blocks * 512, 1 << 20) << "bytes taken by the copy";
    EXPECT_TRUE(ReadFile(Destination("sparse")) == expected) << "the copy's content differs";
}

INSTANTIATE_TEST_SUITE_P(Directions, AttributesTest,
                         ::testing::Values(std::make_pair("/tmp", "/dev/shm"),
                                           std::make_pair("/dev/shm", "/tmp")),
                         [](const auto& info) {
                             return std::string(info.param.first) == "/tmp" ? "Ext4ToTmpfs"
                                                                            : "TmpfsToExt4";
                         });

// FIFOs, sockets and devices move by rename within one file system; across file systems they
// are refused without ever being opened (an opened FIFO without a writer would hang the test).
struct SpecialEntry {
    const char* label;
    void (*make)(const std::string& path);
};

const SpecialEntry kSpecialEntries[] = {
    {"Fifo", [](const std::string& path) { ASSERT_EQ(mkfifo(path.c_str(), 0644), 0); }},
    {"Socket",
     [](const std::string& path) {
         const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
         sockaddr_un address{};
         address.sun_family = AF_UNIX;
         path.copy(address.sun_path, sizeof address.sun_path - 1);
         ASSERT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0) << path;
         close(fd);
     }},
    {"CharacterDevice",
     [](const std::string& path) {
         ASSERT_EQ(mknod(path.c_str(), S_IFCHR | 0644, makedev(1, 3)), 0);
     }},
};

class SpecialEntryTest : public CrossTest, public ::testing::WithParamInterface<SpecialEntry> {};

// FIFOs, sockets and devices never move, not even by a rename within one file system: root
// would hand a user's FIFO to a destination that user cannot write.
TEST_P(SpecialEntryTest, NeverMoves) {
    const std::string within = m_sourceRoot / "within";
    mkdir(within.c_str(), 0755);
    GetParam().make(Source("entry"));
    struct stat before;
    ASSERT_EQ(lstat(Source("entry").c_str(), &before), 0);

    EXPECT_EQ(MoveOneFile("entry"), 0);
    EXPECT_EQ(ListFolder(m_destination), std::vector<std::string>{});
    struct stat after;
    ASSERT_EQ(lstat(Source("entry").c_str(), &after), 0);
    EXPECT_EQ(after.st_ino, before.st_ino);

    EXPECT_EQ(MoveAlone(TestSettings(m_source, within, "*"), "entry"), 0);
    EXPECT_EQ(ListFolder(within), std::vector<std::string>{});
    ASSERT_EQ(lstat(Source("entry").c_str(), &after), 0);
    EXPECT_EQ(after.st_ino, before.st_ino);
}

INSTANTIATE_TEST_SUITE_P(Kinds, SpecialEntryTest, ::testing::ValuesIn(kSpecialEntries),
                         [](const auto& info) { return std::string(info.param.label); });

// One step of the copy fails. Every failure before the copy has its name removes the copy
// and leaves the source as it was; a failure after it leaves the copy whole beside the source.
// Either way the move reports failure, and once the fault is gone the next attempt moves.
struct CopyFault {
    const char* label;
    void (*install)();
    bool copyKept;
};

bool Creates(int flags) {
    return (flags & O_CREAT) || (flags & O_TMPFILE) == O_TMPFILE;
}

bool Replaces(unsigned flags) {
    return !(flags & RENAME_NOREPLACE);
}

const CopyFault kCopyFaults[] = {
    {"CreateCopy",
     [] {
         Sys().openat = [](int dirFd, const char* path, int flags, mode_t mode) {
             if (!Creates(flags)) return RealSysCalls().openat(dirFd, path, flags, mode);
             errno = EACCES;
             return -1;
         };
     },
     false},
    {"CopyData",
     [] {
         Sys().copy_file_range = [](int, off_t*, int, off_t*, std::size_t, unsigned) -> ssize_t {
             errno = EIO;
             return -1;
         };
         Sys().sendfile = [](int, int, off_t*, std::size_t) -> ssize_t {
             errno = EIO;
             return -1;
         };
     },
     false},
    {"DataCutShort",
     [] {
         Sys().copy_file_range = [](int, off_t*, int, off_t*, std::size_t, unsigned) -> ssize_t {
             return 0;  // an end of the file where there is none, as some file systems answer
         };
     },
     false},
    {"WriteData",
     [] {
         Sys().copy_file_range = [](int, off_t*, int, off_t*, std::size_t, unsigned) -> ssize_t {
             errno = EOPNOTSUPP;
             return -1;
         };
         Sys().sendfile = [](int, int, off_t*, std::size_t) -> ssize_t {
             errno = ENOSYS;
             return -1;
         };
         Sys().write = [](int, const void*, std::size_t) -> ssize_t {
             errno = ENOSPC;
             return -1;
         };
     },
     false},
    {"CopyOwner",
     [] {
         Sys().fchown = [](int, uid_t, gid_t) {
             errno = EIO;
             return -1;
         };
     },
     false},
    {"CopyMode",
     [] {
         Sys().fchmod = [](int, mode_t) {
             errno = EIO;
             return -1;
         };
     },
     false},
    {"CopyTimes",
     [] {
         Sys().futimens = [](int, const struct timespec*) {
             errno = EPERM;
             return -1;
         };
     },
     false},
    {"SyncCopy",
     [] {
         Sys().fsync = [](int fd) {
             if (IsFolder(fd)) return RealSysCalls().fsync(fd);
             errno = EIO;
             return -1;
         };
     },
     false},
    {"NameCopy",
     [] {
         Sys().linkat = [](int, const char*, int, const char*, int) {
             errno = EIO;
             return -1;
         };
     },
     false},
    {"ReplaceWithCopy",
     [] {
         Sys().renameat2 = [](int fromFd, const char* from, int toFd, const char* to,
                              unsigned flags) {
             if (!IsTemporary(from) || !Replaces(flags))
                 return RealSysCalls().renameat2(fromFd, from, toFd, to, flags);
             errno = EIO;
             return -1;
         };
     },
     false},
    {"SyncDestinationFolder",
     [] {
         Sys().fsync = [](int fd) {
             if (!IsFolder(fd)) return RealSysCalls().fsync(fd);
             errno = EIO;
             return -1;
         };
     },
     true},
    {"ParkSource",
     [] {
         Sys().renameat2 = [](int fromFd, const char* from, int toFd, const char* to,
                              unsigned flags) {
             if (Replaces(flags)) return RealSysCalls().renameat2(fromFd, from, toFd, to, flags);
             errno = EACCES;
             return -1;
         };
     },
     true},
    {"DeleteParkedSource",
     [] {
         Sys().unlinkat = [](int dirFd, const char* path, int flags) {
             if (!IsTemporary(path)) return RealSysCalls().unlinkat(dirFd, path, flags);
             errno = EACCES;
             return -1;
         };
     },
     true},
};

class CopyFaultTest : public CrossTest, public ::testing::WithParamInterface<CopyFault> {};

TEST_P(CopyFaultTest, FailureLeavesSourceWholeAndNoTemporaryFile) {
    const std::string content = MakeContent(100000, 3);
    WriteFile(Source("file"), content);
    WriteFile(Destination("file"), "an older file of that name");

    GetParam().install();
    EXPECT_EQ(MoveOneFile("file"), 0);
    Sys() = RealSysCalls();

    EXPECT_EQ(ReadFile(Source("file")), content);
    EXPECT_EQ(ListFolder(m_destination), std::vector<std::string>{"file"});
    EXPECT_EQ(ReadFile(Destination("file")),
              GetParam().copyKept ? content : "an older file of that name");

    EXPECT_EQ(MoveOneFile("file"), 1);
    EXPECT_FALSE(FileExists(Source("file")));
    EXPECT_EQ(ReadFile(Destination("file")), content);
}

INSTANTIATE_TEST_SUITE_P(Steps, CopyFaultTest, ::testing::ValuesIn(kCopyFaults),
                         [](const auto& info) { return std::string(info.param.label); });

// Under OnConflict=newer, a destination file saved while the copy is made is newer than the
// file by the time the copy would replace it: it stays, and so does the file.
TEST_F(CrossTest, NewerDestinationSavedDuringTheCopyStays) {
    WriteFile(Source("file"), "written an hour ago");
    const struct timespec hourAgo[2] = {{std::time(nullptr) - 3600, 0},
                                        {std::time(nullptr) - 3600, 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, Source("file").c_str(), hourAgo, 0), 0);
    WriteFile(Destination("file"), "older still");
    const struct timespec dayAgo[2] = {{std::time(nullptr) - 86400, 0},
                                       {std::time(nullptr) - 86400, 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, Destination("file").c_str(), dayAgo, 0), 0);
    static std::string s_destination;
    s_destination = Destination("file");
    Sys().sendfile = [](int out, int in, off_t* offset, std::size_t count) {
        WriteFile(s_destination, "saved just now");
        return RealSysCalls().sendfile(out, in, offset, count);
    };
    Sys().copy_file_range = [](int, off_t*, int, off_t*, std::size_t, unsigned) -> ssize_t {
        return errno = EXDEV, -1;
    };
    m_settings.Conflict(OnConflict::kNewer);

    EXPECT_EQ(MoveOneFile("file"), 0);

    EXPECT_EQ(ReadFile(Destination("file")), "saved just now");
    EXPECT_EQ(ReadFile(Source("file")), "written an hour ago");
    EXPECT_EQ(ListFolder(m_destination), std::vector<std::string>{"file"});
}

// A folder under the file's name in the destination can never be replaced by it: no copy is made.
TEST_F(CrossTest, FolderUnderTheNameIsNotCopiedFor) {
    WriteFile(Source("file"), "stays");
    ASSERT_EQ(mkdir(Destination("file").c_str(), 0755), 0);
    static int s_copies;
    s_copies = 0;
    Sys().openat = [](int dirFd, const char* path, int flags, mode_t mode) {
        s_copies += (flags & O_TMPFILE) == O_TMPFILE || ((flags & O_CREAT) && IsPrivateName(path));
        return RealSysCalls().openat(dirFd, path, flags, mode);
    };

    EXPECT_EQ(MoveOneFile("file"), 0);

    EXPECT_EQ(s_copies, 0);
    EXPECT_EQ(ReadFile(Source("file")), "stays");
}

// A destination file system that fills up: a real 1 MiB tmpfs, or one without a free inode,
// mounted by the test alone. Where mounting is refused, the same answer is injected.
struct FullFileSystem {
    const char* label;
    const char* options;
    std::size_t fileSize;
};

const FullFileSystem kFullFileSystems[] = {
    {"NoSpace", "size=1m", 2 << 20},
    {"NoInode", "nr_inodes=1", 10},
};

class FullDestinationTest : public CrossTest, public ::testing::WithParamInterface<FullFileSystem> {
protected:
    FullDestinationTest() : m_mount(PrivateMount::Tmpfs(m_destination, GetParam().options)) {
        if (!m_mount.Mounted()) InjectFullDisk();
    }

    // Writes fail with ENOSPC beyond 1 MiB; without inodes, every creation fails.
    void InjectFullDisk() {
        s_room = std::string(GetParam().options) == "size=1m" ? 1 << 20 : 0;
        Sys().openat = [](int dirFd, const char* path, int flags, mode_t mode) {
            if (!Creates(flags) || s_room > 0)
                return RealSysCalls().openat(dirFd, path, flags, mode);
            errno = ENOSPC;
            return -1;
        };
        Sys().copy_file_range = [](int, off_t*, int, off_t*, std::size_t, unsigned) -> ssize_t {
            errno = EXDEV;
            return -1;
        };
        Sys().sendfile = [](int out, int in, off_t* offset, std::size_t count) -> ssize_t {
            if (s_room == 0) {
                errno = ENOSPC;
                return -1;
            }
            const ssize_t sent = RealSysCalls().sendfile(out, in, offset, std::min(count, s_room));
            if (sent > 0) s_room -= std::size_t(sent);
            return sent;
        };
    }

    static inline std::size_t s_room = 0;
    PrivateMount m_mount;
};

TEST_P(FullDestinationTest, SourceStaysWholeAndNoTemporaryFileRemains) {
    const std::string content = MakeContent(GetParam().fileSize, 4);
    WriteFile(Source("big"), content);

    const std::vector<Event> events = RunCycle(m_settings);

    EXPECT_EQ(events, CycleEvents(m_settings, {{"big", false}}));
    EXPECT_EQ(ReadFile(Source("big")), content);
    EXPECT_EQ(ListFolder(m_destination), std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(Kinds, FullDestinationTest, ::testing::ValuesIn(kFullFileSystems),
                         [](const auto& info) { return std::string(info.param.label); });

}  // namespace

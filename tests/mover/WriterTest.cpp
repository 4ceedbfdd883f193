#include <errno.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <string>
#include <vector>

#include "MoverTestSupport.h"
#include "mover/CScanCycle.h"
#include "platform/SysCalls.h"
#include "support/TestSupport.h"

namespace {

// Within one file system, where a rename moves the file, and across two, where it is copied.
struct Folders {
    const char* label;
    const char* sourceBase;
    const char* destinationBase;
};

const Folders kFolders[] = {
    {"WithinExt4", "/tmp", "/tmp"},
    {"Ext4ToTmpfs", "/tmp", "/dev/shm"},
};

class WriterTest : public ::testing::TestWithParam<Folders> {
protected:
    WriterTest()
        : m_sourceRoot(GetParam().sourceBase),
          m_destinationRoot(GetParam().destinationBase),
          m_source(m_sourceRoot / "in"),
          m_destination(m_destinationRoot / "out"),
          m_settings(m_source, m_destination, "*"),
          m_file(m_source + "/file") {
        mkdir(m_source.c_str(), 0755);
        mkdir(m_destination.c_str(), 0755);
        WriteFile(m_file, "part 1;");
    }

    // A process that opens the file with these flags, writes what it is given, and keeps it
    // open until it is killed.
    ForkedChild HoldOpen(int flags, const std::string& more = "") {
        const std::string path = m_file;
        return ForkedChild([path, flags, more](const std::function<void()>& ready) {
            const int fd = open(path.c_str(), flags);
            if (fd < 0) _exit(1);
            if (!more.empty() && write(fd, more.data(), more.size()) != ssize_t(more.size()))
                _exit(1);
            ready();
            pause();
        });
    }

    TempDir m_sourceRoot;
    TempDir m_destinationRoot;
    const std::string m_source;
    const std::string m_destination;
    const TestSettings m_settings;
    const std::string m_file;
    ScopedSysCalls m_restoreSysCalls;
};

// Refused in every cycle while the writer has it open; moved whole once the writer is gone.
TEST_P(WriterTest, FileOpenForWritingWaitsForItsWriter) {
    ForkedChild writer = HoldOpen(O_WRONLY | O_APPEND, "part 2;");
    ASSERT_TRUE(writer.WaitReady());

    for (int cycle = 0; cycle < 2; ++cycle)
        EXPECT_EQ(RunCycle(m_settings), CycleEvents(m_settings, {{"file", false}}));
    EXPECT_EQ(ListFolder(m_destination), std::vector<std::string>{});

    writer.Kill();
    EXPECT_EQ(RunCycle(m_settings), CycleEvents(m_settings, {{"file", true}}));
    EXPECT_EQ(ReadFile(m_destination + "/file"), "part 1;part 2;");
}

TEST_P(WriterTest, ReadersDoNotStopTheMove) {
    ForkedChild reader = HoldOpen(O_RDONLY);
    ASSERT_TRUE(reader.WaitReady());

    EXPECT_EQ(RunCycle(m_settings), CycleEvents(m_settings, {{"file", true}}));
    EXPECT_EQ(ReadFile(m_destination + "/file"), "part 1;");
}

INSTANTIATE_TEST_SUITE_P(Folders, WriterTest, ::testing::ValuesIn(kFolders),
                         [](const auto& info) { return std::string(info.param.label); });

// Whether the kernel lists a lease on the inode as being broken.
bool LeaseIsBreaking(ino_t inode) {
    std::ifstream locks("/proc/locks");
    const std::string field = ":" + std::to_string(inode) + " ";
    std::string line;
    while (std::getline(locks, line))
        if (line.find("LEASE") != std::string::npos && line.find("BREAKING") != std::string::npos &&
            line.find(field) != std::string::npos)
            return true;
    return false;
}

// Something happens to the file in the middle of a move, and the move gives way with the source
// as it was: another process opens it for writing, which breaks the lease (its opening waits
// until the move lets go), or, where no lease can be had, the file changes. It happens while the
// data is copied across file systems, after the copy has its name (the copy stays), or just
// after the source was renamed: parked before its delete, or moved within one file system by a
// writer whose opening had found the file under its old name, or just before it is parked. The
// change may leave the size and times as they were: rewritten in place, or another file put
// under the name, both with the times set back. The next cycle moves the file.
enum class Moment { kDuringCopy, kAfterNaming, kBeforeParking, kAfterRenaming };
enum class Change {
    kWriter,                 // a writer opens the leased file; appends to one without a lease
    kRewrittenKeepingTimes,  // the same number of other bytes, the times set back
    kReplacedKeepingTimes,   // another file of that size and those times takes the name
};

struct GiveWayCase {
    const char* label;
    bool leased;
    Moment moment;
    const char* destinationBase;
    bool copyStays;  // in the destination, beside the source that stays
    Change change = Change::kWriter;
};

const GiveWayCase kGiveWayCases[] = {
    {"LeaseBrokenDuringCopy", true, Moment::kDuringCopy, "/dev/shm", false},
    {"LeaseBrokenAfterNaming", true, Moment::kAfterNaming, "/dev/shm", true},
    {"LeaseBrokenAfterParking", true, Moment::kAfterRenaming, "/dev/shm", true},
    {"LeaseBrokenAfterRenameWithinExt4", true, Moment::kAfterRenaming, "/tmp", false},
    {"ChangedDuringCopyWithoutLease", false, Moment::kDuringCopy, "/dev/shm", false},
    {"ChangedAfterNamingWithoutLease", false, Moment::kAfterNaming, "/dev/shm", true},
    {"ChangedBeforeParkingWithoutLease", false, Moment::kBeforeParking, "/dev/shm", true},
    {"RewrittenKeepingTimesAfterNamingWithoutLease", false, Moment::kAfterNaming, "/dev/shm", true,
     Change::kRewrittenKeepingTimes},
    {"ReplacedKeepingTimesBeforeParking", true, Moment::kBeforeParking, "/dev/shm", true,
     Change::kReplacedKeepingTimes},
};

class GiveWayTest : public ::testing::TestWithParam<GiveWayCase> {
protected:
    GiveWayTest()
        : m_destinationRoot(GetParam().destinationBase),
          m_source(m_sourceRoot / "in"),
          m_destination(m_destinationRoot / "out"),
          m_settings(m_source, m_destination, "*") {
        mkdir(m_source.c_str(), 0755);
        mkdir(m_destination.c_str(), 0755);
        s_file = m_source + "/file";
        s_leased = GetParam().leased;
        s_change = GetParam().change;
        s_content = m_content;
        WriteFile(s_file, m_content);
        if (!s_leased) {
            Sys().fcntl = [](int fd, int command, long argument) {
                if (command != F_SETLEASE) return RealSysCalls().fcntl(fd, command, argument);
                errno = EACCES;
                return -1;
            };
        }
        switch (GetParam().moment) {
            case Moment::kDuringCopy:
                Sys().sendfile = [](int out, int in, off_t* offset, std::size_t count) {
                    Interfere(s_file);
                    return RealSysCalls().sendfile(out, in, offset, count);
                };
                break;
            case Moment::kAfterNaming:
                Sys().linkat = [](int fromFd, const char* from, int toFd, const char* to,
                                  int flags) {
                    const int linked = RealSysCalls().linkat(fromFd, from, toFd, to, flags);
                    Interfere(s_file);
                    return linked;
                };
                break;
            case Moment::kBeforeParking:
                Sys().renameat2 = [](int fromFd, const char* from, int toFd, const char* to,
                                     unsigned flags) {
                    if (flags & RENAME_NOREPLACE) Interfere(s_file);
                    return RealSysCalls().renameat2(fromFd, from, toFd, to, flags);
                };
                break;
            case Moment::kAfterRenaming:
                Sys().renameat2 = [](int fromFd, const char* from, int toFd, const char* to,
                                     unsigned flags) {
                    const int renamed = RealSysCalls().renameat2(fromFd, from, toFd, to, flags);
                    if (renamed == 0 && std::string(from) == "file")
                        Interfere("/proc/self/fd/" + std::to_string(toFd) + "/" + to);
                    return renamed;
                };
                break;
        }
    }

    // Once per test: a writer whose opening waits on the lease, or a change of the file, which
    // is at path now. s_expected gets what the file holds then.
    static void Interfere(const std::string& path) {
        if (s_done) return;
        s_done = true;
        s_expected = s_content;
        if (s_change != Change::kWriter) {
            ChangeKeepingTimes(path);
            return;
        }
        if (!s_leased) {
            std::ofstream(path, std::ios::app) << "more";
            s_expected += "more";
            return;
        }
        struct stat status;
        if (lstat(path.c_str(), &status) != 0) std::abort();
        // The path through this process's descriptor table, which the writer inherits.
        s_writer = std::make_unique<ForkedChild>([path](const std::function<void()>&) {
            const int fd = open(path.c_str(), O_WRONLY);
            _exit(fd >= 0 ? 0 : 1);
        });
        while (!LeaseIsBreaking(status.st_ino)) usleep(1000);
    }

    static void ChangeKeepingTimes(const std::string& path) {
        struct stat before;
        if (lstat(path.c_str(), &before) != 0) std::abort();
        s_expected[0] ^= 1;
        const std::string written =
            s_change == Change::kReplacedKeepingTimes ? s_file + ".new" : path;
        if (s_change == Change::kReplacedKeepingTimes) {
            WriteFile(written, s_expected);
        } else {
            std::fstream(written, std::ios::in | std::ios::out | std::ios::binary)
                .write(s_expected.data(), 1);
        }
        const struct timespec times[2] = {before.st_atim, before.st_mtim};
        if (utimensat(AT_FDCWD, written.c_str(), times, 0) != 0) std::abort();
        if (written != path && rename(written.c_str(), path.c_str()) != 0) std::abort();
    }

    ~GiveWayTest() override {
        s_writer.reset();
        s_done = false;
    }

    TempDir m_sourceRoot{"/tmp"};
    TempDir m_destinationRoot;
    const std::string m_source;
    const std::string m_destination;
    const TestSettings m_settings;
    const std::string m_content = MakeContent(10 << 20, 5);
    ScopedSysCalls m_restoreSysCalls;
    static inline std::string s_file;
    static inline std::string s_content;
    static inline std::string s_expected;
    static inline Change s_change = Change::kWriter;
    static inline bool s_leased = false;
    static inline bool s_done = false;
    static inline std::unique_ptr<ForkedChild> s_writer;
};

TEST_P(GiveWayTest, SourceStaysAndMovesNextTime) {
    EXPECT_EQ(RunCycle(m_settings), CycleEvents(m_settings, {{"file", false}}));
    ASSERT_TRUE(s_done);
    if (s_writer) {
        EXPECT_EQ(s_writer->Wait(), 0);  // its opening went through after the move
    }
    const std::string expected = s_expected;
    EXPECT_EQ(ReadFile(s_file), expected);
    EXPECT_EQ(ListFolder(m_destination),
              GetParam().copyStays ? std::vector<std::string>{"file"} : std::vector<std::string>{});

    EXPECT_EQ(RunCycle(m_settings), CycleEvents(m_settings, {{"file", true}}));
    EXPECT_EQ(ReadFile(m_destination + "/file"), expected);
    EXPECT_EQ(ListFolder(m_source), std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(Cases, GiveWayTest, ::testing::ValuesIn(kGiveWayCases),
                         [](const auto& info) { return std::string(info.param.label); });

}  // namespace

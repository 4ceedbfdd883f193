#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <functional>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "MoverTestSupport.h"
#include "mover/CMoveJournal.h"
#include "mover/CScanCycle.h"
#include "platform/SysCalls.h"
#include "support/PrivateMount.h"
#include "support/TestSupport.h"

namespace {

// The program is killed with SIGKILL at one moment of a cycle that moves files across file
// systems. A forked copy of the test runs the cycle and stops at that moment, after the call
// named, until the kill comes.
struct KillPoint {
    const char* label;
    void (*install)();
};

std::function<void()> g_ready;

// Tells the test the moment has come and waits for the kill.
[[noreturn]] void StopHere() {
    g_ready();
    for (;;) pause();
}

bool IsTemporary(const char* name) {
    return std::string(name).rfind(".sorvane-", 0) == 0;
}

bool AnyEntry(int, const char*) {
    return true;
}

bool IsLink(int folderFd, const char* name) {
    struct stat status;
    return fstatat(folderFd, name, &status, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(status.st_mode);
}

// Which entries the moments of names and deletes are about: every entry, or in the tests of
// links only the link, so that the files around it pass.
bool (*g_concerns)(int folderFd, const char* name) = AnyEntry;

// 0 for no file.
ino_t InodeOf(const std::string& path) {
    struct stat status;
    return lstat(path.c_str(), &status) == 0 ? status.st_ino : 0;
}

bool IsFolder(int fd) {
    struct stat status;
    return fstat(fd, &status) == 0 && S_ISDIR(status.st_mode);
}

// Where the copy gets its final name: linked there from a file without a name, or renamed
// there from its private name where the file system has no files without names (FUSE).
int NameCopyAndStop(int fromFd, const char* from, int toFd, const char* to, int flags) {
    const int linked = RealSysCalls().linkat(fromFd, from, toFd, to, flags);
    if (linked == 0 && !IsTemporary(to) && g_concerns(toFd, to)) StopHere();
    return linked;
}

// Renames between a private name and a final one: the naming of the copy in the destination, or
// the parking of the source before its delete. A rename that fails (RENAME_NOREPLACE on sshfs)
// is tried again another way and is not the moment.
template <bool toPrivateName>
int RenameAndStop(int fromFd, const char* from, int toFd, const char* to, unsigned flags) {
    const int renamed = RealSysCalls().renameat2(fromFd, from, toFd, to, flags);
    if (renamed == 0 && IsTemporary(to) == toPrivateName && IsTemporary(from) != toPrivateName &&
        g_concerns(toFd, to))
        StopHere();
    return renamed;
}

// A link's copy made under its private name.
const KillPoint kCopyCreated = {
    "CopyCreated", [] {
        Sys().symlinkat = [](const char* target, int folderFd, const char* name) {
            const int made = RealSysCalls().symlinkat(target, folderFd, name);
            if (made == 0) StopHere();
            return made;
        };
    }};
const KillPoint kCopyNamed = {"CopyNamed", [] {
                                  Sys().linkat = NameCopyAndStop;
                                  Sys().renameat2 = RenameAndStop<false>;
                              }};
const KillPoint kSourceParked = {"SourceParked", [] { Sys().renameat2 = RenameAndStop<true>; }};
const KillPoint kSourceDeleted = {
    "SourceDeleted", [] {
        Sys().unlinkat = [](int folderFd, const char* path, int flags) {
            const bool concerned = IsTemporary(path) && g_concerns(folderFd, path);
            const int removed = RealSysCalls().unlinkat(folderFd, path, flags);
            if (concerned) StopHere();
            return removed;
        };
    }};

const KillPoint kFileKillPoints[] = {
    {"FirstChunkCopied",
     [] {
         Sys().sendfile = [](int out, int in, off_t* offset, std::size_t count) -> ssize_t {
             RealSysCalls().sendfile(out, in, offset, count);
             StopHere();
         };
     }},
    {"CopySynced",
     [] {
         Sys().fsync = [](int fd) {
             RealSysCalls().fsync(fd);
             if (!IsFolder(fd)) StopHere();
             return 0;
         };
     }},
    kCopyNamed,
    kSourceParked,
    kSourceDeleted,
    {"SecondFileCopying",
     [] {
         Sys().sendfile = [](int out, int in, off_t* offset, std::size_t count) {
             static ino_t s_file = 0;
             static int s_files = 0;
             static int s_calls = 0;
             struct stat status;
             fstat(in, &status);
             if (status.st_ino != s_file) {
                 ++s_files;
                 s_calls = 0;
             }
             s_file = status.st_ino;
             const ssize_t sent = RealSysCalls().sendfile(out, in, offset, count);
             if (s_files == 2 && ++s_calls == 2) StopHere();
             return sent;
         };
     }},
};

// The moments between the copy's naming and the source's delete: a next cycle that does not
// recognise the copy delivers the file a second time.
bool CopyNamedSourceKept(const KillPoint& point) {
    const std::string label = point.label;
    return label == kCopyNamed.label || label == kSourceParked.label;
}

// The kind of file system the destination folder is on; the source is always on tmpfs, so that
// every move is a copy.
struct DestinationKind {
    const char* label;
    // Mounts a file system of this kind on the empty folder at, with whatever it needs kept in
    // the folder scratch; none for the file system of scratch itself.
    PrivateMount (*mount)(const std::string& scratch, const std::string& at);
};

const DestinationKind kDestinationKinds[] = {
    {"Ext4", nullptr},  // /tmp, where the syncs matter
    {"Exfat",
     [](const std::string& scratch, const std::string& at) {
         return PrivateMount::Exfat(scratch + "/image", at, off_t(256) << 20);
     }},
    {"Sshfs",
     [](const std::string& scratch, const std::string& at) {
         mkdir((scratch + "/server").c_str(), 0755);
         return PrivateMount::Sshfs(scratch + "/server", at);
     }},
};

using CrashCase = std::tuple<KillPoint, DestinationKind, OnConflict>;

// Every moment on every kind of destination; where the file could be delivered twice, also with
// arrivals given new names, where a second delivery shows as a second file.
std::vector<CrashCase> CrashCases() {
    std::vector<CrashCase> cases;
    for (const DestinationKind& kind : kDestinationKinds) {
        for (const KillPoint& point : kFileKillPoints) {
            cases.emplace_back(point, kind, OnConflict::kReplace);
            if (CopyNamedSourceKept(point)) cases.emplace_back(point, kind, OnConflict::kRename);
        }
    }
    return cases;
}

std::string ConflictSuffix(OnConflict onConflict) {
    return onConflict == OnConflict::kRename ? "_Renamed" : "";
}

std::string CaseName(const testing::TestParamInfo<CrashCase>& info) {
    const auto& [point, kind, onConflict] = info.param;
    return std::string(point.label) + "_" + kind.label + ConflictSuffix(onConflict);
}

// Runs a cycle in a forked copy of the test, which stops at the moment point gives, and kills it
// there.
void KillCycleAt(const KillPoint& point, const TestSettings& settings) {
    ForkedChild program([&](const std::function<void()>& ready) {
        g_ready = ready;
        point.install();
        RunCycle(settings);
    });
    ASSERT_TRUE(program.WaitReady()) << "the cycle ended before the moment came";
    program.Kill();
}

class CrashTest : public ::testing::TestWithParam<CrashCase> {
protected:
    CrashTest() {
        mkdir(m_source.c_str(), 0755);
        mkdir(m_destination.c_str(), 0755);
        const DestinationKind& kind = std::get<DestinationKind>(GetParam());
        if (kind.mount) m_mount.emplace(kind.mount(m_destinationRoot.Path(), m_destination));
        for (int i = 0; i < 3; ++i) {
            m_contents.push_back(MakeContent(24 << 20, 10 + i));
            WriteFile(m_source + "/" + Name(i), m_contents.back());
        }
    }

    static std::string Name(int i) { return "large" + std::to_string(i); }

    TestSettings Settings(const std::string& wildcard) const {
        return TestSettings(m_source, m_destination, wildcard)
            .Conflict(std::get<OnConflict>(GetParam()));
    }

    TempDir m_sourceRoot{"/dev/shm"};
    TempDir m_destinationRoot{"/tmp"};
    const std::string m_source = m_sourceRoot / "in";
    const std::string m_destination = m_destinationRoot / "out";
    std::optional<PrivateMount> m_mount;
    std::vector<std::string> m_contents;
};

// Whatever the moment, every file is whole under its own name in the source or the
// destination, and the destination shows no part of a file under a final name.
TEST_P(CrashTest, EveryFileStaysWholeInOnePlace) {
    if (m_mount && !m_mount->Mounted()) GTEST_SKIP() << m_mount->Reason();
    const TestSettings settings = Settings("*");
    KillCycleAt(std::get<KillPoint>(GetParam()), settings);
    if (HasFatalFailure()) return;

    for (int i = 0; i < 3; ++i) {
        const std::string inSource = m_source + "/" + Name(i);
        const std::string inDestination = m_destination + "/" + Name(i);
        EXPECT_TRUE(FileExists(inSource) || FileExists(inDestination)) << Name(i);
        EXPECT_TRUE(!FileExists(inSource) || ReadFile(inSource) == m_contents[i]) << Name(i);
        EXPECT_TRUE(!FileExists(inDestination) || ReadFile(inDestination) == m_contents[i])
            << Name(i);
    }
    for (const std::string& name : ListFolder(m_destination))
        EXPECT_TRUE(name.rfind("large", 0) == 0 || name.rfind(".sorvane-", 0) == 0) << name;
    // A file left in both folders was delivered: the next cycle deletes its source rather than
    // deliver it again.
    std::vector<ino_t> delivered(3, 0);
    for (int i = 0; i < 3; ++i)
        if (FileExists(m_source + "/" + Name(i)))
            delivered[i] = InodeOf(m_destination + "/" + Name(i));

    // The next cycle finishes the work and clears away what the killed one held under private
    // names: a copy not yet named, a source parked to be deleted.
    RunCycle(Settings("large*"));
    EXPECT_EQ(ListFolder(m_source), std::vector<std::string>{});
    EXPECT_EQ(ListFolder(m_destination), (std::vector<std::string>{Name(0), Name(1), Name(2)}));
    for (int i = 0; i < 3; ++i) {
        EXPECT_TRUE(ReadFile(m_destination + "/" + Name(i)) == m_contents[i]) << Name(i);
        if (delivered[i]) {
            EXPECT_EQ(InodeOf(m_destination + "/" + Name(i)), delivered[i]) << Name(i);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Moments, CrashTest, ::testing::ValuesIn(CrashCases()), CaseName);

// The moments of a link's move: its copy made under a private name, named, the source link
// parked, deleted.
const KillPoint kLinkKillPoints[] = {kCopyCreated, kCopyNamed, kSourceParked, kSourceDeleted};

using LinkCrashCase = std::tuple<KillPoint, OnConflict>;

class LinkCrashTest : public ::testing::TestWithParam<LinkCrashCase> {
protected:
    LinkCrashTest() {
        mkdir(m_source.c_str(), 0755);
        mkdir(m_destination.c_str(), 0755);
        WriteFile(m_source + "/before", "before");
        symlink(kTarget, (m_source + "/link").c_str());
        WriteFile(m_source + "/later", "later");
        g_concerns = IsLink;
    }
    ~LinkCrashTest() override { g_concerns = AnyEntry; }

    static constexpr const char* kTarget = "../elsewhere/target";
    TempDir m_sourceRoot{"/dev/shm"};
    TempDir m_destinationRoot{"/tmp"};
    const std::string m_source = m_sourceRoot / "in";
    const std::string m_destination = m_destinationRoot / "out";
};

std::string LinkTarget(const std::string& path) {
    char target[4096];
    const ssize_t length = readlink(path.c_str(), target, sizeof target);
    return length < 0 ? "" : std::string(target, std::size_t(length));
}

// Whatever step of the link's copy the kill comes at, the next cycle leaves the link in one
// place, and nothing under a private name in either folder; with new names for arrivals, a
// link delivered twice would show as a second link.
TEST_P(LinkCrashTest, TheLinkEndsInOnePlace) {
    const TestSettings settings =
        TestSettings(m_source, m_destination, "*").Conflict(std::get<OnConflict>(GetParam()));
    KillCycleAt(std::get<KillPoint>(GetParam()), settings);
    if (HasFatalFailure()) return;

    RunCycle(settings);
    EXPECT_EQ(ListFolder(m_source), std::vector<std::string>{});
    EXPECT_EQ(ListFolder(m_destination), (std::vector<std::string>{"before", "later", "link"}));
    EXPECT_EQ(LinkTarget(m_destination + "/link"), kTarget);
}

INSTANTIATE_TEST_SUITE_P(Moments, LinkCrashTest,
                         ::testing::Combine(::testing::ValuesIn(kLinkKillPoints),
                                            ::testing::Values(OnConflict::kReplace,
                                                              OnConflict::kRename)),
                         [](const auto& info) {
                             return std::string(std::get<KillPoint>(info.param).label) +
                                    ConflictSuffix(std::get<OnConflict>(info.param));
                         });

// The same moments for files in a subfolder two levels down, each moved into the same subfolder
// of the destination: what the killed cycle left is found by the folders it was moving between,
// as at the top.
class SubfolderCrashTest : public ::testing::TestWithParam<std::tuple<KillPoint, OnConflict>> {
protected:
    SubfolderCrashTest() {
        mkdir(m_source.c_str(), 0755);
        mkdir((m_source + "/a").c_str(), 0755);
        mkdir(m_folder.c_str(), 0755);
        mkdir(m_destination.c_str(), 0755);
        for (int i = 0; i < 3; ++i) {
            m_contents.push_back(MakeContent(24 << 20, 20 + i));
            WriteFile(m_folder + "/large" + std::to_string(i), m_contents.back());
        }
    }

    TestSettings Settings() const {
        return TestSettings(m_source, m_destination, "*")
            .Conflict(std::get<OnConflict>(GetParam()))
            .Recursive();
    }

    TempDir m_sourceRoot{"/dev/shm"};
    TempDir m_destinationRoot{"/tmp"};
    const std::string m_source = m_sourceRoot / "in";
    const std::string m_folder = m_source + "/a/b";
    const std::string m_destination = m_destinationRoot / "out";
    std::vector<std::string> m_contents;
};

TEST_P(SubfolderCrashTest, EveryFileEndsWholeInItsSubfolder) {
    KillCycleAt(std::get<KillPoint>(GetParam()), Settings());
    if (HasFatalFailure()) return;

    RunCycle(Settings());
    EXPECT_EQ(ListFolder(m_folder), std::vector<std::string>{});
    EXPECT_EQ(ListFolder(m_destination), std::vector<std::string>{"a"});
    EXPECT_EQ(ListFolder(m_destination + "/a/b"),
              (std::vector<std::string>{"large0", "large1", "large2"}));
    for (int i = 0; i < 3; ++i) {
        const std::string name = "large" + std::to_string(i);
        EXPECT_TRUE(ReadFile(m_destination + "/a/b/" + name) == m_contents[i]) << name;
    }
    EXPECT_EQ(ListFolder(CMoveJournal::Path()), std::vector<std::string>{});
}

// The next cycle walks no subfolder (Recursive=0, or Exclude names the folder now): the record
// names its folder, so the cycle's own folders still reach it, and each file ends whole in one
// folder, with nothing private left in either.
TEST_P(SubfolderCrashTest, RecoveredWhenTheFolderIsNoLongerWalked) {
    KillCycleAt(std::get<KillPoint>(GetParam()), Settings());
    if (HasFatalFailure()) return;

    const TestSettings settings[] = {
        TestSettings(m_source, m_destination, "*").Conflict(std::get<OnConflict>(GetParam())),
        Settings().Exclude({"b"}),
    };
    RunCycle(settings[std::get<OnConflict>(GetParam()) == OnConflict::kRename ? 1 : 0]);
    EXPECT_EQ(ListFolder(CMoveJournal::Path()), std::vector<std::string>{});
    const std::vector<std::string> left = ListFolder(m_folder);
    const std::vector<std::string> moved = ListFolder(m_destination + "/a/b");
    EXPECT_EQ(left.size() + moved.size(), 3u);
    for (int i = 0; i < 3; ++i) {
        const std::string name = "large" + std::to_string(i);
        const bool inSource = std::count(left.begin(), left.end(), name) == 1;
        EXPECT_NE(inSource, std::count(moved.begin(), moved.end(), name) == 1) << name;
        const std::string path = inSource ? m_folder + "/" + name : m_destination + "/a/b/" + name;
        EXPECT_TRUE(ReadFile(path) == m_contents[i]) << path;
    }
}

INSTANTIATE_TEST_SUITE_P(Moments, SubfolderCrashTest,
                         ::testing::Combine(::testing::ValuesIn(kFileKillPoints),
                                            ::testing::Values(OnConflict::kReplace,
                                                              OnConflict::kRename)),
                         [](const auto& info) {
                             return std::string(std::get<KillPoint>(info.param).label) +
                                    ConflictSuffix(std::get<OnConflict>(info.param));
                         });

// A record written before records named their folder, its line ending at the last name's length,
// is of the source folder itself: the next cycle still finishes what it says, rather than deliver
// the file a second time under a new name.
TEST(JournalRecordTest, ARecordWithoutItsFolderIsOfTheSourceFolder) {
    TempDir sourceRoot("/dev/shm"), destinationRoot("/tmp");
    const std::string source = sourceRoot / "in", destination = destinationRoot / "out";
    mkdir(source.c_str(), 0755);
    mkdir(destination.c_str(), 0755);
    const std::string content = MakeContent(24 << 20, 7);
    WriteFile(source + "/large", content);
    const TestSettings settings =
        TestSettings(source, destination, "*").Conflict(OnConflict::kRename);
    const auto copyNamed = std::find_if(
        std::begin(kFileKillPoints), std::end(kFileKillPoints),
        [](const KillPoint& point) { return std::string(point.label) == "CopyNamed"; });
    ASSERT_NE(copyNamed, std::end(kFileKillPoints));
    KillCycleAt(*copyNamed, settings);
    if (::testing::Test::HasFatalFailure()) return;

    const std::vector<std::string> records = ListFolder(CMoveJournal::Path());
    ASSERT_EQ(records.size(), 1u);
    const std::string path = CMoveJournal::Path() + "/" + records[0];
    std::string record = ReadFile(path);
    const std::size_t lineEnd = record.find('\n');
    ASSERT_EQ(record.substr(lineEnd - 2, 2), " 0") << "the folder's length ends the line";
    record.erase(lineEnd - 2, 2);
    WriteFile(path, record);

    RunCycle(settings);
    EXPECT_EQ(ListFolder(CMoveJournal::Path()), std::vector<std::string>{});
    EXPECT_EQ(ListFolder(source), std::vector<std::string>{});
    EXPECT_EQ(ListFolder(destination), std::vector<std::string>{"large"});
    EXPECT_TRUE(ReadFile(destination + "/large") == content);
}

// A kill after any one system call of a cycle that copies a batch of small files: every call is
// counted, and the cycle stops after the one numbered g_killAfter.
int g_killAfter = 0;
int g_calls = 0;

template <auto kCall>
struct CountedCall;
template <typename Result, typename... Args, Result (*SysCalls::*kCall)(Args...)>
struct CountedCall<kCall> {
    static Result Call(Args... args) {
        const Result result = (RealSysCalls().*kCall)(args...);
        if (++g_calls == g_killAfter) StopHere();
        return result;
    }
};

void CountEveryCall() {
#define SORVANE_COUNT(call) Sys().call = CountedCall<&SysCalls::call>::Call
    SORVANE_COUNT(open);
    SORVANE_COUNT(openat);
    SORVANE_COUNT(close);
    SORVANE_COUNT(read);
    SORVANE_COUNT(write);
    SORVANE_COUNT(pread);
    SORVANE_COUNT(pwrite);
    SORVANE_COUNT(ftruncate);
    SORVANE_COUNT(fsync);
    SORVANE_COUNT(renameat2);
    SORVANE_COUNT(linkat);
    SORVANE_COUNT(unlinkat);
    SORVANE_COUNT(flock);
    SORVANE_COUNT(mkdir);
    SORVANE_COUNT(mkdirat);
    SORVANE_COUNT(fstat);
    SORVANE_COUNT(fstatat);
    SORVANE_COUNT(faccessat);
    SORVANE_COUNT(fcntl);
    SORVANE_COUNT(ioctl);
    SORVANE_COUNT(copy_file_range);
    SORVANE_COUNT(sendfile);
    SORVANE_COUNT(fchown);
    SORVANE_COUNT(fchownat);
    SORVANE_COUNT(fchmod);
    SORVANE_COUNT(futimens);
    SORVANE_COUNT(utimensat);
    SORVANE_COUNT(readlinkat);
    SORVANE_COUNT(symlinkat);
    SORVANE_COUNT(fdopendir);
    SORVANE_COUNT(readdir);
    SORVANE_COUNT(closedir);
    SORVANE_COUNT(sync_file_range);
    SORVANE_COUNT(fgetxattr);
    SORVANE_COUNT(fsetxattr);
    SORVANE_COUNT(lseek);
    SORVANE_COUNT(syncfs);
    SORVANE_COUNT(inotify_init1);
    SORVANE_COUNT(inotify_add_watch);
    SORVANE_COUNT(fstatfs);
#undef SORVANE_COUNT
}

// Small files go from ext4 to tmpfs, or to exFAT through FUSE, where copies have private names.
const DestinationKind kBatchDestinations[] = {{"Tmpfs", nullptr}, kDestinationKinds[1]};

using BatchCrashCase = std::tuple<DestinationKind, OnConflict>;

class BatchCrashTest : public ::testing::TestWithParam<BatchCrashCase> {
protected:
    BatchCrashTest() {
        mkdir(m_source.c_str(), 0755);
        mkdir(m_destination.c_str(), 0755);
        const DestinationKind& kind = std::get<DestinationKind>(GetParam());
        if (kind.mount) m_mount.emplace(kind.mount(m_destinationRoot.Path(), m_destination));
        for (int i = 0; i < kFiles; ++i) m_contents.push_back(MakeContent(1024, 20 + i));
    }

    static constexpr int kFiles = 4;
    static std::string Name(int i) { return "small" + std::to_string(i); }

    std::vector<std::string> Names() const {
        std::vector<std::string> names;
        for (int i = 0; i < kFiles; ++i) names.push_back(Name(i));
        return names;
    }

    TempDir m_sourceRoot{"/tmp"};
    TempDir m_destinationRoot{"/dev/shm"};
    const std::string m_source = m_sourceRoot / "in";
    const std::string m_destination = m_destinationRoot / "out";
    std::optional<PrivateMount> m_mount;
    std::vector<std::string> m_contents;
};

// Killed after any system call of the cycle, before, in or after its batch, every file is whole
// under its own name in the source or the destination; the next cycle delivers each exactly once
// (with arrivals given new names, a second delivery would show as a second file) and leaves
// nothing under a private name, nor a record in the journal.
TEST_P(BatchCrashTest, EveryFileStaysWholeInOnePlace) {
    if (m_mount && !m_mount->Mounted()) GTEST_SKIP() << m_mount->Reason();
    const TestSettings settings =
        TestSettings(m_source, m_destination, "*").Conflict(std::get<OnConflict>(GetParam()));
    for (int call = 1;; ++call) {
        SCOPED_TRACE("killed after system call " + std::to_string(call));
        for (int i = 0; i < kFiles; ++i) WriteFile(m_source + "/" + Name(i), m_contents[i]);
        ForkedChild program([&](const std::function<void()>& ready) {
            g_ready = ready;
            g_killAfter = call;
            CountEveryCall();
            RunCycle(settings);
        });
        const bool killed = program.WaitReady();
        program.Kill();

        for (int i = 0; i < kFiles; ++i) {
            const std::string inSource = m_source + "/" + Name(i);
            const std::string inDestination = m_destination + "/" + Name(i);
            ASSERT_TRUE(FileExists(inSource) || FileExists(inDestination)) << Name(i);
            ASSERT_TRUE(!FileExists(inSource) || ReadFile(inSource) == m_contents[i]) << Name(i);
            ASSERT_TRUE(!FileExists(inDestination) || ReadFile(inDestination) == m_contents[i])
                << Name(i);
        }
        RunCycle(settings);
        ASSERT_EQ(ListFolder(m_source), std::vector<std::string>{});
        ASSERT_EQ(ListFolder(m_destination), Names());
        for (int i = 0; i < kFiles; ++i)
            ASSERT_EQ(ReadFile(m_destination + "/" + Name(i)), m_contents[i]) << Name(i);
        ASSERT_EQ(ListFolder(CMoveJournal::Path()), std::vector<std::string>{});
        if (!killed) break;
        for (int i = 0; i < kFiles; ++i) unlink((m_destination + "/" + Name(i)).c_str());
    }
}

INSTANTIATE_TEST_SUITE_P(EveryCall, BatchCrashTest,
                         ::testing::Combine(::testing::ValuesIn(kBatchDestinations),
                                            ::testing::Values(OnConflict::kReplace,
                                                              OnConflict::kRename)),
                         [](const auto& info) {
                             return std::string(std::get<DestinationKind>(info.param).label) +
                                    ConflictSuffix(std::get<OnConflict>(info.param));
                         });

}  // namespace

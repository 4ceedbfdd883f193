#include <errno.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "MoverTestSupport.h"
#include "config/CSettings.h"
#include "mover/CScanCycle.h"
#include "platform/Clock.h"
#include "platform/SysCalls.h"
#include "support/PrivateMount.h"
#include "support/TestSupport.h"
#include "support/TestUser.h"

namespace {

// Folders that other users of the machine may reach and write in, as shared drop folders are:
// a source on ext4 and destinations on ext4 and on tmpfs.
struct Shared {
    TempDir ext4{"/tmp"};
    TempDir tmpfs{"/dev/shm"};
    const std::string source = ext4 / "in";
    const std::string within = ext4 / "out";
    const std::string across = tmpfs / "out";

    explicit Shared(mode_t mode = 0777) {
        for (const std::string& root : {ext4.Path(), tmpfs.Path()}) chmod(root.c_str(), 0755);
        for (const std::string& folder : {source, within, across}) {
            mkdir(folder.c_str(), 0755);
            chmod(folder.c_str(), mode);
        }
    }
    std::string In(const std::string& name) const { return source + "/" + name; }

    // An exFAT file system at exfat, as on a USB disk.
    PrivateMount MountExfat() const {
        mkdir(exfat.c_str(), 0755);
        return PrivateMount::Exfat(tmpfs / "image", exfat);
    }
    const std::string exfat = tmpfs / "exfat";
};

// The events of one cycle run by a forked child that has become the user, read back through a
// pipe as lines of type and text.
std::vector<Event> RunCycleAs(const TestUser& user, const TestSettings& settings,
                              std::time_t (*clock)() = nullptr) {
    FILE* pipe = std::tmpfile();
    const int status = user.Run([&] {
        if (clock) SetClock(clock);
        for (const Event& event : RunCycle(settings))
            std::fprintf(pipe, "%d %s\n", event.type, event.text.c_str());
        std::fflush(pipe);
        return 0;
    });
    std::vector<Event> events;
    if (status != 0) return events;
    std::rewind(pipe);
    char line[4096];
    while (std::fgets(line, sizeof line, pipe)) {
        std::string text(line + 2);
        text.pop_back();
        events.push_back({line[0] - '0', text});
    }
    std::fclose(pipe);
    return events;
}

std::time_t TenSecondsOn() {
    return std::time(nullptr) + 10;
}

// Writes content to path as the user; the file is then the user's.
void WriteAs(const TestUser& user, const std::string& path, const std::string& content) {
    ASSERT_EQ(user.Run([&] {
        std::ofstream(path, std::ios::binary | std::ios::app) << content;
        return 0;
    }),
              0);
}

// openat as on a file system that makes no files without a name (exFAT, NFS).
int OpenAtWithoutUnnamedFiles(int dirFd, const char* path, int flags, mode_t mode) {
    if ((flags & O_TMPFILE) == O_TMPFILE) return errno = EOPNOTSUPP, -1;
    return RealSysCalls().openat(dirFd, path, flags, mode);
}

std::string g_victim;
std::string g_destination;

// 1. Names like those of the program's own temporary copies are kept for them: one in the
// source, which may be a source parked by a mover, is never moved; one a user keeps in the
// destination is never removed.
void TemporaryNamesBelongToUsers() {
    const Shared shared;
    const std::string name = ".sorvane-4242-7.tmp";
    WriteFile(shared.In(name), "a user's file");
    WriteFile(shared.across + "/.sorvane-4242-8.tmp", "kept in the destination");
    const TestSettings settings(shared.source, shared.across, "*.tmp");
    EXPECT_EQ(RunCycle(settings), CycleEvents(settings, {}));
    RunCycle(settings);
    EXPECT_EQ(ReadFile(shared.In(name)), "a user's file");
    EXPECT_EQ(ReadFile(shared.across + "/.sorvane-4242-8.tmp"), "kept in the destination");
}

// 1. A user who takes the names the mover would give its copies and parked files, before it
// does, neither stops the move nor makes the file arrive twice.
void PrivateNamesTakenFirst() {
    const Shared shared;
    WriteFile(shared.In("report"), "to be moved once");
    WriteFile(shared.ext4 / "planted", "");
    const std::string prefix = ".sorvane-" + std::to_string(getpid()) + "-";
    for (int n = 0; n < 5000; ++n) {
        const std::string name = prefix + std::to_string(n) + ".tmp";
        ASSERT_EQ(link((shared.ext4 / "planted").c_str(), shared.In(name).c_str()), 0);
    }
    const TestSettings settings(shared.source, shared.across, "report");
    EXPECT_EQ(RunCycle(settings), CycleEvents(settings, {{"report", true}}));
    EXPECT_EQ(RunCycle(settings), CycleEvents(settings, {}));
    EXPECT_EQ(ListFolder(shared.across), std::vector<std::string>{"report"});
    EXPECT_EQ(ListFolder(shared.source).size(), 5000u);
}

// 1. On exFAT, which refuses copies without a name, a mover killed in the middle of a copy
// leaves it under its private name; the next cycle knows it by its record and removes it.
std::function<void()> g_ready;

void CopyOfAKilledMoverOnExfat() {
    const Shared shared;
    const std::string mountPoint = shared.exfat;
    const PrivateMount exfat = shared.MountExfat();
    if (!exfat.Mounted()) GTEST_SKIP() << exfat.Reason();
    const std::string content = MakeContent(8 << 20, 8);
    WriteFile(shared.In("big"), content);
    const TestSettings settings(shared.source, mountPoint, "*");
    ForkedChild mover([&](const std::function<void()>& ready) {
        g_ready = ready;
        Sys().sendfile = [](int out, int in, off_t* offset, std::size_t count) -> ssize_t {
            RealSysCalls().sendfile(out, in, offset, std::min<std::size_t>(count, 1 << 20));
            g_ready();
            for (;;) pause();
        };
        RunCycle(settings);
    });
    ASSERT_TRUE(mover.WaitReady());
    mover.Kill();
    ASSERT_EQ(ListFolder(mountPoint).size(), 1u);
    EXPECT_TRUE(ListFolder(mountPoint)[0].starts_with(".sorvane-"));

    EXPECT_EQ(RunCycle(settings), CycleEvents(settings, {{"big", true}}));
    EXPECT_EQ(ListFolder(mountPoint), std::vector<std::string>{"big"});
    EXPECT_EQ(ReadFile(mountPoint + "/big"), content);
}

// 2. A user swaps the copy under its private name for a link to a file of root's while the
// copy is written (on a file system that gives copies no unnamed start): the owner and bits
// go to the copy's descriptor only, the victim stays as it was, and the move fails safely.
void CopySwappedForALink() {
    const Shared shared;
    g_victim = shared.ext4 / "victim";
    g_destination = shared.across;
    WriteFile(g_victim, "root's secret");
    chmod(g_victim.c_str(), 0600);
    WriteFile(shared.In("file"), "payload");
    chown(shared.In("file").c_str(), 1234, 1234);
    chmod(shared.In("file").c_str(), 04777);
    const ScopedSysCalls restore;
    Sys().openat = OpenAtWithoutUnnamedFiles;
    Sys().fchown = [](int fd, uid_t owner, gid_t group) {
        for (const std::string& name : ListFolder(g_destination)) {
            const std::string path = g_destination + "/" + name;
            unlink(path.c_str());
            symlink(g_victim.c_str(), path.c_str());
        }
        return RealSysCalls().fchown(fd, owner, group);
    };
    const TestSettings settings(shared.source, shared.across, "*");
    EXPECT_EQ(RunCycle(settings), CycleEvents(settings, {{"file", false}}));
    struct stat victim;
    ASSERT_EQ(stat(g_victim.c_str(), &victim), 0);
    EXPECT_EQ(victim.st_mode & 07777, 0600u);
    EXPECT_EQ(victim.st_uid, 0u);
    EXPECT_EQ(ReadFile(g_victim), "root's secret");
    EXPECT_EQ(ReadFile(shared.In("file")), "payload");
    Sys() = RealSysCalls();
    EXPECT_EQ(RunCycle(settings), CycleEvents(settings, {{"file", true}}));
}

// 3. The source folder is renamed and replaced by a link to another folder in the middle of a
// cycle: the cycle goes on in the folder it opened, and takes nothing from the other one.
void FolderSwappedMidCycle() {
    const Shared shared;
    const std::string elsewhere = shared.ext4 / "elsewhere";
    mkdir(elsewhere.c_str(), 0755);
    WriteFile(elsewhere + "/private", "not to be moved");
    for (const char* name : {"a", "b", "c"}) WriteFile(shared.In(name), name);
    RecordingReporter reporter;
    reporter.m_onEvent = [&](const Event& event) {
        if (event.text.rfind("Attempting", 0) != 0 || FileExists(shared.ext4 / "moved")) return;
        rename(shared.source.c_str(), (shared.ext4 / "moved").c_str());
        symlink(elsewhere.c_str(), shared.source.c_str());
    };
    const TestSettings settings(shared.source, shared.within, "*");
    CScanCycle(settings, reporter).Run();
    EXPECT_EQ(reporter.m_events.back(), Count(3));
    EXPECT_EQ(ListFolder(shared.within), (std::vector<std::string>{"a", "b", "c"}));
    EXPECT_EQ(ListFolder(elsewhere), std::vector<std::string>{"private"});
}

// 4. A writer of another user, whose file the mover cannot lease, pauses between writes: the
// file is passed over, without a word, until it has been still for the settle time, and then
// moves whole.
void WriterWithoutALease() {
    const Shared shared;
    const TestUser writer, mover;
    if (!writer.Created() || !mover.Created()) GTEST_SKIP() << writer.Reason() << mover.Reason();
    for (const std::string& destination : {shared.within, shared.across}) {
        SCOPED_TRACE(destination);
        const std::string file = shared.In("scan.pdf");
        WriteAs(writer, file, "page 1;");
        const TestSettings settings(shared.source, destination, "*", 7, 2);
        EXPECT_EQ(RunCycleAs(mover, settings), CycleEvents(settings, {}));
        WriteAs(writer, file, "page 2;");
        EXPECT_EQ(RunCycleAs(mover, settings, TenSecondsOn),
                  CycleEvents(settings, {{"scan.pdf", true}}));
        EXPECT_EQ(ReadFile(destination + "/scan.pdf"), "page 1;page 2;");
    }
}

// 5. A newer file takes the source's name just before the source is deleted, after the copy:
// only the file that was copied may go, so the newer one stays and the move fails.
void NewerFileTakesTheSourceName() {
    const Shared shared;
    g_victim = shared.In("report");
    WriteFile(g_victim, "version 1");
    const ScopedSysCalls restore;
    Sys().renameat2 = [](int fromFd, const char* from, int toFd, const char* to, unsigned flags) {
        static bool s_published = false;
        if ((flags & RENAME_NOREPLACE) && !std::exchange(s_published, true)) {
            WriteFile(g_victim + ".new", "version 2");
            rename((g_victim + ".new").c_str(), g_victim.c_str());
        }
        return RealSysCalls().renameat2(fromFd, from, toFd, to, flags);
    };
    const TestSettings settings(shared.source, shared.across, "*");
    EXPECT_EQ(RunCycle(settings), CycleEvents(settings, {{"report", false}}));
    EXPECT_EQ(ReadFile(g_victim), "version 2");
    EXPECT_EQ(ReadFile(shared.across + "/report"), "version 1");
    EXPECT_EQ(ListFolder(shared.source), std::vector<std::string>{"report"});
}

// 6. The mover may read a file but not delete it (another user's file in a sticky folder):
// it is not copied at all, so it is not delivered again at every cycle.
void SourceThatCannotBeDeleted() {
    const Shared shared(01777);
    const TestUser owner, mover;
    if (!owner.Created() || !mover.Created()) GTEST_SKIP() << owner.Reason() << mover.Reason();
    WriteAs(owner, shared.In("theirs"), "owner's file");
    const TestSettings settings(shared.source, shared.across, "*");
    for (int cycle = 0; cycle < 2; ++cycle)
        EXPECT_EQ(RunCycleAs(mover, settings), CycleEvents(settings, {{"theirs", false}}));
    EXPECT_EQ(ListFolder(shared.across), std::vector<std::string>{});
    EXPECT_EQ(ReadFile(shared.In("theirs")), "owner's file");
}

// 7. Two movers with different destinations share one source: each file arrives exactly once,
// and neither reports the files the other took.
void TwoMoversOneSource() {
    const Shared shared;
    constexpr int kFiles = 400;
    // Large enough that one mover is often still copying a file when the other reaches it.
    const std::string content = MakeContent(64 << 10, 7);
    for (int i = 0; i < kFiles; ++i) WriteFile(shared.In("f" + std::to_string(i)), content);
    std::vector<std::unique_ptr<ForkedChild>> movers;
    for (const std::string& destination : {shared.within, shared.across})
        movers.push_back(
            std::make_unique<ForkedChild>([&, destination](const std::function<void()>&) {
                const TestSettings settings(shared.source, destination, "*");
                int warnings = 0;
                for (int cycle = 0; cycle < 3; ++cycle)
                    for (const Event& event : RunCycle(settings)) warnings += event.type == Warning;
                _exit(warnings);
            }));
    for (const auto& mover : movers) EXPECT_EQ(mover->Wait(), 0) << "warnings, as exit status";
    std::vector<std::string> arrived = ListFolder(shared.within);
    for (const std::string& name : ListFolder(shared.across)) arrived.push_back(name);
    std::sort(arrived.begin(), arrived.end());
    EXPECT_EQ(arrived.size(), std::size_t(kFiles));
    EXPECT_EQ(std::adjacent_find(arrived.begin(), arrived.end()), arrived.end());
    EXPECT_EQ(ListFolder(shared.source), std::vector<std::string>{});
}

// 8. A source path too long for a value is refused, rather than cut to its parent folder
// whose files would then move.
void CutPathRefused() {
    const Shared shared;
    std::string deep = shared.source;
    while (deep.size() < 254) deep += "/sub";
    deep = deep.substr(0, 254);
    ASSERT_EQ(std::system(("mkdir -p '" + deep + "'").c_str()), 0);
    WriteFile(deep + "/parent's file", "stays");
    const std::string ini = shared.ext4 / "long.ini";
    WriteFile(ini, "[General]\nSourcePath=" + deep + "/child\nDestinationPath=" + shared.within +
                       "\nWildCard=*\n");
    std::string refusal;
    CSettings settings;
    EXPECT_FALSE(settings.Read(ini, refusal));
    EXPECT_EQ(refusal,
              "The SourcePath in the [General] section of the configuration file is too long");
}

// 9. A source folder that exists but cannot be listed is out of reach, not empty.
void UnlistableSource() {
    const Shared shared;
    const TestUser mover;
    if (!mover.Created()) GTEST_SKIP() << mover.Reason();
    WriteFile(shared.In("a"), "a");
    chmod(shared.source.c_str(), 0333);
    const TestSettings settings(shared.source, shared.within, "*");
    EXPECT_EQ(RunCycleAs(mover, settings), std::vector<Event>{SourceMissing(shared.source)});
}

// 10. Root moves another user's file onto exFAT, which keeps neither owners nor set-user-ID
// bits and refuses copies without a name: the file moves with its data and modification time,
// and no temporary copy remains.
void AttributesTheDestinationCannotHold() {
    const Shared shared;
    const std::string mountPoint = shared.exfat;
    const PrivateMount exfat = shared.MountExfat();
    if (!exfat.Mounted()) GTEST_SKIP() << exfat.Reason();
    const std::string content = MakeContent(3 << 20, 6);
    WriteFile(shared.In("file"), content);
    chown(shared.In("file").c_str(), 1234, 1234);
    chmod(shared.In("file").c_str(), 04640);
    const struct timespec times[2] = {{1000000000, 0}, {1100000000, 0}};
    utimensat(AT_FDCWD, shared.In("file").c_str(), times, 0);
    const TestSettings settings(shared.source, mountPoint, "*");
    EXPECT_EQ(RunCycle(settings), CycleEvents(settings, {{"file", true}}));
    EXPECT_EQ(ReadFile(mountPoint + "/file"), content);
    struct stat moved;
    ASSERT_EQ(stat((mountPoint + "/file").c_str(), &moved), 0);
    EXPECT_EQ(moved.st_mtim.tv_sec, times[1].tv_sec);
    EXPECT_EQ(ListFolder(mountPoint), std::vector<std::string>{"file"});
    EXPECT_EQ(ListFolder(shared.source), std::vector<std::string>{});
}

// 11. A user's set-user-ID and set-group-ID program, copied by a mover that cannot give the copy
// its owner, would run as the mover: the bits go only where the owner and group follow.
void SetUserIdOnlyWithItsOwner() {
    const Shared shared;
    const TestUser author, mover;
    if (!author.Created() || !mover.Created()) GTEST_SKIP() << author.Reason() << mover.Reason();
    for (const char* name : {"moved by a user", "moved by root without chown"}) {
        WriteFile(shared.In(name), "#!/bin/sh\nid\n");
        ASSERT_EQ(chown(shared.In(name).c_str(), author.Uid(), author.Gid()), 0);
        ASSERT_EQ(chmod(shared.In(name).c_str(), 06755), 0);
    }
    RunCycleAs(mover, TestSettings(shared.source, shared.across, "moved by a user"));
    {
        const ScopedSysCalls restore;
        Sys().fchown = [](int, uid_t, gid_t) { return errno = EPERM, -1; };
        RunCycle(TestSettings(shared.source, shared.across, "moved by root*"));
    }
    const struct {
        const char* name;
        uid_t owner;
    } copies[] = {{"moved by a user", mover.Uid()}, {"moved by root without chown", 0}};
    for (const auto& copy : copies) {
        struct stat moved;
        ASSERT_EQ(lstat((shared.across + "/" + copy.name).c_str(), &moved), 0) << copy.name;
        EXPECT_EQ(moved.st_uid, copy.owner) << copy.name;
        EXPECT_EQ(moved.st_mode, S_IFREG | 0755) << copy.name;
    }
}

struct ListEntry {
    char tag;  // 0x01 owner, 0x02 a user, 0x04 group, 0x08 a group, 0x10 mask, 0x20 others
    char permissions;
    unsigned id = ~0u;
};

// An access list as the kernel stores it in its extended attribute.
std::string AccessList(std::initializer_list<ListEntry> entries) {
    std::string list = {2, 0, 0, 0};
    for (const ListEntry& entry : entries) {
        list += {entry.tag, 0, entry.permissions, 0};
        for (int shift = 0; shift < 32; shift += 8) list += char((entry.id >> shift) & 0xff);
    }
    return list;
}

// The access list of the file at path, empty when it has none.
std::string AccessListOf(const std::string& path) {
    char held[256];
    const ssize_t size = getxattr(path.c_str(), "system.posix_acl_access", held, sizeof held);
    return size > 0 ? std::string(held, std::size_t(size)) : "";
}

// 12. A file shared through an access list has group bits that stand for the list's mask: the
// copy gets the list, or, where it cannot hold one, group bits cut down to the group's entry.
void AccessListNeverWidened() {
    const Shared shared;
    // Owner rw, user 1234 rw, group nothing, mask rw, others nothing: mode 0660.
    const std::string list =
        AccessList({{0x01, 6}, {0x02, 6, 1234}, {0x04, 0}, {0x10, 6}, {0x20, 0}});
    const struct {
        const char* name;
        bool listHeld;
        mode_t mode;
    } cases[] = {{"with its list", true, 0660}, {"where no list is held", false, 0600}};
    for (const auto& c : cases) {
        WriteFile(shared.In(c.name), "shared with one user");
        ASSERT_EQ(chmod(shared.In(c.name).c_str(), 0600), 0);
        ASSERT_EQ(setxattr(shared.In(c.name).c_str(), "system.posix_acl_access", list.data(),
                           list.size(), 0),
                  0)
            << "no access lists on " << shared.source;
        const ScopedSysCalls restore;
        if (!c.listHeld)
            Sys().fsetxattr = [](int, const char*, const void*, std::size_t, int) {
                return errno = EOPNOTSUPP, -1;
            };
        const TestSettings settings(shared.source, shared.across, c.name);
        EXPECT_EQ(RunCycle(settings), CycleEvents(settings, {{c.name, true}}));
        const std::string copy = shared.across + "/" + c.name;
        struct stat moved;
        ASSERT_EQ(lstat(copy.c_str(), &moved), 0) << c.name;
        EXPECT_EQ(moved.st_mode, S_IFREG | c.mode) << c.name;
        EXPECT_EQ(AccessListOf(copy), c.listHeld ? list : "") << c.name;
    }
}

// 13. The destination is a drop box that the mover may enter and write in but not read, so it
// holds the folder as a path only: the copy's new name is made durable all the same, through
// the file system, before the source goes; where that sync fails, the source stays.
void DropBoxDestination() {
    const Shared shared;
    const TestUser mover;
    if (!mover.Created()) GTEST_SKIP() << mover.Reason();
    chmod(shared.across.c_str(), 01733);
    const struct {
        const char* label;
        bool unnamedFiles;  // whether the destination's file system makes files without a name
        bool syncs;         // whether syncfs succeeds
    } cases[] = {
        {"ThroughAFileWithoutAName", true, true},
        {"ThroughTheFolderAbove", false, true},
        {"SyncFails", true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        WriteAs(mover, shared.In(c.label), "dropped");
        const ScopedSysCalls restore;
        if (!c.unnamedFiles) Sys().openat = OpenAtWithoutUnnamedFiles;
        if (!c.syncs) Sys().syncfs = [](int) { return errno = EIO, -1; };
        const TestSettings settings(shared.source, shared.across, c.label);
        EXPECT_EQ(RunCycleAs(mover, settings), CycleEvents(settings, {{c.label, c.syncs}}));
        EXPECT_EQ(ReadFile(shared.across + "/" + c.label), "dropped");
        EXPECT_EQ(FileExists(shared.In(c.label)), !c.syncs);
    }
}

// 14. The destination folder has a default access list that lets another user do anything:
// a copy made there would inherit it, but it gets just what the file had, its own list or none.
void DefaultAccessListNotInherited() {
    const Shared shared;
    const std::string inherited =
        AccessList({{0x01, 7}, {0x02, 7, 1234}, {0x04, 5}, {0x10, 7}, {0x20, 5}});
    ASSERT_EQ(setxattr(shared.across.c_str(), "system.posix_acl_default", inherited.data(),
                       inherited.size(), 0),
              0)
        << "no access lists on " << shared.across;
    const std::string own =
        AccessList({{0x01, 6}, {0x02, 4, 4321}, {0x04, 0}, {0x10, 4}, {0x20, 0}});
    const struct {
        const char* name;
        std::string list;
    } cases[] = {{"without a list", ""}, {"with its own list", own}};
    for (const auto& c : cases) {
        WriteFile(shared.In(c.name), "for the owner and the group");
        ASSERT_EQ(chmod(shared.In(c.name).c_str(), 0640), 0);
        if (!c.list.empty()) {
            ASSERT_EQ(setxattr(shared.In(c.name).c_str(), "system.posix_acl_access", c.list.data(),
                               c.list.size(), 0),
                      0);
        }
        const TestSettings settings(shared.source, shared.across, c.name);
        EXPECT_EQ(RunCycle(settings), CycleEvents(settings, {{c.name, true}}));
        const std::string copy = shared.across + "/" + c.name;
        struct stat moved;
        ASSERT_EQ(lstat(copy.c_str(), &moved), 0) << c.name;
        EXPECT_EQ(moved.st_mode, S_IFREG | 0640) << c.name;
        EXPECT_EQ(AccessListOf(copy), c.list) << c.name;
    }
}

// 15. A user links another user's set-user-ID program into the source: a file of more than
// one link may be such a program, so its copy keeps neither set-ID bit, even with its owner.
void HardLinkedSetIdProgram() {
    const Shared shared;
    const std::string program = shared.ext4 / "program";
    WriteFile(program, "#!/bin/sh\nid\n");
    ASSERT_EQ(chown(program.c_str(), 1234, 1234), 0);
    ASSERT_EQ(chmod(program.c_str(), 06755), 0);
    ASSERT_EQ(link(program.c_str(), shared.In("linked").c_str()), 0);
    const TestSettings settings(shared.source, shared.across, "*");
    EXPECT_EQ(RunCycle(settings), CycleEvents(settings, {{"linked", true}}));
    struct stat moved;
    ASSERT_EQ(lstat((shared.across + "/linked").c_str(), &moved), 0);
    EXPECT_EQ(moved.st_uid, 1234u);
    EXPECT_EQ(moved.st_mode, S_IFREG | 0755);
}

struct HostileCase {
    const char* label;
    void (*run)();
};

const HostileCase kHostileCases[] = {
    {"TemporaryNamesBelongToUsers", TemporaryNamesBelongToUsers},
    {"PrivateNamesTakenFirst", PrivateNamesTakenFirst},
    {"CopyOfAKilledMoverOnExfat", CopyOfAKilledMoverOnExfat},
    {"CopySwappedForALink", CopySwappedForALink},
    {"FolderSwappedMidCycle", FolderSwappedMidCycle},
    {"WriterWithoutALease", WriterWithoutALease},
    {"NewerFileTakesTheSourceName", NewerFileTakesTheSourceName},
    {"SourceThatCannotBeDeleted", SourceThatCannotBeDeleted},
    {"TwoMoversOneSource", TwoMoversOneSource},
    {"CutPathRefused", CutPathRefused},
    {"UnlistableSource", UnlistableSource},
    {"AttributesTheDestinationCannotHold", AttributesTheDestinationCannotHold},
    {"SetUserIdOnlyWithItsOwner", SetUserIdOnlyWithItsOwner},
    {"AccessListNeverWidened", AccessListNeverWidened},
    {"DropBoxDestination", DropBoxDestination},
    {"DefaultAccessListNotInherited", DefaultAccessListNotInherited},
    {"HardLinkedSetIdProgram", HardLinkedSetIdProgram},
};

class HostileFolderTest : public ::testing::TestWithParam<HostileCase> {};

TEST_P(HostileFolderTest, NoFileLostNoStepOutsideTheFolders) {
    GetParam().run();
}

INSTANTIATE_TEST_SUITE_P(Faults, HostileFolderTest, ::testing::ValuesIn(kHostileCases),
                         [](const auto& info) { return std::string(info.param.label); });

}  // namespace

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "support/ChildProcess.h"
#include "support/NotifySocket.h"
#include "support/PrivateMount.h"
#include "support/TestSupport.h"
#include "support/TestUser.h"

namespace {

// The capabilities the system unit leaves the service, as setpriv --bounding-set takes them:
// "CapabilityBoundingSet=CAP_CHOWN CAP_LEASE" gives "-all,+chown,+lease".
std::string UnitBoundingSet() {
    std::ifstream unit(SORVANE_SOURCE_DIR "/dist/systemd/system/sorvane@.service");
    const std::string key = "CapabilityBoundingSet=";
    std::string set = "-all";
    for (std::string line; std::getline(unit, line);) {
        if (line.rfind(key, 0) != 0) continue;
        std::istringstream names(line.substr(key.size()));
        for (std::string name; names >> name;) {
            std::transform(name.begin(), name.end(), name.begin(),
                           [](unsigned char c) { return char(std::tolower(c)); });
            set += ",+" + name.substr(name.rfind("cap_", 0) == 0 ? 4 : 0);
        }
    }
    return set;
}

// A file the other user writes, with this mode; each gets the times of kTimes.
struct UsersFile {
    const char* name;
    mode_t mode;
};

const UsersFile kFiles[] = {
    {"plain.txt", 0644},        {"private.txt", 0600},       {"read-only.txt", 0400},
    {"set-user-id.txt", 04755}, {"set-group-id.txt", 02750},
};

// Distinct access and modification times, to the nanosecond.
const timespec kTimes[2] = {{981173106, 123456789}, {981259506, 987654321}};

bool SameTime(const timespec& a, const timespec& b) {
    return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

// Reads the program's events until the first cycle that moved files has ended, with its
// "N file(s) moved" line, or the guard runs out; the program handles every waiting file in
// that cycle.
bool FirstMovingCycleEnded(ChildProcess& program) {
    for (std::size_t count = 1;; ++count) {
        const std::vector<std::string>& lines = program.WaitForLines(count);
        if (lines.size() < count) return false;
        if (lines.back().find(" file(s) moved") != std::string::npos) return true;
    }
}

}  // namespace

// The system service's mover: root with only the unit's capabilities, no network, no new
// privileges and the unit's umask. It tells the service manager it is ready and stopping, and
// moves another user's files out of that user's private folder into a private folder of the
// same user on another file system, with owner, group, mode (set-ID bits too) and times kept,
// without a warning, but leaves the file the user still has open for writing.
TEST(RestrictedServiceTest, MovesAnotherUsersFilesAcrossFileSystemsWithTheUnitsCapabilities) {
    const TestUser user;
    if (!user.Created()) GTEST_SKIP() << user.Reason();
    TempDir work;
    ASSERT_EQ(chmod(work.Path().c_str(), 0755), 0);
    const std::string source = work / "in";
    const std::string mountPoint = work / "other";
    const std::string destination = mountPoint + "/out";
    ASSERT_EQ(mkdir(mountPoint.c_str(), 0755), 0);
    const PrivateMount otherFileSystem = PrivateMount::Tmpfs(mountPoint, "mode=0755");
    if (!otherFileSystem.Mounted()) GTEST_SKIP() << otherFileSystem.Reason();
    for (const std::string& folder : {source, destination}) {
        ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
        ASSERT_EQ(chown(folder.c_str(), user.Uid(), user.Gid()), 0);
    }

    const int written = user.Run([&] {
        for (const UsersFile& file : kFiles) {
            const int fd = open((source + "/" + file.name).c_str(),
                                O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
            const std::string content = std::string("content of ") + file.name;
            const bool done =
                fd >= 0 && write(fd, content.data(), content.size()) == ssize_t(content.size()) &&
                fchmod(fd, file.mode) == 0 && futimens(fd, kTimes) == 0;
            if (fd >= 0) close(fd);
            if (!done) return 1;
        }
        return 0;
    });
    ASSERT_EQ(written, 0);
    // A file of the user still open for writing: only a lease, which needs CAP_LEASE for
    // another user's file, tells the mover so when the settle time is off.
    const std::string heldOpen = source + "/held-open.txt";
    ASSERT_EQ(user.Run([&] { return close(open(heldOpen.c_str(), O_WRONLY | O_CREAT, 0644)); }), 0);
    const int writer = open(heldOpen.c_str(), O_WRONLY | O_CLOEXEC);
    ASSERT_GE(writer, 0);
    struct stat before[std::size(kFiles)];
    for (std::size_t i = 0; i < std::size(kFiles); ++i)
        ASSERT_EQ(lstat((source + "/" + kFiles[i].name).c_str(), &before[i]), 0);

    TempDir home;
    WriteFile(home / "move.ini", "[General]\nSourcePath=" + source +
                                     "\nDestinationPath=" + destination +
                                     "\nWildCard=*.txt\nScanTime=1\n"
                                     "SettleTime=0\n");
    NotifySocket manager(home / "notify");
    ASSERT_TRUE(manager.IsBound());
    ChildProcess program(
        {"/usr/bin/unshare", "--net", "--", "/usr/bin/setpriv",
         "--bounding-set=" + UnitBoundingSet(), "--inh-caps=-all", "--no-new-privs", "--",
         "/bin/sh", "-c", "umask 0077 && exec \"$0\" --headless move.ini", SORVANE_BINARY},
        home.Path(),
        {"DISPLAY=", "WAYLAND_DISPLAY=", "LC_ALL=C", "NOTIFY_SOCKET=" + home / "notify"});
    EXPECT_EQ(manager.ReceiveState(), "READY=1");
    const bool cycleEnded = FirstMovingCycleEnded(program);
    program.Signal(SIGTERM);
    EXPECT_EQ(manager.ReceiveState(), "STOPPING=1");
    EXPECT_EQ(program.Wait(), 0);
    close(writer);
    ASSERT_TRUE(cycleEnded) << program.Errors();
    EXPECT_EQ(program.Errors(), "");
    // A capability missing shows as a Warning of a file that could not be moved; the held
    // file gets one, with its writer as the reason, and stays.
    const std::string heldReason =
        "Reason: Another program has the file open for writing (opening the file)";
    for (const std::string& line : program.Lines()) {
        if (line.find("\"held-open.txt\"") != std::string::npos) {
            EXPECT_EQ(line.find("Successfully moved"), std::string::npos) << line;
        } else if (line.find(heldReason) == std::string::npos) {
            EXPECT_EQ(line.rfind("Information ", 0), 0u) << line;
        }
    }
    struct stat held;
    EXPECT_EQ(lstat(heldOpen.c_str(), &held), 0) << "the file held open was moved";

    for (std::size_t i = 0; i < std::size(kFiles); ++i) {
        SCOPED_TRACE(kFiles[i].name);
        const std::string path = destination + "/" + kFiles[i].name;
        struct stat after;
        ASSERT_EQ(lstat(path.c_str(), &after), 0);
        EXPECT_NE(after.st_dev, before[i].st_dev);
        EXPECT_EQ(after.st_uid, user.Uid());
        EXPECT_EQ(after.st_gid, user.Gid());
        EXPECT_EQ(after.st_mode, S_IFREG | kFiles[i].mode);
        EXPECT_TRUE(SameTime(after.st_atim, kTimes[0]));
        EXPECT_TRUE(SameTime(after.st_mtim, kTimes[1]));
        EXPECT_EQ(ReadFile(path), std::string("content of ") + kFiles[i].name);
    }
}

/*
 * Exercises a named lock kept as a flock on a file inside a private per-user folder, along with
 * the functions that choose, open and check that folder. The fixture supplies a fresh runtime
 * folder for each test, and the tests plant links, files or wrongly owned folders in it before
 * calling Acquire or OpenRuntimeSubfolder. Acquire is expected to return 1 when the lock is held
 * and 0 when it is refused. The folder rules are also checked as plain functions of their inputs,
 * without touching the environment.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "platform/CFileDescriptor.h"
#include "platform/CNamedLock.h"
#include "support/TestSupport.h"

namespace {

class NamedLockTest : public ::testing::Test {
protected:
    // The folder the lock is expected to use while XDG_RUNTIME_DIR names m_runtime. It does not
    // exist at first, so a test can plant something else at this path.
    std::string LockFolder() const { return m_runtime / "sorvane"; }

    RuntimeDir m_runtime;
};

// Whether another opener of the lock file could take the lock now.
bool IsFree(const std::string& lockFile) {
    // A flock belongs to the open file description, so this separate open conflicts with a lock
    // held elsewhere in the same process. O_CREAT lets a name never locked before count as free,
    // but the folder must exist: a failed open gives false.
    const int fd = open(lockFile.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    const bool free = fd >= 0 && flock(fd, LOCK_EX | LOCK_NB) == 0;
    // Closing also drops the lock just taken, so the probe does not block a later Acquire.
    if (fd >= 0) close(fd);
    return free;
}

TEST_F(NamedLockTest, HoldsALockFileOfTheNameInAPrivateFolder) {
    CNamedLock lock;
    std::string refusal;
    ASSERT_EQ(lock.Acquire("events.log", refusal), 1);
    EXPECT_TRUE(lock.IsHeld());
    EXPECT_EQ(CNamedLock::Folder(), LockFolder());

    struct stat status;
    ASSERT_EQ(lstat(LockFolder().c_str(), &status), 0);
    EXPECT_TRUE(S_ISDIR(status.st_mode));
    // The mask removes the file type but keeps the setuid, setgid and sticky bits, so any of those
    // would fail the comparison too.
    EXPECT_EQ(status.st_mode & 07777, 0700u);
    EXPECT_FALSE(IsFree(LockFolder() + "/events.log"));
    // Another name in the same folder stays free, so the lock is per file and not on the folder.
    EXPECT_TRUE(IsFree(LockFolder() + "/other.log"));

    lock.Release();
    EXPECT_FALSE(lock.IsHeld());
    EXPECT_TRUE(IsFree(LockFolder() + "/events.log"));
    // Releasing a lock that is no longer held must do no harm.
    lock.Release();
}

// The inner block ends the lock's life before the probe, with no call to Release.
TEST_F(NamedLockTest, DestructionGivesTheLockUp) {
    {
        CNamedLock lock;
        std::string refusal;
        ASSERT_EQ(lock.Acquire("events.log", refusal), 1);
    }
    EXPECT_TRUE(IsFree(LockFolder() + "/events.log"));
}

TEST_F(NamedLockTest, FolderWithoutTheRuntimeVariableIsTheUsers) {
    unsetenv("XDG_RUNTIME_DIR");
    // Compared with FolderFor because the result depends on who runs the test: /run/sorvane for
    // root, /tmp/sorvane-1000 for user 1000.
    EXPECT_EQ(CNamedLock::Folder(), CNamedLock::FolderFor(nullptr, geteuid()));
}

// Root's folder without a runtime folder is one that no other user can make first.
TEST(NamedLockFolder, IsTheRuntimeFoldersElseOneOfTheUsers) {
    // An empty runtime value counts as unset. A given one wins for root as well, so user 0 with
    // /run/user/0 does not get /run/sorvane.
    const struct {
        const char* runtime;
        uid_t euid;
        std::string folder;
    } cases[] = {
        {"/run/user/1000", 1000, "/run/user/1000/sorvane"},
        {"/run/user/0", 0, "/run/user/0/sorvane"},
        {nullptr, 0, "/run/sorvane"},
        {"", 0, "/run/sorvane"},
        {nullptr, 1000, "/tmp/sorvane-1000"},
        {"", 1000, "/tmp/sorvane-1000"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CNamedLock::FolderFor(c.runtime, c.euid), c.folder)
            << (c.runtime ? c.runtime : "unset") << ", " << c.euid;
}

// The folder that stands in for the one in /tmp: under the user's state folder, named by an
// absolute path only.
TEST(NamedLockFolder, OfTheUsersOwnIsUnderTheStateFolder) {
    // A relative state folder is passed over as if unset: "state" with home /home/u gives
    // /home/u/.local/state/sorvane. When home is missing or relative too, the result is an empty
    // string, meaning there is no such folder.
    const struct {
        const char* stateHome;
        const char* home;
        std::string folder;
    } cases[] = {
        {"/home/u/state", "/home/u", "/home/u/state/sorvane"},
        {nullptr, "/home/u", "/home/u/.local/state/sorvane"},
        {"", "/home/u", "/home/u/.local/state/sorvane"},
        {"state", "/home/u", "/home/u/.local/state/sorvane"},
        {"/home/u/state", nullptr, "/home/u/state/sorvane"},
        {nullptr, nullptr, ""},
        {nullptr, "home/u", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CNamedLock::OwnFolderFor(c.stateHome, c.home), c.folder)
            << (c.stateHome ? c.stateHome : "unset") << ", " << (c.home ? c.home : "unset");
}

// A name that cannot name a file in the lock folder.
struct BadName {
    const char* label;
    std::string name;
};

// Makes a failure show the label; without it the test library would dump the raw bytes of the
// struct.
void PrintTo(const BadName& bad, std::ostream* out) {
    *out << bad.label;
}

// Joins the runtime folder fixture with a parameter, so each bad name is tried against a fresh
// folder that is otherwise fit for locking.
class NamedLockNameTest : public NamedLockTest, public ::testing::WithParamInterface<BadName> {};

TEST_P(NamedLockNameTest, IsRefused) {
    CNamedLock lock;
    std::string refusal;
    EXPECT_EQ(lock.Acquire(GetParam().name, refusal), 0);
    EXPECT_FALSE(lock.IsHeld());
}

INSTANTIATE_TEST_SUITE_P(Names, NamedLockNameTest,
                         ::testing::Values(BadName{"Empty", ""}, BadName{"Dot", "."},
                                           BadName{"DotDot", ".."}, BadName{"InnerSlash", "a/b"},
                                           BadName{"LeadingSlash", "/abs"},
                                           BadName{"TrailingSlash", "trailing/"},
                                           BadName{"LongerThanAFileName", std::string(300, 'n')}),
                         [](const ::testing::TestParamInfo<BadName>& info) {
                             return info.param.label;
                         });

// The folder exists already as something that is not a private folder of this user.
enum class Planted { Symlink, File, OtherOwner, OpenToOthers };

// Indexed by the enum's value, so the order must match Planted. The names serve both for failure
// messages and for test names, which must be unique.
const char* const kPlantedNames[] = {"Symlink", "File", "OtherOwner", "OpenToOthers"};

void PrintTo(Planted planted, std::ostream* out) {
    *out << kPlantedNames[int(planted)];
}

class NamedLockUnsafeFolderTest : public NamedLockTest,
                                  public ::testing::WithParamInterface<Planted> {};

// The lock, the runtime folder and a folder in it are all refused, for the same reason, and
// nothing is made in what was planted or where it leads.
TEST_P(NamedLockUnsafeFolderTest, IsRefused) {
    // A real, empty folder for the link to lead to: following the link would succeed and leave
    // traces that the last loop finds.
    TempDir elsewhere;
    std::string problem;
    switch (GetParam()) {
        case Planted::Symlink:
            ASSERT_EQ(symlink(elsewhere.Path().c_str(), LockFolder().c_str()), 0);
            problem = "is a symbolic link";
            break;
        case Planted::File:
            WriteFile(LockFolder(), "");
            problem = "is not a folder";
            break;
        case Planted::OtherOwner:
            // Skips before anything is made, since an ordinary user's chown to another owner would
            // fail.
            if (geteuid() != 0) GTEST_SKIP() << "giving a folder away needs root";
            // The mode is already private, which leaves the owner as the only ground for refusal.
            ASSERT_EQ(mkdir(LockFolder().c_str(), 0700), 0);
            ASSERT_EQ(chown(LockFolder().c_str(), 65534, 65534), 0);
            problem = "belongs to another user";
            break;
        case Planted::OpenToOthers:
            ASSERT_EQ(mkdir(LockFolder().c_str(), 0700), 0);
            // Set by chmod because the umask would narrow the mode given to mkdir: with 022, 0777
            // becomes 0755 and the expected message would not match.
            ASSERT_EQ(chmod(LockFolder().c_str(), 0777), 0);
            problem = "is open to other users (mode 0777)";
            break;
    }
    CNamedLock lock;
    std::string refusal;
    EXPECT_EQ(lock.Acquire("events.log", refusal), 0);
    EXPECT_FALSE(lock.IsHeld());

    const std::string expected = "The runtime folder \"" + LockFolder() + "\" " + problem;
    std::string reason;
    EXPECT_FALSE(OpenRuntimeFolder(reason).IsOpen());
    EXPECT_EQ(reason, expected);
    EXPECT_EQ(refusal, expected);
    // Being asked to make the subfolder must not get past the check of the folder around it, so
    // both values give the same reason.
    for (const bool make : {false, true}) {
        EXPECT_FALSE(OpenRuntimeSubfolder("moves", make, reason).IsOpen());
        EXPECT_EQ(reason, expected) << "make " << make;
    }
    // With the symlink planted, both paths lead to the same place; in the other cases the second
    // one looks inside what was planted.
    for (const char* name : {"events.log", "moves"}) {
        EXPECT_FALSE(FileExists(elsewhere / name)) << name;
        EXPECT_FALSE(FileExists(LockFolder() + "/" + name)) << name;
    }
}

std::string PlantedName(const ::testing::TestParamInfo<Planted>& info) {
    return kPlantedNames[int(info.param)];
}

INSTANTIATE_TEST_SUITE_P(Planted, NamedLockUnsafeFolderTest,
                         ::testing::Values(Planted::Symlink, Planted::File, Planted::OtherOwner,
                                           Planted::OpenToOthers),
                         PlantedName);

// A folder in the runtime folder is made, private, with the runtime folder only when asked to;
// a missing one is no refusal. A link planted in its place inside is refused.
TEST_F(NamedLockTest, SubfolderIsMadePrivateWhenAskedTo) {
    // Starts non-empty to show that the call clears it. An empty reason with a closed descriptor
    // is how a caller tells a missing folder from a refused one.
    std::string reason = "left over";
    EXPECT_FALSE(OpenRuntimeSubfolder("moves", false, reason).IsOpen());
    EXPECT_EQ(reason, "");
    EXPECT_FALSE(FileExists(LockFolder()));

    const CFileDescriptor moves = OpenRuntimeSubfolder("moves", true, reason);
    ASSERT_TRUE(moves.IsOpen()) << reason;
    EXPECT_EQ(reason, "");
    for (const std::string& folder : {LockFolder(), LockFolder() + "/moves"}) {
        struct stat status;
        ASSERT_EQ(lstat(folder.c_str(), &status), 0) << folder;
        EXPECT_TRUE(S_ISDIR(status.st_mode)) << folder;
        EXPECT_EQ(status.st_mode & 07777, 0700u) << folder;
        EXPECT_EQ(status.st_uid, geteuid()) << folder;
    }
    // Creates a file relative to the returned descriptor; finding it by path afterwards shows that
    // the descriptor refers to the folder of that name.
    const CFileDescriptor file(openat(moves.Get(), "record", O_WRONLY | O_CREAT | O_CLOEXEC, 0600));
    EXPECT_TRUE(FileExists(LockFolder() + "/moves/record"));
    // With the folder now present, it opens without being asked to make it.
    EXPECT_TRUE(OpenRuntimeSubfolder("moves", false, reason).IsOpen()) << reason;

    TempDir elsewhere;
    ASSERT_EQ(symlink(elsewhere.Path().c_str(), (LockFolder() + "/links").c_str()), 0);
    EXPECT_FALSE(OpenRuntimeSubfolder("links", true, reason).IsOpen());
    // The outer folder is sound here, so the message names the inner path and says "folder"
    // instead of "runtime folder".
    EXPECT_EQ(reason, "The folder \"" + LockFolder() + "/links\" is a symbolic link");
}

// A link planted in place of the lock file is not followed.
TEST_F(NamedLockTest, LinkInPlaceOfTheLockFileIsRefused) {
    TempDir elsewhere;
    ASSERT_EQ(mkdir(LockFolder().c_str(), 0700), 0);
    // The link's target does not exist, so an open that followed the link while creating the file
    // would make it. Its absence afterwards shows that the link was not followed.
    ASSERT_EQ(symlink((elsewhere / "target").c_str(), (LockFolder() + "/events.log").c_str()), 0);
    CNamedLock lock;
    std::string refusal;
    EXPECT_EQ(lock.Acquire("events.log", refusal), 0);
    EXPECT_FALSE(FileExists(elsewhere / "target"));
}

// A folder of this user that exists already, with whatever it holds, is used as it is.
TEST_F(NamedLockTest, ExistingPrivateFolderIsUsed) {
    ASSERT_EQ(mkdir(LockFolder().c_str(), 0700), 0);
    WriteFile(LockFolder() + "/events.log", "left over");
    CNamedLock lock;
    std::string refusal;
    EXPECT_EQ(lock.Acquire("events.log", refusal), 1);
    // Taking the lock must not truncate or rewrite a file that is already there.
    EXPECT_EQ(ReadFile(LockFolder() + "/events.log"), "left over");
}

TEST_F(NamedLockTest, MissingRuntimeFolderIsRefused) {
    // The parent of the lock folder is absent as well. Acquire is expected to refuse instead of
    // creating the whole path or falling back to another folder.
    setenv("XDG_RUNTIME_DIR", (m_runtime / "missing").c_str(), 1);
    CNamedLock lock;
    std::string refusal;
    EXPECT_EQ(lock.Acquire("events.log", refusal), 0);
}

}  // namespace

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>

#include "platform/CNamedLock.h"
#include "support/TestSupport.h"
#include "support/TestUser.h"

namespace {

// What a user without XDG_RUNTIME_DIR meets in the runtime folder, told by a forked child that
// has become the user: the folder chosen, then the runtime folder, the lock and a folder in it,
// each opened or refused. home: the user's HOME, or none when empty.
std::string MeetRuntimeFolderAs(const TestUser& user, const std::string& home = "") {
    FILE* report = std::tmpfile();
    const int status = user.Run([&] {
        unsetenv("XDG_RUNTIME_DIR");
        unsetenv("XDG_STATE_HOME");
        if (home.empty())
            unsetenv("HOME");
        else
            setenv("HOME", home.c_str(), 1);
        std::fprintf(report, "in %s\n", CNamedLock::Folder().c_str());
        std::string reason;
        const bool opened = OpenRuntimeFolder(reason).IsOpen();
        std::fprintf(report, "folder %s: %s\n", opened ? "opened" : "refused", reason.c_str());
        CNamedLock lock;
        std::string refusal;
        std::fprintf(report, "lock %d\n", lock.Acquire("events.log", refusal));
        const bool made = OpenRuntimeSubfolder("moves", true, reason).IsOpen();
        std::fprintf(report, "moves %s: %s\n", made ? "opened" : "refused", reason.c_str());
        return std::fflush(report) == 0 ? 0 : 1;
    });
    std::string text = "child status " + std::to_string(status) + "\n";
    std::rewind(report);
    char line[1024];
    while (std::fgets(line, sizeof line, report)) text += line;
    std::fclose(report);
    return text;
}

// The runtime folder of a user, /tmp/sorvane-<uid>, removed before and after the test: a user
// ID comes free again with its user, so one may find what an earlier test left there.
class RuntimeFolderOf {
public:
    explicit RuntimeFolderOf(const TestUser& user)
        : m_path(CNamedLock::FolderFor(nullptr, user.Uid())) {
        Remove();
    }
    ~RuntimeFolderOf() { Remove(); }
    RuntimeFolderOf(const RuntimeFolderOf&) = delete;
    RuntimeFolderOf& operator=(const RuntimeFolderOf&) = delete;

    const std::string& Path() const { return m_path; }
    void Remove() const {
        std::error_code ignored;
        std::filesystem::remove_all(m_path, ignored);
    }

private:
    std::string m_path;
};

std::string Refused(const std::string& folder, const std::string& reason) {
    return "child status 0\nin " + folder + "\nfolder refused: " + reason +
           "\nlock 0\nmoves refused: " + reason + "\n";
}

std::string Opened(const std::string& folder) {
    return "child status 0\nin " + folder + "\nfolder opened: \nlock 1\nmoves opened: \n";
}

// A folder the user's processes made: the user's own, mode 0700.
void ExpectPrivate(const std::string& folder, const TestUser& user) {
    struct stat status;
    ASSERT_EQ(lstat(folder.c_str(), &status), 0) << folder;
    EXPECT_TRUE(S_ISDIR(status.st_mode)) << folder;
    EXPECT_EQ(status.st_mode & 07777, 0700u) << folder;
    EXPECT_EQ(status.st_uid, user.Uid()) << folder;
}

// Another user of the machine gets to /tmp/sorvane-<uid> first, as anyone may, and makes it
// theirs, or open to all, or a link into a folder of the user's own (a destination, say); or the
// user's own is open to all. The user's processes then use none of it: nothing is made in what
// was planted or where it leads. They use a folder under their home instead, made private with
// its missing parents; without a home they are refused, and the refusal says why.
TEST(RuntimeFolder, PlantedByAnotherUserIsPassedOver) {
    const TestUser user, other;
    if (!user.Created() || !other.Created()) GTEST_SKIP() << user.Reason() << other.Reason();
    const RuntimeFolderOf runtime(user);
    const std::string& folder = runtime.Path();
    TempDir base;
    ASSERT_EQ(chmod(base.Path().c_str(), 0755), 0);
    const std::string own = base / "destination";
    ASSERT_EQ(mkdir(own.c_str(), 0700), 0);
    ASSERT_EQ(chown(own.c_str(), user.Uid(), user.Gid()), 0);
    const std::string home = base / "home";
    ASSERT_EQ(mkdir(home.c_str(), 0700), 0);
    ASSERT_EQ(chown(home.c_str(), user.Uid(), user.Gid()), 0);
    const std::string homeFolder = home + "/.local/state/sorvane";

    const auto makeOpenFolder = [&] {
        return mkdir(folder.c_str(), 0777) == 0 && chmod(folder.c_str(), 0777) == 0 ? 0 : 1;
    };
    const struct {
        const char* label;
        const TestUser& planter;
        std::function<int()> plant;
        const char* problem;
    } cases[] = {
        {"theirs, open to all", other, makeOpenFolder, "belongs to another user"},
        {"theirs, closed", other, [&] { return mkdir(folder.c_str(), 0700); },
         "belongs to another user"},
        {"a link to the user's own folder", other,
         [&] { return symlink(own.c_str(), folder.c_str()); }, "is a symbolic link"},
        {"the user's own, open to all", user, makeOpenFolder, "is open to other users (mode 0777)"},
    };
    for (const auto& c : cases) {
        ASSERT_EQ(c.planter.Run(c.plant), 0) << c.label;
        EXPECT_EQ(MeetRuntimeFolderAs(user),
                  Refused(folder, "The runtime folder \"" + folder + "\" " + c.problem))
            << c.label;
        EXPECT_EQ(MeetRuntimeFolderAs(user, home), Opened(homeFolder)) << c.label;
        for (const std::string& made : {home + "/.local", home + "/.local/state"})
            EXPECT_TRUE(FileExists(made)) << made;
        ExpectPrivate(homeFolder, user);
        ExpectPrivate(homeFolder + "/moves", user);
        for (const std::string& in : {folder, own})
            for (const char* name : {"events.log", "moves"})
                EXPECT_FALSE(FileExists(in + "/" + name)) << c.label << ": " << in << "/" << name;
        runtime.Remove();
        std::filesystem::remove_all(home + "/.local");
    }
}

// Missing, it is made the user's own, mode 0700, and used.
TEST(RuntimeFolder, MissingIsMadePrivate) {
    const TestUser user;
    if (!user.Created()) GTEST_SKIP() << user.Reason();
    const RuntimeFolderOf runtime(user);
    const std::string& folder = runtime.Path();
    EXPECT_EQ(MeetRuntimeFolderAs(user), Opened(folder));
    for (const std::string& made : {folder, folder + "/moves"}) ExpectPrivate(made, user);
}

}  // namespace

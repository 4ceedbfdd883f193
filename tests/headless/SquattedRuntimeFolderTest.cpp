/*
 * Runs the mover as one test user after another test user has taken the folder in /tmp that
 * carries the first one's uid, once with the folder open to all and once closed. Each round lets
 * the mover move one file, stops it, and then looks at where its records went. The order matters:
 * the folder has to be taken before the mover starts, and the output and folders are checked after
 * it has ended.
 */
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "support/ChildProcess.h"
#include "support/TestSupport.h"
#include "support/TestUser.h"

namespace {

// Waits, within a generous guard, for the file to arrive.
bool WaitForFile(const std::string& path) {
    // At most 300 looks 100 ms apart, about 30 seconds, and a return at the first success.
    for (int i = 0; i < 300; ++i) {
        if (FileExists(path)) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return false;
}

// The folder may well not be there, so errors go into the error_code and are dropped instead of
// thrown.
void RemoveAll(const std::string& path) {
    std::error_code ignored;
    std::filesystem::remove_all(path, ignored);
}

}  // namespace

// A user without XDG_RUNTIME_DIR finds /tmp/sorvane-<uid> made first by another user. The user's
// mover keeps its journal and its log's lock all the same, in a folder of the user's own under
// the home folder, and warns of neither.
TEST(SquattedRuntimeFolderTest, TheMoverKeepsItsRecordsInAFolderOfItsOwn) {
    // One user runs the mover and the other owns the folder in its way. Where such users cannot be
    // made, the test is skipped.
    const TestUser user, other;
    if (!user.Created() || !other.Created()) GTEST_SKIP() << user.Reason() << other.Reason();
    const std::string squatted = "/tmp/sorvane-" + std::to_string(user.Uid());
    const struct {
        const char* label;
        mode_t mode;
    } cases[] = {{"open to all", 0777}, {"closed", 0700}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        RemoveAll(squatted);
        // The umask takes bits away from mkdir's mode, 0777 becoming 0755 under 022, so chmod sets
        // the mode again in full.
        const auto squat = [&] {
            return mkdir(squatted.c_str(), c.mode) == 0 && chmod(squatted.c_str(), c.mode) == 0;
        };
        // Runs as the other user, who thereby owns the folder.
        ASSERT_EQ(other.Run([&] { return squat() ? 0 : 1; }), 0);
        TempDir dir;
        // The mover's user has to pass through this folder to reach move.ini and the four folders
        // below, which are closed to others and so are handed over to that user.
        ASSERT_EQ(chmod(dir.Path().c_str(), 0755), 0);
        for (const char* folder : {"in", "out", "logs", "home"}) {
            ASSERT_EQ(mkdir((dir / folder).c_str(), 0700), 0) << folder;
            ASSERT_EQ(chown((dir / folder).c_str(), user.Uid(), user.Gid()), 0);
        }
        WriteFile(dir / "move.ini", "[General]\nSourcePath=" + dir / "in" +
                                        "\nDestinationPath=" + dir / "out" +
                                        "\nWildCard=*.txt\nScanTime=1\nLogFileEnabled=1\n"
                                        "LogFileName=moves.log\nLogFileDirectory=" +
                                        dir / "logs" + "\n");
        // The XDG variables are emptied so that HOME decides where the records go, and HOME lies
        // in the test's folder.
        ChildProcess program(user.Command({SORVANE_BINARY, "--headless", "move.ini"}), dir.Path(),
                             {"DISPLAY=", "WAYLAND_DISPLAY=", "LC_ALL=C",
                              "XDG_RUNTIME_DIR=", "XDG_STATE_HOME=", "HOME=" + dir / "home"});
        ASSERT_GE(program.WaitForLines(6).size(), 6u) << program.Errors();
        WriteFile(dir / "in/one.txt", "1");
        EXPECT_TRUE(WaitForFile(dir / "out/one.txt"));
        program.Signal(SIGTERM);
        const int status = program.Wait();
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;

        for (const std::string& line : program.Lines())
            EXPECT_EQ(line.find("Warning"), std::string::npos) << line;
        const std::string own = dir / "home/.local/state/sorvane";
        // lstat does not follow links, so a link in place of a folder would fail. The mask 07777
        // takes in the set-id and sticky bits as well as the permissions.
        for (const std::string& made : {own, own + "/journal"}) {
            struct stat folderStatus;
            ASSERT_EQ(lstat(made.c_str(), &folderStatus), 0) << made;
            EXPECT_TRUE(S_ISDIR(folderStatus.st_mode)) << made;
            EXPECT_EQ(folderStatus.st_mode & 07777, 0700u) << made;
            EXPECT_EQ(folderStatus.st_uid, user.Uid()) << made;
        }
        // The log itself is configured to go to "logs"; the file of the same name here is the
        // lock.
        EXPECT_TRUE(FileExists(own + "/moves.log"));
        // In the open case the mover could have written here, so the absence shows a choice and
        // not merely a denied permission.
        for (const char* name : {"journal", "moves.log"})
            EXPECT_FALSE(FileExists(squatted + "/" + name)) << name;
        RemoveAll(squatted);
    }
}

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <utility>

#include "MoverTestSupport.h"
#include "mover/CArrivalWatch.h"
#include "platform/SysCalls.h"
#include "support/TestSupport.h"

namespace {

// What happens in the watched folder, and whether the watch calls it an arrival of a file to
// move (names ending in ".txt" are the ones wanted).
struct ArrivalCase {
    const char* label;
    void (*happen)(const std::string& folder, const std::string& elsewhere);
    bool arrived;
};

const ArrivalCase kArrivalCases[] = {
    {"FileWrittenAndClosed",
     [](const std::string& folder, const std::string&) { WriteFile(folder + "/a.txt", "a"); },
     true},
    {"FileStillBeingWritten",
     [](const std::string& folder, const std::string&) {
         // Left open on purpose until the test ends: its writer has not finished.
         static int s_open = -1;
         s_open = open((folder + "/a.txt").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
         (void)!write(s_open, "a", 1);
     },
     false},
    {"NameNotWanted",
     [](const std::string& folder, const std::string&) { WriteFile(folder + "/a.log", "a"); },
     false},
    {"MovedIn",
     [](const std::string& folder, const std::string& elsewhere) {
         WriteFile(elsewhere + "/a.txt", "a");
         rename((elsewhere + "/a.txt").c_str(), (folder + "/a.txt").c_str());
     },
     true},
    {"LinkCreated",
     [](const std::string& folder, const std::string&) {
         symlink("target", (folder + "/a.txt").c_str());
     },
     true},
    {"FolderRemovedAndMadeAgain",
     [](const std::string& folder, const std::string&) {
         rmdir(folder.c_str());
         mkdir(folder.c_str(), 0755);
     },
     true},
};

// A folder being watched, in a folder of the test's own.
class WatchedFolder {
protected:
    WatchedFolder() { mkdir(m_folder.c_str(), 0755); }

    TempDir m_root;
    const std::string m_folder = m_root / "in";
    CArrivalWatch m_watch;
    std::error_code m_error;
};

class ArrivalWatchTest : public WatchedFolder, public ::testing::TestWithParam<ArrivalCase> {};

TEST_P(ArrivalWatchTest, TellsArrivalsOfWantedFiles) {
    ASSERT_TRUE(m_watch.Follow(m_folder, m_error));
    GetParam().happen(m_folder, m_root.Path());
    EXPECT_EQ(
        m_watch.ReadArrivals([](const char* name) { return std::string(name).ends_with(".txt"); }),
        GetParam().arrived);
}

INSTANTIATE_TEST_SUITE_P(Events, ArrivalWatchTest, ::testing::ValuesIn(kArrivalCases),
                         [](const auto& info) { return std::string(info.param.label); });

class ArrivalWatchFollowTest : public WatchedFolder, public ::testing::Test {};

// A folder removed and made again is another folder: following its path watches the new one.
TEST_F(ArrivalWatchFollowTest, NewFolderUnderThePathIsWatched) {
    ASSERT_TRUE(m_watch.Follow(m_folder, m_error));
    rmdir(m_folder.c_str());
    mkdir(m_folder.c_str(), 0755);
    m_watch.ReadArrivals([](const char*) { return true; });
    ASSERT_TRUE(m_watch.Follow(m_folder, m_error));
    WriteFile(m_folder + "/a.txt", "a");
    EXPECT_TRUE(m_watch.ReadArrivals([](const char*) { return true; }));
}

// Events the kernel could not queue may have held arrivals: they count as one.
TEST_F(ArrivalWatchFollowTest, LostEventsCountAsAnArrival) {
    ASSERT_TRUE(m_watch.Follow(m_folder, m_error));
    const ScopedSysCalls restore;
    Sys().read = [](int, void* buffer, std::size_t) -> ssize_t {
        static bool s_given = false;
        if (std::exchange(s_given, true)) return errno = EAGAIN, -1;
        struct inotify_event overflow {};
        overflow.wd = -1;
        overflow.mask = IN_Q_OVERFLOW;
        std::memcpy(buffer, &overflow, sizeof overflow);
        return sizeof overflow;
    };
    EXPECT_TRUE(m_watch.ReadArrivals([](const char*) { return false; }));
}

// The kernel's queue of each new inotify instance is as long as max_queued_events says when the
// instance is made; the setting is put back at once, so only the watch made meanwhile gets the
// short queue.
TEST_F(ArrivalWatchFollowTest, AQueueThatOverflowsCountsAsAnArrival) {
    const std::string setting = "/proc/sys/fs/inotify/max_queued_events";
    const std::string usual = ReadFile(setting);
    if (usual.empty() || access(setting.c_str(), W_OK) != 0)
        GTEST_SKIP() << "the inotify queue length cannot be set here (needs root)";
    WriteFile(setting, "4");
    const bool followed = m_watch.Follow(m_folder, m_error);
    WriteFile(setting, usual);
    ASSERT_TRUE(followed);
    for (int i = 0; i < 10; ++i) WriteFile(m_folder + "/" + std::to_string(i) + ".log", "a");
    EXPECT_TRUE(m_watch.ReadArrivals([](const char*) { return false; }));
}

// With its subfolders watched (those named "skip" excluded): what happens in the tree, and
// whether the watch calls it an arrival.
struct SubfolderCase {
    const char* label;
    void (*happen)(const std::string& folder, const std::string& elsewhere);
    bool arrived;
};

const SubfolderCase kSubfolderCases[] = {
    {"FileInADeepSubfolder",
     [](const std::string& folder, const std::string&) { WriteFile(folder + "/a/b/x.txt", "x"); },
     true},
    {"NameNotWantedInASubfolder",
     [](const std::string& folder, const std::string&) { WriteFile(folder + "/a/x.log", "x"); },
     false},
    {"FileInAnExcludedFolder",
     [](const std::string& folder, const std::string&) { WriteFile(folder + "/skip/x.txt", "x"); },
     false},
    {"FileInAFolderALinkLeadsTo",
     [](const std::string&, const std::string& elsewhere) {
         WriteFile(elsewhere + "/outside/x.txt", "x");
     },
     false},
    {"FolderMade",
     [](const std::string& folder, const std::string&) {
         mkdir((folder + "/a/new").c_str(), 0755);
     },
     true},
    {"ExcludedFolderMade",
     [](const std::string& folder, const std::string&) {
         mkdir((folder + "/a/b/skip").c_str(), 0755);
     },
     false},
};

class SubfolderWatchTest : public WatchedFolder, public ::testing::TestWithParam<SubfolderCase> {
protected:
    SubfolderWatchTest() {
        for (const char* folder : {"/a", "/a/b", "/skip"}) mkdir((m_folder + folder).c_str(), 0755);
        mkdir((m_root / "outside").c_str(), 0755);
        symlink((m_root / "outside").c_str(), (m_folder + "/link").c_str());
    }

    bool WatchSubfolders() {
        return m_watch.WatchSubfolders(kEnter, nullptr, m_unwatched, m_error);
    }

    bool ReadArrivals() {
        return m_watch.ReadArrivals(
            [](const char* name) { return std::string(name).ends_with(".txt"); }, kEnter);
    }

    static bool Enter(const char* name) { return std::string(name) != "skip"; }
    const CArrivalWatch::NameTest kEnter = Enter;
    std::string m_unwatched;
};

TEST_P(SubfolderWatchTest, TellsArrivalsInSubfolders) {
    ASSERT_TRUE(m_watch.Follow(m_folder, m_error));
    ASSERT_TRUE(WatchSubfolders()) << m_error.message();
    GetParam().happen(m_folder, m_root.Path());
    EXPECT_EQ(ReadArrivals(), GetParam().arrived);
}

INSTANTIATE_TEST_SUITE_P(Events, SubfolderWatchTest, ::testing::ValuesIn(kSubfolderCases),
                         [](const auto& info) { return std::string(info.param.label); });

// A watched folder swapped for a link is never looked through: a file created in it counts as
// an arrival for the scan to judge, whatever lies where the link leads.
TEST_F(SubfolderWatchTest, AFolderSwappedForALinkIsNotLookedThrough) {
    ASSERT_TRUE(m_watch.Follow(m_folder, m_error));
    ASSERT_TRUE(WatchSubfolders());
    WriteFile(m_root / "outside/x.txt", "");
    ASSERT_EQ(rename((m_folder + "/a/b").c_str(), (m_root / "b").c_str()), 0);
    ASSERT_EQ(symlink((m_root / "outside").c_str(), (m_folder + "/a/b").c_str()), 0);
    EXPECT_FALSE(ReadArrivals());

    // Left open until the test ends: only its creation is told.
    const int created = open((m_root / "b/x.txt").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
    ASSERT_GE(created, 0);
    EXPECT_TRUE(ReadArrivals());
    close(created);
}

// A folder made after the watch began is watched from the next walk on.
TEST_F(SubfolderWatchTest, AFolderMadeLaterIsWatchedOnTheNextWalk) {
    ASSERT_TRUE(m_watch.Follow(m_folder, m_error));
    ASSERT_TRUE(WatchSubfolders());
    mkdir((m_folder + "/a/new").c_str(), 0755);
    mkdir((m_folder + "/a/new/deeper").c_str(), 0755);
    ASSERT_TRUE(ReadArrivals());
    ASSERT_TRUE(WatchSubfolders());
    WriteFile(m_folder + "/a/new/deeper/x.txt", "x");
    EXPECT_TRUE(ReadArrivals());
}

// The user's inotify watches used up: the folder that could not be watched is named, and the
// watch does not count as watching until a walk gets them all.
TEST_F(SubfolderWatchTest, AWatchLimitReachedLeavesTheTreeUnwatched) {
    ASSERT_TRUE(m_watch.Follow(m_folder, m_error));
    {
        const ScopedSysCalls restore;
        Sys().inotify_add_watch = [](int, const char*, uint32_t) { return errno = ENOSPC, -1; };
        EXPECT_FALSE(WatchSubfolders());
    }
    EXPECT_EQ(m_error, std::errc::no_space_on_device);
    EXPECT_EQ(m_unwatched, "a");  // the only folder entered at the top
    EXPECT_FALSE(m_watch.IsWatching());
    EXPECT_TRUE(WatchSubfolders());
    EXPECT_TRUE(m_watch.IsWatching());
}

}  // namespace

#include <gtest/gtest.h>
#include <limits.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/FolderSafety.h"
#include "support/TestSupport.h"

namespace {

constexpr gid_t kOtherGroup = 1234;

// A folder of the test's own, named as the function names it: symlinks resolved.
class FolderSafetyTest : public testing::Test {
protected:
    FolderSafetyTest() {
        char resolved[PATH_MAX];
        m_strRoot = realpath(m_dir.Path().c_str(), resolved) ? resolved : m_dir.Path();
    }

    // Makes the folder under the test's own with that mode, and that group when one is given;
    // the mode last, as a change of owner may clear mode bits.
    void MakeFolder(const std::string& name, mode_t mode, gid_t group = static_cast<gid_t>(-1)) {
        const std::string path = m_strRoot + "/" + name;
        ASSERT_EQ(mkdir(path.c_str(), 0700), 0) << name;
        ASSERT_EQ(chown(path.c_str(), static_cast<uid_t>(-1), group), 0) << name;
        ASSERT_EQ(chmod(path.c_str(), mode), 0) << name;
    }

    // What the function reports for a path under the test's own folder, without whatever it
    // reports above that folder on this machine.
    std::vector<std::string> Below(const std::string& name) {
        const std::vector<std::string> above = FoldersOthersMayChange(m_strRoot);
        std::vector<std::string> folders = FoldersOthersMayChange(m_strRoot + "/" + name);
        EXPECT_GE(folders.size(), above.size()) << name;
        EXPECT_TRUE(std::equal(above.begin(), above.end(), folders.begin())) << name;
        folders.erase(folders.begin(), folders.begin() + static_cast<long>(above.size()));
        for (std::string& folder : folders) folder.erase(0, m_strRoot.size() + 1);
        return folders;
    }

    TempDir m_dir;
    std::string m_strRoot;
};

}  // namespace

TEST_F(FolderSafetyTest, NamesFoldersOthersMayWriteWithoutTheStickyBit) {
    if (geteuid() != 0) GTEST_SKIP() << "giving a folder to another group needs root";
    const struct {
        const char* label;
        mode_t mode;
        gid_t group;
        bool named;
    } cases[] = {
        {"writable by all", 0777, 0, true},
        {"writable by others only", 0702, 0, true},
        {"writable by all, sticky", 01777, 0, false},
        {"writable by another group", 0775, kOtherGroup, true},
        {"writable by another group, sticky", 01775, kOtherGroup, false},
        {"writable by root's group", 0775, 0, false},
        {"writable by the owner only", 0755, kOtherGroup, false},
    };
    for (const auto& c : cases) {
        const std::string name = c.label;
        MakeFolder(name, c.mode, c.group);
        MakeFolder(name + "/inner", 0755);
        const std::vector<std::string> expected =
            c.named ? std::vector<std::string>{name} : std::vector<std::string>{};
        EXPECT_EQ(Below(name + "/inner"), expected) << c.label;
        EXPECT_EQ(Below(name), expected) << c.label;
    }
}

TEST_F(FolderSafetyTest, NamesEveryFolderFromTheRootDownOnceResolved) {
    MakeFolder("open", 0777);
    MakeFolder("open/closed", 0700);
    MakeFolder("open/closed/open", 0777);
    ASSERT_EQ(symlink("open/closed/open", (m_strRoot + "/link").c_str()), 0);
    const struct {
        const char* label;
        const char* path;
        std::vector<std::string> expected;
    } cases[] = {
        {"two on the way", "open/closed/open", {"open", "open/closed/open"}},
        {"through a symlink", "link", {"open", "open/closed/open"}},
        {"dots resolved", "open/./closed/../closed/open/", {"open", "open/closed/open"}},
    };
    for (const auto& c : cases) EXPECT_EQ(Below(c.path), c.expected) << c.label;
}

// Whoever owns a folder may replace what is in it: a folder above the path that belongs to
// another user is named, the path's own folder is not. A missing folder is named when others
// may be the ones to make it.
TEST_F(FolderSafetyTest, NamesFoldersOfOtherUsersAboveThePathAndMissingOnesOthersMayMake) {
    if (geteuid() != 0) GTEST_SKIP() << "giving a folder to another user needs root";
    MakeFolder("theirs", 0755);
    ASSERT_EQ(chown((m_strRoot + "/theirs").c_str(), 1234, 1234), 0);
    MakeFolder("theirs/inner", 0755);
    MakeFolder("sticky", 01777);
    MakeFolder("closed", 0755);
    MakeFolder("open", 0777);
    const struct {
        const char* label;
        const char* path;
        std::vector<std::string> expected;
    } cases[] = {
        {"below another user's folder", "theirs/inner", {"theirs"}},
        {"another user's folder itself", "theirs", {}},
        {"missing in another user's folder", "theirs/missing", {"theirs", "theirs/missing"}},
        {"missing in a sticky folder", "sticky/missing", {"sticky/missing"}},
        {"missing in a folder open to all", "open/missing", {"open", "open/missing"}},
        {"missing two deep in a closed folder", "closed/missing/deeper", {}},
    };
    for (const auto& c : cases) EXPECT_EQ(Below(c.path), c.expected) << c.label;
}

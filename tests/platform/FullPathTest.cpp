/*
 * Pins down how GetFullPath makes a path absolute, with 1 returned for success and 0 for a result
 * that is too long. The first tests need no files: they compare strings, with relative paths
 * measured from the current directory. The last builds a real symbolic link in a temporary folder
 * and checks the answer against what the kernel opens.
 */
#include <gtest/gtest.h>
#include <limits.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "platform/FullPath.h"
#include "support/TestSupport.h"

namespace {

std::string CurrentDirectory() {
    char buffer[PATH_MAX];
    return getcwd(buffer, sizeof buffer) ? buffer : "";
}

}  // namespace

TEST(FullPath, ResolvesByTextAlone) {
    const std::string cwd = CurrentDirectory();
    // Cutting at the last slash leaves nothing for a folder directly under the root: "/work" gives
    // "", and "../a.ini" is then expected as "/a.ini".
    const std::string parent = cwd.substr(0, cwd.find_last_of('/'));
    const struct {
        std::string path, expected;
    } cases[] = {
        {"/etc/sorvane.ini", "/etc/sorvane.ini"},
        {"//etc///x/./y.ini", "/etc/x/y.ini"},
        {"/a/b/../c.ini", "/a/c.ini"},
        {"/../../a.ini", "/a.ini"},
        {"/a/b/..", "/a"},
        {"/a/b/", "/a/b/"},
        {"/", "/"},
        {"a.ini", cwd + "/a.ini"},
        {"./x/../a.ini", cwd + "/a.ini"},
        {"../a.ini", (parent.empty() ? "" : parent) + "/a.ini"},
    };
    for (const auto& c : cases) {
        std::string full;
        ASSERT_EQ(GetFullPath(c.path, full), 1) << c.path;
        EXPECT_EQ(full, c.expected) << c.path;
    }
}

TEST(FullPath, DoesNotFollowSymlinks) {
    std::string full;
    // /proc/self links to /proc/<pid>, whose parent is /proc again, so following the link and
    // folding the text both give /proc/x.
    ASSERT_EQ(GetFullPath("/proc/self/../x", full), 1);
    EXPECT_EQ(full, "/proc/x");
}

TEST(FullPath, AcceptsPathsUpToPathMax) {
    std::string full;
    // The slash and PATH_MAX - 2 letters make PATH_MAX - 1 characters, the most a buffer of
    // PATH_MAX holds beside its terminating null.
    const std::string longest = "/" + std::string(PATH_MAX - 2, 'a');
    EXPECT_EQ(GetFullPath(longest, full), 1);
    EXPECT_EQ(full, longest);
    EXPECT_EQ(GetFullPath(longest + "b", full), 0);
    // The input is five characters longer than the longest path but folds back to it: the limit
    // holds for the result, not for what is passed in.
    EXPECT_EQ(GetFullPath(longest + "/b/..", full), 1);
}

// "link/../job.ini" names the file next to the link's target, as the kernel resolves it; the
// folded text would name the file next to the link.
TEST(FullPath, ResolvesTheFolderPartAsTheKernelDoes) {
    TempDir dir;
    std::filesystem::create_directories(dir / "elsewhere/sub");
    WriteFile(dir / "job.ini", "beside the link\n");
    WriteFile(dir / "elsewhere/job.ini", "beside the target\n");
    ASSERT_EQ(symlink((dir / "elsewhere/sub").c_str(), (dir / "link").c_str()), 0);
    char real[PATH_MAX];
    // The temporary folder may itself lie behind a link, so the expected paths start from its
    // resolved name.
    ASSERT_NE(realpath(dir.Path().c_str(), real), nullptr);
    const std::string base = real;
    // A link in last place stays as it is ("link"), but a slash after it makes it a folder part to
    // be resolved ("link/"). A missing folder cannot be resolved, so there the folded text is
    // expected, below the unresolved dir.
    const struct {
        std::string path, expected;
    } cases[] = {
        {dir / "link/../job.ini", base + "/elsewhere/job.ini"},
        {dir / "link/job.ini", base + "/elsewhere/sub/job.ini"},
        {dir / "link/..", base + "/elsewhere"},
        {dir / "link/", base + "/elsewhere/sub/"},
        {dir / "link", base + "/link"},
        {dir / "missing/../job.ini", dir / "job.ini"},
    };
    for (const auto& c : cases) {
        std::string full;
        ASSERT_EQ(GetFullPath(c.path, full), 1) << c.path;
        EXPECT_EQ(full, c.expected) << c.path;
        // Only paths that name a job.ini can be compared by content, and the kernel cannot walk
        // through the missing folder at all.
        if (c.path.find("missing") == std::string::npos && c.path.back() != '/' &&
            c.path.find("job.ini") != std::string::npos) {
            EXPECT_EQ(ReadFile(full), ReadFile(c.path)) << "cat reads another file: " << c.path;
        }
    }
}

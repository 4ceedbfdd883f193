#include <gtest/gtest.h>
#include <limits.h>
#include <unistd.h>

#include <string>

#include "platform/FullPath.h"

namespace {

std::string CurrentDirectory() {
    char buffer[PATH_MAX];
    return getcwd(buffer, sizeof buffer) ? buffer : "";
}

}  // namespace

TEST(FullPath, ResolvesByTextAlone) {
    const std::string cwd = CurrentDirectory();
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
    ASSERT_EQ(GetFullPath("/proc/self/../x", full), 1);
    EXPECT_EQ(full, "/proc/x");
}

TEST(FullPath, AcceptsPathsUpToPathMax) {
    std::string full;
    const std::string longest = "/" + std::string(PATH_MAX - 2, 'a');
    EXPECT_EQ(GetFullPath(longest, full), 1);
    EXPECT_EQ(full, longest);
    EXPECT_EQ(GetFullPath(longest + "b", full), 0);
    EXPECT_EQ(GetFullPath(longest + "/b/..", full), 1);
}

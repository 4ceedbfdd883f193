#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/CCommandLineInfo.h"

namespace {

struct Case {
    std::vector<std::string> arguments;
    const char* path;  // nullptr: no path
    bool help, version, headless;
};

const Case kCases[] = {
    {{}, nullptr, false, false, false},
    {{"-x", "--print", "-"}, nullptr, false, false, false},
    {{"a.ini"}, "a.ini", false, false, false},
    {{"/etc/sorvane/a.ini"}, "/etc/sorvane/a.ini", false, false, false},
    {{"with blanks.ini"}, "with blanks.ini", false, false, false},
    {{"first.ini", "second.ini"}, "first.ini", false, false, false},
    {{"--headless", "a.ini", "--help"}, "a.ini", true, false, true},
    {{"--version"}, nullptr, false, true, false},
    {{"-headless", "--HEADLESS", "a.ini"}, "a.ini", false, false, false},
    {{"", "a.ini"}, "", false, false, false},
};

}  // namespace

TEST(CommandLine, FirstNonSwitchIsThePath) {
    for (const Case& c : kCases) {
        const CCommandLineInfo info = CCommandLineInfo::Parse(c.arguments);
        const std::string label = testing::PrintToString(c.arguments);
        EXPECT_EQ(info.hasPath, c.path != nullptr) << label;
        EXPECT_EQ(info.path, c.path ? c.path : "") << label;
        EXPECT_EQ(info.help, c.help) << label;
        EXPECT_EQ(info.version, c.version) << label;
        EXPECT_EQ(info.headless, c.headless) << label;
    }
}

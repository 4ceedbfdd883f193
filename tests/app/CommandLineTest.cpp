/*
 * Runs CCommandLineInfo::Parse over tables of argument lists, given without the program's name,
 * and compares the fields it fills. The tests cover the path and the switches, then the first
 * option it does not know, then the modes that cannot be combined.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/CCommandLineInfo.h"

namespace {

struct Case {
    std::vector<std::string> arguments;
    const char* path;  // nullptr: no path
    bool help, version, headless, choose;
};

// Switches count on either side of the path, and a second path is ignored. An empty argument is a
// path too: {"", "a.ini"} gives "" and not "a.ini".
const Case kCases[] = {
    {{}, nullptr, false, false, false, false},
    {{"--print"}, nullptr, false, false, false, false},
    {{"a.ini"}, "a.ini", false, false, false, false},
    {{"/etc/sorvane/a.ini"}, "/etc/sorvane/a.ini", false, false, false, false},
    {{"with blanks.ini"}, "with blanks.ini", false, false, false, false},
    {{"first.ini", "second.ini"}, "first.ini", false, false, false, false},
    {{"--headless", "a.ini", "--help"}, "a.ini", true, false, true, false},
    {{"--version"}, nullptr, false, true, false, false},
    {{"--check", "a.ini"}, "a.ini", false, false, false, false},
    {{"", "a.ini"}, "", false, false, false, false},
    {{"--choose"}, nullptr, false, false, false, true},
};

}  // namespace

TEST(CommandLine, FirstNonSwitchIsThePath) {
    for (const Case& c : kCases) {
        const CCommandLineInfo info = CCommandLineInfo::Parse(c.arguments);
        const std::string label = testing::PrintToString(c.arguments);
        // The path is "" both for no path and for an empty one; only hasPath tells them apart.
        EXPECT_EQ(info.hasPath, c.path != nullptr) << label;
        EXPECT_EQ(info.path, c.path ? c.path : "") << label;
        EXPECT_EQ(info.help, c.help) << label;
        EXPECT_EQ(info.version, c.version) << label;
        EXPECT_EQ(info.headless, c.headless) << label;
        EXPECT_EQ(info.choose, c.choose) << label;
    }
}

// A lone "-" is an unknown option, not a path. Options match exactly, so another case, a single
// dash or an attached "=a.ini" makes a known one unknown.
TEST(CommandLine, KeepsTheFirstUnknownOption) {
    const struct {
        std::vector<std::string> arguments;
        const char* unknown;
    } cases[] = {
        {{"--headless", "a.ini"}, ""},         {{"--dry-run", "a.ini"}, "--dry-run"},
        {{"a.ini", "-x", "--print"}, "-x"},    {{"-"}, "-"},
        {{"-headless", "a.ini"}, "-headless"}, {{"--HEADLESS"}, "--HEADLESS"},
        {{"--check=a.ini"}, "--check=a.ini"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CCommandLineInfo::Parse(c.arguments).unknownOption, c.unknown)
            << testing::PrintToString(c.arguments);
}

// Two of the modes together conflict, in either order, while --headless goes with one of them.
TEST(CommandLine, CheckAndTheAutostartOptionsExcludeEachOther) {
    const struct {
        std::vector<std::string> arguments;
        bool conflicting;
    } cases[] = {
        {{"--check", "a.ini"}, false},
        {{"--install-autostart", "a.ini"}, false},
        {{"--remove-autostart", "--headless", "a.ini"}, false},
        {{"--check", "--install-autostart", "a.ini"}, true},
        {{"--install-autostart", "--remove-autostart", "a.ini"}, true},
        {{"--choose"}, false},
        {{"--choose", "--check", "a.ini"}, true},
        {{"--remove-autostart", "--choose", "a.ini"}, true},
    };
    for (const auto& c : cases) {
        const CCommandLineInfo info = CCommandLineInfo::Parse(c.arguments);
        EXPECT_EQ(info.HasConflictingModes(), c.conflicting) << testing::PrintToString(c.arguments);
        // Shows that the options were recognised, so that a false above does not come from a
        // misspelt one.
        EXPECT_EQ(info.unknownOption, "");
    }
}

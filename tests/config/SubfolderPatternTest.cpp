/*
 * Checks which destination subfolder patterns are accepted, what they expand to for a given date,
 * and how the two optional settings come through CSettings::ReadValues. The tests share no state:
 * each walks its own table or builds its own date. The settings test answers key lookups from a
 * lambda in place of a configuration file.
 */
#include <gtest/gtest.h>

#include <ctime>
#include <string>

#include "config/CSettings.h"
#include "config/SettingKeys.h"
#include "config/SubfolderPattern.h"

namespace {

TEST(SubfolderPatternTest, OnlyRelativeFoldersOfKnownSequencesAreTaken) {
    // A doubled % is a literal one, so "100%%/%Y" is taken and "50%/x" is not. Dots are refused
    // only as a whole path component: "a.b/..c" passes, "./%Y" and "%Y/../x" do not.
    const struct {
        const char* pattern;
        bool taken;
    } cases[] = {
        {"%Y/%m", true},    {"%Y-%m", true},  {"scans/%Y/%m/%d", true},
        {"100%%/%Y", true}, {"plain", true},  {"a.b/..c", true},
        {"", false},        {"/%Y", false},   {"%Y/../x", false},
        {"..", false},      {"./%Y", false},  {"%Y//%m", false},
        {"%Y/", false},     {"%H", false},    {"%Y/%", false},
        {"%y", false},      {"50%/x", false},
    };
    for (const auto& c : cases) EXPECT_EQ(IsSubfolderPattern(c.pattern), c.taken) << c.pattern;
}

TEST(SubfolderPatternTest, ExpandsFromTheDateGiven) {
    std::tm when{};
    // tm_year counts from 1900 and tm_mon from 0, so month 2 is March and must come out as "03".
    when.tm_year = 2026 - 1900;
    when.tm_mon = 2;
    when.tm_mday = 7;
    EXPECT_EQ(ExpandSubfolderPattern("%Y/%m", when), "2026/03");
    EXPECT_EQ(ExpandSubfolderPattern("scans/%Y-%m-%d", when), "scans/2026-03-07");
    EXPECT_EQ(ExpandSubfolderPattern("100%%/%d%%", when), "100%/07%");
    // A year below 1000 makes tm_year negative, here -901, and must still be padded to four
    // digits.
    when.tm_year = 999 - 1900;
    EXPECT_EQ(ExpandSubfolderPattern("%Y", when), "0999");
}

// Both keys are optional: absent, a file reads as it did before them.
TEST(SubfolderPatternTest, SettingsTakeRecursiveAndDestinationSubfolder) {
    const char kRefused[] =
        "DestinationSubfolder must be a relative folder pattern such as %Y/%m, without \"..\" or "
        "a leading \"/\", whose only % are %Y, %m, %d and %% in the [General] section of the "
        "configuration file";
    // A null refusal marks a row that must be taken. Anything but "1" is expected to leave
    // recursion off, even "yes".
    const struct {
        std::string recursive, subfolder;
        const char* refusal;
        bool isRecursive;
        std::string takenSubfolder;
    } cases[] = {
        {"", "", nullptr, false, ""},
        {"1", "%Y/%m", nullptr, true, "%Y/%m"},
        {"0", "%Y-%m", nullptr, false, "%Y-%m"},
        {"yes", "", nullptr, false, ""},
        {"", "/abs/%Y", kRefused, false, ""},
        {"", "../%Y", kRefused, false, ""},
        {"", "%Y/%H", kRefused, false, ""},
    };
    for (const auto& c : cases) {
        CSettings settings;
        std::string refusal;
        const bool taken = settings.ReadValues(
            [&c](const SettingKey& key) -> std::string {
                const std::string name = key.name;
                if (name == "SourcePath") return "/in";
                if (name == "DestinationPath") return "/out";
                if (name == "WildCard") return "*";
                if (name == "Recursive") return c.recursive;
                if (name == "DestinationSubfolder") return c.subfolder;
                // An empty string stands for an absent key, which is how the first row leaves out
                // both settings.
                return "";
            },
            refusal);
        const std::string label = c.recursive + " " + c.subfolder;
        EXPECT_EQ(taken, c.refusal == nullptr) << label;
        EXPECT_EQ(refusal, c.refusal ? c.refusal : "") << label;
        if (!taken) continue;
        EXPECT_EQ(settings.IsRecursive(), c.isRecursive) << label;
        EXPECT_EQ(settings.GetDestinationSubfolder(), c.takenSubfolder) << label;
    }
}

}  // namespace

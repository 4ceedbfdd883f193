#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "config/CSettings.h"
#include "config/SettingKeys.h"
#include "support/TestSupport.h"

namespace {

// The keys a document lists, in order: each line that begins with `prefix`, followed by the key
// name up to `end`, within the section whose heading line is `section` (up to the next line
// that begins with `headingPrefix`).
std::vector<std::string> ListedKeys(const std::string& file, const std::string& headingPrefix,
                                    const std::string& section, const std::string& prefix,
                                    char end) {
    std::ifstream document(SORVANE_SOURCE_DIR "/" + file);
    std::vector<std::string> keys;
    bool inSection = false;
    for (std::string line; std::getline(document, line);) {
        if (line.rfind(headingPrefix, 0) == 0) inSection = line == section;
        if (!inSection || line.rfind(prefix, 0) != 0) continue;
        const std::size_t stop = line.find(end, prefix.size());
        if (stop != std::string::npos)
            keys.push_back(line.substr(prefix.size(), stop - prefix.size()));
    }
    return keys;
}

// The keys an INI file sets ("Key=") or shows commented out (";Key=").
std::vector<std::string> IniKeys(const std::string& file) {
    std::ifstream ini(SORVANE_SOURCE_DIR "/" + file);
    const std::regex keyLine("^;?([A-Za-z]+)=.*");
    std::vector<std::string> keys;
    std::smatch match;
    for (std::string line; std::getline(ini, line);)
        if (std::regex_match(line, match, keyLine)) keys.push_back(match[1]);
    return keys;
}

std::vector<std::string> TableKeys() {
    std::vector<std::string> table;
    for (const SettingKey& key : SettingKeys()) table.push_back(key.name);
    return table;
}

}  // namespace

// The manual's CONFIGURATION section (".BI Key= ...") and the README's table ("| `Key` | ...")
// list every key, in the table's order.
TEST(SettingKeys, TheManualAndTheReadmeListEveryKeyInTheTablesOrder) {
    EXPECT_EQ(ListedKeys("dist/man/sorvane.1.in", ".SH ", ".SH CONFIGURATION", ".BI ", '='),
              TableKeys());
    EXPECT_EQ(ListedKeys("README.md", "## ", "## Settings", "| `", '`'), TableKeys());
}

// The packaged example names every key, set or commented out, and is accepted with absolute
// folders: a service starts in /.
TEST(SettingKeys, ThePackagedExampleNamesEveryKey) {
    const std::vector<std::string> named = IniKeys("dist/etc/example.ini");
    for (const std::string& key : TableKeys()) EXPECT_THAT(named, testing::Contains(key));
    CSettings settings;
    std::string refusal;
    ASSERT_TRUE(settings.Read(SORVANE_SOURCE_DIR "/dist/etc/example.ini", refusal)) << refusal;
    EXPECT_EQ(settings.m_strSourcePath.front(), '/');
    EXPECT_EQ(settings.m_strDestinationPath.front(), '/');
}

// A file with the required keys only: every other key reads as its default, as --check shows it.
TEST(SettingKeys, MissingKeysTakeTheirDefaults) {
    TempDir dir;
    WriteFile(dir / "sorvane.ini",
              "[General]\nSourcePath=/in\nDestinationPath=/out\nWildCard=*.txt\n");
    CSettings settings;
    std::string refusal;
    ASSERT_TRUE(settings.Read(dir / "sorvane.ini", refusal)) << refusal;
    for (const SettingKey& key : SettingKeys()) {
        const std::string required[] = {"SourcePath", "DestinationPath", "WildCard"};
        if (std::find(std::begin(required), std::end(required), key.name) != std::end(required))
            continue;
        EXPECT_EQ(key.print(settings), key.defaultValue) << key.name;
    }
}

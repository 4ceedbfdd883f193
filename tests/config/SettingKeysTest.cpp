#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "config/CSettings.h"
#include "config/SettingKeys.h"
#include "support/TestSupport.h"

namespace {

// The keys the manual's CONFIGURATION section documents, each a ".BI Key= ..." line, in order.
std::vector<std::string> ManualKeys() {
    std::ifstream manual(SORVANE_SOURCE_DIR "/dist/man/sorvane.1.in");
    std::vector<std::string> keys;
    bool inSection = false;
    for (std::string line; std::getline(manual, line);) {
        if (line.rfind(".SH ", 0) == 0) inSection = line == ".SH CONFIGURATION";
        if (inSection && line.rfind(".BI ", 0) == 0 && line.find('=') != std::string::npos)
            keys.push_back(line.substr(4, line.find('=') - 4));
    }
    return keys;
}

}  // namespace

TEST(SettingKeys, TheManualListsEveryKeyInTheTablesOrder) {
    std::vector<std::string> table;
    for (const SettingKey& key : SettingKeys()) table.push_back(key.name);
    EXPECT_EQ(ManualKeys(), table);
}

// A file with the required keys only: every other key reads as its default, as --check shows it.
TEST(SettingKeys, MissingKeysTakeTheirDefaults) {
    TempDir dir;
    WriteFile(dir / "sorvane.ini",
              "[General]\nSourcePath=/in\nDestinationPath=/out\nWildCard=*.txt\n");
    CSettings settings;
    ASSERT_EQ(settings.ReadConfiguration(dir / "sorvane.ini"), 1);
    for (const SettingKey& key : SettingKeys()) {
        const std::string required[] = {"SourcePath", "DestinationPath", "WildCard"};
        if (std::find(std::begin(required), std::end(required), key.name) != std::end(required))
            continue;
        EXPECT_EQ(key.print(settings), key.defaultValue) << key.name;
    }
}

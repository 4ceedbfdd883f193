#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "config/CSettings.h"
#include "platform/MessageBox.h"
#include "support/TestSupport.h"

namespace {

const char kNoSection[] = "[General] Section is missing from configuration file";
const char kSource[] =
    "A SourcePath must be specified in the [General] section of the configuration file";
const char kDestination[] =
    "A DestinationPath must be specified in the [General] section of the configuration file";
const char kWildCard[] =
    "A valid WildCard must be specified in the [General] section of the configuration file. "
    "Note *.* is NOT a valid wildcard.";
const char kLogName[] =
    "A valid LogFileName must be specified in the [General] section of the configuration file";
const char kLogDirectory[] =
    "A valid LogFileDirectory must be specified in the [General] section of the configuration "
    "file";

const std::string kGood = "[General]\nSourcePath=/in\nDestinationPath=/out\nWildCard=*.txt\n";

struct Case {
    const char* name;
    std::string content;
    const char* message;  // nullptr: accepted
};

const Case kCases[] = {
    {"no section", "[Other]\nSourcePath=/in\n", kNoSection},
    {"empty section", "[General]\n\n  \n", kNoSection},
    {"empty file", "", kNoSection},
    {"no source", "[General]\nDestinationPath=/out\n", kSource},
    {"empty source", "[General]\nSourcePath=\nDestinationPath=/out\n", kSource},
    {"no destination", "[General]\nSourcePath=/in\nWildCard=*\n", kDestination},
    {"no wildcard", "[General]\nSourcePath=/in\nDestinationPath=/out\n", kWildCard},
    {"star dot star", "[General]\nSourcePath=/in\nDestinationPath=/out\nWildCard=*.*\n", kWildCard},
    {"quoted star dot star", "[General]\nSourcePath=a\nDestinationPath=b\nWildCard=\"*.*\"\n",
     kWildCard},
    {"single star", "[General]\nSourcePath=/in\nDestinationPath=/out\nWildCard=*\n", nullptr},
    {"several problems: first wins", "[General]\nWildCard=*.*\nLogFileEnabled=1\n", kSource},
    {"logging on, both log keys missing", kGood + "LogFileEnabled=1\n", kLogName},
    {"logging on, no directory", kGood + "LogFileEnabled=2\nLogFileName=x.log\n", kLogDirectory},
    {"logging yes is off", kGood + "LogFileEnabled=yes\n", nullptr},
    {"logging true is off", kGood + "LogFileEnabled=true\n", nullptr},
    {"good", kGood, nullptr},
};

class SettingsTest : public testing::Test {
protected:
    void SetUp() override {
        m_previous =
            SetMessageBoxHandler([this](const std::string& t) { m_messages.push_back(t); });
    }
    void TearDown() override { SetMessageBoxHandler(m_previous); }

    int Read(const std::string& content) {
        m_messages.clear();
        m_settings = CSettings();
        WriteFile(m_dir / "sorvane.ini", content);
        return m_settings.ReadConfiguration(m_dir / "sorvane.ini");
    }

    TempDir m_dir;
    CSettings m_settings;
    std::vector<std::string> m_messages;
    MessageBoxHandler m_previous;
};

}  // namespace

TEST_F(SettingsTest, ShowsTheFirstFailingCheckOnly) {
    for (const Case& c : kCases) {
        const int accepted = Read(c.content);
        EXPECT_EQ(accepted, c.message ? 0 : 1) << c.name;
        const std::vector<std::string> expected =
            c.message ? std::vector<std::string>{c.message} : std::vector<std::string>{};
        EXPECT_EQ(m_messages, expected) << c.name;
    }
}

TEST_F(SettingsTest, MissingFileNamesThePath) {
    const std::string path = m_dir / "missing.ini";
    EXPECT_EQ(m_settings.ReadConfiguration(path), 0);
    EXPECT_EQ(m_messages, std::vector<std::string>{"Unable to open the specified configuration "
                                                   "file \"" +
                                                   path + "\""});
}

TEST_F(SettingsTest, FolderPassesTheExistenceTestThenHasNoSection) {
    EXPECT_EQ(m_settings.ReadConfiguration(m_dir.Path()), 0);
    EXPECT_EQ(m_messages, std::vector<std::string>{kNoSection});
}

TEST_F(SettingsTest, KeepsTheValuesRead) {
    ASSERT_EQ(Read("[general]\nsourcepath = \"/in box\" \nDESTINATIONPATH=/out\nWildCard=*.txt\n"
                   "ScanTime=30s\nLogFileEnabled=1\nLogFileName=a.log\nLogFileDirectory=/logs\n"),
              1);
    EXPECT_EQ(m_settings.GetSourcePath(), "/in box");
    EXPECT_EQ(m_settings.GetDestinationPath(), "/out");
    EXPECT_EQ(m_settings.GetWildCard(), "*.txt");
    EXPECT_EQ(m_settings.GetScanTime(), 30u);
    EXPECT_EQ(m_settings.IsLogFileEnabled(), 1u);
    EXPECT_EQ(m_settings.GetLogFileName(), "a.log");
    EXPECT_EQ(m_settings.GetLogFileDirectory(), "/logs");
}

TEST_F(SettingsTest, LogKeysAreNotReadWithLoggingOff) {
    ASSERT_EQ(Read(kGood + "ScanTime=x\nLogFileName=a.log\nLogFileDirectory=/logs\n"), 1);
    EXPECT_EQ(m_settings.GetScanTime(), 0u);
    EXPECT_EQ(m_settings.IsLogFileEnabled(), 0u);
    EXPECT_EQ(m_settings.GetLogFileName(), "");
    EXPECT_EQ(m_settings.GetLogFileDirectory(), "");
}

/*
 * Feeds configuration texts to CSettings::Read and checks whether they are accepted, which message
 * a refusal gives and which values are kept. The fixture's Read starts from fresh settings, writes
 * the text to a file and passes it to ReadFile, which turns the outcome into 1 or 0 and collects
 * the refusal. Tests then compare the collected messages as a whole, so a missing or extra message
 * fails as well as a wrong one. The same-folder tests also create real directories, links and a
 * mount, because that check depends on what exists on disk.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "config/CSettings.h"
#include "support/PrivateMount.h"
#include "support/TestSupport.h"

namespace {

// The texts are compared in full, so a change of wording in the settings code has to be repeated
// here.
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

const char kSourceTooLong[] =
    "The SourcePath in the [General] section of the configuration file is too long";
const char kDestinationTooLong[] =
    "The DestinationPath in the [General] section of the configuration file is too long";
const char kLogDirectoryTooLong[] =
    "The LogFileDirectory in the [General] section of the configuration file is too long";
const char kSameFolder[] = "The SourcePath and DestinationPath must not be the same folder";

// The smallest accepted configuration. Cases append further keys to it, which works because
// General is its only section and the text ends with a line end.
const std::string kGood = "[General]\nSourcePath=/in\nDestinationPath=/out\nWildCard=*.txt\n";
// Switches logging on but leaves out the log folder, so on its own it would be refused; the cases
// that use it add LogFileDirectory.
const std::string kLogOn = "LogFileEnabled=1\nLogFileName=x.log\n";

// An absolute path of that many characters, of folders that do not exist.
std::string LongPath(std::size_t length) {
    // The slash counts towards the length, hence one character fewer of filler.
    return "/" + std::string(length - 1, 'p');
}

struct Case {
    const char* name;
    std::string content;
    const char* message;  // nullptr: accepted
};

// The order of the checks shows in which message wins: source, destination, wildcard, then log
// name and log folder. A path of 254 characters proves accepted by the next complaint: with that
// source and no wildcard, the message is about the wildcard. A 255-character destination together
// with *.* gives the destination's message, so its length is checked before the wildcard. For
// LogFileEnabled, 2 switches logging on, while "yes" has no digits and leaves it off.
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
    {"255-character source", "[General]\nSourcePath=" + LongPath(255) + "\n", kSourceTooLong},
    {"254-character source", "[General]\nSourcePath=" + LongPath(254) + "\nDestinationPath=/out\n",
     kWildCard},
    {"quotes do not count", "[General]\nSourcePath=\"" + LongPath(254) + "\"\nDestinationPath=/o\n",
     kWildCard},
    {"255-character destination",
     "[General]\nSourcePath=/in\nDestinationPath=" + LongPath(255) + "\nWildCard=*.*\n",
     kDestinationTooLong},
    {"254-character destination",
     "[General]\nSourcePath=/in\nDestinationPath=" + LongPath(254) + "\nWildCard=*\n", nullptr},
    {"255-character log folder", kGood + kLogOn + "LogFileDirectory=" + LongPath(255) + "\n",
     kLogDirectoryTooLong},
    {"254-character log folder", kGood + kLogOn + "LogFileDirectory=" + LongPath(254) + "\n",
     nullptr},
    {"long log folder with logging off", kGood + "LogFileDirectory=" + LongPath(300) + "\n",
     nullptr},
    {"good", kGood, nullptr},
};

class SettingsTest : public testing::Test {
protected:
    // Messages and settings are reset first, so that in a loop neither a refusal nor a value from
    // one case can pass for the result of the next.
    int Read(const std::string& content) {
        m_messages.clear();
        m_settings = CSettings();
        WriteFile(m_dir / "sorvane.ini", content);
        return ReadFile(m_dir / "sorvane.ini");
    }

    // 1 when the file at path is accepted; 0 with the message the start would show.
    int ReadFile(const std::string& path) {
        std::string refusal;
        if (m_settings.Read(path, refusal)) return 1;
        m_messages.push_back(refusal);
        return 0;
    }

    TempDir m_dir;
    CSettings m_settings;
    std::vector<std::string> m_messages;
};

}  // namespace

TEST_F(SettingsTest, ShowsTheFirstFailingCheckOnly) {
    for (const Case& c : kCases) {
        const int accepted = Read(c.content);
        EXPECT_EQ(accepted, c.message ? 0 : 1) << c.name;
        // An accepted file must leave no message at all, and a refused one exactly this message,
        // even where the content breaks several rules.
        const std::vector<std::string> expected =
            c.message ? std::vector<std::string>{c.message} : std::vector<std::string>{};
        EXPECT_EQ(m_messages, expected) << c.name;
    }
}

TEST_F(SettingsTest, MissingFileNamesThePath) {
    // Nothing is written at this path, so the refusal comes from opening the file and must quote
    // the path as it was given.
    const std::string path = m_dir / "missing.ini";
    EXPECT_EQ(ReadFile(path), 0);
    EXPECT_EQ(m_messages, std::vector<std::string>{"Unable to open the specified configuration "
                                                   "file \"" +
                                                   path + "\""});
}

TEST_F(SettingsTest, FolderPassesTheExistenceTestThenHasNoSection) {
    // Opening a directory for reading succeeds on Linux and only the read fails. The refusal is
    // therefore the one for a missing section, with the system's reason added to it.
    EXPECT_EQ(ReadFile(m_dir.Path()), 0);
    EXPECT_EQ(m_messages, std::vector<std::string>{std::string(kNoSection) +
                                                   ". Reason: Is a directory (reading the file)"});
}

TEST_F(SettingsTest, KeepsTheValuesRead) {
    // Section and key names are in mixed case, with blanks around the equals sign and quotes
    // around a value holding a blank. ScanTime=30s shows that digits count up to the first other
    // character.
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

// Only paths are refused for their length; other values are cut as before.
TEST_F(SettingsTest, LongWildCardIsCutTo254Characters) {
    // 300 characters go in and 254 are kept without a refusal, whereas a path of 255 is refused.
    ASSERT_EQ(Read("[General]\nSourcePath=/in\nDestinationPath=/out\nWildCard=" +
                   std::string(300, '?') + "\n"),
              1);
    EXPECT_EQ(m_settings.GetWildCard(), std::string(254, '?'));
}

// The default of 2 applies when the key is absent, empty or has no leading digits. An explicit 0
// is a value of its own and must not fall back to the default. -1 wraps around to 4294967296 - 1 =
// 4294967295.
TEST_F(SettingsTest, SettleTimeDefaultsToTwoSeconds) {
    const struct {
        const char* label;
        std::string keys;
        std::uint32_t settleTime;
    } cases[] = {
        {"absent", "", 2},
        {"empty", "SettleTime=\n", 2},
        {"no digit", "SettleTime=abc\n", 2},
        {"off", "SettleTime=0\n", 0},
        {"five", "SettleTime=5\n", 5},
        {"digits then a unit", "SettleTime=7s\n", 7},
        {"negative wraps", "SettleTime=-1\n", 4294967295u},
        {"with logging on", kLogOn + "LogFileDirectory=/logs\nsettletime = 9\n", 9},
    };
    for (const auto& c : cases) {
        // Asserted, because after a refusal the settle time would say nothing about the key under
        // test.
        ASSERT_EQ(Read(kGood + c.keys), 1) << c.label;
        EXPECT_EQ(m_settings.GetSettleTime(), c.settleTime) << c.label;
    }
}

// The keys beyond the first seven: each absent, each value, a bad value.
TEST_F(SettingsTest, WatchExcludeOnConflictAndQuietIdle) {
    const char kOnConflict[] =
        "OnConflict must be one of replace, skip, rename, newer in the [General] section of the "
        "configuration file";
    using Patterns = std::vector<std::string>;
    // Exclude is split at each bar and empty pieces are dropped, so the double bar in the
    // "excludes" case still gives four patterns. The long list has 250 + 1 + 6 = 257 characters,
    // over the 254 at which other values are cut, and its last pattern must survive. OnConflict
    // ignores case, and an unknown word is refused rather than replaced by the default.
    const struct {
        const char* label;
        std::string keys;
        const char* message;
        std::uint32_t watch;
        Patterns exclude;
        OnConflict onConflict;
        std::uint32_t quietIdle;
    } cases[] = {
        {"all absent", "", nullptr, 0, {}, OnConflict::kReplace, 0},
        {"watch on", "Watch=1\n", nullptr, 1, {}, OnConflict::kReplace, 0},
        {"watch no digit", "Watch=yes\n", nullptr, 0, {}, OnConflict::kReplace, 0},
        {"one exclude", "Exclude=*.part\n", nullptr, 0, {"*.part"}, OnConflict::kReplace, 0},
        {"excludes",
         "Exclude=*.part|*.crdownload||~$*|.~lock.*\n",
         nullptr,
         0,
         {"*.part", "*.crdownload", "~$*", ".~lock.*"},
         OnConflict::kReplace,
         0},
        {"long exclude list is whole",
         "Exclude=" + std::string(250, 'x') + "|*.part\n",
         nullptr,
         0,
         {std::string(250, 'x'), "*.part"},
         OnConflict::kReplace,
         0},
        {"replace", "OnConflict=replace\n", nullptr, 0, {}, OnConflict::kReplace, 0},
        {"skip", "OnConflict=skip\n", nullptr, 0, {}, OnConflict::kSkip, 0},
        {"rename", "OnConflict=Rename\n", nullptr, 0, {}, OnConflict::kRename, 0},
        {"newer", "OnConflict=NEWER\n", nullptr, 0, {}, OnConflict::kNewer, 0},
        {"unknown conflict", "OnConflict=overwrite\n", kOnConflict, 0, {}, OnConflict::kReplace, 0},
        {"quiet", "QuietIdle=1\n", nullptr, 0, {}, OnConflict::kReplace, 1},
        {"quiet no digit", "QuietIdle=true\n", nullptr, 0, {}, OnConflict::kReplace, 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Read(kGood + c.keys), c.message ? 0 : 1) << c.label;
        EXPECT_EQ(m_messages,
                  c.message ? std::vector<std::string>{c.message} : std::vector<std::string>{})
            << c.label;
        // The value columns of a refused case only fill the row: what the settings hold after a
        // refusal is not tested.
        if (c.message) continue;
        EXPECT_EQ(m_settings.IsWatchEnabled(), c.watch) << c.label;
        EXPECT_EQ(m_settings.GetExcludePatterns(), c.exclude) << c.label;
        EXPECT_EQ(m_settings.GetOnConflict(), c.onConflict) << c.label;
        EXPECT_EQ(m_settings.IsQuietIdle(), c.quietIdle) << c.label;
    }
}

// Real folders under the test's own: the check follows the file system, not the text.
TEST_F(SettingsTest, SameFolderIsRefusedOnlyWhenItExists) {
    ASSERT_EQ(mkdir((m_dir / "a").c_str(), 0700), 0);
    ASSERT_EQ(mkdir((m_dir / "a/sub").c_str(), 0700), 0);
    ASSERT_EQ(mkdir((m_dir / "b").c_str(), 0700), 0);
    // The target is absolute, so the link leads to the same folder wherever it is resolved from.
    ASSERT_EQ(symlink((m_dir / "a").c_str(), (m_dir / "link").c_str()), 0);
    const struct {
        const char* label;
        const char* source;
        const char* destination;
        bool refused;
    } cases[] = {
        {"one path twice", "a", "a", true},
        {"through /.", "a", "a/.", true},
        {"through ..", "a/sub/..", "a", true},
        {"through a symlink", "link", "a", true},
        {"different folders", "a", "b", false},
        {"a folder inside the other", "a", "a/sub", false},
        {"missing source", "missing", "a", false},
        {"missing destination", "a", "missing", false},
        {"one missing folder twice", "missing", "missing", false},
    };
    for (const auto& c : cases) {
        // The slash binds tighter than the plus, so each path is joined to the test's folder
        // before it is added to the text. The single star is a valid wildcard, which leaves the
        // same-folder check as the only one that can refuse these cases.
        const int accepted = Read("[General]\nSourcePath=" + m_dir / c.source +
                                  "\nDestinationPath=" + m_dir / c.destination + "\nWildCard=*\n");
        EXPECT_EQ(accepted, c.refused ? 0 : 1) << c.label;
        EXPECT_EQ(m_messages,
                  c.refused ? std::vector<std::string>{kSameFolder} : std::vector<std::string>{})
            << c.label;
    }
}

// Resolving links is not enough here: both paths are free of symlinks and stay different as text,
// yet they lead to one directory. Only a comparison of the directories themselves can tell.
TEST_F(SettingsTest, SameFolderThroughABindMountIsRefused) {
    ASSERT_EQ(mkdir((m_dir / "a").c_str(), 0700), 0);
    ASSERT_EQ(mkdir((m_dir / "b").c_str(), 0700), 0);
    // Kept in a named local so that the object lives through the Read below; a discarded temporary
    // would be destroyed before it.
    const PrivateMount mount = PrivateMount::Bind(m_dir / "a", m_dir / "b");
    // Skipped rather than failed, since an ordinary user may not mount.
    if (!mount.Mounted()) GTEST_SKIP() << "bind mounts need root";
    EXPECT_EQ(Read("[General]\nSourcePath=" + m_dir / "a" + "\nDestinationPath=" + m_dir / "b" +
                   "\nWildCard=*\n"),
              0);
    EXPECT_EQ(m_messages, std::vector<std::string>{kSameFolder});
}

// The log name and folder are present in the file but must stay empty, because LogFileEnabled is
// absent and counts as 0. ScanTime has no digits and gives 0 without a refusal, unlike SettleTime,
// which falls back to 2.
TEST_F(SettingsTest, LogKeysAreNotReadWithLoggingOff) {
    ASSERT_EQ(Read(kGood + "ScanTime=x\nLogFileName=a.log\nLogFileDirectory=/logs\n"), 1);
    EXPECT_EQ(m_settings.GetScanTime(), 0u);
    EXPECT_EQ(m_settings.IsLogFileEnabled(), 0u);
    EXPECT_EQ(m_settings.GetLogFileName(), "");
    EXPECT_EQ(m_settings.GetLogFileDirectory(), "");
}

#include <errno.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "config/CIniFile.h"
#include "config/UpdateIniFile.h"
#include "platform/SysCalls.h"
#include "support/TestSupport.h"

namespace {

struct TextCase {
    const char* name;
    std::string before;
    IniValues values;
    std::string after;
};

const TextCase kTextCases[] = {
    {"new file",
     "",
     {{"SourcePath", "/in"}, {"ScanTime", "5"}},
     "[General]\nSourcePath=/in\nScanTime=5\n"},
    {"comments, unknown keys, blank lines and another section kept",
     "; my mover\n[General]\n; where from\nSourcePath=/old\nMyKey=mine\n\n[Other]\nA=1\n",
     {{"SourcePath", "/new"}, {"WildCard", "*.txt"}},
     "; my mover\n[General]\n; where from\nSourcePath=/new\nMyKey=mine\nWildCard=*.txt\n\n"
     "[Other]\nA=1\n"},
    {"the key's spelling and the blanks before its value kept",
     "[general]\n  sourcepath = /old  \n",
     {{"SourcePath", "/new"}},
     "[general]\n  sourcepath = /new\n"},
    {"section after another one",
     "[Other]\nSourcePath=/x\n[General]\nScanTime=1\n",
     {{"SourcePath", "/in"}},
     "[Other]\nSourcePath=/x\n[General]\nScanTime=1\nSourcePath=/in\n"},
    {"only the first of two sections and keys changed",
     "[General]\nScanTime=1\nScanTime=2\n[General]\nScanTime=3\n",
     {{"ScanTime", "9"}},
     "[General]\nScanTime=9\nScanTime=2\n[General]\nScanTime=3\n"},
    {"no section: one added at the end",
     "; nothing yet\n[Other]\nA=1",
     {{"Watch", "1"}},
     "; nothing yet\n[Other]\nA=1\n\n[General]\nWatch=1\n"},
    {"a section without keys gets them after its header",
     "[General]\n\n[Other]\n",
     {{"Watch", "1"}},
     "[General]\nWatch=1\n\n[Other]\n"},
    {"last line without an end",
     "[General]\nWatch=0",
     {{"Watch", "1"}, {"QuietIdle", "1"}},
     "[General]\nWatch=1\nQuietIdle=1\n"},
    {"CR LF lines stay CR LF",
     "[General]\r\nWatch=0\r\n",
     {{"Watch", "1"}, {"ScanTime", "5"}},
     "[General]\r\nWatch=1\r\nScanTime=5\r\n"},
    {"byte order mark kept",
     "\xEF\xBB\xBF[General]\nWatch=0\n",
     {{"Watch", "1"}},
     "\xEF\xBB\xBF[General]\nWatch=1\n"},
    {"commented key is not the key",
     "[General]\n;Watch=0\n",
     {{"Watch", "1"}},
     "[General]\nWatch=1\n;Watch=0\n"},
    {"values with blanks, quotes and other bytes",
     "[General]\n",
     {{"A", " lead"},
      {"B", "trail\t"},
      {"C", "\"quoted\""},
      {"D", "'x'"},
      {"E", "a;b=c [d]"},
      {"F", "esc\x1b[31m\xC3\xBC\xFF"},
      {"G", ""},
      {"H", "in the middle"}},
     "[General]\nA=\" lead\"\nB=\"trail\t\"\nC=\"\"quoted\"\"\nD=\"'x'\"\nE=a;b=c [d]\n"
     "F=esc\x1b[31m\xC3\xBC\xFF\nG=\nH=in the middle\n"},
};

// A configuration the program starts with; the folders need not exist yet.
std::string Good(const std::string& dir) {
    return "; kept\n[General]\nSourcePath=" + dir + "/in\nDestinationPath=" + dir +
           "/out\nWildCard=*.txt\nMine=1\n[Other]\nB=2\n";
}

class UpdateIniFileTest : public testing::Test {
protected:
    std::string Path() const { return m_dir / "job.ini"; }
    TempDir m_dir;
};

}  // namespace

TEST(UpdatedIniText, ChangesOnlyTheValuesAndReadsBackAsGiven) {
    for (const TextCase& c : kTextCases) {
        const std::string after = UpdatedIniText(c.before, c.values);
        EXPECT_EQ(after, c.after) << c.name;
        const CIniFile ini = CIniFile::FromText(after);
        for (const auto& [key, value] : c.values)
            EXPECT_EQ(ini.ReadWholeString(key, "General"), value) << c.name << ": " << key;
    }
}

TEST_F(UpdateIniFileTest, WritesNewAndExistingFiles) {
    std::string error;
    ASSERT_TRUE(UpdateIniFile(Path(),
                              {{"SourcePath", m_dir / "in"},
                               {"DestinationPath", m_dir / "out dir"},
                               {"WildCard", "*.txt"}},
                              error))
        << error;
    EXPECT_EQ(ReadFile(Path()), "[General]\nSourcePath=" + m_dir / "in" + "\nDestinationPath=" +
                                    m_dir / "out dir" + "\nWildCard=*.txt\n");

    WriteFile(Path(), Good(m_dir.Path()));
    chmod(Path().c_str(), 0600);
    ASSERT_TRUE(UpdateIniFile(Path(), {{"WildCard", "*.pdf"}, {"ScanTime", "5"}}, error)) << error;
    std::string expected = Good(m_dir.Path());
    expected.replace(expected.find("*.txt"), 5, "*.pdf");
    expected.insert(expected.find("[Other]"), "ScanTime=5\n");
    EXPECT_EQ(ReadFile(Path()), expected);
    struct stat status;
    ASSERT_EQ(stat(Path().c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 07777, 0600u) << "the file keeps its permissions";
    // Nothing but the file is left in the folder.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(m_dir.Path()),
                            std::filesystem::directory_iterator()),
              1);
}

TEST_F(UpdateIniFileTest, RefusesWhatTheProgramWouldNotStartWithAndLeavesTheFile) {
    const std::string dir = m_dir.Path();
    const struct {
        const char* name;
        IniValues values;
        std::string refusal;
    } cases[] = {
        {"no source",
         {{"SourcePath", ""}},
         "A SourcePath must be specified in the [General] section of the configuration file"},
        {"*.* as the wildcard",
         {{"WildCard", "*.*"}},
         "A valid WildCard must be specified in the [General] section of the configuration "
         "file. Note *.* is NOT a valid wildcard."},
        {"one folder for both",
         {{"DestinationPath", dir + "/in/"}},
         "The SourcePath and DestinationPath must not be the same folder"},
        {"an unknown conflict rule",
         {{"OnConflict", "ask"}},
         "OnConflict must be one of replace, skip, rename, newer in the [General] section of "
         "the configuration file"},
        {"a log without a name",
         {{"LogFileEnabled", "1"}, {"LogFileDirectory", dir}},
         "A valid LogFileName must be specified in the [General] section of the configuration "
         "file"},
        {"a source too long",
         {{"SourcePath", "/" + std::string(300, 'x')}},
         "The SourcePath in the [General] section of the configuration file is too long"},
        {"a line break in a value",
         {{"WildCard", "*.txt\nSourcePath=/etc"}},
         "The WildCard cannot hold a line break or a zero byte"},
        {"a zero byte in a value",
         {{"WildCard", std::string("*.txt\0x", 7)}},
         "The WildCard cannot hold a line break or a zero byte"},
    };
    std::filesystem::create_directories(dir + "/in");
    for (const auto& c : cases) {
        WriteFile(Path(), Good(dir));
        std::string error;
        EXPECT_FALSE(UpdateIniFile(Path(), c.values, error)) << c.name;
        EXPECT_EQ(error, c.refusal) << c.name;
        EXPECT_EQ(ReadFile(Path()), Good(dir)) << c.name;
    }
    // A new file that would lack the section's required keys is not made at all.
    std::string error;
    EXPECT_FALSE(UpdateIniFile(m_dir / "new.ini", {{"ScanTime", "5"}}, error));
    EXPECT_FALSE(FileExists(m_dir / "new.ini"));
}

TEST_F(UpdateIniFileTest, AFailedWriteLeavesTheOldFileWholeAndNoTemporary) {
    const struct {
        const char* name;
        void (*fail)(SysCalls& calls);
    } cases[] = {
        {"disk full halfway through the write",
         [](SysCalls& calls) {
             calls.write = [](int fd, const void* buffer, std::size_t count) -> ssize_t {
                 if (count > 4) return RealSysCalls().write(fd, buffer, count / 2);
                 errno = ENOSPC;
                 return -1;
             };
         }},
        {"fsync fails",
         [](SysCalls& calls) {
             calls.fsync = [](int) {
                 errno = EIO;
                 return -1;
             };
         }},
        {"rename fails",
         [](SysCalls& calls) {
             calls.renameat2 = [](int, const char*, int, const char*, unsigned) {
                 errno = EXDEV;
                 return -1;
             };
         }},
        {"the temporary cannot be made",
         [](SysCalls& calls) {
             calls.openat = [](int, const char*, int, mode_t) {
                 errno = EDQUOT;
                 return -1;
             };
         }},
    };
    for (const auto& c : cases) {
        WriteFile(Path(), Good(m_dir.Path()));
        std::string error;
        {
            ScopedSysCalls restore;
            c.fail(Sys());
            EXPECT_FALSE(UpdateIniFile(Path(), {{"WildCard", "*.pdf"}, {"ScanTime", "7"}}, error))
                << c.name;
        }
        EXPECT_EQ(error.rfind("Unable to write \"" + Path() + "\": ", 0), 0u) << c.name << error;
        EXPECT_EQ(ReadFile(Path()), Good(m_dir.Path())) << c.name;
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(m_dir.Path()),
                                std::filesystem::directory_iterator()),
                  1)
            << c.name << ": a temporary file is left";
    }
}

TEST_F(UpdateIniFileTest, NeitherReadsNorReplacesASymbolicLink) {
    WriteFile(m_dir / "target.ini", Good(m_dir.Path()));
    ASSERT_EQ(symlink((m_dir / "target.ini").c_str(), Path().c_str()), 0);
    std::string error;
    EXPECT_FALSE(UpdateIniFile(Path(), {{"ScanTime", "7"}}, error));
    EXPECT_EQ(error, "Unable to read \"" + Path() + "\": Too many levels of symbolic links");
    EXPECT_TRUE(std::filesystem::is_symlink(Path()));
    EXPECT_EQ(ReadFile(m_dir / "target.ini"), Good(m_dir.Path()));
}

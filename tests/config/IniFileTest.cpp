#include <gtest/gtest.h>

#include <string>

#include "config/CIniFile.h"
#include "support/TestSupport.h"

namespace {

class IniFileTest : public testing::Test {
protected:
    CIniFile Write(const std::string& content) {
        WriteFile(m_dir / "sorvane.ini", content);
        return CIniFile(m_dir / "sorvane.ini");
    }
    TempDir m_dir;
};

struct ReadCase {
    const char* name;
    const char* content;
    const char* expected;  // ReadString("Key", "General")
};

const ReadCase kReadCases[] = {
    {"plain", "[General]\nKey=value\n", "value"},
    {"names ignore case", "[general]\nkey=value\n", "value"},
    {"blanks around name and value", "  [ General ]  \n  Key  =  some value \t\n", "some value"},
    {"double quotes removed", "[General]\nKey=\" quoted \"\n", " quoted "},
    {"single quotes removed", "[General]\nKey='x'\n", "x"},
    {"unmatched quotes kept", "[General]\nKey=\"x'\n", "\"x'"},
    {"lone quote kept", "[General]\nKey=\"\n", "\""},
    {"CR LF line ends", "[General]\r\nKey=value\r\nOther=1\r\n", "value"},
    {"last line without line end", "[General]\nKey=value", "value"},
    {"byte order mark skipped", "\xEF\xBB\xBF[General]\nKey=value\n", "value"},
    {"comment line", "[General]\n;Key=commented\nKey=value\n", "value"},
    {"indented comment line", "[General]\n   ; Key=commented\n", ""},
    {"first of two keys", "[General]\nKey=first\nKey=second\n", "first"},
    {"first of two sections", "[General]\nKey=first\n[General]\nKey=second\n", "first"},
    {"key only in second section", "[General]\nA=1\n[Other]\nB=2\n[General]\nKey=second\n", ""},
    {"other section", "[Other]\nKey=value\n", ""},
    {"key before any section", "Key=value\n[General]\n", ""},
    {"missing key", "[General]\nOther=value\n", ""},
    {"empty value", "[General]\nKey=\n", ""},
    {"equals sign in value", "[General]\nKey=a=b\n", "a=b"},
    {"line without equals is no key", "[General]\nKey\n", ""},
};

}  // namespace

TEST_F(IniFileTest, ReadsValuesLikeTheProfileReader) {
    for (const ReadCase& c : kReadCases) {
        const CIniFile ini = Write(c.content);
        EXPECT_EQ(ini.ReadString("Key", "General"), c.expected) << c.name;
        EXPECT_EQ(ini.ReadWholeString("Key", "General"), c.expected) << c.name;
        // A text about to be written reads as the file would.
        EXPECT_EQ(CIniFile::FromText(c.content).ReadWholeString("Key", "General"), c.expected)
            << c.name;
    }
}

TEST_F(IniFileTest, CutsValuesTo254CharactersButCanTellWhole) {
    const struct {
        const char* label;
        std::size_t length;
        const char* quote;  // around the value in the file
    } cases[] = {
        {"fits", 254, ""},
        {"one too many", 255, ""},
        {"far too long", 300, ""},
        {"quotes dropped before the cut", 256, "\""},
    };
    for (const auto& c : cases) {
        const std::string value(c.length, 'v');
        const CIniFile ini = Write("[General]\nKey=" + (c.quote + value + c.quote) + "  \n");
        EXPECT_EQ(ini.ReadString("Key", "General"), value.substr(0, 254)) << c.label;
        EXPECT_EQ(ini.ReadWholeString("Key", "General"), value) << c.label;
    }
}

TEST_F(IniFileTest, SectionCountsOnlyWithAKey) {
    EXPECT_TRUE(Write("[General]\nA=1\n").HasSection("GENERAL"));
    EXPECT_FALSE(Write("[General]\n\n   \n[Other]\nA=1\n").HasSection("General"));
    EXPECT_FALSE(Write("[General]\n;A=1\n").HasSection("General"));
    EXPECT_FALSE(Write("").HasSection("General"));
}

TEST_F(IniFileTest, MissingFileAndFolderHaveNoSections) {
    EXPECT_FALSE(CIniFile(m_dir / "missing.ini").HasSection("General"));
    EXPECT_FALSE(CIniFile(m_dir.Path()).HasSection("General"));
    EXPECT_EQ(CIniFile(m_dir.Path()).ReadString("Key", "General"), "");
}

TEST_F(IniFileTest, ArbitraryBytesAndHugeLinesAreSafe) {
    std::string garbage;
    for (int i = 0; i < 4096; ++i) garbage += static_cast<char>((i * 7919) & 0xFF);
    const std::string huge(10 * 1024 * 1024, '=');
    const CIniFile ini = Write(garbage + "\n[General]\nKey=" + huge + "\n" + garbage);
    EXPECT_TRUE(ini.HasSection("General"));
    EXPECT_EQ(ini.ReadString("Key", "General"), huge.substr(0, 254));
    EXPECT_EQ(ini.ReadWholeString("Key", "General"), huge);
    EXPECT_EQ(Write(std::string("\0\0[General]\0\nKey=1", 19)).ReadString("Key", "General"), "");
}

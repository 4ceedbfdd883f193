/*
 * Writes configuration files into a temporary folder and compares what CIniFile reads from them
 * with expected strings. Two readings recur: ReadString, which cuts a value to 254 characters, and
 * ReadWholeString, which lets a caller see that there was more. The later tests turn to lines
 * longer than the reader keeps: ReadWholeLine works out the reference answer from the full line,
 * and PeakGrowthKb measures what reading a 64 MiB line costs in memory.
 */
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <functional>
#include <string>

#include "config/CIniFile.h"
#include "config/IniLine.h"
#include "support/TestSupport.h"

namespace {

class IniFileTest : public testing::Test {
protected:
    // Each call replaces the same file, so a test that loops over cases reads one content at a
    // time.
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

// Each content is read through ReadString, ReadWholeString and FromText, so a value here must stay
// within 254 characters for one expectation to fit all three. An empty expectation covers both a
// missing key and an empty value, which these calls do not tell apart.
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

// In the last case 256 characters stand between quotes. Cutting first would leave the opening
// quote and 253 characters; removing the quotes first gives the expected 254. The two blanks
// written after the value must go before the closing quote can be recognised as the last
// character.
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

// A heading alone is not enough: blank lines and a commented-out key leave the section absent, as
// does a key that belongs to the next heading.
TEST_F(IniFileTest, SectionCountsOnlyWithAKey) {
    EXPECT_TRUE(Write("[General]\nA=1\n").HasSection("GENERAL"));
    EXPECT_FALSE(Write("[General]\n\n   \n[Other]\nA=1\n").HasSection("General"));
    EXPECT_FALSE(Write("[General]\n;A=1\n").HasSection("General"));
    EXPECT_FALSE(Write("").HasSection("General"));
}

// A folder can be opened for reading but yields no bytes, so it has to end up like a file that is
// not there.
TEST_F(IniFileTest, MissingFileAndFolderHaveNoSections) {
    EXPECT_FALSE(CIniFile(m_dir / "missing.ini").HasSection("General"));
    EXPECT_FALSE(CIniFile(m_dir.Path()).HasSection("General"));
    EXPECT_EQ(CIniFile(m_dir.Path()).ReadString("Key", "General"), "");
}

TEST_F(IniFileTest, ArbitraryBytesAndHugeLinesAreSafe) {
    std::string garbage;
    // The factor is odd, so the low byte runs through all 256 values before it repeats, 16 times
    // in 4096 steps. Line feeds, brackets and NUL bytes are therefore among the garbage.
    for (int i = 0; i < 4096; ++i) garbage += static_cast<char>((i * 7919) & 0xFF);
    const std::string huge(10 * 1024 * 1024, '=');
    const CIniFile ini = Write(garbage + "\n[General]\nKey=" + huge + "\n" + garbage);
    EXPECT_TRUE(ini.HasSection("General"));
    EXPECT_EQ(ini.ReadString("Key", "General"), huge.substr(0, 254));
    // Only the first 255 characters are compared: one more than ReadString returns, which is
    // enough to tell that the value was longer.
    EXPECT_EQ(ini.ReadWholeString("Key", "General").substr(0, 255), huge.substr(0, 255));
    // The length is given because a string built from the bare literal would end at its first NUL.
    // 19 counts the 18 characters written and the terminating NUL. With NUL bytes around it the
    // heading does not open General, so the key is not found.
    EXPECT_EQ(Write(std::string("\0\0[General]\0\nKey=1", 19)).ReadString("Key", "General"), "");
}

namespace {

constexpr std::size_t kKept = CIniFile::kKeptLineLength;

// ReadString as it reads the whole line at once: the reader keeps only the start of a long line,
// and must read it all the same.
std::string ReadWholeLine(const std::string& line) {
    const IniLine parsed = ParseIniLine(line);
    // A heading, or a key whose name is a long run of letters, gives the empty string, just as
    // ReadString does for a key it cannot find.
    if (parsed.kind != IniLine::kKey || !EqualNoCase(parsed.name, "Key")) return "";
    return std::string(parsed.value.substr(0, CIniFile::kMaxValueLength));
}

// How much more memory work took at its peak, in kB, measured in a forked child so that nothing
// the test did before counts; -1 when work failed.
long PeakGrowthKb(const std::function<bool()>& work) {
    int pipeFds[2];
    if (pipe(pipeFds) != 0) return -1;
    const pid_t pid = fork();
    if (pid == 0) {
        rusage before{}, after{};
        getrusage(RUSAGE_SELF, &before);
        // ru_maxrss is a high-water mark that only rises, so the difference is how far the work
        // pushed it, even if the memory was freed again before the second reading.
        const bool worked = work();
        getrusage(RUSAGE_SELF, &after);
        const long growth = worked ? after.ru_maxrss - before.ru_maxrss : -1;
        // _exit ends the child here, so it neither goes on with the rest of the test nor flushes
        // output buffers copied from the parent.
        _exit(write(pipeFds[1], &growth, sizeof growth) == sizeof growth ? 0 : 1);
    }
    // Must come before the read: while the parent holds a write end, a child that died without
    // writing would leave the read waiting forever instead of meeting the end of the pipe.
    close(pipeFds[1]);
    long growth = -1;
    if (pid < 0 || read(pipeFds[0], &growth, sizeof growth) != sizeof growth) growth = -1;
    close(pipeFds[0]);
    int status = 0;
    // Reaps the child so that no zombie stays behind; the verdict has already come through the
    // pipe.
    if (pid > 0) waitpid(pid, &status, 0);
    return growth;
}

}  // namespace

// Lines about as long as the reader keeps, in the shapes whose reading depends on their end: a
// closing quote, blanks at the end, a character after many blanks, an "=" far out.
TEST_F(IniFileTest, LinesLongerThanKeptReadAsWholeLines) {
    const std::function<std::string(std::size_t)> shapes[] = {
        [](std::size_t n) { return "Key=" + std::string(n, 'v'); },
        [](std::size_t n) { return "Key=\"" + std::string(n, 'v') + "\""; },
        [](std::size_t n) { return "Key='" + std::string(n, 'v') + "'  \t\r"; },
        [](std::size_t n) { return "Key='" + std::string(n, 'v') + "\""; },
        [](std::size_t n) { return "Key=\"" + std::string(n, ' ') + "\""; },
        [](std::size_t n) { return "Key= x" + std::string(n, ' ') + "y"; },
        [](std::size_t n) { return "Key= x" + std::string(n, ' '); },
        [](std::size_t n) { return "Key=x" + std::string(n, '=') + " "; },
        [](std::size_t n) { return " Key =\"" + std::string(n, ' ') + "\"" + std::string(n, ' '); },
        [](std::size_t n) { return std::string(n, 'k') + "=" + std::string(n, 'v'); },
        [](std::size_t n) { return "[" + std::string(n, 'g') + "]"; },
    };
    // The lengths step across the limit for each shape. "Key=" takes 4 characters, so n = kKept -
    // 4 fills the kept length exactly in the first shape; with two quotes as well, n = kKept - 6
    // does.
    for (std::size_t shape = 0; shape < std::size(shapes); ++shape)
        for (const std::size_t n : {kKept - 8, kKept - 7, kKept - 6, kKept - 5, kKept - 4,
                                    kKept - 3, kKept, kKept + 1, 3 * kKept}) {
            const std::string line = shapes[shape](n);
            const CIniFile ini = Write("[General]\n" + line + "\nOther=1\n");
            EXPECT_EQ(ini.ReadString("Key", "General"), ReadWholeLine(line))
                << "shape " << shape << ", " << n;
            // The key after the long line shows that the reader found where that line ends. The
            // last shape is a heading, which moves Other out of General, hence the empty
            // expectation.
            EXPECT_EQ(ini.ReadString("Other", "General"), line.starts_with("[") ? "" : "1")
                << "shape " << shape << ", " << n;
        }
    // A section whose only key has a name longer than a line is kept is there all the same.
    EXPECT_TRUE(Write("[General]\n" + std::string(2 * kKept, 'k') + "=1\n").HasSection("General"));
    // An empty value makes no difference: the equals sign far beyond the kept part is what makes
    // the line a key.
    EXPECT_TRUE(Write("[General]\n" + std::string(2 * kKept, 'k') + "=\n").HasSection("General"));
}

// A configuration of one huge line is read in pieces: the memory it takes does not grow with
// the line.
TEST_F(IniFileTest, HugeLineIsReadWithoutKeepingIt) {
    constexpr std::size_t kHuge = 64 << 20;
    {
        std::ofstream file(m_dir / "huge.ini", std::ios::binary);
        file << "[General]\nKey=\"";
        const std::string piece(1 << 20, 'v');
        // 64 pieces of 1 MiB, so the test itself never holds the whole value either.
        for (std::size_t written = 0; written < kHuge; written += piece.size()) file << piece;
        file << "\"  \nOther=1\n";
        ASSERT_TRUE(file.good());
    }
    const CIniFile ini(m_dir / "huge.ini");
    const long growth = PeakGrowthKb([&ini] {
        const std::string whole = ini.ReadWholeString("Key", "General");
        // The opening quote is gone from the result only if the closing one, 64 MiB further on,
        // was seen. Other is read to show that the line after the huge one is still reached.
        return ini.HasSection("General") &&
               ini.ReadString("Key", "General") == std::string(254, 'v') && whole.size() > 254 &&
               ini.ReadString("Other", "General") == "1";
    });
    // Checked first because the -1 of a failed reading would pass the limit below.
    ASSERT_GE(growth, 0) << "the huge line was not read as it should be";
    // 16 MiB is a quarter of the line, so a reader that held the line in memory would exceed it.
    EXPECT_LT(growth, 16 * 1024) << "kB more at the peak";
}

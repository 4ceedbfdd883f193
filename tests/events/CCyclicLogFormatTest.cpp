#include <string>

#include "CCyclicLogTest.h"
#include "events/CCyclicLog.h"

namespace {

using CyclicLogFormatTest = CyclicLogTest;

// Width 10, count 3, no file yet: the whole file after the opening and after each write.
TEST_F(CyclicLogFormatTest, WorkedExampleByteForByte) {
    const std::string alpha = Record("alpha", 10);
    const std::string bravo = Record("bravo char", 10);
    const std::string xy = Record("xy", 10);
    struct Moment {
        const char* text;  // nullptr: just opened
        std::string file;
    } moments[] = {
        {nullptr, Header(10, 3, 2, 0)},
        {"alpha", Header(10, 3, 3, 1) + alpha},
        {"bravo charlie", Header(10, 3, 4, 1) + alpha + bravo},
        {"x\r\ny", Header(10, 3, 2, 2) + alpha + bravo + xy},
        {"delta", Header(10, 3, 3, 2) + Record("delta", 10) + bravo + xy},
    };
    CCyclicLog log(m_logs.Path(), kLogName, 0, 10, 3);
    for (const Moment& moment : moments) {
        if (moment.text) {
            EXPECT_EQ(log.Write("%s", moment.text), 1);
        }
        EXPECT_EQ(ReadFile(LogPath()), moment.file)
            << "after " << (moment.text ? moment.text : "open");
    }
    EXPECT_TRUE(m_messages.empty());
}

// Appended records reach the file only with the flush, all at once, the header after them; a
// batch that reaches the end of the ring is written before the next record starts the ring over.
TEST_F(CyclicLogFormatTest, AppendedRecordsAreWrittenByTheFlush) {
    CCyclicLog log(m_logs.Path(), kLogName, 0, 10, 3);
    for (const char* text : {"alpha", "bravo charlie", "x\r\ny"})
        ASSERT_EQ(log.Append("%s", text), 1);
    EXPECT_EQ(ReadFile(LogPath()), Header(10, 3, 2, 0));
    ASSERT_EQ(log.Append("%s", "delta"), 1);
    const std::string bravoAndXy = Record("bravo char", 10) + Record("xy", 10);
    EXPECT_EQ(ReadFile(LogPath()), Header(10, 3, 2, 2) + Record("alpha", 10) + bravoAndXy);
    ASSERT_EQ(log.Flush(), 1);
    EXPECT_EQ(ReadFile(LogPath()), Header(10, 3, 3, 2) + Record("delta", 10) + bravoAndXy);
    EXPECT_EQ(log.Flush(), 1) << "nothing to write";
}

TEST_F(CyclicLogFormatTest, ProgramValuesWrapAfterFiveThousandRecords) {
    CCyclicLog log(m_logs.Path(), kLogName, 0, 1000, 5000);
    for (int i = 0; i < 5000; ++i)
        ASSERT_EQ(log.Write("%s %s %s line %d\r\n", "Information", "12/15/26", "16:54:29", i), 1);
    std::string file = ReadFile(LogPath());
    EXPECT_EQ(file.size(), 5010023u);
    EXPECT_EQ(file.substr(0, 23), Header(1000, 5000, 2, 2));
    EXPECT_EQ(file.substr(23, 1002), Record("Information 12/15/26 16:54:29 line 0", 1000));
    EXPECT_EQ(file.substr(23 + 4999 * 1002),
              Record("Information 12/15/26 16:54:29 line 4999", 1000));

    ASSERT_EQ(log.Write("%s", "line 5000"), 1);
    file = ReadFile(LogPath());
    EXPECT_EQ(file.size(), 5010023u);
    EXPECT_EQ(file.substr(0, 23), Header(1000, 5000, 3, 2));
    EXPECT_EQ(file.substr(23, 1002), Record("line 5000", 1000));
    EXPECT_EQ(file.substr(23 + 1002, 1002), Record("Information 12/15/26 16:54:29 line 1", 1000));
}

TEST_F(CyclicLogFormatTest, CountOneKeepsEveryRecordAtTheFirstPlace) {
    CCyclicLog log(m_logs.Path(), kLogName, 0, 10, 1);
    for (const char* text : {"one", "two", "three"}) {
        ASSERT_EQ(log.Write("%s", text), 1);
        EXPECT_EQ(ReadFile(LogPath()), Header(10, 1, 2, 2) + Record(text, 10));
    }
}

// How one text becomes the record of a log of width 10; the record after it stays untouched.
struct TextCase {
    std::string text;
    std::string record;
};

void PrintTo(const TextCase& text, std::ostream* out) {
    *out << ::testing::PrintToString(text.text);
}

class CyclicLogTextTest : public CyclicLogTest, public ::testing::WithParamInterface<TextCase> {};

TEST_P(CyclicLogTextTest, BecomesOneRecordOfTheWidth) {
    CCyclicLog log(m_logs.Path(), kLogName, 0, 10, 3);
    for (const char* text : {"a", "b", "c", GetParam().text.c_str()})
        ASSERT_EQ(log.Write("%s", text), 1);
    EXPECT_EQ(ReadFile(LogPath()),
              Header(10, 3, 3, 2) + GetParam().record + "\r\n" + Record("b", 10) + Record("c", 10));
}

INSTANTIATE_TEST_SUITE_P(Texts, CyclicLogTextTest,
                         ::testing::Values(TextCase{"exactly10!", "exactly10!"},
                                           TextCase{"", "          "},
                                           TextCase{"longer than the width", "longer tha"},
                                           TextCase{"x\r\ny", "xy        "},
                                           TextCase{"\r\n\r\nab\n\rcd\r\n", "abcd      "},
                                           TextCase{"\r\n", "          "},
                                           TextCase{"100% sure", "100% sure "}));

// Whatever a log reader or a terminal could take as a line end, a command or a reversal of the
// text becomes one '?', so that no name shows as a line of its own; other bytes, valid UTF-8 or
// not, stay as they are, and the width is counted in bytes.
INSTANTIATE_TEST_SUITE_P(ControlCharacters, CyclicLogTextTest,
                         ::testing::Values(TextCase{"\t\x01\xff"
                                                    "z",
                                                    "??\xff"
                                                    "z      "},
                                           TextCase{"a\vb\fc", "a?b?c     "},
                                           TextCase{"\x1c\x1d\x1e\x1f\x7f", "?????     "},
                                           TextCase{"\x1b[2Jx", "?[2Jx     "},
                                           TextCase{"x\xc2\x85y\xc2\x9f", "x?y?      "},
                                           TextCase{"x\x85y\x9b"
                                                    "z",
                                                    "x?y?z     "},
                                           TextCase{"a\xe2\x80\xa8"
                                                    "b\xe2\x80\xa9"
                                                    "c",
                                                    "a?b?c     "},
                                           TextCase{"a\xe2\x80\xae"
                                                    "cba",
                                                    "a?cba     "},
                                           TextCase{"\r\x0b\n\xe2\x80\xa8\r\n", "??        "},
                                           TextCase{"\xc3\xa9\xe2\x82\xac\xe2\x80\xa7",
                                                    "\xc3\xa9\xe2\x82\xac\xe2\x80\xa7  "},
                                           TextCase{"\xe2\x80 \xc2", "\xe2? \xc2      "},
                                           TextCase{"123456789\xc3\xa9", "123456789\xc3"},
                                           TextCase{std::string(9, 'x') + "\x85\x85",
                                                    std::string(9, 'x') + "?"}));

// A forged line in a file name of the program's record width: the record is one line of the
// width, with the name's separators shown as '?'.
TEST_F(CyclicLogFormatTest, FileNameCannotForgeALine) {
    const std::string name =
        "a.txt\xe2\x80\xa8Information 12/15/26 16:54:29 Successfully moved\x0b"
        "\x1b[1A\xc2\x85\x85x";
    CCyclicLog log(m_logs.Path(), kLogName, 0, 1000, 5000);
    ASSERT_EQ(log.Write("%s %s %s Moving \"%s\"\r\n", "Information", "12/15/26", "16:54:29",
                        name.c_str()),
              1);
    EXPECT_EQ(ReadFile(LogPath()),
              Header(1000, 5000, 3, 1) +
                  Record("Information 12/15/26 16:54:29 Moving \"a.txt?Information 12/15/26 "
                         "16:54:29 Successfully moved??[1A??x\"",
                         1000));
}

// A NUL byte is a control character like any other.
TEST_F(CyclicLogFormatTest, NulByteInTheTextBecomesAQuestionMark) {
    CCyclicLog log(m_logs.Path(), kLogName, 0, 10, 3);
    ASSERT_EQ(log.Write("a%cb\r\nc%s", '\0', "\n"), 1);
    EXPECT_EQ(ReadFile(LogPath()), Header(10, 3, 3, 1) + Record("a?bc", 10));
}

// Text longer than the formatting buffer is cut, never written past it; a record keeps only the
// first width characters that are left after CR and LF are taken out.
TEST_F(CyclicLogFormatTest, FormattedTextLongerThanTheBufferIsCut) {
    const std::string newlines(1050, '\n');
    const std::string tail(5000, 'y');
    CCyclicLog log(m_logs.Path(), kLogName, 0, 1000, 2);
    ASSERT_EQ(log.Write("%s%s", newlines.c_str(), tail.c_str()), 1);
    ASSERT_EQ(log.Write("%s", tail.c_str()), 1);
    const std::string file = ReadFile(LogPath());
    EXPECT_EQ(file, Header(1000, 2, 2, 2) + Record(std::string(1099 - 1050, 'y'), 1000) +
                        Record(std::string(1000, 'y'), 1000));
}

}  // namespace

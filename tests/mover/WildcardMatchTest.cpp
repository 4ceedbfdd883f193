#include <gtest/gtest.h>

#include <string>

#include "mover/WildcardMatch.h"

namespace {

struct WildcardCase {
    const char* pattern;
    const char* name;
    bool matches;
};

void PrintTo(const WildcardCase& c, std::ostream* out) {
    *out << "\"" << c.pattern << "\" ~ \"" << c.name << "\"";
}

class WildcardMatchTest : public ::testing::TestWithParam<WildcardCase> {};

TEST_P(WildcardMatchTest, MatchesTheWholeName) {
    const WildcardCase& c = GetParam();
    EXPECT_EQ(MatchesWildcard(c.pattern, c.name), c.matches ? 1 : 0);
}

const WildcardCase kCases[] = {
    // "*": any run of characters, also none, anywhere.
    {"*", "", true},
    {"*", "report.txt", true},
    {"*.txt", "report.txt", true},
    {"*.txt", ".txt", true},
    {"*.txt", "report.txt.bak", false},
    {"*.txt", "report.tx", false},
    {"report*", "report", true},
    {"a*b*c", "aXXbYYc", true},
    {"a*b*c", "abc", true},
    {"a*b*c", "acb", false},
    {"*a*", "bab", true},
    {"**", "x", true},
    {"a**", "a", true},
    {"*b", "aaab", true},
    {"*ab", "aab", true},
    {"*aab", "aaab", true},
    // "?": exactly one character.
    {"?", "", false},
    {"?", "a", true},
    {"?", "ab", false},
    {"??", "ab", true},
    {"?*", "", false},
    {"?*", "x", true},
    {"a?c", "abc", true},
    {"a?c", "ac", false},
    // One valid UTF-8 sequence is one character; a byte that is not part of one is one too.
    {"?", "\xC3\xA9", true},          // é
    {"??", "\xC3\xA9", false},        // é is not two characters
    {"?", "\xE2\x82\xAC", true},      // €
    {"?", "\xF0\x9F\x98\x80", true},  // a four-byte character
    {"?.txt", "\xC3\xA9.txt", true},
    {"?", "\xFF", true},                       // an invalid byte
    {"??", "\xC3\x28", true},                  // a lead byte without its continuation, then "("
    {"?", "\xC0\xAF", false},                  // an overlong form: two bytes, two characters
    {"?", "\xED\xA0\x80", false},              // a surrogate: three bytes, three characters
    {"?", "\xF4\x90\x80\x80", false},          // past U+10FFFF: four characters
    {"?", "\xFC\xB1\xB1\xB1\xB1\xB1", false},  // an old six-byte form: six characters
    {"*\xB1\xB1\xB1\xB1", "\xFC\xB1\xB1\xB1\xB1\xB1\xB1\xB1\xB1", true},
    {"\xC3\xA9", "\xC3\xA9", true},
    {"\xFF*", "\xFF\xFE.txt", true},
    // ASCII letters without regard to case; other letters as they are.
    {"*.TXT", "report.txt", true},
    {"REPORT.txt", "Report.TXT", true},
    {"\xC3\xA9", "\xC3\x89", false},  // é and É differ
    {"[", "[", true},
    // No other character is special.
    {"[a]", "a", false},
    {"[a]", "[a]", true},
    {"a\\b", "a\\b", true},
    {"a\\*", "a\\xyz", true},
    {"%s", "%s", true},
    {"-*", "-rf", true},
    {"* *", "a b", true},
    {"", "", true},
    {"", "a", false},
    {"line\n*", "line\nbreak", true},
};

INSTANTIATE_TEST_SUITE_P(Table, WildcardMatchTest, ::testing::ValuesIn(kCases));

// Patterns with many stars against long names that almost match: a matcher that tries every
// way of placing the stars takes time exponential in their number and never finishes these.
TEST(WildcardMatchCost, ManyStarsAgainstLongNamesFinish) {
    const std::string as(200000, 'a');
    EXPECT_EQ(MatchesWildcard("*a*a*a*a*a*b", as), 0);
    EXPECT_EQ(MatchesWildcard("*a*a*a*a*a*a", as), 1);
    EXPECT_EQ(MatchesWildcard("*a*a*a*a*a*b", as + "b"), 1);
    EXPECT_EQ(MatchesWildcard(std::string(5000, '*') + "b", as), 0);
    EXPECT_EQ(MatchesWildcard("*" + std::string(300, 'a') + "b", std::string(255, 'a')), 0);
    std::string alternating;
    for (int i = 0; i < 2000; ++i) alternating += "*?";
    EXPECT_EQ(MatchesWildcard(alternating + "b", as), 0);
    EXPECT_EQ(MatchesWildcard(alternating, as), 1);
}

}  // namespace

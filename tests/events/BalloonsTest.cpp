/*
 * Checks which balloons a list of event rows raises under both notify settings. Every entry of the
 * table is one parameterised test: its rows go through BalloonsOf twice, once for all problems and
 * once for news alone, and the balloons are compared as joined strings.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "events/Balloons.h"

namespace {

// The reason flag marks a row that explains the one before it; its text joins that balloon on a
// new line.
CEventRow Row(int type, std::string text, EventNotice notice, bool reason = false) {
    return CEventRow{type, "date", "time", std::move(text), notice, reason};
}

struct BalloonCase {
    const char* label;
    std::vector<CEventRow> rows;
    std::vector<std::string> every;  // title "|" text of each balloon, Notify=every
    std::vector<std::string> news;   // and Notify=news
};

// googletest finds this through the namespace of BalloonCase and prints the label of a failing
// case instead of its raw bytes.
void PrintTo(const BalloonCase& c, std::ostream* out) {
    *out << c.label;
}

// New problems show under both settings. Lasting ones drop out for news, while cleared ones appear
// only there, even as Information. Type 7 has no label of its own and shows as "Unknown".
const BalloonCase kCases[] = {
    {"information raises none, unless it says a problem is gone",
     {Row(Information, "moved", EventNotice::kNone),
      Row(Information, "accessible again", EventNotice::kCleared)},
     {},
     {"Information|accessible again"}},
    {"a new problem, with its reason in the same balloon",
     {Row(Warning, "not accessible", EventNotice::kNew),
      Row(Warning, "Reason: Permission denied (opening the folder)", EventNotice::kNew, true)},
     {"Warning|not accessible\nReason: Permission denied (opening the folder)"},
     {"Warning|not accessible\nReason: Permission denied (opening the folder)"}},
    {"a lasting problem raises one for every cycle, or none",
     {Row(Warning, "not accessible", EventNotice::kLasting),
      Row(Warning, "Reason: x", EventNotice::kLasting, true)},
     {"Warning|not accessible\nReason: x"},
     {}},
    {"other types keep their label, without its padding",
     {Row(Error, "broken", EventNotice::kNew), Row(7, "odd", EventNotice::kNew)},
     {"Error|broken", "Unknown|odd"},
     {"Error|broken", "Unknown|odd"}},
};

class BalloonsTest : public ::testing::TestWithParam<BalloonCase> {};

// Title and text become one string, so a mismatch prints readably and the order of balloons counts
// too.
std::vector<std::string> Shown(const std::vector<CEventRow>& rows, bool newsOnly) {
    std::vector<std::string> shown;
    for (const CBalloon& balloon : BalloonsOf(rows, newsOnly))
        shown.push_back(balloon.title + "|" + balloon.text);
    return shown;
}

TEST_P(BalloonsTest, RaisedAsNotifySays) {
    EXPECT_EQ(Shown(GetParam().rows, false), GetParam().every);
    EXPECT_EQ(Shown(GetParam().rows, true), GetParam().news);
}

INSTANTIATE_TEST_SUITE_P(Rows, BalloonsTest, ::testing::ValuesIn(kCases));

}  // namespace

/*
 * Runs ParseUnsigned over a table of texts and checks both its return value and the number it
 * stores. Negative input wraps, so "-5" gives 4294967296 - 5 = 4294967291, while a magnitude
 * beyond 32 bits gives the maximum.
 */
#include <gtest/gtest.h>

#include "config/ParseUnsigned.h"

namespace {

struct Case {
    const char* text;
    int parsed;
    std::uint32_t value;
};

// sscanf "%u" on a 32-bit unsigned long; 77 stands for "left as it was".
const Case kCases[] = {
    {"30", 1, 30},
    {"30s", 1, 30},
    {"1.5", 1, 1},
    {"+7", 1, 7},
    {" 12", 1, 12},
    {"\t\n 5", 1, 5},
    {"x", 0, 77},
    {"", 0, 77},
    {"+", 0, 77},
    {"-", 0, 77},
    {"- 1", 0, 77},
    {"-1", 1, 4294967295u},
    {"-5", 1, 4294967291u},
    {"4294967295", 1, 4294967295u},
    {"4294967296", 1, 4294967295u},
    {"99999999999999999999999999", 1, 4294967295u},
    {"-4294967296", 1, 4294967295u},
    {"0004294968", 1, 4294968},
    {"yes", 0, 77},
};

}  // namespace

TEST(ParseUnsigned, FollowsScanfUnsignedRules) {
    for (const Case& c : kCases) {
        // Preset anew for each case, so a failed parse that wrote anything would show.
        std::uint32_t value = 77;
        EXPECT_EQ(ParseUnsigned(c.text, value), c.parsed) << '"' << c.text << '"';
        EXPECT_EQ(value, c.value) << '"' << c.text << '"';
    }
}

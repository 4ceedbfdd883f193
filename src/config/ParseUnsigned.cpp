/*
 * Reads a number from the start of a text and ignores what follows the digits, so "10s" gives 10.
 */
#include "config/ParseUnsigned.h"

#include <cctype>
#include <limits>

int ParseUnsigned(const std::string& text, std::uint32_t& value) {
    constexpr std::uint64_t kMax = std::numeric_limits<std::uint32_t>::max();
    std::size_t i = 0;
    while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    const std::size_t firstDigit = i;
    std::uint64_t magnitude = 0;
    for (; i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])); ++i) {
        // Past kMax the digits are still passed over but no longer added, so magnitude stays at or
        // below 42949672959 and cannot overflow 64 bits.
        if (magnitude <= kMax) magnitude = magnitude * 10 + static_cast<unsigned>(text[i] - '0');
    }
    if (i == firstDigit) return 0;
    // Tested before the sign, so a negative number that is too large saturates as well; "-1" wraps
    // to 4294967295.
    if (magnitude > kMax)
        value = static_cast<std::uint32_t>(kMax);
    else
        value = negative ? static_cast<std::uint32_t>(0u - magnitude)
                         : static_cast<std::uint32_t>(magnitude);
    return 1;
}

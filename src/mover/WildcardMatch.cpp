#include "mover/WildcardMatch.h"

#include <cstddef>

namespace {

constexpr std::size_t kNone = std::string_view::npos;

bool IsContinuation(unsigned char byte) {
    return (byte & 0xC0) == 0x80;
}

// The length of the character at text[at]: a whole valid UTF-8 sequence, or else one byte.
std::size_t CharLength(std::string_view text, std::size_t at) {
    const unsigned char lead = static_cast<unsigned char>(text[at]);
    std::size_t length = 1;
    unsigned char low = 0x80, high = 0xBF;  // the range of the second byte
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        if (lead == 0xE0) low = 0xA0;   // no overlong forms
        if (lead == 0xED) high = 0x9F;  // no surrogates
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        if (lead == 0xF0) low = 0x90;
        if (lead == 0xF4) high = 0x8F;  // nothing above U+10FFFF
    } else {
        return 1;
    }
    if (at + length > text.size()) return 1;
    const unsigned char second = static_cast<unsigned char>(text[at + 1]);
    if (second < low || second > high) return 1;
    for (std::size_t i = 2; i < length; ++i)
        if (!IsContinuation(static_cast<unsigned char>(text[at + i]))) return 1;
    return length;
}

char FoldAscii(char c) {
    return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c;
}

bool SameBytes(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (FoldAscii(a[i]) != FoldAscii(b[i])) return false;
    return true;
}

// The fewest name bytes the pattern can match; more than the name holds rules a match out
// at once, and bounds the work of the search below by the name's length.
std::size_t LeastBytes(std::string_view pattern) {
    std::size_t least = 0;
    for (std::size_t p = 0; p < pattern.size();) {
        const std::size_t length = CharLength(pattern, p);
        if (pattern[p] != '*') least += pattern[p] == '?' ? 1 : length;
        p += length;
    }
    return least;
}

}  // namespace

// Greedy matching that only ever returns to the most recent "*": each earlier "*" has already
// been matched as far left as the rest allows, so no other choice needs trying.
bool MatchesWildcard(std::string_view pattern, std::string_view name) {
    if (LeastBytes(pattern) > name.size()) return false;
    std::size_t p = 0, n = 0;
    std::size_t resumePattern = kNone, resumeName = 0;
    while (n < name.size()) {
        if (p < pattern.size() && pattern[p] == '*') {
            resumePattern = ++p;
            resumeName = n;
            continue;
        }
        if (p < pattern.size()) {
            const std::size_t nameLength = CharLength(name, n);
            const std::size_t patternLength = pattern[p] == '?' ? 1 : CharLength(pattern, p);
            if (pattern[p] == '?' ||
                SameBytes(pattern.substr(p, patternLength), name.substr(n, nameLength))) {
                p += patternLength;
                n += nameLength;
                continue;
            }
        }
        if (resumePattern == kNone) return false;
        resumeName += CharLength(name, resumeName);
        n = resumeName;
        p = resumePattern;
    }
    while (p < pattern.size() && pattern[p] == '*') ++p;
    return p == pattern.size();
}

bool MatchesAnyWildcard(std::span<const std::string> patterns, std::string_view name) {
    for (const std::string& pattern : patterns)
        if (MatchesWildcard(pattern, name)) return true;
    return false;
}

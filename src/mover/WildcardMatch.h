#pragma once

#include <span>
#include <string>
#include <string_view>

// True when the whole name matches the pattern: "*" stands for any run of characters, also
// none, "?" for exactly one character (a valid UTF-8 sequence counts as one), ASCII letters
// match either case and every other character stands for itself. Names are bytes and need not
// be UTF-8. The time taken grows with the name length times the pattern length at worst.
bool MatchesWildcard(std::string_view pattern, std::string_view name);

// True when the name matches one of the patterns.
bool MatchesAnyWildcard(std::span<const std::string> patterns, std::string_view name);

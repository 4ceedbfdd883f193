#pragma once

#include <string>
#include <vector>

// A list of wildcards as WildCard and Exclude take it, separated by "|": "a|b||c" gives a, b and
// c, an empty pattern being no pattern at all. Blanks are part of a pattern.
std::vector<std::string> SplitPatterns(const std::string& list);

// The patterns as a key takes them: separated by "|".
std::string JoinPatterns(const std::vector<std::string>& patterns);

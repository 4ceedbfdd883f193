/*
 * Converts between a "|" list and its patterns; empty patterns are dropped, so "a||b" comes back
 * as "a|b".
 */
#include "config/Patterns.h"

#include <algorithm>

std::vector<std::string> SplitPatterns(const std::string& list) {
    std::vector<std::string> patterns;
    for (std::size_t start = 0; start <= list.size();) {
        // Without a further bar, min turns npos into the list's size; start then passes the size
        // and the loop ends.
        const std::size_t bar = std::min(list.find('|', start), list.size());
        if (bar > start) patterns.push_back(list.substr(start, bar - start));
        start = bar + 1;
    }
    return patterns;
}

std::string JoinPatterns(const std::vector<std::string>& patterns) {
    std::string list;
    for (const std::string& pattern : patterns) list += (list.empty() ? "" : "|") + pattern;
    return list;
}

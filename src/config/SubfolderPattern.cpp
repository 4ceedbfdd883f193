/*
 * Checks a dated folder pattern and fills it in from a broken-down time; expansion does no
 * checking of its own, so a pattern must pass the check first.
 */
#include "config/SubfolderPattern.h"

#include <algorithm>
#include <cstdio>
#include <string_view>

bool IsSubfolderPattern(const std::string& pattern) {
    std::size_t start = 0;
    // With <= a trailing "/" still yields a last, empty part: "a/" has size 2, start becomes 2,
    // and the pattern is refused, as is an empty one.
    while (start <= pattern.size()) {
        const std::size_t end = std::min(pattern.find('/', start), pattern.size());
        const std::string_view part = std::string_view(pattern).substr(start, end - start);
        if (part.empty() || part == "." || part == "..") return false;
        for (std::size_t i = 0; i < part.size(); ++i) {
            if (part[i] != '%') continue;
            if (i + 1 == part.size() ||
                std::string_view("Ymd%").find(part[i + 1]) == std::string_view::npos)
                return false;
            // Steps over the letter, so the second "%" of "%%" does not begin another pair.
            ++i;
        }
        start = end + 1;
    }
    return true;
}

std::string ExpandSubfolderPattern(const std::string& pattern, const std::tm& when) {
    std::string folder;
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        if (pattern[i] != '%' || i + 1 == pattern.size()) {
            folder += pattern[i];
            continue;
        }
        char number[16];
        switch (pattern[++i]) {
            case 'Y':
                // tm_year counts from 1900 and tm_mon from 0: 124, 2 and 5 turn %Y/%m/%d into
                // 2024/03/05.
                std::snprintf(number, sizeof number, "%04d", when.tm_year + 1900);
                break;
            case 'm':
                std::snprintf(number, sizeof number, "%02d", when.tm_mon + 1);
                break;
            case 'd':
                std::snprintf(number, sizeof number, "%02d", when.tm_mday);
                break;
            default:
                std::snprintf(number, sizeof number, "%c", pattern[i]);
                break;
        }
        folder += number;
    }
    return folder;
}

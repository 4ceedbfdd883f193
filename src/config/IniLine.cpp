/*
 * Splits one INI line into its kind, name and value. Blank lines and comments are sorted out
 * first, then sections, and only what remains is tried as a key. Nothing is copied: the views in
 * the result point into the caller's line and are valid only as long as its text.
 */
#include "config/IniLine.h"

namespace {

std::string_view Trim(std::string_view text) {
    while (!text.empty() && IsIniBlank(text.front())) text.remove_prefix(1);
    while (!text.empty() && IsIniBlank(text.back())) text.remove_suffix(1);
    return text;
}

std::string_view Unquote(std::string_view value) {
    // The size test keeps a lone quote from counting as both ends of a pair.
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
        value.back() == value.front())
        return value.substr(1, value.size() - 2);
    return value;
}

}  // namespace

bool IsIniBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f';
}

bool EqualNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
        if (lower(a[i]) != lower(b[i])) return false;
    }
    return true;
}

IniLine ParseIniLine(std::string_view line) {
    IniLine parsed;
    const std::string_view text = Trim(line);
    if (text.empty() || text.front() == ';') return parsed;
    if (text.front() == '[') {
        const std::size_t close = text.find(']');
        parsed.kind = IniLine::kSection;
        // For "[General]" close is 8, so seven characters are taken from index 1; without a "]"
        // the rest of the line is the name.
        parsed.name = Trim(text.substr(1, close == text.npos ? text.npos : close - 1));
        return parsed;
    }
    // Searches the untrimmed line so that valueOffset fits the caller's text. The first "="
    // splits: "a=b=c" gives the key a and the value "b=c".
    const std::size_t equals = line.find('=');
    if (equals == line.npos || Trim(line.substr(0, equals)).empty()) return parsed;
    parsed.kind = IniLine::kKey;
    parsed.name = Trim(line.substr(0, equals));
    parsed.value = Unquote(Trim(line.substr(equals + 1)));
    parsed.valueOffset = equals + 1;
    return parsed;
}

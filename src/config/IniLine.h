#pragma once

#include <cstddef>
#include <string_view>

// How the INI reader takes one line; the writer that changes values in place reads lines the
// same way, so that it changes what the reader would read.
struct IniLine {
    enum Kind {
        kOther,    // blank, a ';' comment, or a line without a key
        kSection,  // "[name]"
        kKey,      // "name=value"
    };
    Kind kind = kOther;
    // The section's or the key's name, trimmed.
    std::string_view name;
    // A key's value: trimmed, and unquoted when quoted whole in " or '.
    std::string_view value;
    // Where a key's value starts in the line: just after the "=".
    std::size_t valueOffset = 0;
};

// line: without its "\n", and without the byte order mark on the text's first line.
IniLine ParseIniLine(std::string_view line);

// Blank as the reader trims: space, tab, CR, VT and FF.
bool IsIniBlank(char c);

// Names compare without letter case, ASCII only.
bool EqualNoCase(std::string_view a, std::string_view b);

// The byte order mark some editors put before the text.
constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

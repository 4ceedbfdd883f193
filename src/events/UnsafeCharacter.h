#pragma once

#include <cstddef>
#include <string_view>

// IsUnsafeCharacter for a character that does not begin with a byte of printable ASCII.
bool IsUnsafeOtherCharacter(std::string_view text, std::size_t at, std::size_t& length);

inline bool IsPrintableAscii(char c) {
    return c >= 0x20 && c < 0x7f;
}

// Whether the character that begins at text[at] could make a log reader or a terminal start a
// new line, obey a command or show the text after it in another order: a C0 control (CR and LF
// among them), DEL, a C1 control, the line and paragraph separators U+2028 and U+2029, or the
// right-to-left override U+202E. A C1 control counts both as UTF-8 and as a lone byte from 0x80
// to 0x9f that is no part of valid UTF-8, since a reader of Latin-1 takes such a byte (0x85 is
// its next-line) as one. length is set to the bytes of that character either way: a whole
// valid UTF-8 sequence, or 1 for any other byte. at lies inside text. Printable ASCII, which
// most text is made of, is told apart inline, without a call.
inline bool IsUnsafeCharacter(std::string_view text, std::size_t at, std::size_t& length) {
    if (IsPrintableAscii(text[at])) {
        length = 1;
        return false;
    }
    return IsUnsafeOtherCharacter(text, at, length);
}

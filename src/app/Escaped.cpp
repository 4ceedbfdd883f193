/*
 * Rewrites text so that it stays on one output line, copying safe characters and escaping the
 * others. IsUnsafeCharacter both judges the character and measures its bytes.
 */
#include "app/Escaped.h"

#include "events/UnsafeCharacter.h"

namespace {

void AppendHexEscape(std::string& line, unsigned char byte) {
    static const char kHexDigits[] = "0123456789abcdef";
    line += "\\x";
    // High half first and always two digits: byte 0x1b gives \x1b.
    line += kHexDigits[byte >> 4];
    line += kHexDigits[byte & 0xf];
}

}  // namespace

void AppendEscaped(std::string& line, const std::string& text) {
    std::size_t length = 0;
    // The step is the length set by IsUnsafeCharacter in this pass; a length of 0 would loop
    // forever.
    for (std::size_t at = 0; at < text.size(); at += length) {
        const char c = text[at];
        if (!IsUnsafeCharacter(text, at, length)) {
            if (c == '\\') line += '\\';
            line.append(text, at, length);
        } else if (c == '\n') {
            line += "\\n";
        } else if (c == '\r') {
            line += "\\r";
        } else if (c == '\t') {
            line += "\\t";
        } else {
            // A character of several bytes is escaped byte by byte, so that it reads back as the
            // same bytes.
            for (std::size_t i = 0; i < length; ++i)
                AppendHexEscape(line, static_cast<unsigned char>(text[at + i]));
        }
    }
}

std::string Escaped(const std::string& text) {
    std::string escaped;
    AppendEscaped(escaped, text);
    return escaped;
}

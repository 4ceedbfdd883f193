#include "app/Escaped.h"

void AppendEscaped(std::string& line, const std::string& text) {
    static const char kHexDigits[] = "0123456789abcdef";
    for (const char c : text) {
        const unsigned char byte = static_cast<unsigned char>(c);
        if (c == '\\') {
            line += "\\\\";
        } else if (byte >= 0x20 && byte != 0x7f) {
            line += c;
        } else if (c == '\n') {
            line += "\\n";
        } else if (c == '\r') {
            line += "\\r";
        } else if (c == '\t') {
            line += "\\t";
        } else {
            line += "\\x";
            line += kHexDigits[byte >> 4];
            line += kHexDigits[byte & 0xf];
        }
    }
}

std::string Escaped(const std::string& text) {
    std::string escaped;
    AppendEscaped(escaped, text);
    return escaped;
}

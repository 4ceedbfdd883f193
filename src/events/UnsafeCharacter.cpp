#include "events/UnsafeCharacter.h"

namespace {

// What the first byte of a multi-byte UTF-8 sequence says: its length (0 for a byte that begins
// none), the code point bits it holds, and the smallest code point of that length, below which
// the sequence is overlong.
struct CUtf8Lead {
    std::size_t length;
    char32_t bits;
    char32_t smallest;
};

CUtf8Lead ReadLead(unsigned char lead) {
    if (lead >= 0xc2 && lead <= 0xdf) return {2, char32_t(lead & 0x1f), 0x80};
    if (lead >= 0xe0 && lead <= 0xef) return {3, char32_t(lead & 0x0f), 0x800};
    if (lead >= 0xf0 && lead <= 0xf4) return {4, char32_t(lead & 0x07), 0x10000};
    return {0, 0, 0};
}

// The code point of the valid UTF-8 sequence at text[at], with its length in bytes; a length of 0
// when the bytes there are none (a stray byte, overlong, a surrogate, past U+10FFFF, cut short).
char32_t DecodeUtf8(std::string_view text, std::size_t at, std::size_t& length) {
    const unsigned char first = static_cast<unsigned char>(text[at]);
    length = 1;
    if (first < 0x80) return first;
    length = 0;
    const CUtf8Lead lead = ReadLead(first);
    if (lead.length == 0 || text.size() - at < lead.length) return 0;
    char32_t codePoint = lead.bits;
    for (std::size_t i = 1; i < lead.length; ++i) {
        const unsigned char byte = static_cast<unsigned char>(text[at + i]);
        if ((byte & 0xc0) != 0x80) return 0;
        codePoint = (codePoint << 6) | (byte & 0x3f);
    }
    if (codePoint < lead.smallest || codePoint > 0x10ffff ||
        (codePoint >= 0xd800 && codePoint <= 0xdfff))
        return 0;
    length = lead.length;
    return codePoint;
}

}  // namespace

bool IsUnsafeOtherCharacter(std::string_view text, std::size_t at, std::size_t& length) {
    const char32_t codePoint = DecodeUtf8(text, at, length);
    if (length == 0) {
        length = 1;
        const unsigned char byte = static_cast<unsigned char>(text[at]);
        return byte >= 0x80 && byte <= 0x9f;
    }
    return codePoint < 0x20 || (codePoint >= 0x7f && codePoint <= 0x9f) || codePoint == 0x2028 ||
           codePoint == 0x2029 || codePoint == 0x202e;
}

/*
 * Cuts UTF-8 text by counting the bytes that start a character.
 */
#include "ui/CutText.h"

namespace {

bool IsContinuationByte(char byte) {
    return (static_cast<unsigned char>(byte) & 0xC0) == 0x80;
}

}  // namespace

std::string CutToCharacters(const std::string& utf8, std::size_t maxCharacters) {
    std::size_t characters = 0;
    for (std::size_t i = 0; i < utf8.size(); ++i) {
        if (IsContinuationByte(utf8[i]) && i > 0) continue;
        // With a limit of 2, "aéb" is cut at byte 3, before "b".
        if (characters == maxCharacters) return utf8.substr(0, i);
        ++characters;
    }
    return utf8;
}

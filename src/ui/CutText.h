#pragma once

#include <cstddef>
#include <string>

// The first maxCharacters characters of a UTF-8 text, cut before a character's lead byte so
// that no character is split. The rest of a character never counts as a character of its own.
std::string CutToCharacters(const std::string& utf8, std::size_t maxCharacters);

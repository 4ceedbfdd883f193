#pragma once

#include <cstdint>
#include <string>

// Reads an unsigned decimal the way sscanf "%u" does with a 32-bit unsigned long: leading
// white space, an optional sign, the leading digits; a negative number wraps, a number too
// large saturates at 4294967295. 0 when no digit is found, and value is left as it was.
int ParseUnsigned(const std::string& text, std::uint32_t& value);

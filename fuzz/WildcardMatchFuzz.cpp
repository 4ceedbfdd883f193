// The wildcard matcher against a plain matcher by dynamic programming over characters, where a
// character is a whole valid UTF-8 sequence as the C library decodes it, or else one byte.
// Disagreements it found were its own: the C library's decoder is laxer than UTF-8.
#include <clocale>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <string_view>
#include <vector>

#include "mover/WildcardMatch.h"

namespace {

// Each character as its bytes.
std::vector<std::string_view> Characters(std::string_view text) {
    std::vector<std::string_view> characters;
    while (!text.empty()) {
        std::mbstate_t state{};
        wchar_t decoded;
        const std::size_t length = std::mbrtowc(&decoded, text.data(), text.size(), &state);
        // A NUL decodes to 0 bytes, an invalid or cut sequence to (size_t)-1 or -2; the C
        // library also takes the old five- and six-byte forms and values past U+10FFFF, which
        // are no valid UTF-8.
        const bool valid = length != 0 && length <= text.size() && decoded <= 0x10FFFF;
        const std::size_t taken = valid ? length : 1;
        characters.push_back(text.substr(0, taken));
        text.remove_prefix(taken);
    }
    return characters;
}

bool SameCharacter(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        const auto fold = [](char c) { return c >= 'A' && c <= 'Z' ? char(c + 32) : c; };
        if (fold(a[i]) != fold(b[i])) return false;
    }
    return true;
}

bool Reference(std::string_view patternText, std::string_view nameText) {
    const std::vector<std::string_view> pattern = Characters(patternText);
    const std::vector<std::string_view> name = Characters(nameText);
    // matches[j]: the pattern so far matches the first j characters of the name.
    std::vector<char> matches(name.size() + 1, 0);
    matches[0] = 1;
    for (std::string_view p : pattern) {
        std::vector<char> next(name.size() + 1, 0);
        for (std::size_t j = 0; j <= name.size(); ++j) {
            if (p == "*")
                next[j] = matches[j] || (j > 0 && next[j - 1]);
            else if (j > 0 && matches[j - 1])
                next[j] = p == "?" || SameCharacter(p, name[j - 1]);
        }
        matches.swap(next);
    }
    return matches[name.size()];
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    if (!std::setlocale(LC_CTYPE, "C.UTF-8")) std::abort();
    return 0;
}

// The input is the pattern, a NUL, and the name; without a NUL the whole input is both.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const std::size_t split = input.find('\0');
    const std::string_view pattern = input.substr(0, split);
    const std::string_view name = split == input.npos ? input : input.substr(split + 1);
    if (bool(MatchesWildcard(pattern, name)) != Reference(pattern, name)) std::abort();
    return 0;
}

#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

// Whether two section or key names are the same name: ASCII letters compare without their case.
bool EqualNoCase(std::string_view a, std::string_view b);

// Reads one INI file the way the Windows profile reader does: case-insensitive names, values
// trimmed and unquoted and cut to 254 characters, ';' comment lines, the first of two equal
// sections or keys counts. The file is read afresh on every call and never written.
class CIniFile {
public:
    // The length ReadString cuts values to.
    static constexpr std::size_t kMaxValueLength = 254;

    explicit CIniFile(std::string path) : m_strPath(std::move(path)) {}

    // Nonzero when the section holds at least one key.
    int HasSection(const std::string& section) const;

    // The key's value in the section, or empty when either is absent.
    std::string ReadString(const std::string& key, const std::string& section) const;

    // The same value before it is cut, so that a caller can tell a cut value from a whole one.
    std::string ReadWholeString(const std::string& key, const std::string& section) const;

    // The names of the keys in the section, as the file spells them, in the file's order.
    std::vector<std::string> ReadKeyNames(const std::string& section) const;

private:
    std::string m_strPath;
};

#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

// Reads one INI file the way the Windows profile reader does: case-insensitive names, values
// trimmed and unquoted and cut to 254 characters, ';' comment lines, the first of two equal
// sections or keys counts. The file is read afresh on every call and never written; a text
// given instead of a file is read the same way.
class CIniFile {
public:
    // The length ReadString cuts values to.
    static constexpr std::size_t kMaxValueLength = 254;
    // How much of a line is kept as it is read. A longer line reads as the whole line does, but
    // what ReadWholeString and ReadKeyNames give of it is cut to about this length.
    static constexpr std::size_t kKeptLineLength = 65536;

    explicit CIniFile(std::string path) : m_strPath(std::move(path)) {}

    // The text as the content of a file, such as one about to be written.
    static CIniFile FromText(std::string text);

    // Nonzero when the section holds at least one key.
    int HasSection(const std::string& section) const;

    // The key's value in the section, or empty when either is absent.
    std::string ReadString(const std::string& key, const std::string& section) const;

    // The same value before it is cut, so that a caller can tell a cut value from a whole one.
    // Of a line longer than kKeptLineLength that is its start and its last character.
    std::string ReadWholeString(const std::string& key, const std::string& section) const;

    // The names of the keys in the section, as the file spells them, in the file's order.
    std::vector<std::string> ReadKeyNames(const std::string& section) const;

private:
    template <typename Visit>
    void ForEachKey(std::string_view section, Visit visit) const;

    std::string m_strPath;
    std::string m_strText;
    bool m_bFromText = false;
};

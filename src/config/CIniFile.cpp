#include "config/CIniFile.h"

#include <fstream>
#include <string_view>

namespace {

bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f';
}

std::string_view Trim(std::string_view text) {
    while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
    while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
    return text;
}

std::string_view Unquote(std::string_view value) {
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
        value.back() == value.front())
        return value.substr(1, value.size() - 2);
    return value;
}

// Calls visit(key, value) for every key of the first section of that name, until it returns
// true. Later sections of the same name are not read.
template <typename Visit>
void ForEachKey(const std::string& path, std::string_view section, Visit visit) {
    std::ifstream file(path, std::ios::binary);
    std::string line;
    bool inSection = false;
    for (bool first = true; std::getline(file, line); first = false) {
        std::string_view text = line;
        if (first && text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
        text = Trim(text);
        if (text.empty() || text.front() == ';') continue;
        if (text.front() == '[') {
            if (inSection) return;  // the first section of the name is the one that counts
            const std::size_t close = text.find(']');
            inSection = EqualNoCase(
                Trim(text.substr(1, close == text.npos ? text.npos : close - 1)), section);
            continue;
        }
        const std::size_t equals = text.find('=');
        if (!inSection || equals == text.npos) continue;
        const std::string_view key = Trim(text.substr(0, equals));
        if (!key.empty() && visit(key, Unquote(Trim(text.substr(equals + 1))))) return;
    }
}

}  // namespace

bool EqualNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
        if (lower(a[i]) != lower(b[i])) return false;
    }
    return true;
}

int CIniFile::HasSection(const std::string& section) const {
    int found = 0;
    ForEachKey(m_strPath, section, [&](std::string_view, std::string_view) { return found = 1; });
    return found;
}

std::string CIniFile::ReadString(const std::string& key, const std::string& section) const {
    std::string value = ReadWholeString(key, section);
    if (value.size() > kMaxValueLength) value.resize(kMaxValueLength);
    return value;
}

std::string CIniFile::ReadWholeString(const std::string& key, const std::string& section) const {
    std::string value;
    ForEachKey(m_strPath, section, [&](std::string_view name, std::string_view text) {
        if (!EqualNoCase(name, key)) return false;
        value = text;
        return true;
    });
    return value;
}

std::vector<std::string> CIniFile::ReadKeyNames(const std::string& section) const {
    std::vector<std::string> names;
    ForEachKey(m_strPath, section, [&](std::string_view name, std::string_view) {
        names.emplace_back(name);
        return false;
    });
    return names;
}

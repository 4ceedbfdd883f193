#include "config/CIniFile.h"

#include <fstream>
#include <sstream>
#include <string_view>

#include "config/IniLine.h"

namespace {

// Calls visit(key, value) for every key of the first section of that name, until it returns
// true. Later sections of the same name are not read.
template <typename Visit>
void VisitKeys(std::istream& file, std::string_view section, Visit visit) {
    std::string line;
    bool inSection = false;
    for (bool first = true; std::getline(file, line); first = false) {
        std::string_view text = line;
        if (first && text.starts_with(kByteOrderMark)) text.remove_prefix(kByteOrderMark.size());
        const IniLine parsed = ParseIniLine(text);
        if (parsed.kind == IniLine::kSection) {
            if (inSection) return;  // the first section of the name is the one that counts
            inSection = EqualNoCase(parsed.name, section);
        } else if (parsed.kind == IniLine::kKey && inSection && visit(parsed.name, parsed.value)) {
            return;
        }
    }
}

}  // namespace

template <typename Visit>
void CIniFile::ForEachKey(std::string_view section, Visit visit) const {
    if (m_bFromText) {
        std::istringstream text(m_strText);
        VisitKeys(text, section, visit);
    } else {
        std::ifstream file(m_strPath, std::ios::binary);
        VisitKeys(file, section, visit);
    }
}

CIniFile CIniFile::FromText(std::string text) {
    CIniFile ini("");
    ini.m_strText = std::move(text);
    ini.m_bFromText = true;
    return ini;
}

int CIniFile::HasSection(const std::string& section) const {
    int found = 0;
    ForEachKey(section, [&](std::string_view, std::string_view) { return found = 1; });
    return found;
}

std::string CIniFile::ReadString(const std::string& key, const std::string& section) const {
    std::string value = ReadWholeString(key, section);
    if (value.size() > kMaxValueLength) value.resize(kMaxValueLength);
    return value;
}

std::string CIniFile::ReadWholeString(const std::string& key, const std::string& section) const {
    std::string value;
    ForEachKey(section, [&](std::string_view name, std::string_view text) {
        if (!EqualNoCase(name, key)) return false;
        value = text;
        return true;
    });
    return value;
}

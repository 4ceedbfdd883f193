#include "config/CIniFile.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <fstream>
#include <optional>
#include <sstream>
#include <string_view>

#include "config/IniLine.h"

namespace {

// Reads a text line by line, in pieces. Only a line's first kKeptLineLength characters are kept,
// so that a huge line takes no more memory than a long one; the rest is only looked through.
class CLineReader {
public:
    explicit CLineReader(std::istream& in) : m_in(in) {}

    // The next line, without its "\n"; false at the end of the text. A read that fails ends the
    // text, as it ends getline: a folder has no lines. Of what is not kept only what can change
    // how the line reads is added: an "=" that makes it a key (of a name no key has), and its last
    // character that is not blank, which may close a quote and keeps the blanks before it in the
    // value. A value's first 254 characters are then those of the whole line.
    bool ReadLine(std::string& line) {
        line.clear();
        bool read = false;
        bool restHasEquals = false;
        std::optional<char> restLastNonBlank;
        while (m_next != m_end || Fill()) {
            read = true;
            const auto* newline =
                static_cast<const char*>(std::memchr(m_next, '\n', std::size_t(m_end - m_next)));
            const char* stop = newline ? newline : m_end;
            const std::size_t kept =
                std::min(CIniFile::kKeptLineLength - line.size(), std::size_t(stop - m_next));
            line.append(m_next, kept);
            const std::string_view rest(m_next + kept, std::size_t(stop - m_next - kept));
            restHasEquals = restHasEquals || rest.find('=') != rest.npos;
            for (std::size_t i = rest.size(); i > 0; --i) {
                if (IsIniBlank(rest[i - 1])) continue;
                restLastNonBlank = rest[i - 1];
                break;
            }
            m_next = newline ? newline + 1 : stop;
            if (newline) break;
        }
        if (restHasEquals && line.find('=') == std::string::npos) line += '=';
        if (restLastNonBlank) line += *restLastNonBlank;
        return read;
    }

private:
    bool Fill() {
        m_in.read(m_buffer.data(), std::streamsize(m_buffer.size()));
        m_next = m_buffer.data();
        m_end = m_next + m_in.gcount();
        return m_next != m_end;
    }

    std::istream& m_in;
    std::array<char, 65536> m_buffer;
    const char* m_next = nullptr;
    const char* m_end = nullptr;
};

// Calls visit(key, value) for every key of the first section of that name, until it returns
// true. Later sections of the same name are not read.
template <typename Visit>
void VisitKeys(std::istream& in, std::string_view section, Visit visit) {
    CLineReader reader(in);
    std::string line;
    bool inSection = false;
    for (bool first = true; reader.ReadLine(line); first = false) {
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

std::vector<std::string> CIniFile::ReadKeyNames(const std::string& section) const {
    std::vector<std::string> names;
    ForEachKey(section, [&](std::string_view name, std::string_view) {
        names.emplace_back(name);
        return false;
    });
    return names;
}

#include "config/UpdateIniFile.h"

#include <errno.h>
#include <fcntl.h>
#include <limits.h>

#include <algorithm>
#include <cstring>
#include <string_view>

#include "config/CIniFile.h"
#include "config/CSettings.h"
#include "config/IniLine.h"
#include "platform/FileText.h"
#include "platform/SysCalls.h"

namespace {

// The value as the reader gets it back: blanks at its ends or a quote at both would be taken
// off, unless the whole value is quoted.
std::string Written(const std::string& value) {
    const bool trimmed = !value.empty() && (IsIniBlank(value.front()) || IsIniBlank(value.back()));
    const bool quoted = value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
                        value.back() == value.front();
    return trimmed || quoted ? '"' + value + '"' : value;
}

// One line of the text, its end ("\n", or nothing for a last line without one) apart.
struct Line {
    std::string_view body;
    std::string_view end;
};

std::vector<Line> SplitLines(std::string_view text) {
    std::vector<Line> lines;
    while (!text.empty()) {
        const std::size_t newline = text.find('\n');
        const std::size_t length = newline == text.npos ? text.size() : newline;
        lines.push_back(
            {text.substr(0, length), text.substr(length, newline == text.npos ? 0 : 1)});
        text.remove_prefix(std::min(text.size(), length + 1));
    }
    return lines;
}

// The file that path names: the target of a link there, read once, else path itself. A
// relative target is taken from the link's folder.
bool LinkedFile(const std::string& path, std::string& file, std::string& error) {
    char target[PATH_MAX];
    const ssize_t length = Sys().readlinkat(AT_FDCWD, path.c_str(), target, sizeof target);
    if (length < 0 && (errno == EINVAL || errno == ENOENT)) {
        file = path;
        return true;
    }
    if (length < 0 || std::size_t(length) == sizeof target) {
        if (length >= 0) errno = ENAMETOOLONG;
        error = "Unable to read \"" + path + "\": " + std::strerror(errno);
        return false;
    }
    file.assign(target, std::size_t(length));
    const std::size_t slash = path.find_last_of('/');
    if (file.front() != '/' && slash != std::string::npos) file = path.substr(0, slash + 1) + file;
    return true;
}

}  // namespace

std::string UpdatedIniText(const std::string& text, const IniValues& values) {
    const std::vector<Line> lines = SplitLines(text);
    const std::string newline = !lines.empty() && lines[0].body.ends_with('\r') ? "\r\n" : "\n";
    // The lines whose value changes, by their index, and the values set.
    std::vector<std::string> changed(lines.size());
    std::vector<bool> isChanged(lines.size(), false), isSet(values.size(), false);
    // The section's header line, and the line after which missing keys go.
    std::size_t header = lines.size(), last = lines.size();
    for (std::size_t i = 0; i < lines.size(); ++i) {
        std::string_view body = lines[i].body;
        if (i == 0 && body.starts_with(kByteOrderMark)) body.remove_prefix(kByteOrderMark.size());
        const IniLine line = ParseIniLine(body);
        if (line.kind == IniLine::kSection) {
            if (header != lines.size()) break;  // only the first section of the name is read
            if (EqualNoCase(line.name, "General")) header = last = i;
            continue;
        }
        if (line.kind != IniLine::kKey || header == lines.size()) continue;
        last = i;
        for (std::size_t v = 0; v < values.size(); ++v) {
            // The first of two equal keys is the one read.
            if (isSet[v] || !EqualNoCase(line.name, values[v].first)) continue;
            const std::string_view whole = lines[i].body;
            // What stands before the value stays, from a byte order mark to the blanks after "=".
            std::size_t cut = whole.size() - body.size() + line.valueOffset;
            while (cut < whole.size() && (whole[cut] == ' ' || whole[cut] == '\t')) ++cut;
            changed[i] = std::string(whole.substr(0, cut)) + Written(values[v].second) +
                         (whole.ends_with('\r') ? "\r" : "");
            isChanged[i] = isSet[v] = true;
            break;
        }
    }

    std::string added;
    for (std::size_t v = 0; v < values.size(); ++v)
        if (!isSet[v]) added += values[v].first + "=" + Written(values[v].second) + newline;

    std::string result;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        result += isChanged[i] ? std::string_view(changed[i]) : lines[i].body;
        // A last line without an end gets one when keys follow it.
        result += i == last && lines[i].end.empty() && !added.empty() ? newline : lines[i].end;
        if (i == last) result += added;
    }
    if (header == lines.size()) {
        if (!result.empty() && !result.ends_with('\n')) result += newline;
        if (!result.empty()) result += newline;
        result += "[General]" + newline + added;
    }
    return result;
}

bool UpdateIniFile(const std::string& path, const IniValues& values, std::string& error,
                   std::string& notice) {
    notice.clear();
    for (const auto& [key, value] : values)
        if (value.find_first_of(std::string_view("\n\0", 2)) != std::string::npos) {
            error = "The " + key + " cannot hold a line break or a zero byte";
            return false;
        }
    std::string file, text;
    if (!LinkedFile(path, file, error) || !ReadFileText(file, text, error)) return false;
    const std::string updated = UpdatedIniText(text, values);
    CSettings settings;
    return settings.ReadSettings(CIniFile::FromText(updated), error) &&
           ReplaceFileText(file, updated, error, notice);
}

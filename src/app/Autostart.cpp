#include "app/Autostart.h"

#include <errno.h>
#include <limits.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>

#include "app/CCommandLineInfo.h"
#include "app/CSorvaneApp.h"
#include "app/Escaped.h"
#include "app/ReadConfiguration.h"
#include "config/CSettings.h"
#include "config/JobFolder.h"
#include "platform/CFileDescriptor.h"
#include "platform/FileText.h"
#include "platform/MessageBox.h"
#include "platform/SysCalls.h"
#include "platform/UserFolders.h"

namespace {

constexpr const char* kConfigurationKey = "X-Sorvane-Configuration=";

// A string value of the entry: the characters that would end its line escaped, and the backslash
// that starts an escape.
std::string EscapeValue(const std::string& value) {
    std::string escaped;
    for (const char c : value) {
        switch (c) {
            case '\\':
                escaped += "\\\\";
                break;
            case '\n':
                escaped += "\\n";
                break;
            case '\r':
                escaped += "\\r";
                break;
            case '\t':
                escaped += "\\t";
                break;
            default:
                escaped += c;
        }
    }
    return escaped;
}

// One argument of an Exec value: in double quotes, with ", `, $ and \ escaped by a backslash, and
// "%" doubled since it starts a field code. The whole value is then escaped as any string value.
std::string QuoteExecArgument(const std::string& argument) {
    std::string quoted = "\"";
    for (const char c : argument) {
        if (c == '"' || c == '`' || c == '$' || c == '\\') quoted += '\\';
        if (c == '%') quoted += '%';
        quoted += c;
    }
    return quoted + '"';
}

// Escaped, a control character would still reach a desktop that reads the entry by rules of its
// own; a path that holds one is not written at all, and the message box says so.
bool IsFreeOfControlCharacters(const char* what, const std::string& path) {
    for (const char c : path) {
        if (static_cast<unsigned char>(c) >= 0x20 && c != 0x7f) continue;
        ShowMessageBox(std::string(what) + " \"" + Escaped(path) +
                       "\" holds a control character, which an autostart entry does not carry");
        return false;
    }
    return true;
}

// A stable name for the path, the same in every version of the program, so that a later one
// finds the entry an earlier one wrote.
std::string HashOf(const std::string& text) {
    std::uint64_t hash = 0xcbf29ce484222325u;
    for (const char c : text) hash = (hash ^ static_cast<unsigned char>(c)) * 0x100000001b3u;
    char hex[17];
    std::snprintf(hex, sizeof hex, "%016" PRIx64, hash);
    return hex;
}

// Letters, digits, "-", "_" and "." only, as a desktop file ID wants, and short enough that the
// file name stays far below the system's limit.
std::string IdPart(const std::string& title) {
    constexpr std::size_t kMaxLength = 64;
    std::string part;
    for (const char c : title.substr(0, kMaxLength)) {
        const bool allowed = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                             (c >= '0' && c <= '9') || c == '-' || c == '_' || c == '.';
        part += allowed ? c : '_';
    }
    return part;
}

// Replaced whole, so that a login never meets half an entry; errno tells why it failed.
// The entry is the user's own, in the user's own folder: no owner or group of another to keep.
bool WriteEntry(const std::string& path, const std::string& text) {
    std::string error, notice;
    return MakeFolders(path.substr(0, path.find_last_of('/'))) &&
           ReplaceFileText(path, text, error, notice);
}

int RefuseWithoutHome() {
    ShowMessageBox("Neither XDG_CONFIG_HOME nor HOME names a folder for the autostart entry");
    return 1;
}

// The entry's own line for the configuration, as MakeAutostartEntry writes it.
std::string ConfigurationLine(const std::string& configurationPath) {
    return kConfigurationKey + EscapeValue(configurationPath);
}

enum class Found { kNone, kOurs, kOther, kUnreadable };

// Whether the file at entry is this program's entry for the configuration: a file, not a link,
// that holds the configuration's own line exactly. Entries are small; a larger file is no entry
// of the program's. kUnreadable leaves the open's errno.
Found LookAtEntry(const std::string& entry, const std::string& configurationPath) {
    constexpr std::size_t kMaxEntrySize = 64 * 1024;
    const CFileDescriptor fd(
        Sys().open(entry.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0));
    if (!fd.IsOpen())
        return errno == ENOENT ? Found::kNone : errno == ELOOP ? Found::kOther : Found::kUnreadable;
    struct stat status;
    if (Sys().fstat(fd.Get(), &status) != 0 || !S_ISREG(status.st_mode)) return Found::kOther;
    std::string text(kMaxEntrySize, '\0');
    const ssize_t length = Sys().read(fd.Get(), text.data(), text.size());
    if (length < 0 || std::size_t(length) == text.size()) return Found::kOther;
    text.resize(std::size_t(length));
    const std::string line = "\n" + ConfigurationLine(configurationPath) + "\n";
    return ("\n" + text).find(line) != std::string::npos ? Found::kOurs : Found::kOther;
}

// The login session that starts the entry has a working directory of its own, so a relative
// path would name another folder than the one it names here.
bool HasOnlyAbsolutePaths(const CSettings& settings) {
    const std::pair<const char*, std::string> paths[] = {
        {"SourcePath", settings.GetSourcePath()},
        {"DestinationPath", settings.GetDestinationPath()},
        {"LogFileDirectory", settings.IsLogFileEnabled() ? settings.GetLogFileDirectory() : ""},
    };
    for (const auto& [key, path] : paths) {
        if (path.empty() || path.front() == '/') continue;
        ShowMessageBox(std::string("The ") + key + " \"" + path +
                       "\" is a relative path: an autostart needs absolute paths, since the "
                       "desktop session does not start in this working directory");
        return false;
    }
    return true;
}

}  // namespace

std::string GetAutostartEntryPath(const std::string& configurationPath) {
    const std::string configHome = GetConfigHome();
    if (configHome.empty()) return {};
    return configHome + "/autostart/sorvane-" + IdPart(JobNameOf(configurationPath)) + "-" +
           HashOf(configurationPath) + ".desktop";
}

std::string MakeAutostartEntry(const std::string& binary, const std::string& configurationPath) {
    const std::string title = JobNameOf(configurationPath);
    const std::string exec = QuoteExecArgument(binary) + " " + QuoteExecArgument(configurationPath);
    return "[Desktop Entry]\n"
           "Type=Application\n"
           "Name=" +
           EscapeValue("Sorvane (" + title + ")") +
           "\n"
           "Comment=" +
           EscapeValue("Moves files as configured in " + configurationPath) +
           "\n"
           "Exec=" +
           EscapeValue(exec) +
           "\n"
           "Icon=sorvane\n"
           "Terminal=false\n" +
           ConfigurationLine(configurationPath) + "\n";
}

int InstallAutostart(const CCommandLineInfo& commandLine) {
    std::string path;
    if (!CSorvaneApp::GetConfigurationPath(commandLine, path)) return 1;
    if (!IsFreeOfControlCharacters("The configuration path", path)) return 1;
    CSettings settings;
    if (!ReadConfiguration(settings, path) || !HasOnlyAbsolutePaths(settings)) return 1;
    const std::string entry = GetAutostartEntryPath(path);
    if (entry.empty()) return RefuseWithoutHome();
    char binary[PATH_MAX];
    if (!realpath("/proc/self/exe", binary)) {
        ShowMessageBox("The program's own path cannot be found");
        return 1;
    }
    if (!IsFreeOfControlCharacters("The program's path", binary)) return 1;
    if (!WriteEntry(entry, MakeAutostartEntry(binary, path))) {
        ShowMessageBox("Unable to write the autostart entry \"" + Escaped(entry) +
                       "\": " + std::strerror(errno));
        return 1;
    }
    std::printf("Autostart entry \"%s\" written: Sorvane starts with \"%s\" at login\n",
                Escaped(entry).c_str(), Escaped(path).c_str());
    return 0;
}

// An entry of that name that this program did not write for the configuration, by hand or for
// another configuration, is the user's, and stays.
int RemoveAutostart(const CCommandLineInfo& commandLine) {
    std::string path;
    if (!CSorvaneApp::GetConfigurationPath(commandLine, path)) return 1;
    const std::string entry = GetAutostartEntryPath(path);
    if (entry.empty()) return RefuseWithoutHome();
    switch (LookAtEntry(entry, path)) {
        case Found::kNone:
            std::printf("No autostart entry \"%s\" to remove\n", Escaped(entry).c_str());
            return 0;
        case Found::kOther:
            ShowMessageBox("The autostart entry \"" + Escaped(entry) +
                           "\" is not the one Sorvane writes for \"" + Escaped(path) +
                           "\"; it is left as it is");
            return 1;
        case Found::kUnreadable:
            ShowMessageBox("Unable to read the autostart entry \"" + Escaped(entry) +
                           "\": " + std::strerror(errno));
            return 1;
        case Found::kOurs:
            break;
    }
    if (unlink(entry.c_str()) == 0 || errno == ENOENT) {
        std::printf("Autostart entry \"%s\" removed\n", Escaped(entry).c_str());
        return 0;
    }
    ShowMessageBox("Unable to remove the autostart entry \"" + Escaped(entry) +
                   "\": " + std::strerror(errno));
    return 1;
}

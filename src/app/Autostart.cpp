#include "app/Autostart.h"

#include <errno.h>
#include <limits.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "app/CCommandLineInfo.h"
#include "app/CSorvaneApp.h"
#include "config/CSettings.h"
#include "platform/MessageBox.h"

namespace {

std::string GetConfigHome() {
    const char* configHome = std::getenv("XDG_CONFIG_HOME");
    // A relative value is invalid and to be ignored.
    if (configHome && configHome[0] == '/') return configHome;
    const char* home = std::getenv("HOME");
    return home && home[0] == '/' ? std::string(home) + "/.config" : std::string();
}

// One argument of an Exec line: in double quotes, with ", `, $ and \ escaped by a backslash,
// "%" doubled since it starts a field code, and then every backslash doubled again, as any
// string value of the file wants.
std::string QuoteExecArgument(const std::string& argument) {
    std::string quoted = "\"";
    for (const char c : argument) {
        if (c == '"' || c == '`' || c == '$' || c == '\\') quoted += '\\';
        if (c == '%') quoted += '%';
        quoted += c;
    }
    quoted += '"';
    std::string escaped;
    for (const char c : quoted) {
        if (c == '\\') escaped += '\\';
        escaped += c;
    }
    return escaped;
}

std::string GetTitleWithoutExtension(const std::string& path) {
    std::string name = path.substr(path.find_last_of('/') + 1);
    if (name.size() > 4 && name.compare(name.size() - 4, 4, ".ini") == 0)
        name.resize(name.size() - 4);
    return name;
}

// The folder and its missing parents, as mkdir -p does.
bool MakeFolders(const std::string& folder) {
    for (std::size_t slash = folder.find('/', 1);; slash = folder.find('/', slash + 1)) {
        const std::string part = folder.substr(0, slash);
        if (mkdir(part.c_str(), 0755) != 0 && errno != EEXIST) return false;
        if (slash == std::string::npos) return true;
    }
}

// Written under a temporary name and renamed, so that a login never meets half an entry.
bool WriteEntry(const std::string& path, const std::string& text) {
    if (!MakeFolders(path.substr(0, path.find_last_of('/')))) return false;
    const std::string temporary = path + ".tmp";
    std::FILE* file = std::fopen(temporary.c_str(), "we");
    if (!file) return false;
    const bool written = std::fwrite(text.data(), 1, text.size(), file) == text.size();
    if (std::fclose(file) != 0 || !written || std::rename(temporary.c_str(), path.c_str()) != 0) {
        std::remove(temporary.c_str());
        return false;
    }
    return true;
}

int RefuseWithoutHome() {
    ShowMessageBox("Neither XDG_CONFIG_HOME nor HOME names a folder for the autostart entry");
    return 1;
}

}  // namespace

std::string GetAutostartEntryPath(const std::string& configurationPath) {
    const std::string configHome = GetConfigHome();
    if (configHome.empty()) return {};
    return configHome + "/autostart/sorvane-" + GetTitleWithoutExtension(configurationPath) +
           ".desktop";
}

std::string MakeAutostartEntry(const std::string& binary, const std::string& configurationPath) {
    const std::string title = GetTitleWithoutExtension(configurationPath);
    return "[Desktop Entry]\n"
           "Type=Application\n"
           "Name=Sorvane (" +
           title +
           ")\n"
           "Comment=Moves files as configured in " +
           configurationPath +
           "\n"
           "Exec=" +
           QuoteExecArgument(binary) + " " + QuoteExecArgument(configurationPath) +
           "\n"
           "Icon=sorvane\n"
           "Terminal=false\n";
}

int InstallAutostart(const CCommandLineInfo& commandLine) {
    std::string path;
    if (!CSorvaneApp::GetConfigurationPath(commandLine, path)) return 1;
    CSettings settings;
    if (!settings.ReadConfiguration(path)) return 1;
    const std::string entry = GetAutostartEntryPath(path);
    if (entry.empty()) return RefuseWithoutHome();
    char binary[PATH_MAX];
    if (!realpath("/proc/self/exe", binary)) {
        ShowMessageBox("The program's own path cannot be found");
        return 1;
    }
    if (!WriteEntry(entry, MakeAutostartEntry(binary, path))) {
        ShowMessageBox("Unable to write the autostart entry \"" + entry +
                       "\": " + std::strerror(errno));
        return 1;
    }
    std::printf("Autostart entry \"%s\" written: Sorvane starts with \"%s\" at login\n",
                entry.c_str(), path.c_str());
    return 0;
}

int RemoveAutostart(const CCommandLineInfo& commandLine) {
    std::string path;
    if (!CSorvaneApp::GetConfigurationPath(commandLine, path)) return 1;
    const std::string entry = GetAutostartEntryPath(path);
    if (entry.empty()) return RefuseWithoutHome();
    if (unlink(entry.c_str()) == 0) {
        std::printf("Autostart entry \"%s\" removed\n", entry.c_str());
        return 0;
    }
    if (errno == ENOENT) {
        std::printf("No autostart entry \"%s\" to remove\n", entry.c_str());
        return 0;
    }
    ShowMessageBox("Unable to remove the autostart entry \"" + entry +
                   "\": " + std::strerror(errno));
    return 1;
}

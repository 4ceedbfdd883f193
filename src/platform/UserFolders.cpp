/*
 * Finds the user's configuration folder from the environment and makes folders along with their
 * parents.
 */
#include "platform/UserFolders.h"

#include <errno.h>

#include <cstdlib>

#include "platform/SysCalls.h"

std::string GetConfigHome() {
    const char* configHome = std::getenv("XDG_CONFIG_HOME");
    // A relative value is invalid and to be ignored.
    if (configHome && configHome[0] == '/') return configHome;
    const char* home = std::getenv("HOME");
    return home && home[0] == '/' ? std::string(home) + "/.config" : std::string();
}

bool MakeFolders(const std::string& folder) {
    // Works from the top down, as mkdir needs the parent: "/a/b" makes "/a", then "/a/b". The
    // search starts at 1 because a leading slash would give an empty first part.
    for (std::size_t slash = folder.find('/', 1);; slash = folder.find('/', slash + 1)) {
        const std::string part = folder.substr(0, slash);
        if (Sys().mkdir(part.c_str(), 0755) != 0 && errno != EEXIST) return false;
        if (slash == std::string::npos) return true;
    }
}

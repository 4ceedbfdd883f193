#pragma once

#include <string>
#include <vector>

// The command line: an argument that begins with "-" is an option, any other one a path, and
// the first path is the configuration file. An option the program does not know is kept, so
// that the start can be refused: ignored, "--dry-run" would move every file.
struct CCommandLineInfo {
    std::string path;
    bool hasPath = false;
    bool help = false;
    bool version = false;
    bool headless = false;
    bool check = false;
    bool installAutostart = false;
    bool removeAutostart = false;
    // Let the user pick, make or change a configuration in a dialog, then start with it.
    bool choose = false;
    // The first option not known, or empty.
    std::string unknownOption;

    // arguments: those after the program name.
    static CCommandLineInfo Parse(const std::vector<std::string>& arguments);

    // More than one of --check, --install-autostart, --remove-autostart and --choose: they
    // exclude each other.
    bool HasConflictingModes() const;
};

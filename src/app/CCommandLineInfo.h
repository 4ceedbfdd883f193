#pragma once

#include <string>
#include <vector>

// The command line: an argument that begins with "-" is a switch, any other one a path, and
// the first path is the configuration file. Switches other than these three are ignored.
struct CCommandLineInfo {
    std::string path;
    bool hasPath = false;
    bool help = false;
    bool version = false;
    bool headless = false;

    // arguments: those after the program name.
    static CCommandLineInfo Parse(const std::vector<std::string>& arguments);
};

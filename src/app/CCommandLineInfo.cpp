#include "app/CCommandLineInfo.h"

CCommandLineInfo CCommandLineInfo::Parse(const std::vector<std::string>& arguments) {
    CCommandLineInfo info;
    for (const std::string& argument : arguments) {
        if (!argument.empty() && argument[0] == '-') {
            info.help |= argument == "--help";
            info.version |= argument == "--version";
            info.headless |= argument == "--headless";
        } else if (!info.hasPath) {
            info.path = argument;
            info.hasPath = true;
        }
    }
    return info;
}

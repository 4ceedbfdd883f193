/*
 * Sorts the arguments in one pass into flags, a path and the first unknown option. Parsing itself
 * refuses nothing: the caller has to look at unknownOption and HasConflictingModes.
 */
#include "app/CCommandLineInfo.h"

namespace {

// Sets the flag the option names; false for an option not known.
bool SetOption(CCommandLineInfo& info, const std::string& option) {
    const struct {
        const char* name;
        bool CCommandLineInfo::*flag;
    } options[] = {
        {"--help", &CCommandLineInfo::help},
        {"--version", &CCommandLineInfo::version},
        {"--headless", &CCommandLineInfo::headless},
        {"--check", &CCommandLineInfo::check},
        {"--install-autostart", &CCommandLineInfo::installAutostart},
        {"--remove-autostart", &CCommandLineInfo::removeAutostart},
        {"--choose", &CCommandLineInfo::choose},
    };
    // Only an exact match counts, so "--check=1" is unknown.
    for (const auto& known : options)
        if (option == known.name) {
            info.*known.flag = true;
            return true;
        }
    return false;
}

}  // namespace

CCommandLineInfo CCommandLineInfo::Parse(const std::vector<std::string>& arguments) {
    CCommandLineInfo info;
    for (const std::string& argument : arguments) {
        if (!argument.empty() && argument[0] == '-') {
            // SetOption runs first, so a known option after an unknown one still sets its flag.
            if (!SetOption(info, argument) && info.unknownOption.empty())
                info.unknownOption = argument;
        } else if (!info.hasPath) {
            info.path = argument;
            info.hasPath = true;
        }
    }
    return info;
}

bool CCommandLineInfo::HasConflictingModes() const {
    // Each flag counts 0 or 1: "--check --choose" gives 2, a conflict, while "--check" given twice
    // stays at 1.
    return int(check) + int(installAutostart) + int(removeAutostart) + int(choose) > 1;
}

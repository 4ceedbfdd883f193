/*
 * Turns loaded settings into key and value text pairs, each value taken from a getter of CSettings
 * and written in the form the configuration file uses; the pairs hold their own strings, so later
 * changes to the settings do not reach them.
 */
#include "config/SettingsList.h"

#include "config/CSettings.h"

namespace {

// These words must stay the ones the OnConflict key is parsed from. Replace, and a value outside
// the enumeration, falls to the default branch.
const char* GetOnConflictText(OnConflict onConflict) {
    switch (onConflict) {
        case OnConflict::kSkip:
            return "skip";
        case OnConflict::kRename:
            return "rename";
        case OnConflict::kNewer:
            return "newer";
        default:
            return "replace";
    }
}

// The patterns as the key takes them: separated by "|".
std::string JoinPatterns(const std::vector<std::string>& patterns) {
    std::string list;
    // The separator goes before a pattern only once the list has text, so a and b give "a|b" and
    // no patterns give an empty string.
    for (const std::string& pattern : patterns) list += (list.empty() ? "" : "|") + pattern;
    return list;
}

}  // namespace

std::vector<std::pair<std::string, std::string>> ListSettings(const CSettings& settings) {
    return {
        {"SourcePath", settings.GetSourcePath()},
        {"DestinationPath", settings.GetDestinationPath()},
        {"WildCard", settings.GetWildCard()},
        {"ScanTime", std::to_string(settings.GetScanTime())},
        {"SettleTime", std::to_string(settings.GetSettleTime())},
        {"Watch", std::to_string(settings.IsWatchEnabled())},
        {"Exclude", JoinPatterns(settings.GetExcludePatterns())},
        {"OnConflict", GetOnConflictText(settings.GetOnConflict())},
        {"QuietIdle", std::to_string(settings.IsQuietIdle())},
        {"LogFileEnabled", std::to_string(settings.IsLogFileEnabled())},
        {"LogFileName", settings.GetLogFileName()},
        {"LogFileDirectory", settings.GetLogFileDirectory()},
    };
}

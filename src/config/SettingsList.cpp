#include "config/SettingsList.h"

#include "config/CSettings.h"

std::vector<std::pair<std::string, std::string>> ListSettings(const CSettings& settings) {
    return {
        {"SourcePath", settings.GetSourcePath()},
        {"DestinationPath", settings.GetDestinationPath()},
        {"WildCard", settings.GetWildCard()},
        {"ScanTime", std::to_string(settings.GetScanTime())},
        {"SettleTime", std::to_string(settings.GetSettleTime())},
        {"LogFileEnabled", std::to_string(settings.IsLogFileEnabled())},
        {"LogFileName", settings.GetLogFileName()},
        {"LogFileDirectory", settings.GetLogFileDirectory()},
    };
}

#include "app/ConfigurationCheck.h"

#include <cstdio>
#include <string>

#include "app/CCommandLineInfo.h"
#include "app/CSorvaneApp.h"
#include "config/CSettings.h"
#include "config/SettingsList.h"
#include "mover/MatchingFiles.h"

int CheckConfiguration(const CCommandLineInfo& commandLine) {
    std::string path;
    if (!CSorvaneApp::GetConfigurationPath(commandLine, path)) return 1;
    CSettings settings;
    if (!settings.ReadConfiguration(path)) return 1;

    std::printf("Configuration file \"%s\" is accepted\n[General]\n", path.c_str());
    for (const auto& [key, value] : ListSettings(settings))
        std::printf("%s=%s\n", key.c_str(), value.c_str());

    const std::string source = settings.GetSourcePath();
    std::printf("Files the next scan would move from \"%s\":\n", source.c_str());
    long listed = 0;
    const long count = ForEachMatchingFile(settings, [&listed](const std::string& name) {
        if (listed++ < kMaxListedNames) std::printf("  %s\n", name.c_str());
    });
    if (count < 0)
        std::printf("The source path \"%s\" is not accessible\n", source.c_str());
    else if (count > kMaxListedNames)
        std::printf("%ld file(s), the first %ld listed\n", count, kMaxListedNames);
    else
        std::printf("%ld file(s)\n", count);
    return 0;
}

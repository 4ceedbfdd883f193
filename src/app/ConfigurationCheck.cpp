#include "app/ConfigurationCheck.h"

#include <cstdio>
#include <string>

#include "app/CCommandLineInfo.h"
#include "app/CSorvaneApp.h"
#include "app/Escaped.h"
#include "config/CSettings.h"
#include "config/SettingKeys.h"
#include "mover/MatchingFiles.h"

// Names in the source are other users' to choose: each is printed escaped, as is every value
// that could hold one, so that none can forge a line or steer root's terminal.
int CheckConfiguration(const CCommandLineInfo& commandLine) {
    std::string path;
    if (!CSorvaneApp::GetConfigurationPath(commandLine, path)) return 1;
    CSettings settings;
    if (!settings.ReadConfiguration(path)) return 1;

    std::printf("Configuration file \"%s\" is accepted\n[General]\n", Escaped(path).c_str());
    for (const SettingKey& key : SettingKeys())
        std::printf("%s=%s\n", key.name, Escaped(key.print(settings)).c_str());

    const std::string source = Escaped(settings.GetSourcePath());
    std::printf("Files the next scan would move from \"%s\":\n", source.c_str());
    long listed = 0;
    const long count = ForEachMatchingFile(settings, [&listed](const std::string& name) {
        if (listed++ < kMaxListedNames) std::printf("  %s\n", Escaped(name).c_str());
    });
    if (count < 0)
        std::printf("The source path \"%s\" is not accessible\n", source.c_str());
    else if (count > kMaxListedNames)
        std::printf("%ld file(s), the first %ld listed\n", count, kMaxListedNames);
    else
        std::printf("%ld file(s)\n", count);
    return 0;
}

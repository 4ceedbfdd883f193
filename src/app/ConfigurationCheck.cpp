#include "app/ConfigurationCheck.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cstdio>
#include <string>

#include "app/CCommandLineInfo.h"
#include "app/CSorvaneApp.h"
#include "app/Escaped.h"
#include "app/ReadConfiguration.h"
#include "config/CSettings.h"
#include "config/SettingKeys.h"
#include "mover/ArrivalName.h"
#include "mover/MatchingFiles.h"
#include "platform/CFileDescriptor.h"
#include "platform/Files.h"
#include "platform/SysCalls.h"

namespace {

// "N file(s)", and when more were found than listed, how many were.
void PrintCount(long count) {
    if (count > kMaxListedNames)
        std::printf("%ld file(s), the first %ld listed\n", count, kMaxListedNames);
    else
        std::printf("%ld file(s)\n", count);
}

// Whether the mover could create names in the folder: where it moves files to, or its log.
void PrintReachable(const char* what, const std::string& path) {
    const CFileDescriptor folder(OpenFolderToWriteIn(path));
    std::printf("The %s \"%s\" is %s\n", what, Escaped(path).c_str(),
                folder.IsOpen() ? "accessible" : "not accessible");
}

// Under OnConflict=skip or newer, the wanted names whose files would stay in the source because
// the destination keeps the file it has under that name.
void PrintNamesKept(const CSettings& settings) {
    const OnConflict onConflict = settings.GetOnConflict();
    if (onConflict != OnConflict::kSkip && onConflict != OnConflict::kNewer) return;
    const CFileDescriptor source(OpenFolderToList(settings.GetSourcePath()));
    const CFileDescriptor destination(OpenFolderToWriteIn(settings.GetDestinationPath()));
    if (!source.IsOpen() || !destination.IsOpen()) return;
    std::printf("Files that OnConflict=%s keeps in the source, their names taken in \"%s\":\n",
                onConflict == OnConflict::kSkip ? "skip" : "newer",
                Escaped(settings.GetDestinationPath()).c_str());
    long kept = 0;
    ForEachMatchingFile(settings, [&](const std::string& name) {
        struct stat status;
        if (Sys().fstatat(source.Get(), name.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0 ||
            !DestinationKeepsItsFile(onConflict, name, status, destination.Get()))
            return;
        if (kept++ < kMaxListedNames) std::printf("  %s\n", Escaped(name).c_str());
    });
    PrintCount(kept);
}

}  // namespace

// Names in the source are other users' to choose: each is printed escaped, as is every value
// that could hold one, so that none can forge a line or steer root's terminal.
int CheckConfiguration(const CCommandLineInfo& commandLine) {
    std::string path;
    if (!CSorvaneApp::GetConfigurationPath(commandLine, path)) return 1;
    CSettings settings;
    if (!ReadConfiguration(settings, path)) return 1;

    std::printf("Configuration file \"%s\" is accepted\n[General]\n", Escaped(path).c_str());
    for (const SettingKey& key : SettingKeys())
        std::printf("%s=%s\n", key.name, Escaped(key.print(settings)).c_str());
    for (const std::string& warning : settings.GetWarnings())
        std::printf("Warning: %s\n", Escaped(warning).c_str());
    PrintReachable("destination path", settings.GetDestinationPath());
    if (settings.IsLogFileEnabled()) PrintReachable("log folder", settings.GetLogFileDirectory());
    PrintNamesKept(settings);

    const std::string source = Escaped(settings.GetSourcePath());
    std::printf("Files the next scan would move from \"%s\":\n", source.c_str());
    long listed = 0;
    const long count = ForEachMatchingFile(settings, [&listed](const std::string& name) {
        if (listed++ < kMaxListedNames) std::printf("  %s\n", Escaped(name).c_str());
    });
    if (count < 0)
        std::printf("The source path \"%s\" is not accessible\n", source.c_str());
    else
        PrintCount(count);
    return settings.GetWarnings().empty() ? 0 : kCheckedWithWarnings;
}

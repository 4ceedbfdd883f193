#include "app/ConfigurationCheck.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <system_error>

#include "app/CCommandLineInfo.h"
#include "app/CSorvaneApp.h"
#include "app/Escaped.h"
#include "app/ReadConfiguration.h"
#include "config/CSettings.h"
#include "config/SettingKeys.h"
#include "mover/ArrivalName.h"
#include "mover/FailureReason.h"
#include "mover/MatchingFiles.h"
#include "mover/Subfolders.h"
#include "platform/CFileDescriptor.h"
#include "platform/Files.h"
#include "platform/SysCalls.h"

namespace {

// What a scan does with a folder: opens it as the mover does, then needs to create or remove
// names in it, which takes write and search permission on the folder itself.
struct FolderUse {
    int (*open)(const std::string& path);
    const char* step;  // what fails without that permission, as a reason names it
};
constexpr FolderUse kListAndRemove{&OpenFolderToList, "removing files from the folder"};
constexpr FolderUse kWriteIn{&OpenFolderToWriteIn, "writing in the folder"};

// Why a scan run by this user could not use the folder, as the mover would report it; empty
// when it could. The permission is asked of the folder that was opened, as this user is, and
// "." never leads through a link.
std::string FolderProblem(const std::string& path, const FolderUse& use) {
    const CFileDescriptor folder(use.open(path));
    if (!folder.IsOpen()) return FolderReason(std::error_code(errno, std::generic_category()));
    if (Sys().faccessat(folder.Get(), ".", W_OK | X_OK, AT_EACCESS) != 0)
        return FolderReason(std::error_code(errno, std::generic_category()), use.step);
    return "";
}

void PrintNotAccessible(const char* what, const std::string& path, const std::string& reason) {
    std::printf("The %s \"%s\" is not accessible. Reason: %s\n", what, Escaped(path).c_str(),
                Escaped(reason).c_str());
}

// Whether the mover could create names in the folder: where it moves files to, or its log.
bool PrintWritable(const char* what, const std::string& path) {
    const std::string problem = FolderProblem(path, kWriteIn);
    if (!problem.empty()) {
        PrintNotAccessible(what, path, problem);
        return false;
    }
    std::printf("The %s \"%s\" is accessible\n", what, Escaped(path).c_str());
    return true;
}

// The folder under the destination that a file of the source's folder ("a/b/") arrives in.
std::string ArrivalFolder(const CSettings& settings, const std::string& folder,
                          const struct stat& status) {
    return ArrivalFolderOf(DateFolderOf(settings.GetDestinationSubfolder(), status.st_mtim.tv_sec),
                           folder);
}

// "N file(s)", and when more were found than listed, how many were.
void PrintCount(long count) {
    if (count > kMaxListedNames)
        std::printf("%ld file(s), the first %ld listed\n", count, kMaxListedNames);
    else
        std::printf("%ld file(s)\n", count);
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
    ForEachMatchingFile(settings, [&](const MatchingFile& file) {
        struct stat status;
        if (Sys().fstatat(file.folderFd, file.name.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0)
            return;
        std::error_code missing;
        const CFileDescriptor arrival(OpenFolderPathToList(
            destination.Get(), ArrivalFolder(settings, file.folder, status), missing));
        if (!arrival.IsOpen() ||
            !DestinationKeepsItsFile(onConflict, file.name, status, arrival.Get()))
            return;
        if (kept++ < kMaxListedNames)
            std::printf("  %s\n", Escaped(file.folder + file.name).c_str());
    });
    PrintCount(kept);
}

// The names the next scan would take up, when it could use the source; whether it could.
bool PrintNamesToMove(const CSettings& settings) {
    const std::string source = settings.GetSourcePath();
    const std::string problem = FolderProblem(source, kListAndRemove);
    if (!problem.empty()) {
        PrintNotAccessible("source path", source, problem);
        return false;
    }
    std::printf("Files the next scan would move from \"%s\":\n", Escaped(source).c_str());
    long listed = 0;
    const long count = ForEachMatchingFile(settings, [&](const MatchingFile& file) {
        if (listed++ >= kMaxListedNames) return;
        const std::string name = Escaped(file.folder + file.name);
        struct stat status;
        const std::string folder =
            Sys().fstatat(file.folderFd, file.name.c_str(), &status, AT_SYMLINK_NOFOLLOW) == 0
                ? ArrivalFolder(settings, file.folder, status)
                : "";
        if (folder.empty())
            std::printf("  %s\n", name.c_str());
        else
            std::printf("  %s into \"%s\"\n", name.c_str(), Escaped(folder).c_str());
    });
    if (count >= 0) {
        PrintCount(count);
        return true;
    }
    PrintNotAccessible("source path", source,
                       FolderReason(std::error_code(), "reading the folder"));
    return false;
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
    bool usable = PrintWritable("destination path", settings.GetDestinationPath());
    if (settings.IsLogFileEnabled())
        usable = PrintWritable("log folder", settings.GetLogFileDirectory()) && usable;
    PrintNamesKept(settings);
    usable = PrintNamesToMove(settings) && usable;
    return settings.GetWarnings().empty() && usable ? 0 : kCheckedWithProblems;
}

#include "mover/MatchingFiles.h"

#include <sys/stat.h>

#include "config/CSettings.h"
#include "mover/CDirectorySearch.h"
#include "mover/Subfolders.h"
#include "mover/WantedName.h"
#include "platform/CFileDescriptor.h"
#include "platform/Files.h"
#include "platform/SysCalls.h"

namespace {

// The matches of the folder open at folderFd, at folder under the source, then of its
// subfolders down to the cycle's depth, on its file system, but for the destination (as
// destination states it, when it could be looked at) inside the source; false when the folder
// cannot be read.
bool ForEachMatchIn(const CSettings& settings, int folderFd, const std::string& folder, int depth,
                    const struct stat* destination,
                    const std::function<void(const MatchingFile& file)>& take, long& count) {
    const std::string path =
        folder.empty() ? settings.GetSourcePath()
                       : JoinPath(settings.GetSourcePath(), folder.substr(0, folder.size() - 1));
    CDirectorySearch search;
    std::error_code listing;
    search.Open(folderFd, path, settings.GetWildCard(), listing);
    while (search.Next(listing)) {
        if (search.IsDirectory() || IsExcludedName(settings, search.GetFileName())) continue;
        take({folderFd, folder, search.GetFileName()});
        ++count;
    }
    if (listing) return false;
    struct stat here;
    if (!settings.IsRecursive() || depth == kMaxFolderDepth || Sys().fstat(folderFd, &here) != 0)
        return true;
    search.Open(folderFd, path, "*", listing);
    while (search.Next(listing)) {
        const std::string& name = search.GetFileName();
        if (!IsFolderToEnter(settings, name, search.GetType())) continue;
        std::error_code unentered;
        const CFileDescriptor below = OpenSubfolderToList(folderFd, name, unentered);
        struct stat status;
        if (below.IsOpen() && Sys().fstat(below.Get(), &status) == 0 &&
            status.st_dev == here.st_dev && !(destination && SameFile(status, *destination)))
            ForEachMatchIn(settings, below.Get(), folder + name + "/", depth + 1, destination, take,
                           count);
    }
    return true;
}

}  // namespace

long ForEachMatchingFile(const CSettings& settings,
                         const std::function<void(const MatchingFile& file)>& take) {
    const CFileDescriptor source(OpenFolderToList(settings.GetSourcePath()));
    if (!source.IsOpen()) return -1;
    struct stat destination;
    const bool looked = stat(settings.GetDestinationPath().c_str(), &destination) == 0;
    long count = 0;
    return ForEachMatchIn(settings, source.Get(), "", 0, looked ? &destination : nullptr, take,
                          count)
               ? count
               : -1;
}

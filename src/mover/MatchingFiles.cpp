#include "mover/MatchingFiles.h"

#include "config/CSettings.h"
#include "mover/CDirectorySearch.h"
#include "mover/WantedName.h"
#include "platform/CFileDescriptor.h"
#include "platform/Files.h"

long ForEachMatchingFile(const CSettings& settings,
                         const std::function<void(const std::string& name)>& take) {
    const std::string source = settings.GetSourcePath();
    const CFileDescriptor folder(OpenFolderToList(source));
    if (!folder.IsOpen()) return -1;
    long count = 0;
    CDirectorySearch search;
    std::error_code listing;
    search.Open(folder.Get(), source, settings.GetWildCard(), listing);
    while (search.Next(listing)) {
        if (search.IsDirectory() || IsExcludedName(settings, search.GetFileName())) continue;
        take(search.GetFileName());
        ++count;
    }
    return listing ? -1 : count;
}

#include "mover/CDirectorySearch.h"

#include <limits.h>
#include <sys/stat.h>

#include <utility>

#include "mover/WildcardMatch.h"
#include "platform/Files.h"
#include "platform/SysCalls.h"

int CDirectorySearch::FindFile(int folderFd, const std::string& folder,
                               const std::string& wildcard) {
    Close();
    if (JoinPath(folder, wildcard).size() >= PATH_MAX) return 0;
    m_dir = OpenFolderStream(folderFd);
    if (!m_dir) return 0;
    m_wildcard = wildcard;
    return FetchNext(m_ahead);
}

int CDirectorySearch::FindNextFile() {
    m_current = std::move(m_ahead);
    return FetchNext(m_ahead);
}

void CDirectorySearch::Close() {
    if (m_dir) Sys().closedir(m_dir);
    m_dir = nullptr;
}

// Reads on to the next matching entry. A read error ends the search like its end does.
int CDirectorySearch::FetchNext(Entry& entry) {
    if (!m_dir) return 0;
    while (const struct dirent* found = Sys().readdir(m_dir)) {
        if (!MatchesWildcard(m_wildcard, found->d_name)) continue;
        entry.name = found->d_name;
        entry.type = TypeOf(*found);
        return 1;
    }
    return 0;
}

// Most file systems tell the kind of an entry with it; a link needs a look at what it leads
// to, and an entry of unknown kind at itself. A dangling link leads to no folder.
unsigned char CDirectorySearch::TypeOf(const struct dirent& found) const {
    if (found.d_type != DT_LNK && found.d_type != DT_UNKNOWN) return found.d_type;
    struct stat status;
    if (Sys().fstatat(dirfd(m_dir), found.d_name, &status, 0) == 0 && S_ISDIR(status.st_mode))
        return DT_DIR;
    if (found.d_type == DT_LNK) return DT_LNK;
    return DT_UNKNOWN;
}

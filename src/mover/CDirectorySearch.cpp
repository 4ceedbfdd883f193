#include "mover/CDirectorySearch.h"

#include <errno.h>
#include <limits.h>
#include <sys/stat.h>

#include <algorithm>
#include <utility>

#include "config/Patterns.h"
#include "mover/WildcardMatch.h"
#include "platform/Files.h"
#include "platform/SysCalls.h"

bool CDirectorySearch::Open(int folderFd, const std::string& folder, const std::string& wildcard,
                            std::error_code& error) {
    Close();
    error.clear();
    m_patterns = SplitPatterns(wildcard);
    std::erase_if(m_patterns, [&folder](const std::string& pattern) {
        return JoinPath(folder, pattern).size() >= PATH_MAX;
    });
    if (m_patterns.empty()) return true;
    if (!m_stream.Open(folderFd, error)) return false;
    m_folderFd = folderFd;
    m_bHasAhead = ReadAhead(error);
    return !error;
}

bool CDirectorySearch::Next(std::error_code& error) {
    if (!m_bHasAhead) return false;
    m_current = std::move(m_ahead);
    m_bHasAhead = ReadAhead(error);
    return true;
}

void CDirectorySearch::Close() {
    m_stream.Close();
    m_bHasAhead = false;
}

// readdir tells its end from a failure only by errno.
bool CDirectorySearch::ReadAhead(std::error_code& error) {
    error.clear();
    for (;;) {
        errno = 0;
        const struct dirent* found = m_stream.Next();
        if (!found) {
            if (errno != 0) error.assign(errno, std::generic_category());
            return false;
        }
        if (!MatchesAnyWildcard(m_patterns, found->d_name)) continue;
        m_ahead.name = found->d_name;
        m_ahead.type = TypeOf(*found);
        return true;
    }
}

// Most file systems tell the kind of an entry with it; an entry of unknown kind needs a look at
// itself. A link is never followed: what it leads to may be a root-only path whose existence is
// nobody's business, or a hung mount that would hold the search for good.
unsigned char CDirectorySearch::TypeOf(const struct dirent& found) const {
    if (found.d_type != DT_UNKNOWN) return found.d_type;
    struct stat status;
    if (Sys().fstatat(m_folderFd, found.d_name, &status, AT_SYMLINK_NOFOLLOW) != 0)
        return DT_UNKNOWN;
    return IFTODT(status.st_mode);
}

#include "mover/RemoveStaleTempFiles.h"

#include <sys/file.h>
#include <sys/stat.h>

#include "mover/CTempEntry.h"
#include "mover/JoinPath.h"
#include "mover/PathNamesFile.h"
#include "platform/SysCalls.h"

namespace {

// The lock is taken before the path is looked at again, so a file whose mover has just
// renamed it away, or that another sweep has removed and a mover has made anew, is never the
// one removed.
void RemoveIfStale(const std::string& path) {
    const int fd = Sys().open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0);
    if (fd < 0) return;
    struct stat opened;
    if (Sys().flock(fd, LOCK_EX | LOCK_NB) == 0 && Sys().fstat(fd, &opened) == 0 &&
        S_ISREG(opened.st_mode) && PathNamesFile(path, opened))
        Sys().unlink(path.c_str());
    Sys().close(fd);
}

}  // namespace

void RemoveStaleTempFiles(const std::string& folder) {
    DIR* dir = Sys().opendir(folder.c_str());
    if (!dir) return;
    while (const struct dirent* entry = Sys().readdir(dir))
        if (CTempEntry::IsTempName(entry->d_name)) RemoveIfStale(JoinPath(folder, entry->d_name));
    Sys().closedir(dir);
}

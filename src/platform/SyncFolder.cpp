/*
 * Opens the folder just to fsync it; a failed open or fsync gives 0.
 */
#include "platform/SyncFolder.h"

#include "platform/SysCalls.h"

int SyncFolder(const std::string& path) {
    const int fd = Sys().open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC, 0);
    if (fd < 0) return 0;
    const int synced = Sys().fsync(fd) == 0;
    Sys().close(fd);
    return synced;
}

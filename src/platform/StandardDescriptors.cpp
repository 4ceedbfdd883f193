/*
 * Fills gaps among descriptors 0 to 2, and recognises the journal's stream by comparing an
 * environment variable with what fstat reports.
 */
#include "platform/StandardDescriptors.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>

#include "platform/SysCalls.h"

void OpenMissingStandardDescriptors() {
    for (int fd = 0; fd <= 2; ++fd) {
        if (Sys().fcntl(fd, F_GETFD, 0) != -1) continue;
        // The lowest free descriptor is the missing one, each lower one being open by now.
        const int opened = Sys().open("/dev/null", O_RDWR, 0);
        if (opened != fd && opened >= 0) Sys().close(opened);
    }
}

bool IsJournalStream(int fd) {
    const char* stream = std::getenv("JOURNAL_STREAM");
    unsigned long long device = 0;
    unsigned long long inode = 0;
    char rest = 0;
    // The %c must find nothing: "8:1234" converts two items and is accepted, "8:1234x" converts
    // three and is refused.
    if (!stream || std::sscanf(stream, "%llu:%llu%c", &device, &inode, &rest) != 2) return false;
    struct stat status;
    return fstat(fd, &status) == 0 && status.st_dev == device && status.st_ino == inode;
}

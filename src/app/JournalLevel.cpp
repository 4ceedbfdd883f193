/*
 * Picks the journal's level prefix and detects whether a descriptor is the journal's stream.
 */
#include "app/JournalLevel.h"

#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>

#include "events/EventType.h"

const char* GetJournalPrefix(int type) {
    switch (type) {
        case Information:
            return "<6>";
        case Warning:
            return "<4>";
        default:
            return "<3>";
    }
}

bool IsJournalStream(int fd) {
    const char* stream = std::getenv("JOURNAL_STREAM");
    unsigned long long device = 0;
    unsigned long long inode = 0;
    char rest = 0;
    // The extra %c catches trailing text: "8:1234" converts two fields and passes, "8:1234x" three
    // and is refused.
    if (!stream || std::sscanf(stream, "%llu:%llu%c", &device, &inode, &rest) != 2) return false;
    struct stat status;
    return fstat(fd, &status) == 0 && status.st_dev == device && status.st_ino == inode;
}

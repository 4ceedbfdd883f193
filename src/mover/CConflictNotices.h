#pragma once

#include <sys/stat.h>

#include <map>
#include <set>
#include <string>

// Remembers, from one cycle to the next, the source files already reported as kept back
// because the destination has their name (OnConflict=skip or newer), so that each is reported
// once, and again only after it has changed.
class CConflictNotices {
public:
    // Whether the file of that name, in the state status, is to be reported now.
    bool IsNew(const std::string& name, const struct stat& status);

    // Forgets the files not met since the last call: moved, gone, or no longer in conflict.
    void EndCycle();

private:
    struct Stamp {
        dev_t device;
        ino_t inode;
        off_t size;
        struct timespec modified;
        bool operator==(const Stamp& other) const;
    };

    std::map<std::string, Stamp> m_mapReported;
    std::set<std::string> m_setMet;
};

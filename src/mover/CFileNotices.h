#pragma once

#include <sys/stat.h>

#include <map>
#include <string>

// Remembers, from one cycle to the next, the source files already reported as kept back (the
// destination has their name, or they may not move at all), so that each is reported once, and
// again only once it is another file, or, where a change is news, has changed.
class CFileNotices {
public:
    // What makes a file the one reported.
    struct Stamp {
        dev_t device;
        ino_t inode;
        off_t size;
        struct timespec modified;
        bool operator==(const Stamp& other) const;

        // The file itself, whatever it holds.
        static Stamp Identity(const struct stat& status) {
            return {status.st_dev, status.st_ino, 0, {}};
        }
        // The file as it is now: a change of its size or modification time is news.
        static Stamp Content(const struct stat& status) {
            return {status.st_dev, status.st_ino, status.st_size, status.st_mtim};
        }
    };

    // Whether the file of that name, as stamp tells it, is to be reported now.
    bool IsNew(const std::string& name, const Stamp& stamp);

    // Forgets the files not met since the last call: moved, gone, or no longer kept back.
    void EndCycle();

private:
    struct Reported {
        Stamp stamp;
        bool met = true;
    };
    std::map<std::string, Reported> m_mapReported;
};

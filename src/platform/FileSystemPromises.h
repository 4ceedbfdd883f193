#pragma once

#include <sys/stat.h>

#include <string>

// What a file system promises about its files, as far as the proofs that a file is unchanged
// rest on it. A local file system keeps every promise: each writer breaks a lease, a look at a
// name sees the file it leads to now, an inode number stays with one file while it exists,
// RENAME_NOREPLACE works and times are kept to the nanosecond. FUSE, network and unknown file
// systems are taken to keep none of them: a writer on the server breaks no lease, a name is
// answered from a cache, a path keeps its inode number when another file takes it, and times
// may be whole seconds.
enum class Promises {
    kLocal,
    kFew,
};

// The promises of the file system of whatever is open at fd; kFew when it cannot be told.
Promises PromisesOf(int fd);

// The state of the file open at fd, asked of the file system itself rather than of any cache.
bool StatusAfresh(int fd, struct stat& status);

// The state of the entry name in the folder folderFd, not followed should it be a link, as the
// file system sees it now: a file is opened anew, which makes a network file system ask its
// server, and looked at through that descriptor.
bool StatusOfNameAfresh(int folderFd, const std::string& name, struct stat& status);

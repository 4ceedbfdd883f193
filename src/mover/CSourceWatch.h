#pragma once

#include <sys/stat.h>

#include <string>

// Guards a file while it is being moved, so that no move takes a file another process is still
// writing. A regular file is opened read-only and given a read lease: the lease cannot be had
// while any other process holds the file open for writing, and it is broken as soon as one
// opens it for writing or truncates it. Where no lease can be had (a file of another owner
// without the capability, a file system without leases) and for entries that are not regular
// files, the entry's identity, size and modification and change times stand in for it.
class CSourceWatch {
public:
    CSourceWatch() = default;
    // Gives the lease up, which lets a waiting writer go on.
    ~CSourceWatch();
    CSourceWatch(const CSourceWatch&) = delete;
    CSourceWatch& operator=(const CSourceWatch&) = delete;

    // Starts watching the entry at path, whose lstat is status. Zero when another process has
    // the file open for writing, or the entry changed kind or vanished.
    int Begin(const std::string& path, const struct stat& status);

    // Nonzero while the path names the entry Begin found, with its lease unbroken or, without a
    // lease, with the same size and times.
    int Unchanged() const;

    // The entry's state when watching began.
    const struct stat& GetStatus() const { return m_status; }

    // The read-only descriptor of a regular file; -1 for anything else.
    int GetDescriptor() const { return m_fd; }

private:
    int OpenRegularFile();
    int TakeLease();

    std::string m_path;
    struct stat m_status {};
    int m_fd = -1;
    bool m_leased = false;
};

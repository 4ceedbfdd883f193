#pragma once

#include <sys/stat.h>

#include <ctime>
#include <string>

// Claims an entry of the source folder for this mover and guards it while it is moved, so that
// no move takes a file another process is still writing and no two movers take one file.
//
// A regular file is opened read-only and locked with flock, which is the claim: another mover
// that finds the lock taken passes the file over. It is then given a read lease: the lease
// cannot be had while any other process holds the file open for writing, and it is broken as
// soon as one opens it for writing or truncates it. Where no lease can be had (a file of
// another owner without the capability, a file system without leases) the file must have been
// unchanged for the settle time, and its identity, size and modification and change times
// stand in for the lease until it has moved. Other entries (links, FIFOs...) are never opened:
// their identity and times stand in for a lease.
class CSourceWatch {
public:
    enum Claim {
        kPassOver,  // gone, or claimed by another mover: not for this cycle
        kSettling,  // changed too recently to be moved without a lease: not for this cycle
        kBusy,      // a writer has it open, it cannot be read, or it changed kind: the move fails
        kClaimed,   // this mover's to move
    };

    // Watches name in the folder open at folderFd.
    CSourceWatch(int folderFd, std::string name) : m_folderFd(folderFd), m_name(std::move(name)) {}
    // Gives the lease and the claim up, which lets a waiting writer go on.
    ~CSourceWatch();
    CSourceWatch(const CSourceWatch&) = delete;
    CSourceWatch& operator=(const CSourceWatch&) = delete;

    // Claims the entry, whose kind the folder listing gave as type (DT_REG, DT_UNKNOWN...). A
    // file that cannot be leased must not have changed for settleSeconds (0: no wait).
    Claim Begin(unsigned char type, unsigned settleSeconds);

    // Nonzero while the name is the entry claimed, with its lease unbroken or, without a lease,
    // with the same size and times.
    int Unchanged() const;

    // Whether this process may delete the entry: the folder is writable and not read-only, the
    // sticky bit lets it, and neither the entry nor the folder is immutable or append-only. A
    // copy of an entry that cannot be deleted would be delivered again at every cycle.
    bool CanRemove() const;

    // Deletes the entry claimed, and only it: the name is parked under a private name first,
    // and an entry found there that is not the one claimed (the name was taken by a newer file
    // meanwhile) is put back. Nonzero when the entry is gone.
    int Remove() const;

    // Whether a lease guards the file against writers.
    bool IsLeased() const { return m_leased; }

    // False once a writer has broken the lease. Its opening waits until the lease goes with the
    // descriptor, so a move checked after its last step can still be undone before the writer
    // writes.
    bool LeaseUnbroken() const;

    // For a file still settling, the first second at which it may count as settled.
    std::time_t GetSettledAt() const { return m_settledAt; }

    // The entry's state when it was claimed.
    const struct stat& GetStatus() const { return m_status; }

    // The read-only descriptor of a regular file; -1 for anything else.
    int GetDescriptor() const { return m_fd; }

    int GetFolder() const { return m_folderFd; }
    const std::string& GetName() const { return m_name; }

private:
    Claim ClaimRegularFile(unsigned settleSeconds);
    Claim ClaimOtherEntry();
    int TakeLease();
    bool Settled(unsigned settleSeconds);
    bool IsClaimedEntry(const std::string& name) const;
    int RemoveParked(const std::string& parked) const;

    int m_folderFd;
    std::string m_name;
    struct stat m_status {};
    int m_fd = -1;
    bool m_leased = false;
    std::time_t m_settledAt = 0;
};

#pragma once

#include <sys/stat.h>

#include <ctime>
#include <string>
#include <system_error>

#include "mover/CMoveJournal.h"
#include "mover/CSettling.h"
#include "mover/MoveOutcome.h"
#include "platform/CFileDescriptor.h"
#include "platform/FileSystemPromises.h"

class CDeliveredCopy;

// An entry of the source folder claimed for this mover, guarded while it is moved, and deleted
// only against proof of its delivery: the one place where a source is allowed to go.
//
// A regular file is opened read-only and given a read lease: the lease cannot be had while any
// other process holds the file open for writing, and it is broken as soon as one opens it for
// writing or truncates it. Every file must also have stood unchanged for the settle time, which
// catches a writer that closes the file between pieces. Where no lease can be had (a file of
// another owner without the capability, a file system without leases), its identity, size and
// times stand in for the lease until it has moved. Links are never opened or followed.
//
// On a file system that promises little (FUSE, network), a lease proves nothing, since a writer
// on the server never breaks it: identity, size and times are compared as without a lease, each
// time as the file system sees them afresh, and the settle time is measured by this mover.
//
// Movers of one user claim an entry they are to copy through its record in the move journal;
// within one file system the rename is itself the claim, as a second mover finds the name gone.
class CClaimedSource {
public:
    enum Claim {
        kPassOver,   // gone, or claimed by another mover: not for this cycle
        kSettling,   // changed too recently: not for this cycle
        kBusy,       // a writer has it open, or it cannot be read: the move fails
        kOtherKind,  // a FIFO, socket or device: never moved
        kClaimed,    // this mover's to move
    };

    // The entry name in the folder open at folderFd, on a file system that keeps these promises.
    CClaimedSource(int folderFd, Promises promises, std::string name)
        : m_folderFd(folderFd), m_promises(promises), m_name(std::move(name)) {}
    // The entry that a killed mover's record, held here, was about.
    CClaimedSource(int folderFd, Promises promises, std::string name, CJournalRecord record)
        : m_folderFd(folderFd),
          m_promises(promises),
          m_name(std::move(name)),
          m_record(std::move(record)) {}
    CClaimedSource(const CClaimedSource&) = delete;
    CClaimedSource& operator=(const CClaimedSource&) = delete;

    // How long the entry must have stood unchanged, and who judges it.
    struct Settle {
        CSettling* settling = nullptr;  // nullptr: no wait
        unsigned seconds = 0;
    };

    // Who else may be moving the file: the journal of this user's movers (nullptr: none), and
    // whether this mover copies it, and so must claim it there, or renames it, and so only
    // passes over a file another mover is copying.
    struct Movers {
        const CMoveJournal* journal = nullptr;
        bool copies = false;
    };

    // Claims the entry, whose kind the folder listing gave as type (DT_REG, DT_UNKNOWN...).
    Claim Begin(unsigned char type, Settle settle, Movers movers, MoveFailure& failure);

    // Whether the name still leads to the entry claimed, with its lease unbroken or, without a
    // lease that proves it, with the same size and times: the one test of "unchanged since the
    // claim".
    bool IsUnchanged() const { return Unchanged(m_name, Times::kWithChange); }

    // Whether this process may delete the entry: the folder is writable and not read-only, the
    // sticky bit lets it, and neither the entry nor the folder is immutable or append-only. A
    // copy of an entry that cannot be deleted would be delivered again at every cycle.
    bool CanRemove() const;

    // The one deletion of a source: only the entry claimed, only while unchanged, and only
    // against the proof that it was delivered. The name is parked under a private name first
    // (recorded in the journal, with the name it came from), and an entry found there that is not
    // the one claimed is put back: under its own name, or beside it when that was taken
    // meanwhile (GetPutBackAs). True when the entry is gone.
    bool DeleteDelivered(const CDeliveredCopy& copy, MoveFailure& failure);

    // Puts the entry parked under parked in the folder back under name, never replacing anything:
    // when name is taken, under "name (recovered).ext" or a numbered one beside it. putAs gets
    // the name it has now (empty when it could not be put back).
    static void PutBack(int folderFd, const std::string& parked, const std::string& name,
                        std::string& putAs);

    // Whether a lease guards the file against every writer.
    bool IsGuardedByLease() const { return m_leased && m_promises == Promises::kLocal; }

    // False once a writer has broken the lease. Its opening waits until the lease goes with the
    // descriptor, so a move checked after its last step can still be undone before the writer
    // writes.
    bool LeaseUnbroken() const;

    // The name a newer entry, parked by mistake, had to be put back under; empty when none.
    const std::string& GetPutBackAs() const { return m_putBackAs; }

    // For a file still settling, the first second at which it may count as settled.
    std::time_t GetSettledAt() const { return m_settledAt; }

    // The entry's state when it was claimed.
    const struct stat& GetStatus() const { return m_status; }

    // The read-only descriptor of a regular file; -1 for anything else.
    int GetDescriptor() const { return m_fd.Get(); }

    int GetFolder() const { return m_folderFd; }
    Promises GetPromises() const { return m_promises; }
    const std::string& GetName() const { return m_name; }

    // The journal record of this move, held from the claim; not held for a move within one file
    // system or without a journal.
    CJournalRecord& Record() { return m_record; }

private:
    // The change time moves with a rename, so a parked entry is compared without it.
    enum class Times { kWithChange, kWithoutChange };
    bool Unchanged(const std::string& name, Times times) const;
    // Unchanged, or else the failure: changed, or not to be looked at (the reason kept).
    bool UnchangedOrFail(const std::string& name, Times times, MoveFailure& failure) const;

    // Whether the entry, as m_status describes it, has settled; m_settledAt says when it may.
    bool Settled(Settle settle, CSettling::Look look);
    Claim ClaimRegularFile(Movers movers, MoveFailure& failure);
    Claim ClaimOtherEntry(Movers movers, MoveFailure& failure);
    bool TakeRecord(Movers movers);
    bool LockAmongMovers(Movers movers);
    bool LookAt(const std::string& name, struct stat& status) const;
    bool TakeLease();
    bool Park(const std::string& parked, std::error_code& error);
    // Whether the file claimed still has a name somewhere: its name was taken away, not deleted.
    bool StillLinked() const;

    int m_folderFd;
    Promises m_promises;
    std::string m_name;
    CJournalRecord m_record;
    struct stat m_status {};
    // Closing it gives the lease up, which lets a waiting writer go on: the lease goes with the
    // last descriptor of the open file, and this one is the only one. It is opened O_CLOEXEC, and
    // nothing of the program forks but to run another program at once, whose child shares it
    // until then at most.
    CFileDescriptor m_fd;
    bool m_leased = false;
    std::time_t m_settledAt = 0;
    std::string m_putBackAs;
};

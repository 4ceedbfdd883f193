#include "mover/CClaimedSource.h"

#include <errno.h>
#include <fcntl.h>
#include <linux/fs.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "mover/ArrivalName.h"
#include "mover/CDeliveredCopy.h"
#include "mover/CSettling.h"
#include "mover/PrivateName.h"
#include "platform/Files.h"
#include "platform/SysCalls.h"

namespace {

// A lease break is announced by SIGIO, whose default action ends the process. A break shows in
// F_GETLEASE, which is all the mover looks at, so the signal is ignored once for the process
// rather than redirected for every file. False when the signal would still end the process.
bool LeaseBreaksAreHarmless() {
    static const bool s_harmless = [] {
        struct sigaction current {};
        if (sigaction(SIGIO, nullptr, &current) != 0) return false;
        if (current.sa_handler != SIG_DFL) return true;
        struct sigaction ignore {};
        ignore.sa_handler = SIG_IGN;
        return sigaction(SIGIO, &ignore, nullptr) == 0;
    }();
    return s_harmless;
}

// Records the failure, with the reason errno holds now or the one given, and returns the claim
// it ends in.
CClaimedSource::Claim Refuse(CClaimedSource::Claim claim, MoveFailure& failure, MoveStep step,
                             int code = errno) {
    failure.Set(step, code);
    return claim;
}

constexpr int kAttempts = 100;
// How many milliseconds a mover that copies waits for a renamer's lock on a file: a renamer
// holds it only from its claim to its rename.
constexpr int kRenamerWaits = 50;

// Immutable or append-only, which forbids deleting the file or any name in the folder; a file
// system that keeps no such flags answers with an error and has none.
bool Unchangeable(int fd) {
    int flags = 0;
    return fd >= 0 && Sys().ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0 &&
           (flags & (FS_IMMUTABLE_FL | FS_APPEND_FL)) != 0;
}

}  // namespace

// A file or link still settling is passed over on a look at its name alone: opening it would
// find a writer that is still at work and fail the move at every cycle, and costs an open for
// each waiting file. What may have settled is claimed, and judged again as claimed, for a change
// made since the look.
CClaimedSource::Claim CClaimedSource::Begin(unsigned char type, Settle settle, Movers movers,
                                            MoveFailure& failure) {
    const bool waits = settle.settling && settle.seconds > 0;
    if (type == DT_UNKNOWN || waits) {
        if (Sys().fstatat(m_folderFd, m_name.c_str(), &m_status, AT_SYMLINK_NOFOLLOW) != 0)
            return errno == ENOENT ? kPassOver : Refuse(kBusy, failure, MoveStep::kOpenSource);
        if (S_ISREG(m_status.st_mode)) type = DT_REG;
        // Where the file system may answer from a cache, the look can only tell a file to wait.
        const CSettling::Look look =
            m_promises == Promises::kLocal ? CSettling::Look::kFresh : CSettling::Look::kCached;
        if (waits && (S_ISREG(m_status.st_mode) || S_ISLNK(m_status.st_mode)) &&
            !Settled(settle, look))
            return kSettling;
    }
    const Claim claim =
        type == DT_REG ? ClaimRegularFile(movers, failure) : ClaimOtherEntry(movers, failure);
    if (claim != kClaimed || !settle.settling || Settled(settle, CSettling::Look::kFresh))
        return claim;
    return kSettling;
}

bool CClaimedSource::Settled(Settle settle, CSettling::Look look) {
    const CSettling::ChangeTime changeTime = m_promises == Promises::kLocal
                                                 ? CSettling::ChangeTime::kTrusted
                                                 : CSettling::ChangeTime::kUntrusted;
    return settle.settling->Settled(m_status, settle.seconds, changeTime, look, m_settledAt);
}

// O_NONBLOCK keeps the open from hanging should the entry have become a FIFO since it was
// listed. Once the claim is held, the name must still lead to the file: another mover may have
// moved it away between the open and the claim. A mover that renames looks for a record only,
// which costs it no more than a claim would; one it finds may have been left by a mover that
// was killed, and is taken then to be recovered. Where the file system may answer from a cache,
// the state is asked of it afresh.
CClaimedSource::Claim CClaimedSource::ClaimRegularFile(Movers movers, MoveFailure& failure) {
    m_fd.Reset(Sys().openat(m_folderFd, m_name.c_str(),
                            O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0));
    if (!m_fd.IsOpen())
        return errno == ENOENT ? kPassOver : Refuse(kBusy, failure, MoveStep::kOpenSource);
    const bool looked = m_promises == Promises::kLocal ? Sys().fstat(m_fd.Get(), &m_status) == 0
                                                       : StatusAfresh(m_fd.Get(), m_status);
    if (!looked) return Refuse(kBusy, failure, MoveStep::kOpenSource);
    if (!S_ISREG(m_status.st_mode)) return Refuse(kBusy, failure, MoveStep::kSourceChanged, 0);
    if (!TakeRecord(movers) || !LockAmongMovers(movers)) return kPassOver;
    if (!NameIsFile(m_folderFd, m_name, m_status)) return kPassOver;
    if (!TakeLease()) return Refuse(kBusy, failure, MoveStep::kSourceBusy, EAGAIN);
    return kClaimed;
}

// A mover that copies claims the entry through its record; false when another mover of this
// user holds it.
bool CClaimedSource::TakeRecord(Movers movers) {
    return !movers.copies || !movers.journal || m_record.IsHeld() ||
           movers.journal->TakeRecord(m_status, m_record) != CMoveJournal::Take::kBusy;
}

// Movers of one user keep off each other's files with a flock on the source, which anyone who
// can read the file may take as well: a lock held is a mover's only where the journal says so.
// A mover that renames finds the record of a mover copying the file, made before its lock; a
// mover that copies cannot tell a renamer's lock, held for a moment, from a stranger's, and
// waits that moment only while a renamer is at work in the folder. Without a journal the lock
// is all a copier has: one held keeps the file for its holder. A file system without flock
// leaves its files unclaimed.
bool CClaimedSource::LockAmongMovers(Movers movers) {
    if (Sys().flock(m_fd.Get(), LOCK_EX | LOCK_NB) == 0 || errno != EWOULDBLOCK) return true;
    if (!movers.journal) return !movers.copies;
    if (!movers.copies) {
        if (m_record.IsHeld() || !movers.journal->HasRecord(m_status)) return true;
        // A record nobody holds was left by a mover that was killed: this move recovers it.
        return movers.journal->TakeRecord(m_status, m_record) != CMoveJournal::Take::kBusy;
    }
    if (!movers.journal->RenamingFrom(m_folderFd)) return true;
    for (int wait = 0; wait < kRenamerWaits; ++wait) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        if (Sys().flock(m_fd.Get(), LOCK_EX | LOCK_NB) == 0) return true;
    }
    return true;
}

// Links are looked at, never followed, and claimed as files are; folders are passed over as the
// listing passes them.
CClaimedSource::Claim CClaimedSource::ClaimOtherEntry(Movers movers, MoveFailure& failure) {
    if (!LookAt(m_name, m_status))
        return errno == ENOENT ? kPassOver : Refuse(kBusy, failure, MoveStep::kOpenSource);
    if (S_ISDIR(m_status.st_mode)) return kPassOver;
    if (!S_ISLNK(m_status.st_mode)) return Refuse(kOtherKind, failure, MoveStep::kNotMovable, 0);
    if (!TakeRecord(movers)) return kPassOver;
    struct stat now;
    if (!LookAt(m_name, now) || !SameFile(now, m_status)) return kPassOver;
    return kClaimed;
}

// EAGAIN means another process has the file open for writing; any other refusal leaves the
// file to the settle time and the comparison of its state.
bool CClaimedSource::TakeLease() {
    if (!LeaseBreaksAreHarmless()) return true;
    if (Sys().fcntl(m_fd.Get(), F_SETLEASE, F_RDLCK) != 0) return errno != EAGAIN;
    m_leased = true;
    return true;
}

// A file guarded by a lease can change only through it, and a rename moves the change time;
// what is left to compare is whether name still leads to the entry, and what it holds.
bool CClaimedSource::Unchanged(const std::string& name, Times times) const {
    MoveFailure failure;
    return UnchangedOrFail(name, times, failure);
}

// A name that is gone has changed; one that cannot be looked at proves nothing, and says why.
bool CClaimedSource::UnchangedOrFail(const std::string& name, Times times,
                                     MoveFailure& failure) const {
    if (!LeaseUnbroken()) return failure.Set(MoveStep::kSourceChanged, 0);
    struct stat now;
    if (!LookAt(name, now))
        return failure.Set(errno == ENOENT ? MoveStep::kSourceChanged : MoveStep::kRecheckSource);
    const bool same =
        SameContent(now, m_status) && (IsGuardedByLease() || times == Times::kWithoutChange ||
                                       SameTime(now.st_ctim, m_status.st_ctim));
    return same || failure.Set(MoveStep::kSourceChanged, 0);
}

// The entry name as it is now, not followed: on a file system that may answer from a cache,
// as the file system sees it afresh.
bool CClaimedSource::LookAt(const std::string& name, struct stat& status) const {
    if (m_promises == Promises::kLocal)
        return Sys().fstatat(m_folderFd, name.c_str(), &status, AT_SYMLINK_NOFOLLOW) == 0;
    return StatusOfNameAfresh(m_folderFd, name, status);
}

bool CClaimedSource::LeaseUnbroken() const {
    return !m_leased || Sys().fcntl(m_fd.Get(), F_GETLEASE, 0) == F_RDLCK;
}

bool CClaimedSource::CanRemove() const {
    struct stat folder;
    if (Sys().fstat(m_folderFd, &folder) != 0 ||
        Sys().faccessat(m_folderFd, ".", W_OK | X_OK, AT_EACCESS) != 0)
        return false;
    const uid_t user = geteuid();
    if ((folder.st_mode & S_ISVTX) && user != 0 && user != folder.st_uid && user != m_status.st_uid)
        return false;
    return !Unchangeable(m_fd.Get()) && !Unchangeable(m_folderFd);
}

// The parked name is private to this mover, so whatever it holds once parked is compared before
// it goes, also where the file system cannot rename without replacing.
bool CClaimedSource::DeleteDelivered(const CDeliveredCopy& copy, MoveFailure& failure) {
    if (!copy.IsOf(m_status)) return failure.Set(MoveStep::kSourceChanged, 0);
    if (!UnchangedOrFail(m_name, Times::kWithChange, failure)) return false;
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        const std::string parked = NextPrivateName();
        std::error_code error;
        if (Park(parked, error)) {
            // Renaming moved the change time; a writer whose opening found the file before it
            // was parked has broken the lease by now.
            if (UnchangedOrFail(parked, Times::kWithoutChange, failure)) {
                if (Sys().unlinkat(m_folderFd, parked.c_str(), 0) == 0) return true;
                failure.Set(MoveStep::kSourceChanged, errno == ENOENT ? 0 : errno);
            }
            PutBack(m_folderFd, parked, m_name, m_putBackAs);
            if (m_putBackAs == m_name) m_putBackAs.clear();
            return false;
        }
        if (error == std::errc::no_such_file_or_directory && StillLinked())
            return failure.Set(MoveStep::kSourceMovedAway, error);
        if (error != std::errc::file_exists) return failure.Set(MoveStep::kDeleteSource, error);
    }
    return failure.Set(MoveStep::kDeleteSource, EEXIST);
}

bool CClaimedSource::StillLinked() const {
    struct stat now;
    return m_fd.IsOpen() && Sys().fstat(m_fd.Get(), &now) == 0 && now.st_nlink > 0;
}

// Journaled first, with the name it had, so that a later cycle finishes the delete, or puts back
// a newer file parked by mistake, should this mover be killed.
bool CClaimedSource::Park(const std::string& parked, std::error_code& error) {
    if (m_record.IsHeld()) {
        JournalEntry& entry = m_record.Entry();
        entry.stage = JournalEntry::Stage::kParking;
        entry.sourceName = m_name;
        entry.parkedName = parked;
        m_record.Write();
    }
    return RenameEntry(m_folderFd, m_name, m_folderFd, parked, false, error);
}

void CClaimedSource::PutBack(int folderFd, const std::string& parked, const std::string& name,
                             std::string& putAs) {
    putAs.clear();
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        const std::string candidate = RecoveredName(name, attempt);
        std::error_code error;
        if (RenameEntry(folderFd, parked, folderFd, candidate, false, error)) {
            putAs = candidate;
            return;
        }
        if (error != std::errc::file_exists) return;
    }
}

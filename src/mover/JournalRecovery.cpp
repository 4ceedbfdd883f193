#include "mover/JournalRecovery.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstring>
#include <memory>

#include "mover/CClaimedSource.h"
#include "mover/CDeliveredCopy.h"
#include "mover/CFolderPair.h"
#include "mover/PrivateName.h"
#include "platform/Files.h"
#include "platform/SysCalls.h"

// Recovery after a kill: what each stage of a move across file systems left half done is
// finished or undone, from the record the killed mover wrote before that step.

namespace {

// Whether status is the entry of that device and inode, as a record holds them.
bool HasIdentity(const struct stat& status, std::uintmax_t dev, std::uintmax_t ino) {
    return std::uintmax_t(status.st_dev) == dev && std::uintmax_t(status.st_ino) == ino;
}

bool IsFolder(int fd, std::uintmax_t dev, std::uintmax_t ino) {
    struct stat folder;
    return fd >= 0 && Sys().fstat(fd, &folder) == 0 && HasIdentity(folder, dev, ino);
}

// Whether status is the source that the entry was written for, as it was copied: the change
// time is left out, since putting a parked source back moves it.
bool IsRecordedSource(const JournalEntry& e, const struct stat& s) {
    return HasIdentity(s, e.sourceDev, e.sourceIno) && s.st_size == e.size &&
           SameTime(s.st_mtim, {std::time_t(e.mtimeSec), long(e.mtimeNsec)});
}

// Stage kCopying: the copy under its private name in the destination goes, while the name still
// leads to the copy made (or, if the mover was killed before it could record the copy's
// identity, to an entry of this user's that is no folder: nobody else knows the private name).
void RemovePrivateCopy(const JournalEntry& e) {
    if (e.copyPrivateName.empty() || !IsPrivateName(e.copyPrivateName)) return;
    const CFileDescriptor destination(OpenFolderToWriteIn(e.destinationPath));
    struct stat copy;
    if (!IsFolder(destination.Get(), e.destinationFolderDev, e.destinationFolderIno) ||
        Sys().fstatat(destination.Get(), e.copyPrivateName.c_str(), &copy, AT_SYMLINK_NOFOLLOW) !=
            0 ||
        S_ISDIR(copy.st_mode))
        return;
    const bool isCopy =
        e.copyIno != 0 ? HasIdentity(copy, e.copyDev, e.copyIno) : copy.st_uid == geteuid();
    if (isCopy) Sys().unlinkat(destination.Get(), e.copyPrivateName.c_str(), 0);
}

// Whether the files open at a and b hold the same bytes.
bool SameBytes(int a, int b, off_t size) {
    constexpr std::size_t kBlock = 1 << 16;
    const auto left = std::make_unique<char[]>(kBlock);
    const auto right = std::make_unique<char[]>(kBlock);
    for (off_t offset = 0; offset < size;) {
        const std::size_t count = std::size_t(std::min<off_t>(kBlock, size - offset));
        if (Sys().pread(a, left.get(), count, offset) != ssize_t(count) ||
            Sys().pread(b, right.get(), count, offset) != ssize_t(count) ||
            std::memcmp(left.get(), right.get(), count) != 0)
            return false;
        offset += off_t(count);
    }
    return true;
}

bool SameTarget(int folderA, const std::string& a, int folderB, const std::string& b) {
    char first[4096], second[4096];
    const ssize_t lengthA = Sys().readlinkat(folderA, a.c_str(), first, sizeof first);
    const ssize_t lengthB = Sys().readlinkat(folderB, b.c_str(), second, sizeof second);
    return lengthA >= 0 && lengthA == lengthB &&
           std::memcmp(first, second, std::size_t(lengthA)) == 0;
}

// Stage kNaming: the copy delivered is the one whose identity the record holds, and no later file
// given the same inode number: the generation of the inode where the file system keeps one, and
// always the very bytes of the source.
bool IsRecordedCopy(const JournalEntry& e, int destinationFd, const CClaimedSource& source) {
    struct stat copy;
    const struct stat& s = source.GetStatus();
    if (Sys().fstatat(destinationFd, e.copyName.c_str(), &copy, AT_SYMLINK_NOFOLLOW) != 0 ||
        !HasIdentity(copy, e.copyDev, e.copyIno) ||
        (copy.st_mode & S_IFMT) != (s.st_mode & S_IFMT) || copy.st_size != s.st_size ||
        !SameTime(copy.st_mtim, s.st_mtim))
        return false;
    if (S_ISLNK(s.st_mode))
        return SameTarget(destinationFd, e.copyName, source.GetFolder(), source.GetName());
    const CFileDescriptor fd(Sys().openat(destinationFd, e.copyName.c_str(),
                                          O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0));
    struct stat opened;
    std::uintmax_t generation = 0;
    if (!fd.IsOpen() || Sys().fstat(fd.Get(), &opened) != 0 || !SameFile(opened, copy))
        return false;
    if (e.hasGeneration &&
        (!InodeGeneration(fd.Get(), generation) || generation != e.copyGeneration))
        return false;
    return SameBytes(fd.Get(), source.GetDescriptor(), s.st_size);
}

// The source the record is about, claimed under the name it has now; its lease and state guard
// it as for any move. The record goes with it.
bool FinishDelivery(const JournalEntry& e, int folderFd, const std::string& name,
                    CJournalRecord& record) {
    CClaimedSource source(folderFd, name, std::move(record));
    MoveFailure failure;
    if (source.Begin(DT_UNKNOWN, {}, {}, failure) != CClaimedSource::kClaimed) return false;
    source.Record().Entry() = e;
    const std::optional<CDeliveredCopy> proof = VerifyRecordedCopy(e, source);
    return proof && source.DeleteDelivered(*proof, failure);
}

// Stages kNaming and kParking. A source parked when the mover was killed goes back to a visible
// name first: the recorded source to be deleted from there once its copy is proven, any other
// file (a newer one that took the name just before parking) for good, beside its name when that
// is taken.
bool RecoverMove(const JournalEntry& e, int folderFd, CJournalRecord& record,
                 PutBackList& putBack) {
    RemovePrivateCopy(e);
    std::string name = e.sourceName;
    struct stat parked;
    if (e.stage == JournalEntry::Stage::kParking && IsPrivateName(e.parkedName) &&
        Sys().fstatat(folderFd, e.parkedName.c_str(), &parked, AT_SYMLINK_NOFOLLOW) == 0) {
        CClaimedSource::PutBack(folderFd, e.parkedName, e.sourceName, name);
        if (name.empty()) return false;
        if (!IsRecordedSource(e, parked)) {
            if (name != e.sourceName) putBack.emplace_back(e.sourceName, name);
            return false;
        }
    }
    const bool delivered = FinishDelivery(e, folderFd, name, record);
    if (!delivered && name != e.sourceName) putBack.emplace_back(e.sourceName, name);
    return delivered;
}

bool Recover(const JournalEntry& e, int folderFd, CJournalRecord& record, PutBackList& putBack) {
    if (e.stage == JournalEntry::Stage::kCopying) {
        RemovePrivateCopy(e);
        return false;
    }
    return RecoverMove(e, folderFd, record, putBack);
}

}  // namespace

std::optional<CDeliveredCopy> VerifyRecordedCopy(const JournalEntry& entry,
                                                 const CClaimedSource& source) {
    const CFileDescriptor destination(OpenFolderToWriteIn(entry.destinationPath));
    if (!IsFolder(destination.Get(), entry.destinationFolderDev, entry.destinationFolderIno) ||
        !IsRecordedCopy(entry, destination.Get(), source) || !SyncFolder(destination.Get()))
        return std::nullopt;
    // The proof is of the source the record names: the deletion gate holds it against the file
    // claimed, which may be another of the same bytes.
    struct stat recorded {};
    recorded.st_dev = dev_t(entry.sourceDev);
    recorded.st_ino = ino_t(entry.sourceIno);
    recorded.st_size = off_t(entry.size);
    recorded.st_mtim = {std::time_t(entry.mtimeSec), long(entry.mtimeNsec)};
    return CDeliveredCopy(recorded);
}

void RecoverJournal(const CMoveJournal& journal, const CFolderPair& folders, PutBackList& putBack) {
    journal.TakeLeftRecords([&](CJournalRecord& record) {
        const JournalEntry& left = *record.Left();
        if (!IsFolder(folders.Source(), left.sourceFolderDev, left.sourceFolderIno)) {
            record.Release();  // another job's, for its own mover
            return;
        }
        const JournalEntry entry = left;
        record.ClearLeft();
        Recover(entry, folders.Source(), record, putBack);
    });
}

bool RecoverLeft(CClaimedSource& source, PutBackList& putBack) {
    CJournalRecord& held = source.Record();
    const std::optional<JournalEntry> left = held.Left();
    held.ClearLeft();
    if (!left || !IsFolder(source.GetFolder(), left->sourceFolderDev, left->sourceFolderIno))
        return false;
    CJournalRecord record = std::move(held);
    return Recover(*left, source.GetFolder(), record, putBack);
}

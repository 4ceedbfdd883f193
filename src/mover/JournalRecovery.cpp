#include "mover/JournalRecovery.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <memory>

#include "mover/CClaimedSource.h"
#include "mover/CDeliveredCopy.h"
#include "mover/CFolderPair.h"
#include "mover/PrivateName.h"
#include "mover/Subfolders.h"
#include "platform/FileSystemPromises.h"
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

// A name of an entry in the folder itself: no path, neither "." nor "..".
bool IsBareName(const std::string& name) {
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos;
}

bool IsPrivateOrNone(const std::string& name) {
    return name.empty() || IsPrivateName(name);
}

// A record damaged, or left by another version, is followed only as far as its names stay in
// the folders: the source's and the copy's bare names, the private ones private.
bool NamesStayInTheFolders(const JournalEntry& e) {
    return IsBareName(e.sourceName) && (e.copyName.empty() || IsBareName(e.copyName)) &&
           IsPrivateOrNone(e.parkedName) && IsPrivateOrNone(e.copyPrivateName);
}

// A file system that keeps times to the nanosecond gives the copy the source's very times; one
// that keeps whole seconds, or two as FAT does, gives it what it can.
bool SameTimeAsKept(const struct timespec& copy, const struct timespec& source, Promises promises) {
    if (promises == Promises::kLocal) return SameTime(copy, source);
    return std::llabs(static_cast<long long>(copy.tv_sec) - source.tv_sec) <= 2;
}

// Stage kCopying: the copy under its private name in the destination goes, while the name still
// leads to the copy made (or, if the mover was killed before it could record the copy's
// identity, to an entry of this user's that is no folder: nobody else knows the private name).
// Where inode numbers are not tied to files, the private name is all there is to go by.
void RemovePrivateCopy(const JournalEntry& e, int destinationFd) {
    struct stat copy;
    if (e.copyPrivateName.empty() ||
        Sys().fstatat(destinationFd, e.copyPrivateName.c_str(), &copy, AT_SYMLINK_NOFOLLOW) != 0 ||
        S_ISDIR(copy.st_mode))
        return;
    const bool isCopy =
        PromisesOf(destinationFd) == Promises::kFew ||
        (e.copyIno != 0 ? HasIdentity(copy, e.copyDev, e.copyIno) : copy.st_uid == geteuid());
    if (isCopy) Sys().unlinkat(destinationFd, e.copyPrivateName.c_str(), 0);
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
// always the very bytes of the source. Where inode numbers are not tied to files, the bytes
// alone tell.
bool IsRecordedCopy(const JournalEntry& e, int destinationFd, const CClaimedSource& source) {
    struct stat copy;
    const struct stat& s = source.GetStatus();
    const Promises promises = PromisesOf(destinationFd);
    if (e.copyName.empty() ||
        Sys().fstatat(destinationFd, e.copyName.c_str(), &copy, AT_SYMLINK_NOFOLLOW) != 0 ||
        (promises == Promises::kLocal && !HasIdentity(copy, e.copyDev, e.copyIno)) ||
        (copy.st_mode & S_IFMT) != (s.st_mode & S_IFMT) || copy.st_size != s.st_size ||
        !SameTimeAsKept(copy.st_mtim, s.st_mtim, promises))
        return false;
    if (S_ISLNK(s.st_mode))
        return SameTarget(destinationFd, e.copyName, source.GetFolder(), source.GetName());
    const CFileDescriptor fd(Sys().openat(destinationFd, e.copyName.c_str(),
                                          O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0));
    struct stat opened;
    std::uintmax_t generation = 0;
    if (!fd.IsOpen() || Sys().fstat(fd.Get(), &opened) != 0 ||
        (promises == Promises::kLocal && !SameFile(opened, copy)))
        return false;
    if (e.hasGeneration &&
        (!InodeGeneration(fd.Get(), generation) || generation != e.copyGeneration))
        return false;
    return SameBytes(fd.Get(), source.GetDescriptor(), s.st_size);
}

// The job's two folders, and what the source's file system promises.
struct Folders {
    int source;
    Promises sourcePromises;
    int destination;
};

// The source the record is about, claimed under the name it has now; its lease and state guard
// it as for any move. The record goes with it.
bool FinishDelivery(const JournalEntry& e, const Folders& folders, const std::string& name,
                    CJournalRecord& record) {
    CClaimedSource source(folders.source, folders.sourcePromises, name, std::move(record));
    MoveFailure failure;
    if (source.Begin(DT_UNKNOWN, {}, {}, failure) != CClaimedSource::kClaimed) return false;
    source.Record().Entry() = e;
    const std::optional<CDeliveredCopy> proof = VerifyRecordedCopy(e, source, folders.destination);
    return proof && source.DeleteDelivered(*proof, failure);
}

// Stages kNaming and kParking. A source parked when the mover was killed goes back to a visible
// name first: the recorded source to be deleted from there once its copy is proven, any other
// file (a newer one that took the name just before parking) for good.
bool RecoverMove(const JournalEntry& e, const Folders& folders, CJournalRecord& record,
                 PutBackList& putBack) {
    RemovePrivateCopy(e, folders.destination);
    std::string name = e.sourceName;
    struct stat parked;
    const bool wasParked =
        e.stage == JournalEntry::Stage::kParking && !e.parkedName.empty() &&
        Sys().fstatat(folders.source, e.parkedName.c_str(), &parked, AT_SYMLINK_NOFOLLOW) == 0;
    if (wasParked) {
        CClaimedSource::PutBack(folders.source, e.parkedName, e.sourceName, name);
        if (name.empty()) return false;
    }
    const bool delivered =
        (!wasParked || IsRecordedSource(e, parked)) && FinishDelivery(e, folders, name, record);
    if (!delivered && name != e.sourceName) putBack.emplace_back(e.sourceName, name);
    return delivered;
}

// Records of this job's two folders; one whose names lead out of them is not followed at all.
bool Recover(const JournalEntry& e, const Folders& folders, CJournalRecord& record,
             RecoveryNotes& notes) {
    if (!NamesStayInTheFolders(e)) {
        notes.discarded.push_back(e.sourceName);
        return false;
    }
    if (e.stage == JournalEntry::Stage::kCopying) {
        RemovePrivateCopy(e, folders.destination);
        return false;
    }
    return RecoverMove(e, folders, record, notes.putBack);
}

}  // namespace

std::optional<CDeliveredCopy> VerifyRecordedCopy(const JournalEntry& entry,
                                                 const CClaimedSource& source, int destinationFd) {
    std::error_code unsynced;
    if (!IsFolder(destinationFd, entry.destinationFolderDev, entry.destinationFolderIno) ||
        !IsRecordedCopy(entry, destinationFd, source) || !SyncFolder(destinationFd, unsynced))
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

bool IsForFolders(const JournalEntry& e, int sourceFd, int destinationFd) {
    return IsFolder(sourceFd, e.sourceFolderDev, e.sourceFolderIno) &&
           IsFolder(destinationFd, e.destinationFolderDev, e.destinationFolderIno);
}

namespace {

// A record's folder under the source: names of subfolders each ending in "/", none "." or "..".
bool IsFolderPath(const std::string& folder) {
    for (std::size_t start = 0; start < folder.size();) {
        const std::size_t end = folder.find('/', start);
        if (end == std::string::npos || !IsBareName(folder.substr(start, end - start)))
            return false;
        start = end + 1;
    }
    return true;
}

// A record of a subfolder, reached from the cycle's folders by the folder it names, entered
// level by level and never through a link, in the source and under the destination's date
// folder; left for later while either cannot be opened, and discarded when the folder would
// lead out.
void RecoverInSubfolder(CFolderPair& folders, const std::string& dateFolderPattern,
                        CJournalRecord& record, RecoveryNotes& notes) {
    const JournalEntry& left = *record.Left();
    if (!IsFolderPath(left.folder)) {
        notes.discarded.push_back(left.folder + left.sourceName);
        return;
    }
    const std::string dateFolder = DateFolderOf(dateFolderPattern, std::time_t(left.mtimeSec));
    const std::string below = ArrivalFolderOf(dateFolder, left.folder);
    std::error_code error;
    CFileDescriptor source = OpenFolderPathToList(folders.Source(), left.folder, error);
    CFileDescriptor destination;
    if (source.IsOpen() && folders.ReachDestination(""))
        destination = OpenFolderPathToList(folders.Destination(), below, error);
    if (!destination.IsOpen() || !IsForFolders(left, source.Get(), destination.Get())) {
        record.Release();  // another job's, or a folder that is not there now
        return;
    }
    const JournalEntry entry = left;
    record.ClearLeft();
    RecoveryNotes found;
    const Folders both{source.Get(), folders.SourcePromises(), destination.Get()};
    Recover(entry, both, record, found);
    // Named by their path under the source, as the events of a subfolder name its files.
    for (const std::string& name : found.discarded) notes.discarded.push_back(entry.folder + name);
    for (const auto& [name, newName] : found.putBack)
        notes.putBack.emplace_back(entry.folder + name, entry.folder + newName);
}

}  // namespace

// A destination subfolder is reached only for a record of its source folder.
void RecoverJournal(const CMoveJournal& journal, CFolderPair& folders,
                    const std::string& dateFolderPattern, RecoveryNotes& notes) {
    journal.TakeLeftRecords([&](CJournalRecord& record) {
        const JournalEntry& left = *record.Left();
        if (folders.IsTop() && !left.folder.empty())
            return RecoverInSubfolder(folders, dateFolderPattern, record, notes);
        if (!IsFolder(folders.Source(), left.sourceFolderDev, left.sourceFolderIno) ||
            !folders.ReachDestination(
                DateFolderOf(dateFolderPattern, std::time_t(left.mtimeSec))) ||
            !IsForFolders(left, folders.Source(), folders.Destination())) {
            record.Release();  // another job's, or another folder's, for its own mover
            return;
        }
        const JournalEntry entry = left;
        record.ClearLeft();
        const Folders both{folders.Source(), folders.SourcePromises(), folders.Destination()};
        Recover(entry, both, record, notes);
    });
}

// A record of another source folder names another file that happens to have this device and
// inode now: it is of no use any more.
LeftMove RecoverLeft(CClaimedSource& source, int destinationFd, RecoveryNotes& notes) {
    CJournalRecord& held = source.Record();
    const std::optional<JournalEntry> left = held.Left();
    held.ClearLeft();
    if (!left || !IsFolder(source.GetFolder(), left->sourceFolderDev, left->sourceFolderIno))
        return LeftMove::kUndone;
    if (!IsFolder(destinationFd, left->destinationFolderDev, left->destinationFolderIno)) {
        held.Release();
        return LeftMove::kOtherDestination;
    }
    CJournalRecord record = std::move(held);
    const Folders both{source.GetFolder(), source.GetPromises(), destinationFd};
    return Recover(*left, both, record, notes) ? LeftMove::kDelivered : LeftMove::kUndone;
}

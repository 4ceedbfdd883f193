#include "mover/CCopyBatch.h"

#include <errno.h>
#include <limits.h>
#include <sys/stat.h>

#include "mover/ArrivalName.h"
#include "mover/CClaimedSource.h"
#include "mover/CDeliveredCopy.h"
#include "mover/CStopSignal.h"
#include "mover/CTempEntry.h"
#include "mover/CopyFileData.h"
#include "mover/ICopyProgress.h"
#include "platform/Files.h"
#include "platform/SysCalls.h"

namespace {

bool CopyRegularFile(CTempEntry& copy, const CClaimedSource& source, const MoveRequest& request,
                     MoveFailure& failure) {
    std::error_code error;
    if (!copy.CreateFile(error)) return failure.Set(MoveStep::kCreateCopy, error);
    const int fd = copy.GetDescriptor();
    if (!CopyFileData(source.GetDescriptor(), fd, source, request.stop, request.progress, failure))
        return false;
    if (!copy.CopyAttributes(source.GetStatus(), source.GetDescriptor(), error))
        return failure.Set(MoveStep::kCopyAttributes, error);
    return Sys().fsync(fd) == 0 || failure.Set(MoveStep::kSyncCopy);
}

// A link is copied as the link itself, never the file it leads to; the sync of the folder
// makes it durable.
bool CopySymlink(CTempEntry& copy, const CClaimedSource& source, MoveFailure& failure) {
    char target[PATH_MAX];
    const ssize_t length =
        Sys().readlinkat(source.GetFolder(), source.GetName().c_str(), target, sizeof target);
    if (length < 0) return failure.Set(MoveStep::kCopyData);
    if (std::size_t(length) >= sizeof target) return failure.Set(MoveStep::kCopyData, ENAMETOOLONG);
    std::error_code error;
    if (!copy.CreateSymlink(std::string(target, std::size_t(length)), error))
        return failure.Set(MoveStep::kCreateCopy, error);
    return copy.CopyAttributes(source.GetStatus(), -1, error) ||
           failure.Set(MoveStep::kCopyAttributes, error);
}

// FIFOs, sockets and devices are never opened, so never copied.
bool MakeCopy(CTempEntry& copy, const CClaimedSource& source, const MoveRequest& request,
              MoveFailure& failure) {
    const mode_t mode = source.GetStatus().st_mode;
    if (S_ISREG(mode)) return CopyRegularFile(copy, source, request, failure);
    if (S_ISLNK(mode)) return CopySymlink(copy, source, failure);
    return failure.Set(MoveStep::kNotMovable, 0);
}

// A file never replaces a folder: a copy made for that name would only be thrown away, at every
// cycle, however large the file.
bool FolderHasTheName(int destinationFd, const std::string& name, OnConflict onConflict) {
    struct stat existing;
    return onConflict != OnConflict::kRename &&
           Sys().fstatat(destinationFd, name.c_str(), &existing, AT_SYMLINK_NOFOLLOW) == 0 &&
           S_ISDIR(existing.st_mode);
}

// What the journal holds of the move from the start: the source as claimed and the two folders.
void BeginEntry(CClaimedSource& source, const MoveRequest& request) {
    CJournalRecord& record = source.Record();
    struct stat sourceFolder, destinationFolder;
    if (!record.IsHeld() || Sys().fstat(source.GetFolder(), &sourceFolder) != 0 ||
        Sys().fstat(request.destinationFd, &destinationFolder) != 0)
        return;
    const struct stat& s = source.GetStatus();
    JournalEntry& e = record.Entry();
    e = JournalEntry{};
    e.sourceFolderDev = sourceFolder.st_dev;
    e.sourceFolderIno = sourceFolder.st_ino;
    e.sourceDev = s.st_dev;
    e.sourceIno = s.st_ino;
    e.size = s.st_size;
    e.mtimeSec = s.st_mtim.tv_sec;
    e.mtimeNsec = s.st_mtim.tv_nsec;
    e.destinationFolderDev = destinationFolder.st_dev;
    e.destinationFolderIno = destinationFolder.st_ino;
    e.sourceName = source.GetName();
    e.folder = request.folder;
}

// The copy's private name, before it exists and again with the copy's identity once it does.
void RecordPrivateName(CJournalRecord& record, const std::string& name, const struct stat* copy) {
    if (!record.IsHeld()) return;
    JournalEntry& e = record.Entry();
    e.copyPrivateName = name;
    e.copyDev = copy ? std::uintmax_t(copy->st_dev) : 0;
    e.copyIno = copy ? std::uintmax_t(copy->st_ino) : 0;
    record.Write();
}

// The copy's identity and the generation of its inode, where the file system keeps one, tell
// it from any later file given the same inode number.
void RecordNaming(CJournalRecord& record, const CTempEntry& copy, const std::string& name) {
    if (!record.IsHeld()) return;
    JournalEntry& e = record.Entry();
    e.stage = JournalEntry::Stage::kNaming;
    e.copyDev = copy.GetStatus().st_dev;
    e.copyIno = copy.GetStatus().st_ino;
    e.copyGeneration = 0;
    e.hasGeneration = S_ISREG(copy.GetStatus().st_mode) &&
                      InodeGeneration(copy.GetDescriptor(), e.copyGeneration);
    e.copyName = name;
    record.Write();
}

// A name that cannot be given (every numbered name taken, a folder that cannot be looked at)
// fails before any data is copied.
bool NameCanBeGiven(int destinationFd, const std::string& name, OnConflict onConflict,
                    MoveFailure& failure) {
    std::string freeName;
    std::error_code error;
    if (onConflict == OnConflict::kRename &&
        !FindFreeArrivalName(destinationFd, name, freeName, error))
        return failure.Set(MoveStep::kNameCopy, error.value());
    return !FolderHasTheName(destinationFd, name, onConflict) ||
           failure.Set(MoveStep::kNameCopy, EISDIR);
}

}  // namespace

struct CCopyBatch::Copy {
    Copy(CClaimedSource& claimed, int destinationFd)
        : source(claimed),
          entry(destinationFd,
                [&record = claimed.Record()](const std::string& name, const struct stat* made) {
                    RecordPrivateName(record, name, made);
                }) {}

    CClaimedSource& source;
    CTempEntry entry;
    MoveArrival arrival;
};

CCopyBatch::CCopyBatch(const MoveRequest& request) : m_request(request) {}

CCopyBatch::~CCopyBatch() = default;

bool CCopyBatch::Takes(const struct stat& status) {
    return S_ISLNK(status.st_mode) || (S_ISREG(status.st_mode) && status.st_size <= kLargestFile);
}

bool CCopyBatch::Add(CClaimedSource& source, MoveFailure& failure) {
    const int destinationFd = m_request.destinationFd;
    if (!source.CanRemove()) return failure.Set(MoveStep::kNotMovable, EACCES);
    if (!NameCanBeGiven(destinationFd, source.GetName(), m_request.onConflict, failure))
        return false;
    if (m_copies.empty()) m_firstBegun = std::chrono::steady_clock::now();
    auto copy = std::make_unique<Copy>(source, destinationFd);
    if (!CopyAndName(*copy, failure)) return false;
    m_bytes += std::uint64_t(source.GetStatus().st_size);
    m_copies.push_back(std::move(copy));
    return true;
}

// The name is journaled before it is given, so that a kill once the copy has it leaves a record
// that a later cycle can check the copy against, rather than deliver the file again.
bool CCopyBatch::CopyAndName(Copy& copy, MoveFailure& failure) {
    CClaimedSource& source = copy.source;
    const int destinationFd = m_request.destinationFd;
    const OnConflict onConflict = m_request.onConflict;
    BeginEntry(source, m_request);
    if (!MakeCopy(copy.entry, source, m_request, failure)) return false;
    copy.arrival.setIdBitsRefused = copy.entry.SetIdBitsRefused();
    if (!source.IsUnchanged()) return failure.Set(MoveStep::kSourceChanged, 0);
    // A destination file saved while the copy was made may be newer by now.
    if (DestinationKeepsItsFile(onConflict, source.GetName(), source.GetStatus(), destinationFd))
        return failure.Set(MoveStep::kNameCopy, EEXIST);
    const auto commit = [&](const std::string& name, bool replace, std::error_code& error) {
        RecordNaming(source.Record(), copy.entry, name);
        return copy.entry.Commit(name, replace, error);
    };
    std::error_code error;
    return PlaceUnderArrivalName(source.GetName(), onConflict, commit, copy.arrival.name, error) ||
           failure.Set(MoveStep::kNameCopy, error);
}

bool CCopyBatch::IsFull() const {
    return m_copies.size() >= kMostFiles || m_bytes >= kMostBytes ||
           (!m_copies.empty() && std::chrono::steady_clock::now() - m_firstBegun >= kLongest);
}

std::vector<CDeliveredCopy> SyncNamedCopies(int destinationFd,
                                            const std::vector<const CClaimedSource*>& sources,
                                            std::error_code& error) {
    std::vector<CDeliveredCopy> proofs;
    if (!SyncFolder(destinationFd, error)) return proofs;
    for (const CClaimedSource* source : sources)
        proofs.push_back(CDeliveredCopy(source->GetStatus()));
    return proofs;
}

std::vector<CCopyBatch::Delivery> CCopyBatch::Deliver() {
    std::vector<const CClaimedSource*> sources;
    for (const auto& copy : m_copies) sources.push_back(&copy->source);
    std::error_code unsynced;
    const std::vector<CDeliveredCopy> proofs =
        SyncNamedCopies(m_request.destinationFd, sources, unsynced);
    std::vector<Delivery> deliveries;
    for (std::size_t i = 0; i < m_copies.size(); ++i) {
        Copy& copy = *m_copies[i];
        Delivery& delivery = deliveries.emplace_back(Delivery{&copy.source, copy.arrival, {}});
        if (proofs.empty())
            delivery.failure.Set(MoveStep::kSyncCopy, unsynced);
        else
            DeleteSource(copy, proofs[i], delivery.failure);
    }
    m_copies.clear();
    m_bytes = 0;
    return deliveries;
}

// From here on the copy stays: the source is deleted only while it is still the file copied. A
// source that another mover took meanwhile was delivered by that mover; this copy would deliver
// it twice.
void CCopyBatch::DeleteSource(Copy& copy, const CDeliveredCopy& proof, MoveFailure& failure) const {
    const int destinationFd = m_request.destinationFd;
    if (!copy.source.DeleteDelivered(proof, failure) &&
        failure.step == MoveStep::kSourceMovedAway &&
        NameIsFile(destinationFd, copy.arrival.name, copy.entry.GetStatus()))
        Sys().unlinkat(destinationFd, copy.arrival.name.c_str(), 0);
}

bool CopyAcrossFileSystems(CClaimedSource& source, const MoveRequest& request, MoveArrival& arrival,
                           MoveFailure& failure) {
    ICopyProgress* progress = request.progress;
    const struct stat& status = source.GetStatus();
    // Only a file's data is copied in pieces that take time.
    const bool followed = progress && S_ISREG(status.st_mode);
    if (followed) progress->CopyBegun(source.GetName(), std::uint64_t(status.st_size));
    CCopyBatch batch(request);
    bool delivered = batch.Add(source, failure);
    if (delivered) {
        const CCopyBatch::Delivery delivery = std::move(batch.Deliver().front());
        arrival = delivery.arrival;
        failure = delivery.failure;
        delivered = delivery.Delivered();
    }
    if (followed) progress->CopyEnded(delivered);
    return delivered;
}

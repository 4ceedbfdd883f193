#include "mover/CMoveJournal.h"

#include <errno.h>
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/file.h>
#include <unistd.h>

#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <memory>

#include "mover/CClaimedSource.h"
#include "mover/CDeliveredCopy.h"
#include "mover/CFolderPair.h"
#include "mover/PrivateName.h"
#include "platform/CNamedLock.h"
#include "platform/Files.h"
#include "platform/SysCalls.h"

namespace {

// Room for the numbers, the destination folder's path and four names.
constexpr std::size_t kRecordSize = 8192;
constexpr int kAttempts = 10;
constexpr std::string_view kRenamingPrefix = "renaming-";

// A record is named after the source's device and inode, which one mover claims at a time.
std::string RecordName(const struct stat& source) {
    char name[64];
    std::snprintf(name, sizeof name, "%" PRIuMAX "-%" PRIuMAX, std::uintmax_t(source.st_dev),
                  std::uintmax_t(source.st_ino));
    return name;
}

// The numbers on one line, then the texts one after the other, each as long as the line says,
// since a name may hold any byte.
constexpr const char* kFormat =
    "journal %d %ju %ju %ju %ju %jd %jd %jd %jd %jd %ju %ju %ju %ju %ju %d %zu %zu %zu %zu %zu";

std::string Text(const JournalEntry& e) {
    char line[512];
    std::snprintf(line, sizeof line, kFormat, int(e.stage), e.sourceFolderDev, e.sourceFolderIno,
                  e.sourceDev, e.sourceIno, e.size, e.mtimeSec, e.mtimeNsec, e.ctimeSec,
                  e.ctimeNsec, e.destinationFolderDev, e.destinationFolderIno, e.copyDev,
                  e.copyIno, e.copyGeneration, int(e.hasGeneration), e.sourceName.size(),
                  e.parkedName.size(), e.destinationPath.size(), e.copyPrivateName.size(),
                  e.copyName.size());
    return std::string(line) + "\n" + e.sourceName + e.parkedName + e.destinationPath +
           e.copyPrivateName + e.copyName;
}

// Each length is checked against what is left after the line, so that no sum can wrap.
bool Parse(const std::string& text, JournalEntry& e) {
    int stage = 0, hasGeneration = 0, end = 0;
    std::size_t lengths[5];
    const std::string format = std::string(kFormat) + "%n";
    if (std::sscanf(text.c_str(), format.c_str(), &stage, &e.sourceFolderDev, &e.sourceFolderIno,
                    &e.sourceDev, &e.sourceIno, &e.size, &e.mtimeSec, &e.mtimeNsec, &e.ctimeSec,
                    &e.ctimeNsec, &e.destinationFolderDev, &e.destinationFolderIno, &e.copyDev,
                    &e.copyIno, &e.copyGeneration, &hasGeneration, &lengths[0], &lengths[1],
                    &lengths[2], &lengths[3], &lengths[4], &end) != 21 ||
        stage < 0 || stage > int(JournalEntry::Stage::kParking) ||
        std::size_t(end) >= text.size() || text[std::size_t(end)] != '\n')
        return false;
    e.stage = JournalEntry::Stage(stage);
    e.hasGeneration = hasGeneration != 0;
    std::size_t at = std::size_t(end) + 1;
    std::string* texts[] = {&e.sourceName, &e.parkedName, &e.destinationPath,
                            &e.copyPrivateName, &e.copyName};
    for (int i = 0; i < 5; ++i) {
        if (lengths[i] > text.size() - at) return false;
        *texts[i] = text.substr(at, lengths[i]);
        at += lengths[i];
    }
    return at == text.size();
}

bool IsFolder(int fd, std::uintmax_t dev, std::uintmax_t ino) {
    struct stat folder;
    return fd >= 0 && Sys().fstat(fd, &folder) == 0 && std::uintmax_t(folder.st_dev) == dev &&
           std::uintmax_t(folder.st_ino) == ino;
}

// Whether status is the source that the entry was written for, as it was copied: the change
// time is left out, since putting a parked source back moves it.
bool IsRecordedSource(const JournalEntry& e, const struct stat& s) {
    return std::uintmax_t(s.st_dev) == e.sourceDev && std::uintmax_t(s.st_ino) == e.sourceIno &&
           s.st_size == e.size && s.st_mtim.tv_sec == e.mtimeSec &&
           s.st_mtim.tv_nsec == e.mtimeNsec;
}

// Opens a record of the journal and locks it; the record's name must still lead to it, or a
// mover that forgot it between the open and the lock would share it with this one.
CMoveJournal::Take LockRecord(int folderFd, const std::string& name, bool create,
                              CFileDescriptor& fd) {
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        fd.Reset(Sys().openat(folderFd, name.c_str(),
                              O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | (create ? O_CREAT : 0),
                              0600));
        struct stat opened;
        if (!fd.IsOpen()) return CMoveJournal::Take::kFailed;
        if (Sys().flock(fd.Get(), LOCK_EX | LOCK_NB) != 0) {
            fd.Reset();
            return errno == EWOULDBLOCK ? CMoveJournal::Take::kBusy : CMoveJournal::Take::kFailed;
        }
        if (Sys().fstat(fd.Get(), &opened) == 0 && S_ISREG(opened.st_mode) &&
            NameIsFile(folderFd, name, opened))
            return CMoveJournal::Take::kHeld;
        if (!create) break;
    }
    fd.Reset();
    return CMoveJournal::Take::kFailed;
}

// What a killed mover left: an empty or unreadable record holds nothing to act on.
std::optional<JournalEntry> ReadLeft(int fd) {
    char text[kRecordSize];
    const ssize_t length = Sys().pread(fd, text, sizeof text, 0);
    JournalEntry entry;
    if (length <= 0 || !Parse(std::string(text, std::size_t(length)), entry)) return std::nullopt;
    return entry;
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
    const bool isCopy = e.copyIno != 0 ? std::uintmax_t(copy.st_dev) == e.copyDev &&
                                             std::uintmax_t(copy.st_ino) == e.copyIno
                                       : copy.st_uid == geteuid();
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
    return lengthA >= 0 && lengthA == lengthB && std::memcmp(first, second, std::size_t(lengthA)) == 0;
}

// Stage kNaming: the copy delivered is the one whose identity the record holds, and no later file
// given the same inode number: the generation of the inode where the file system keeps one, and
// always the very bytes of the source.
bool IsRecordedCopy(const JournalEntry& e, int destinationFd, const CClaimedSource& source) {
    struct stat copy;
    const struct stat& s = source.GetStatus();
    if (Sys().fstatat(destinationFd, e.copyName.c_str(), &copy, AT_SYMLINK_NOFOLLOW) != 0 ||
        std::uintmax_t(copy.st_dev) != e.copyDev || std::uintmax_t(copy.st_ino) != e.copyIno ||
        (copy.st_mode & S_IFMT) != (s.st_mode & S_IFMT) || copy.st_size != s.st_size ||
        copy.st_mtim.tv_sec != s.st_mtim.tv_sec || copy.st_mtim.tv_nsec != s.st_mtim.tv_nsec)
        return false;
    if (S_ISLNK(s.st_mode))
        return SameTarget(destinationFd, e.copyName, source.GetFolder(), source.GetName());
    const CFileDescriptor fd(Sys().openat(destinationFd, e.copyName.c_str(),
                                          O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0));
    struct stat opened;
    unsigned generation = 0;
    if (!fd.IsOpen() || Sys().fstat(fd.Get(), &opened) != 0 || !SameFile(opened, copy)) return false;
    if (e.hasGeneration && (Sys().ioctl(fd.Get(), FS_IOC_GETVERSION, &generation) != 0 ||
                            generation != e.copyGeneration))
        return false;
    return SameBytes(fd.Get(), source.GetDescriptor(), s.st_size);
}

// The source the record is about, claimed under the name it has now; its lease and state guard
// it as for any move. The record goes with it.
bool FinishDelivery(const JournalEntry& e, int folderFd, const std::string& name,
                    CJournalRecord& record) {
    CClaimedSource source(folderFd, name, std::move(record));
    MoveFailure failure;
    if (source.Begin(DT_UNKNOWN, {}, {}, failure) != CClaimedSource::kClaimed ||
        !IsRecordedSource(e, source.GetStatus()))
        return false;
    source.Record().Entry() = e;
    const std::optional<CDeliveredCopy> proof = VerifyRecordedCopy(e, source);
    return proof && source.DeleteDelivered(*proof, failure);
}

// Stages kNaming and kParking. A source parked when the mover was killed goes back to a visible
// name first: the recorded source to be deleted from there once its copy is proven, any other
// file (a newer one that took the name just before parking) for good, beside its name when that
// is taken.
bool RecoverMove(const JournalEntry& e, int folderFd, CJournalRecord& record,
                 std::vector<std::pair<std::string, std::string>>& putBack) {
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

bool Recover(const JournalEntry& e, int folderFd, CJournalRecord& record,
             std::vector<std::pair<std::string, std::string>>& putBack) {
    if (e.stage == JournalEntry::Stage::kCopying) {
        RemovePrivateCopy(e);
        return false;
    }
    return RecoverMove(e, folderFd, record, putBack);
}

// The mark of the renamers of one source folder, named after the folder.
std::string RenamingName(int sourceFd) {
    struct stat folder;
    return Sys().fstat(sourceFd, &folder) == 0 ? std::string(kRenamingPrefix) + RecordName(folder) : "";
}

}  // namespace

std::optional<CDeliveredCopy> VerifyRecordedCopy(const JournalEntry& entry,
                                                 const CClaimedSource& source) {
    const CFileDescriptor destination(OpenFolderToWriteIn(entry.destinationPath));
    if (!IsFolder(destination.Get(), entry.destinationFolderDev, entry.destinationFolderIno) ||
        !IsRecordedCopy(entry, destination.Get(), source) || !SyncFolder(destination.Get()))
        return std::nullopt;
    return CDeliveredCopy(source.GetStatus());
}

CJournalRecord& CJournalRecord::operator=(CJournalRecord&& other) noexcept {
    if (this != &other) {
        Forget();
        m_folderFd = other.m_folderFd;
        m_name = std::move(other.m_name);
        m_fd = std::move(other.m_fd);
        m_left = std::move(other.m_left);
        m_entry = std::move(other.m_entry);
    }
    return *this;
}

void CJournalRecord::Write() {
    if (!m_fd.IsOpen()) return;
    const std::string text = Text(m_entry);
    // Written over the old entry before it is cut to length: a kill in between leaves a record
    // that does not parse, never a mix of two.
    if (Sys().pwrite(m_fd.Get(), text.data(), text.size(), 0) != ssize_t(text.size()) ||
        Sys().ftruncate(m_fd.Get(), off_t(text.size())) != 0)
        Sys().ftruncate(m_fd.Get(), 0);
}

void CJournalRecord::Forget() {
    if (m_fd.IsOpen()) Sys().unlinkat(m_folderFd, m_name.c_str(), 0);
    m_fd.Reset();
}

void CJournalRecord::Release() {
    m_fd.Reset();
}

std::string CMoveJournal::Path() {
    return CNamedLock::Folder() + "/journal";
}

bool CMoveJournal::Open(std::string& reason) {
    m_folder = OpenRuntimeSubfolder("journal", true, reason);
    return m_folder.IsOpen();
}

// The mark must still have its name once locked: one that its last renamer removed meanwhile
// would tell nobody.
void CMoveJournal::MarkRenaming(int sourceFd) {
    m_renamingName = RenamingName(sourceFd);
    if (m_renamingName.empty() || !m_folder.IsOpen()) return;
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        m_renaming.Reset(Sys().openat(m_folder.Get(), m_renamingName.c_str(),
                                      O_RDONLY | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC,
                                      0600));
        struct stat mark;
        if (!m_renaming.IsOpen() || Sys().flock(m_renaming.Get(), LOCK_SH | LOCK_NB) != 0 ||
            Sys().fstat(m_renaming.Get(), &mark) != 0)
            break;
        if (NameIsFile(m_folder.Get(), m_renamingName, mark)) return;
    }
    m_renaming.Reset();
}

// The last renamer of a folder removes the mark, so that marks of folders long gone do not pile
// up.
CMoveJournal::~CMoveJournal() {
    if (m_renaming.IsOpen() && Sys().flock(m_renaming.Get(), LOCK_EX | LOCK_NB) == 0)
        Sys().unlinkat(m_folder.Get(), m_renamingName.c_str(), 0);
}

bool CMoveJournal::RenamingFrom(int sourceFd) const {
    const std::string name = RenamingName(sourceFd);
    const CFileDescriptor mark(
        name.empty() ? -1
                     : Sys().openat(m_folder.Get(), name.c_str(),
                                    O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0));
    if (!mark.IsOpen() || Sys().flock(mark.Get(), LOCK_EX | LOCK_NB) == 0) return false;
    return errno == EWOULDBLOCK;
}

bool CMoveJournal::HasRecord(const struct stat& source) const {
    return Sys().faccessat(m_folder.Get(), RecordName(source).c_str(), F_OK,
                           AT_SYMLINK_NOFOLLOW) == 0;
}

CMoveJournal::Take CMoveJournal::TakeRecord(const struct stat& source,
                                            CJournalRecord& record) const {
    record.Forget();
    record.m_folderFd = m_folder.Get();
    record.m_name = RecordName(source);
    const Take take = LockRecord(m_folder.Get(), record.m_name, true, record.m_fd);
    if (take == Take::kHeld) record.m_left = ReadLeft(record.m_fd.Get());
    return take;
}

void CMoveJournal::Recover(const CFolderPair& folders,
                           std::vector<std::pair<std::string, std::string>>& putBack) const {
    DIR* dir = m_folder.IsOpen() ? OpenFolderStream(m_folder.Get()) : nullptr;
    if (!dir) return;
    const std::unique_ptr<DIR, int (*)(DIR*)> closing(dir, Sys().closedir);
    while (const struct dirent* found = Sys().readdir(dir)) {
        if (found->d_name[0] == '.' || std::string_view(found->d_name).starts_with(kRenamingPrefix))
            continue;
        CJournalRecord record;
        record.m_folderFd = m_folder.Get();
        record.m_name = found->d_name;
        if (LockRecord(m_folder.Get(), record.m_name, false, record.m_fd) != Take::kHeld) continue;
        const std::optional<JournalEntry> left = ReadLeft(record.m_fd.Get());
        if (!left) continue;  // forgotten as the record goes
        if (!IsFolder(folders.Source(), left->sourceFolderDev, left->sourceFolderIno)) {
            record.Release();  // another job's, for its own mover
            continue;
        }
        ::Recover(*left, folders.Source(), record, putBack);
    }
}

bool CMoveJournal::RecoverLeft(CClaimedSource& source,
                               std::vector<std::pair<std::string, std::string>>& putBack) {
    CJournalRecord& held = source.Record();
    const std::optional<JournalEntry> left = held.Left();
    held.ClearLeft();
    if (!left || !IsFolder(source.GetFolder(), left->sourceFolderDev, left->sourceFolderIno))
        return false;
    CJournalRecord record = std::move(held);
    return ::Recover(*left, source.GetFolder(), record, putBack);
}

#include "mover/CMoveJournal.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cinttypes>
#include <cstdio>

#include "platform/CFolderStream.h"
#include "platform/CNamedLock.h"
#include "platform/Files.h"
#include "platform/SysCalls.h"

namespace {

// Room for the numbers and four names.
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
// since a name may hold any byte. The folder's length ends the line, after what older records
// held.
constexpr const char* kFormat =
    "journal %d %ju %ju %ju %ju %jd %jd %jd %ju %ju %ju %ju %ju %d %zu %zu %zu %zu";
constexpr const char* kFolderFormat = " %zu%n";

std::string Text(const JournalEntry& e) {
    char line[512];
    const std::string format = std::string(kFormat) + " %zu";
    std::snprintf(line, sizeof line, format.c_str(), int(e.stage), e.sourceFolderDev,
                  e.sourceFolderIno, e.sourceDev, e.sourceIno, e.size, e.mtimeSec, e.mtimeNsec,
                  e.destinationFolderDev, e.destinationFolderIno, e.copyDev, e.copyIno,
                  e.copyGeneration, int(e.hasGeneration), e.sourceName.size(), e.parkedName.size(),
                  e.copyPrivateName.size(), e.copyName.size(), e.folder.size());
    return std::string(line) + "\n" + e.sourceName + e.parkedName + e.copyPrivateName + e.copyName +
           e.folder;
}

// Each length is checked against what is left after the line, so that no sum can wrap.
bool Parse(const std::string& text, JournalEntry& e) {
    int stage = 0, hasGeneration = 0, end = 0, folderEnd = 0;
    std::size_t lengths[5] = {};
    const std::string format = std::string(kFormat) + "%n";
    if (std::sscanf(text.c_str(), format.c_str(), &stage, &e.sourceFolderDev, &e.sourceFolderIno,
                    &e.sourceDev, &e.sourceIno, &e.size, &e.mtimeSec, &e.mtimeNsec,
                    &e.destinationFolderDev, &e.destinationFolderIno, &e.copyDev, &e.copyIno,
                    &e.copyGeneration, &hasGeneration, &lengths[0], &lengths[1], &lengths[2],
                    &lengths[3], &end) != 18 ||
        stage < 0 || stage > int(JournalEntry::Stage::kParking))
        return false;
    // Only the line itself may hold the folder's length, never the texts after it.
    if (text.compare(std::size_t(end), 1, " ") == 0 &&
        std::sscanf(text.c_str() + end, kFolderFormat, &lengths[4], &folderEnd) == 1)
        end += folderEnd;
    if (std::size_t(end) >= text.size() || text[std::size_t(end)] != '\n') return false;
    e.stage = JournalEntry::Stage(stage);
    e.hasGeneration = hasGeneration != 0;
    std::size_t at = std::size_t(end) + 1;
    std::string* texts[] = {&e.sourceName, &e.parkedName, &e.copyPrivateName, &e.copyName,
                            &e.folder};
    for (int i = 0; i < 5; ++i) {
        if (lengths[i] > text.size() - at) return false;
        *texts[i] = text.substr(at, lengths[i]);
        at += lengths[i];
    }
    return at == text.size();
}

// Opens a file of the journal and locks it with operation (LOCK_EX or LOCK_SH), without waiting;
// its name must still lead to it once locked, or a mover that removed it between the open and
// the lock would share it with this one.
CMoveJournal::Take LockJournalFile(int folderFd, const std::string& name, bool create,
                                   int operation, CFileDescriptor& fd) {
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        fd.Reset(Sys().openat(folderFd, name.c_str(),
                              O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | (create ? O_CREAT : 0),
                              0600));
        struct stat opened;
        if (!fd.IsOpen()) return CMoveJournal::Take::kFailed;
        if (Sys().flock(fd.Get(), operation | LOCK_NB) != 0) {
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

// The mark of the renamers of one source folder, named after the folder.
std::string RenamingName(int sourceFd) {
    struct stat folder;
    return Sys().fstat(sourceFd, &folder) == 0 ? std::string(kRenamingPrefix) + RecordName(folder)
                                               : "";
}

}  // namespace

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

void CMoveJournal::MarkRenaming(int sourceFd) {
    m_renamingName = RenamingName(sourceFd);
    if (!m_renamingName.empty() && m_folder.IsOpen())
        LockJournalFile(m_folder.Get(), m_renamingName, true, LOCK_SH, m_renaming);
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
    return Sys().faccessat(m_folder.Get(), RecordName(source).c_str(), F_OK, AT_SYMLINK_NOFOLLOW) ==
           0;
}

CMoveJournal::Take CMoveJournal::TakeRecord(const struct stat& source,
                                            CJournalRecord& record) const {
    record.Forget();
    record.m_folderFd = m_folder.Get();
    record.m_name = RecordName(source);
    const Take take = LockJournalFile(m_folder.Get(), record.m_name, true, LOCK_EX, record.m_fd);
    if (take == Take::kHeld) record.m_left = ReadLeft(record.m_fd.Get());
    return take;
}

void CMoveJournal::TakeLeftRecords(
    const std::function<void(CJournalRecord& record)>& recover) const {
    CFolderStream folder;
    std::error_code error;
    if (!m_folder.IsOpen() || !folder.Open(m_folder.Get(), error)) return;
    while (const struct dirent* found = folder.Next()) {
        if (found->d_name[0] == '.' || std::string_view(found->d_name).starts_with(kRenamingPrefix))
            continue;
        CJournalRecord record;
        record.m_folderFd = m_folder.Get();
        record.m_name = found->d_name;
        if (LockJournalFile(m_folder.Get(), record.m_name, false, LOCK_EX, record.m_fd) !=
            Take::kHeld)
            continue;
        record.m_left = ReadLeft(record.m_fd.Get());
        if (record.m_left) recover(record);  // else forgotten as the record goes
    }
}

#include "mover/CMoveRecord.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cinttypes>
#include <cstdio>

#include "mover/CSourceWatch.h"
#include "platform/CNamedLock.h"
#include "platform/Files.h"
#include "platform/SysCalls.h"

namespace {

// Room for the numbers, the destination folder's path and two names.
constexpr std::size_t kRecordSize = 8192;
constexpr std::string_view kSuffix = ".move";
constexpr int kAttempts = 10;

// The records serve a mover that was killed, not a power cut, after which they are not sure to be
// there: they are not synced. So they live with the named locks, in the runtime folder, which is
// memory where there is one, at no cost to the disks the files are moved on.
std::string Folder() {
    return CNamedLock::Folder() + "/moves";
}

// A record is named after the source's device and inode, which a claim holds for one mover.
std::string RecordName(const struct stat& source) {
    char name[64];
    std::snprintf(name, sizeof name, "%" PRIuMAX "-%" PRIuMAX "%s", std::uintmax_t(source.st_dev),
                  std::uintmax_t(source.st_ino), kSuffix.data());
    return name;
}

// What a record holds: the numbers on one line, then the three texts one after the other, each
// as long as the line says, since a name may hold any byte.
struct Record {
    std::uintmax_t sourceFolderDev = 0, sourceFolderIno = 0;
    std::uintmax_t sourceDev = 0, sourceIno = 0;
    std::intmax_t size = 0, mtimeSec = 0, mtimeNsec = 0, ctimeSec = 0, ctimeNsec = 0;
    std::uintmax_t destinationFolderDev = 0, destinationFolderIno = 0;
    std::uintmax_t copyDev = 0, copyIno = 0;
    std::string sourceName, destinationPath, copyName;
};

constexpr const char* kFormat =
    "move %ju %ju %ju %ju %jd %jd %jd %jd %jd %ju %ju %ju %ju %zu %zu %zu";

std::string Text(const Record& r) {
    char line[512];
    std::snprintf(line, sizeof line, kFormat, r.sourceFolderDev, r.sourceFolderIno, r.sourceDev,
                  r.sourceIno, r.size, r.mtimeSec, r.mtimeNsec, r.ctimeSec, r.ctimeNsec,
                  r.destinationFolderDev, r.destinationFolderIno, r.copyDev, r.copyIno,
                  r.sourceName.size(), r.destinationPath.size(), r.copyName.size());
    return std::string(line) + "\n" + r.sourceName + r.destinationPath + r.copyName;
}

bool Parse(const std::string& text, Record& r) {
    std::size_t lengths[3];
    int end = 0;
    const std::string format = std::string(kFormat) + "%n";
    if (std::sscanf(text.c_str(), format.c_str(), &r.sourceFolderDev, &r.sourceFolderIno,
                    &r.sourceDev, &r.sourceIno, &r.size, &r.mtimeSec, &r.mtimeNsec, &r.ctimeSec,
                    &r.ctimeNsec, &r.destinationFolderDev, &r.destinationFolderIno, &r.copyDev,
                    &r.copyIno, &lengths[0], &lengths[1], &lengths[2], &end) != 16 ||
        std::size_t(end) >= text.size() || text[std::size_t(end)] != '\n')
        return false;
    const std::size_t at = std::size_t(end) + 1;
    const std::size_t rest = text.size() - at;
    if (lengths[0] > rest || lengths[1] > rest - lengths[0] ||
        lengths[2] != rest - lengths[0] - lengths[1])
        return false;
    r.sourceName = text.substr(at, lengths[0]);
    r.destinationPath = text.substr(at + lengths[0], lengths[1]);
    r.copyName = text.substr(at + lengths[0] + lengths[1], lengths[2]);
    return true;
}

bool IsFolder(int fd, std::uintmax_t dev, std::uintmax_t ino) {
    struct stat folder;
    return fd >= 0 && Sys().fstat(fd, &folder) == 0 && std::uintmax_t(folder.st_dev) == dev &&
           std::uintmax_t(folder.st_ino) == ino;
}

bool IsSource(const Record& r, const struct stat& s) {
    return std::uintmax_t(s.st_dev) == r.sourceDev && std::uintmax_t(s.st_ino) == r.sourceIno &&
           s.st_size == r.size && s.st_mtim.tv_sec == r.mtimeSec &&
           s.st_mtim.tv_nsec == r.mtimeNsec && s.st_ctim.tv_sec == r.ctimeSec &&
           s.st_ctim.tv_nsec == r.ctimeNsec;
}

// Whether the copy still has the name it was given: only then was it ever delivered. Its content
// since then is the destination's business.
bool CopyDelivered(const Record& r) {
    const CFileDescriptor destination(OpenFolderToWriteIn(r.destinationPath));
    struct stat copy;
    return IsFolder(destination.Get(), r.destinationFolderDev, r.destinationFolderIno) &&
           Sys().fstatat(destination.Get(), r.copyName.c_str(), &copy, AT_SYMLINK_NOFOLLOW) == 0 &&
           std::uintmax_t(copy.st_dev) == r.copyDev && std::uintmax_t(copy.st_ino) == r.copyIno;
}

// A record left by a mover that was killed: held locked while it is looked at, so that neither a
// mover starting the same move again nor another sweep can take it meanwhile.
class CLeftRecord {
public:
    CLeftRecord(int recordsFd, std::string name) : m_recordsFd(recordsFd), m_name(std::move(name)) {
        m_fd.Reset(Sys().openat(recordsFd, m_name.c_str(),
                                O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0));
        struct stat opened;
        // Locked by a mover at work on it, or forgotten between the open and the lock.
        if (!m_fd.IsOpen() || Sys().flock(m_fd.Get(), LOCK_EX | LOCK_NB) != 0 ||
            Sys().fstat(m_fd.Get(), &opened) != 0 || !NameIsFile(recordsFd, m_name, opened))
            return;
        // A record that cannot be read is of no use to anyone.
        char text[kRecordSize];
        const ssize_t length = Sys().read(m_fd.Get(), text, sizeof text);
        m_held = length > 0 && Parse(std::string(text, std::size_t(length)), m_record);
        if (!m_held) Forget();
    }

    // Whether the record is this object's to act on: free to lock, and readable.
    bool IsHeld() const { return m_held; }
    const Record& Get() const { return m_record; }
    void Forget() { Sys().unlinkat(m_recordsFd, m_name.c_str(), 0); }

private:
    const int m_recordsFd;
    const std::string m_name;
    CFileDescriptor m_fd;
    Record m_record;
    bool m_held = false;
};

// Finishes the move of the source that watch has claimed, as the record tells it. Unless the
// record is another folder's, it is done with, whether the move was finished or not: the source
// is gone, or it moves as any other file.
bool FinishRecorded(CLeftRecord& left, const CSourceWatch& watch) {
    const Record& r = left.Get();
    if (!IsFolder(watch.GetFolder(), r.sourceFolderDev, r.sourceFolderIno)) return false;
    const bool finished = watch.GetName() == r.sourceName && IsSource(r, watch.GetStatus()) &&
                          CopyDelivered(r) && watch.Remove();
    left.Forget();
    return finished;
}

}  // namespace

CMoveRecord::CMoveRecord(const CSourceWatch& watch, int destinationFd, const struct stat& copy)
    : m_watch(watch), m_destinationFd(destinationFd), m_copy(copy) {}

// Deleted while still locked, so that no sweep finds it in between.
CMoveRecord::~CMoveRecord() {
    if (m_fd.IsOpen()) Sys().unlinkat(m_records.Get(), m_name.c_str(), 0);
}

void CMoveRecord::Name(const std::string& copyName) {
    if (!m_fd.IsOpen()) Open();
    struct stat sourceFolder, destinationFolder;
    if (!m_fd.IsOpen() || Sys().fstat(m_watch.GetFolder(), &sourceFolder) != 0 ||
        Sys().fstat(m_destinationFd, &destinationFolder) != 0)
        return;
    const struct stat& source = m_watch.GetStatus();
    const Record record{std::uintmax_t(sourceFolder.st_dev),
                        std::uintmax_t(sourceFolder.st_ino),
                        std::uintmax_t(source.st_dev),
                        std::uintmax_t(source.st_ino),
                        std::intmax_t(source.st_size),
                        std::intmax_t(source.st_mtim.tv_sec),
                        std::intmax_t(source.st_mtim.tv_nsec),
                        std::intmax_t(source.st_ctim.tv_sec),
                        std::intmax_t(source.st_ctim.tv_nsec),
                        std::uintmax_t(destinationFolder.st_dev),
                        std::uintmax_t(destinationFolder.st_ino),
                        std::uintmax_t(m_copy.st_dev),
                        std::uintmax_t(m_copy.st_ino),
                        m_watch.GetName(),
                        PathOfFolder(m_destinationFd),
                        copyName};
    const std::string text = Text(record);
    if (Sys().ftruncate(m_fd.Get(), 0) != 0 ||
        Sys().pwrite(m_fd.Get(), text.data(), text.size(), 0) != ssize_t(text.size()))
        Sys().ftruncate(m_fd.Get(), 0);  // an unreadable record is forgotten, never followed
}

// A record of that name may be left from a move of this very file that was killed before its
// copy was named. A sweep may hold it: the lock waits for the sweep, which gives up on a source
// claimed here, and one that forgot the record meanwhile leaves a fresh one to be made.
void CMoveRecord::Open() {
    m_records.Reset(OpenPrivateFolder(Folder(), true));
    if (!m_records.IsOpen()) return;
    m_name = RecordName(m_watch.GetStatus());
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        m_fd.Reset(Sys().openat(m_records.Get(), m_name.c_str(),
                                O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600));
        struct stat opened;
        if (!m_fd.IsOpen() || Sys().flock(m_fd.Get(), LOCK_EX) != 0 ||
            Sys().fstat(m_fd.Get(), &opened) != 0)
            break;
        if (NameIsFile(m_records.Get(), m_name, opened)) return;
    }
    m_fd.Reset();
}

void CMoveRecord::FinishAll(int sourceFd) {
    const CFileDescriptor records(OpenPrivateFolder(Folder(), false));
    DIR* dir = records.IsOpen() ? OpenFolderStream(records.Get()) : nullptr;
    if (!dir) return;
    while (const struct dirent* entry = Sys().readdir(dir)) {
        const std::string_view name = entry->d_name;
        if (name.size() <= kSuffix.size() || !name.ends_with(kSuffix)) continue;
        CLeftRecord left(records.Get(), std::string(name));
        if (!left.IsHeld()) continue;
        const Record& r = left.Get();
        if (!IsFolder(sourceFd, r.sourceFolderDev, r.sourceFolderIno)) continue;
        CSourceWatch watch(sourceFd, r.sourceName);
        if (watch.Begin(DT_UNKNOWN, 0) == CSourceWatch::kClaimed) {
            FinishRecorded(left, watch);
            continue;
        }
        // Gone, or another file now: the move was finished, or the file moved on since. A source
        // still there is kept for a later cycle: a writer or another mover holds it.
        struct stat named;
        if (Sys().fstatat(sourceFd, r.sourceName.c_str(), &named, AT_SYMLINK_NOFOLLOW) != 0 ||
            std::uintmax_t(named.st_dev) != r.sourceDev ||
            std::uintmax_t(named.st_ino) != r.sourceIno)
            left.Forget();
    }
    Sys().closedir(dir);
}

bool CMoveRecord::Finish(const CSourceWatch& watch) {
    const CFileDescriptor records(OpenPrivateFolder(Folder(), false));
    if (!records.IsOpen()) return false;
    CLeftRecord left(records.Get(), RecordName(watch.GetStatus()));
    return left.IsHeld() && FinishRecorded(left, watch);
}

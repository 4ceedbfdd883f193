#include "mover/CEntryRecords.h"

#include <errno.h>
#include <sys/file.h>
#include <unistd.h>

#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <utility>
#include <vector>

#include "mover/PrivateName.h"
#include "platform/CFileDescriptor.h"
#include "platform/Clock.h"
#include "platform/Files.h"
#include "platform/SysCalls.h"

namespace {

constexpr std::size_t kRecordSize = 256;

// A record's own name: the copy's device and inode.
std::string RecordName(const struct stat& copy) {
    char name[64];
    std::snprintf(name, sizeof name, "%" PRIuMAX "-%" PRIuMAX, std::uintmax_t(copy.st_dev),
                  std::uintmax_t(copy.st_ino));
    return name;
}

// What a record holds: the device and inode of the folder of the copy, and the copy's name.
std::string RecordText(const struct stat& folder, const std::string& name) {
    char prefix[64];
    std::snprintf(prefix, sizeof prefix, "%" PRIuMAX " %" PRIuMAX " ",
                  std::uintmax_t(folder.st_dev), std::uintmax_t(folder.st_ino));
    return prefix + name;
}

// The folder is made with the first record; until then there is nothing to look for in it.
// Whoever could change it could forge records, so it is used only while it is this user's own.
enum class Open { kMakingIt, kIfThere };

int OpenRecords(Open how) {
    return OpenPrivateFolder(CEntryRecords::Folder(), how == Open::kMakingIt);
}

std::string ReadRecord(int recordsFd, const char* record) {
    const CFileDescriptor fd(
        Sys().openat(recordsFd, record, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0));
    char text[kRecordSize];
    const ssize_t length = fd.IsOpen() ? Sys().read(fd.Get(), text, sizeof text) : -1;
    return length > 0 ? std::string(text, std::size_t(length)) : std::string();
}

enum class Leftover { kRemoved, kGone, kKept };

// A record is written just before its entry gets the private name, and a mover may be between
// the two; so a record whose entry is missing, or is another file, is dropped only once it is
// too old for that.
constexpr std::time_t kRecordGrace = 3600;

bool IsOld(int recordsFd, const char* record) {
    struct stat status;
    return Sys().fstatat(recordsFd, record, &status, AT_SYMLINK_NOFOLLOW) == 0 &&
           ClockNow() - status.st_mtim.tv_sec > kRecordGrace;
}

// A copy of a link cannot be locked; it lives for a moment only, so a mover that loses it to a
// sweep merely fails that move and tries again.
Leftover RemoveLeftoverLink(int folderFd, const std::string& name, const std::string& record) {
    struct stat named;
    if (Sys().fstatat(folderFd, name.c_str(), &named, AT_SYMLINK_NOFOLLOW) != 0 ||
        RecordName(named) != record)
        return Leftover::kGone;
    return Sys().unlinkat(folderFd, name.c_str(), 0) == 0 ? Leftover::kRemoved : Leftover::kKept;
}

// The copy is locked before it is looked at again, so that one whose mover is still writing it,
// or has just renamed it away, is never the one removed.
Leftover RemoveLeftover(int folderFd, const std::string& name, const std::string& record) {
    const CFileDescriptor fd(
        Sys().openat(folderFd, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0));
    if (!fd.IsOpen() && errno == ELOOP) return RemoveLeftoverLink(folderFd, name, record);
    if (!fd.IsOpen()) return errno == ENOENT ? Leftover::kGone : Leftover::kKept;
    struct stat opened;
    if (Sys().fstat(fd.Get(), &opened) != 0 || RecordName(opened) != record)
        return Leftover::kGone;  // the name is someone else's file now
    if (Sys().flock(fd.Get(), LOCK_EX | LOCK_NB) != 0 || !NameIsFile(folderFd, name, opened))
        return Leftover::kKept;
    return Sys().unlinkat(folderFd, name.c_str(), 0) == 0 ? Leftover::kRemoved : Leftover::kKept;
}

}  // namespace

std::string CEntryRecords::Folder() {
    const char* service = std::getenv("STATE_DIRECTORY");
    if (service && *service) {
        const std::string first(service, std::string_view(service).find(':'));
        return first + "/copies";
    }
    const char* state = std::getenv("XDG_STATE_HOME");
    if (state && *state == '/') return std::string(state) + "/sorvane/copies";
    if (geteuid() == 0) return "/var/lib/sorvane/copies";
    const char* home = std::getenv("HOME");
    return std::string(home && *home ? home : "/") + "/.local/state/sorvane/copies";
}

int CEntryRecords::Add(int folderFd, const std::string& name, const struct stat& status) {
    struct stat folder;
    const CFileDescriptor records(OpenRecords(Open::kMakingIt));
    if (!records.IsOpen() || Sys().fstat(folderFd, &folder) != 0) return 0;
    const std::string text = RecordText(folder, name);
    const CFileDescriptor fd(Sys().openat(records.Get(), RecordName(status).c_str(),
                                          O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC,
                                          0600));
    return fd.IsOpen() && Sys().write(fd.Get(), text.data(), text.size()) == ssize_t(text.size());
}

void CEntryRecords::Remove(const struct stat& status) {
    const CFileDescriptor records(OpenRecords(Open::kIfThere));
    if (records.IsOpen()) Sys().unlinkat(records.Get(), RecordName(status).c_str(), 0);
}

void CEntryRecords::RemoveLeftovers(std::initializer_list<int> folderFds) {
    const CFileDescriptor records(OpenRecords(Open::kIfThere));
    DIR* dir = records.IsOpen() ? OpenFolderStream(records.Get()) : nullptr;
    if (!dir) return;
    std::vector<std::pair<int, std::string>> folders;  // each folder with its records' prefix
    for (const int fd : folderFds) {
        struct stat folder;
        if (fd >= 0 && Sys().fstat(fd, &folder) == 0)
            folders.emplace_back(fd, RecordText(folder, ""));
    }
    while (const struct dirent* entry = Sys().readdir(dir)) {
        if (entry->d_name[0] == '.') continue;
        const std::string text = ReadRecord(records.Get(), entry->d_name);
        for (const auto& [fd, prefix] : folders) {
            if (!text.starts_with(prefix)) continue;  // an entry in another folder
            const std::string name = text.substr(prefix.size());
            if (!IsPrivateName(name)) continue;
            const Leftover leftover = RemoveLeftover(fd, name, entry->d_name);
            if (leftover == Leftover::kRemoved ||
                (leftover == Leftover::kGone && IsOld(records.Get(), entry->d_name)))
                Sys().unlinkat(records.Get(), entry->d_name, 0);
        }
    }
    Sys().closedir(dir);
}

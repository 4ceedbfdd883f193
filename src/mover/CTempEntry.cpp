#include "mover/CTempEntry.h"

#include <errno.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>

#include "mover/JoinPath.h"
#include "mover/PathNamesFile.h"
#include "platform/SysCalls.h"

namespace {

constexpr int kAttempts = 100;
constexpr std::string_view kPrefix = ".sorvane-";
constexpr std::string_view kSuffix = ".tmp";

// A name no other mover of this process uses; a leftover of another process under the same
// name is passed over, because creation is exclusive.
std::string NextName() {
    static std::atomic<unsigned> counter{0};
    return std::string(kPrefix) + std::to_string(getpid()) + "-" + std::to_string(counter++) +
           std::string(kSuffix);
}

// The file stays locked while it is written, which tells a sweep for leftovers to pass it over.
// A sweep that locked it first may have removed it: then the name is no longer ours. Where the
// file system has no such locks, the file goes unlocked and no sweep removes it either.
bool ClaimName(int fd, const char* path) {
    if (Sys().flock(fd, LOCK_EX | LOCK_NB) != 0) return errno != EWOULDBLOCK;
    struct stat opened;
    return Sys().fstat(fd, &opened) == 0 && PathNamesFile(path, opened);
}

}  // namespace

CTempEntry::~CTempEntry() {
    if (m_fd >= 0) Sys().close(m_fd);
    if (m_created) Sys().unlink(m_path.c_str());
}

bool CTempEntry::IsTempName(std::string_view name) {
    return name.size() > kPrefix.size() + kSuffix.size() && name.starts_with(kPrefix) &&
           name.ends_with(kSuffix);
}

int CTempEntry::CreateFile() {
    CreateUnique([this](const char* path) {
        m_fd = Sys().open(path, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (m_fd < 0 || ClaimName(m_fd, path)) return m_fd >= 0;
        Sys().close(m_fd);
        m_fd = -1;
        errno = EEXIST;  // lost to a sweep: another name
        return false;
    });
    return m_fd;
}

int CTempEntry::CreateSymlink(const std::string& target) {
    return CreateUnique(
        [&target](const char* path) { return Sys().symlink(target.c_str(), path) == 0; });
}

int CTempEntry::Commit(const std::string& finalPath) {
    if (Sys().rename(m_path.c_str(), finalPath.c_str()) != 0) return 0;
    m_created = false;
    return 1;
}

template <typename Create>
int CTempEntry::CreateUnique(Create create) {
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        m_path = JoinPath(m_folder, NextName());
        if (create(m_path.c_str())) {
            m_created = true;
            return 1;
        }
        if (errno != EEXIST) return 0;
    }
    return 0;
}

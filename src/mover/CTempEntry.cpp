#include "mover/CTempEntry.h"

#include <errno.h>
#include <unistd.h>

#include <atomic>

#include "mover/JoinPath.h"
#include "platform/SysCalls.h"

namespace {

constexpr int kAttempts = 100;

// A name no other mover of this process uses; a leftover of another process under the same
// name is passed over, because creation is exclusive.
std::string NextName() {
    static std::atomic<unsigned> counter{0};
    return ".sorvane-" + std::to_string(getpid()) + "-" + std::to_string(counter++) + ".tmp";
}

}  // namespace

CTempEntry::~CTempEntry() {
    if (m_fd >= 0) Sys().close(m_fd);
    if (m_created) Sys().unlink(m_path.c_str());
}

int CTempEntry::CreateFile() {
    CreateUnique([this](const char* path) {
        m_fd = Sys().open(path, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        return m_fd >= 0;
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

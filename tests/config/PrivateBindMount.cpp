#include "PrivateBindMount.h"

#include <sched.h>
#include <sys/mount.h>

namespace {

// Once per process: a namespace of its own whose mounts do not propagate back.
bool EnterPrivateNamespace() {
    static const bool entered = unshare(CLONE_NEWNS) == 0 &&
                                mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0;
    return entered;
}

}  // namespace

PrivateBindMount::PrivateBindMount(const std::string& from, const std::string& at) {
    if (EnterPrivateNamespace() && mount(from.c_str(), at.c_str(), nullptr, MS_BIND, nullptr) == 0)
        m_strAt = at;
}

PrivateBindMount::~PrivateBindMount() {
    if (Mounted()) umount2(m_strAt.c_str(), MNT_DETACH);
}

/*
 * Puts a tmpfs or a bind mount in place for a test, entering a separate mount namespace before the
 * first one; a refused step leaves an object with an empty path, for which the destructor unmounts
 * nothing.
 */
#include "PrivateMount.h"

#include <sched.h>
#include <sys/mount.h>

namespace {

// Once per process: a namespace of its own whose mounts do not propagate back.
bool EnterPrivateNamespace() {
    // unshare has to come first, or "/" would turn private in the namespace shared with other
    // processes.
    static const bool entered = unshare(CLONE_NEWNS) == 0 &&
                                mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0;
    return entered;
}

}  // namespace

PrivateMount PrivateMount::Tmpfs(const std::string& at, const std::string& options) {
    const bool mounted =
        EnterPrivateNamespace() && mount("tmpfs", at.c_str(), "tmpfs", 0, options.c_str()) == 0;
    return PrivateMount(mounted ? at : std::string());
}

PrivateMount PrivateMount::Bind(const std::string& from, const std::string& at) {
    const bool mounted =
        EnterPrivateNamespace() && mount(from.c_str(), at.c_str(), nullptr, MS_BIND, nullptr) == 0;
    return PrivateMount(mounted ? at : std::string());
}

PrivateMount::~PrivateMount() {
    if (Mounted()) umount2(m_at.c_str(), MNT_DETACH);
}

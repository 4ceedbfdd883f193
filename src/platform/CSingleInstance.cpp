#include "platform/CSingleInstance.h"

#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "platform/CNamedLock.h"
#include "platform/SysCalls.h"

namespace {

constexpr char kFolder[] = "jobs";

// How long either side waits for the other's one byte: a process that hangs must not hang the
// start, the chooser or the form that asks it.
constexpr int kAnswerWaitMs = 5000;

// How often, and how long, a start tries again while the lock's holder has no socket yet: it
// is between its lock and its socket, or it is a look at the lock that ends at once.
constexpr std::chrono::milliseconds kRetryInterval{50};
constexpr int kRetries = 40;

// The name the files of the configuration file at path share: a hash (64-bit FNV-1a) of its
// canonical path. Not its inode: the form and most editors save by putting a new file in its
// place, and the job goes on being the same.
bool InstanceName(const std::string& path, std::string& name) {
    char* canonical = realpath(path.c_str(), nullptr);
    if (!canonical) return false;
    std::uint64_t hash = 14695981039346656037ull;
    for (const char* c = canonical; *c; ++c)
        hash = (hash ^ static_cast<unsigned char>(*c)) * 1099511628211ull;
    std::free(canonical);
    char text[24];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(hash));
    name = text;
    return true;
}

// The socket's name in the folder open as folder: through the descriptor, so that a long
// runtime folder fits the address, and the folder checked is the one used.
bool SocketAddress(int folder, const std::string& name, sockaddr_un& address) {
    address = {};
    address.sun_family = AF_UNIX;
    const std::string path = "/proc/self/fd/" + std::to_string(folder) + "/" + name;
    if (path.size() >= sizeof address.sun_path) return false;
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    return true;
}

// The peer's process ID when it is a process of this user.
bool PeerOfThisUser(int fd, pid_t& pid) {
    ucred credentials{};
    socklen_t size = sizeof credentials;
    if (getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &credentials, &size) != 0) return false;
    if (credentials.uid != geteuid()) return false;
    pid = credentials.pid;
    return true;
}

// One byte, waiting at most kAnswerWaitMs for it.
bool ReadByte(int fd, char& byte) {
    pollfd watched{fd, POLLIN, 0};
    int ready;
    while ((ready = poll(&watched, 1, kAnswerWaitMs)) < 0 && errno == EINTR) {
    }
    if (ready <= 0) return false;
    ssize_t got;
    while ((got = read(fd, &byte, 1)) < 0 && errno == EINTR) {
    }
    return got == 1;
}

bool WriteByte(int fd, char byte) {
    ssize_t sent;
    while ((sent = send(fd, &byte, 1, MSG_NOSIGNAL)) < 0 && errno == EINTR) {
    }
    return sent == 1;
}

CFileDescriptor Listen(int folder, const std::string& name) {
    sockaddr_un address;
    if (!SocketAddress(folder, name, address)) return {};
    // The lock is held: a name left by a holder that was killed answers nobody.
    Sys().unlinkat(folder, name.c_str(), 0);
    CFileDescriptor fd(socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
    if (!fd.IsOpen()) return {};
    if (bind(fd.Get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
        listen(fd.Get(), 16) != 0)
        return {};
    return fd;
}

}  // namespace

CSingleInstance::~CSingleInstance() {
    if (m_listen.IsOpen()) Sys().unlinkat(m_folder.Get(), m_strSocketName.c_str(), 0);
}

CSingleInstance::Claimed CSingleInstance::Claim(const std::string& path, std::string& reason) {
    reason.clear();
    std::string name;
    if (!InstanceName(path, name)) return kUnknown;
    CFileDescriptor folder = OpenRuntimeSubfolder(kFolder, true, reason);
    if (!folder.IsOpen()) return kUnknown;
    CFileDescriptor lock(Sys().openat(folder.Get(), (name + ".lock").c_str(),
                                      O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (!lock.IsOpen()) return kUnknown;
    for (int tries = 0; Sys().flock(lock.Get(), LOCK_EX | LOCK_NB) != 0; ++tries) {
        if (errno == EINTR) continue;
        if (errno != EWOULDBLOCK) return kUnknown;
        RunningInstance running;
        if (tries == kRetries || AskRunningInstance(path, InstanceRequest::kQuery, running))
            return kOtherRuns;
        std::this_thread::sleep_for(kRetryInterval);
    }
    m_strSocketName = name + ".socket";
    m_listen = Listen(folder.Get(), m_strSocketName);
    m_folder = std::move(folder);
    m_lock = std::move(lock);
    return kClaimed;
}

void CSingleInstance::AnswerOne(const std::function<bool(InstanceRequest)>& answer) {
    CFileDescriptor peer(accept4(m_listen.Get(), nullptr, nullptr, SOCK_CLOEXEC));
    pid_t pid = 0;
    char request = 0;
    if (!peer.IsOpen() || !PeerOfThisUser(peer.Get(), pid) || !ReadByte(peer.Get(), request))
        return;
    WriteByte(peer.Get(), answer(InstanceRequest(request)) ? '1' : '0');
}

bool AskRunningInstance(const std::string& path, InstanceRequest request,
                        RunningInstance& running) {
    running = {};
    std::string name, reason;
    if (!InstanceName(path, name)) return false;
    const CFileDescriptor folder = OpenRuntimeSubfolder(kFolder, false, reason);
    sockaddr_un address;
    if (!folder.IsOpen() || !SocketAddress(folder.Get(), name + ".socket", address)) return false;
    const CFileDescriptor fd(socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    if (!fd.IsOpen()) return false;
    if (connect(fd.Get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
        !PeerOfThisUser(fd.Get(), running.pid))
        return false;
    char reply = 0;
    running.done = WriteByte(fd.Get(), char(request)) && ReadByte(fd.Get(), reply) && reply == '1';
    return true;
}

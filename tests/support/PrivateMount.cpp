/*
 * Builds mounts through static functions that check what they need, enter the private namespace,
 * mount, and return an object that owns the result. A non-empty m_at means mounted; a failure
 * travels as an object with an empty m_at and a reason. FUSE mounts also own their daemon, and the
 * SFTP one its server, and these must be taken down in that order.
 */
#include "support/PrivateMount.h"

#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "support/ChildProcess.h"
#include "support/FuseDaemon.h"
#include "support/LoopDevice.h"
#include "support/SshServer.h"

namespace {

// Once per process: a namespace of its own whose mounts do not propagate back.
bool EnterPrivateNamespace() {
    // The result is kept, so all mounts share one namespace. unshare moves only the calling thread
    // and what it starts later; threads already running do not see the mounts. The new namespace
    // copies the sharing of "/", hence the recursive MS_PRIVATE: on a shared root the mounts would
    // otherwise appear outside.
    static const bool entered = unshare(CLONE_NEWNS) == 0 &&
                                mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0;
    return entered;
}

std::string Failure(const std::string& what) {
    return what + ": " + std::strerror(errno);
}

// Where Debian puts a tool, or empty when it is not installed.
std::string FindTool(const std::string& name) {
    // The first folder holding an executable of that name wins.
    for (const char* folder : {"/usr/sbin/", "/sbin/", "/usr/bin/", "/bin/"})
        if (access((folder + name).c_str(), X_OK) == 0) return folder + name;
    return "";
}

// An empty image of that size with a fresh exFAT file system; empty, or why not.
std::string FormatExfat(const std::string& mkfs, const std::string& image, off_t size) {
    const int fd = open(image.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) return Failure("open " + image);
    // Growing the emptied file this way makes it all zeros without writing them; blocks are taken
    // up only as they are used.
    const bool sized = ftruncate(fd, size) == 0;
    // Composed before close, which could change errno.
    const std::string sizeFailure = sized ? "" : Failure("ftruncate " + image);
    close(fd);
    if (!sized) return sizeFailure;
    // A 4 KiB alignment instead of the default 1 MiB lets small images hold a file system.
    ChildProcess format({mkfs, "-b", "4K", image});
    // Wait() also collects the program's error output, which the message below needs.
    const int status = format.Wait();
    if (WIFEXITED(status) && WEXITSTATUS(status) == 0) return "";
    return "mkfs.exfat failed: " + format.Errors();
}

}  // namespace

PrivateMount::PrivateMount(std::string at, std::unique_ptr<FuseDaemon> daemon,
                           std::unique_ptr<SshServer> server)
    : m_at(std::move(at)), m_daemon(std::move(daemon)), m_server(std::move(server)) {}

PrivateMount::PrivateMount(PrivateMount&& other) noexcept
    : m_at(std::move(other.m_at)),
      m_daemon(std::move(other.m_daemon)),
      m_server(std::move(other.m_server)),
      m_reason(std::move(other.m_reason)) {
    // A moved-from string may keep its text; left in place, the source's destructor would unmount
    // what the new object owns.
    other.m_at.clear();
}

PrivateMount PrivateMount::Failed(std::string reason) {
    // With an empty folder and no daemon, the destructor has nothing to unmount.
    PrivateMount failed("", nullptr);
    failed.m_reason = std::move(reason);
    return failed;
}

PrivateMount PrivateMount::Tmpfs(const std::string& at, const std::string& options) {
    if (!EnterPrivateNamespace()) return Failed(Failure("no mount namespace of its own"));
    // The mount hides what the folder held until it is unmounted.
    if (mount("tmpfs", at.c_str(), "tmpfs", 0, options.c_str()) != 0)
        return Failed(Failure("mount tmpfs on " + at));
    return PrivateMount(at, nullptr);
}

PrivateMount PrivateMount::Bind(const std::string& from, const std::string& at) {
    if (!EnterPrivateNamespace()) return Failed(Failure("no mount namespace of its own"));
    // Without MS_REC, file systems mounted below from are not carried over.
    if (mount(from.c_str(), at.c_str(), nullptr, MS_BIND, nullptr) != 0)
        return Failed(Failure("bind " + from + " on " + at));
    return PrivateMount(at, nullptr);
}

PrivateMount PrivateMount::Exfat(const std::string& image, const std::string& at, off_t size,
                                 const std::string& options) {
    // The checks that change nothing come first, so where a tool or right is missing the process
    // stays in its namespace and no image is written.
    if (geteuid() != 0) return Failed("mounting exFAT needs root");
    const std::string mkfs = FindTool("mkfs.exfat");
    const std::string daemon = FindTool("mount.exfat-fuse");
    if (mkfs.empty()) return Failed("mkfs.exfat is not installed (exfatprogs)");
    if (daemon.empty()) return Failed("mount.exfat-fuse is not installed (exfat-fuse)");
    if (access("/dev/fuse", R_OK | W_OK) != 0) return Failed(Failure("/dev/fuse"));
    if (!EnterPrivateNamespace()) return Failed(Failure("no mount namespace of its own"));
    if (const std::string failure = FormatExfat(mkfs, image, size); !failure.empty())
        return Failed(failure);
    // Run by root, exfat-fuse always mounts as a block device file system, which an image file
    // is not.
    LoopDevice loop(image);
    // The device is a local on purpose of its hold: any return from here on drops it, and without
    // another holder the device detaches.
    if (!loop.Attached()) return Failed(loop.Reason());
    // -d keeps the daemon in the foreground, our child, rather than detached from us.
    auto fuse = std::make_unique<FuseDaemon>(
        std::vector<std::string>{daemon, "-d", "-o", options, loop.Path(), at}, at);
    if (!fuse->Running()) return Failed("mount.exfat-fuse: " + fuse->Reason());
    // FuseDaemon returned only after the mount appeared, so the daemon has the device open by now
    // and keeps it alive when loop goes out of scope.
    return PrivateMount(at, std::move(fuse));
}

PrivateMount PrivateMount::Sshfs(const std::string& remoteFolder, const std::string& at) {
    const std::string client = FindTool("sshfs");
    if (client.empty()) return Failed("sshfs is not installed (sshfs)");
    if (access("/dev/fuse", R_OK | W_OK) != 0) return Failed(Failure("/dev/fuse"));
    if (!EnterPrivateNamespace()) return Failed(Failure("no mount namespace of its own"));
    auto server = std::make_unique<SshServer>();
    // The server must be up first, as its port and client key go into the sshfs command line.
    if (!server->Running()) return Failed(server->Reason());
    // -f keeps sshfs in the foreground, our child; the server's key is new each time.
    auto fuse = std::make_unique<FuseDaemon>(
        std::vector<std::string>{client, "-f", "-p", std::to_string(server->Port()), "-o",
                                 "IdentityFile=" + server->ClientKey() +
                                     ",StrictHostKeyChecking=no,UserKnownHostsFile=/dev/null,"
                                     "BatchMode=yes,LogLevel=ERROR",
                                 "root@127.0.0.1:" + remoteFolder, at},
        at);
    // On this return fuse is destroyed before server, the reverse of their creation.
    if (!fuse->Running()) return Failed("sshfs: " + fuse->Reason());
    return PrivateMount(at, std::move(fuse), std::move(server));
}

PrivateMount::~PrivateMount() {
    // The daemon is stopped while its server still answers, so that sshfs can write back what it
    // holds. Left to the members' own destruction, m_server would go first, being declared later.
    if (m_daemon)
        m_daemon->Stop();
    else if (Mounted())
        umount2(m_at.c_str(), MNT_DETACH);
    m_server.reset();
}

pid_t PrivateMount::DaemonPid() const {
    // Also -1 after KillDaemon(), although the object is still there.
    return m_daemon ? m_daemon->Pid() : -1;
}

void PrivateMount::KillDaemon() {
    // The FuseDaemon object is kept, since its Stop() is what later unmounts the folder.
    if (m_daemon) m_daemon->Kill();
}

#pragma once

#include <sys/types.h>

#include <memory>
#include <string>

class FuseDaemon;
class SshServer;

// A mount of the test's own, made in a mount namespace of the test process so that nothing
// outside sees it and it vanishes with the process at the latest; unmounted when the object
// goes away. Mounting needs root; where it is refused, Mounted() is false and Reason() says why.
class PrivateMount {
public:
    // A tmpfs with these options ("size=1m", "nr_inodes=1") on the folder at.
    static PrivateMount Tmpfs(const std::string& at, const std::string& options);
    // The folder from made visible at the folder at as well.
    static PrivateMount Bind(const std::string& from, const std::string& at);
    // A fresh exFAT file system of `size` bytes in the file image (made or overwritten), mounted
    // on the empty folder at through exfat-fuse with these mount options. With umask=0 every user
    // may write there; exFAT keeps no owners or modes, so every file shows as owned by root with
    // the mode the options give. The daemon is a child of the test (DaemonPid()).
    static PrivateMount Exfat(const std::string& image, const std::string& at,
                              off_t size = 64 << 20, const std::string& options = "umask=0");

    // The folder remoteFolder of this machine, reached over SFTP, at the empty folder at: an sshd
    // of the test's own on 127.0.0.1 serves it, and sshfs mounts it with its default options. A
    // process that writes in remoteFolder directly plays a writer on the server. Both programs
    // are children of the test (DaemonPid() is sshfs).
    static PrivateMount Sshfs(const std::string& remoteFolder, const std::string& at);

    PrivateMount(PrivateMount&& other) noexcept;
    ~PrivateMount();
    PrivateMount(const PrivateMount&) = delete;
    PrivateMount& operator=(const PrivateMount&) = delete;

    bool Mounted() const { return !m_at.empty(); }
    // Why the mount is not there, for GTEST_SKIP().
    const std::string& Reason() const { return m_reason; }
    // The FUSE daemon serving the mount, or -1.
    pid_t DaemonPid() const;
    // Kills and reaps that daemon: the mount stays, and whatever uses it from then on gets
    // ENOTCONN, as when a device is pulled out. It is still unmounted when the object goes away.
    void KillDaemon();

private:
    PrivateMount(std::string at, std::unique_ptr<FuseDaemon> daemon,
                 std::unique_ptr<SshServer> server = nullptr);
    static PrivateMount Failed(std::string reason);

    std::string m_at;
    std::unique_ptr<FuseDaemon> m_daemon;
    // Stopped only after the daemon, which is its client.
    std::unique_ptr<SshServer> m_server;
    std::string m_reason;
};

#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

// The daemon of a FUSE file system, run in the foreground as a child of the test so that the
// test holds its process ID: it is started in the test's mount namespace, and stopped and
// reaped by Stop() or when the object goes away.
class FuseDaemon {
public:
    // Runs argv (argv[0] a path), which is to mount a file system at the folder at and serve it,
    // and returns once that file system is there or the program has ended.
    FuseDaemon(const std::vector<std::string>& argv, const std::string& at);
    ~FuseDaemon() { Stop(); }
    FuseDaemon(const FuseDaemon&) = delete;
    FuseDaemon& operator=(const FuseDaemon&) = delete;

    bool Running() const { return m_pid > 0; }
    // Whether its file system was mounted, and not unmounted since.
    bool Mounted() const { return m_mounted; }
    pid_t Pid() const { return m_pid; }
    // Why it is not running: the program's own words, or what prevented starting it.
    const std::string& Reason() const { return m_reason; }

    // Kills the daemon and reaps it, leaving its file system mounted but unreachable: whatever
    // uses it from then on gets ENOTCONN, as when a device is pulled out.
    void Kill();

    // Unmounts the file system, which ends the daemon, and reaps it. A file system still in use
    // is detached and its daemon killed instead.
    void Stop();

private:
    void WaitForMount(int output, dev_t before);

    pid_t m_pid = -1;
    bool m_mounted = false;
    std::string m_at;
    std::string m_reason;
};

/*
 * Starts a daemon and takes its file system as mounted once the folder's device number changes.
 * The constructor returns with either a mounted file system and a live child, or m_pid at -1 and a
 * reason. Every path that reaps the child sets m_pid back to -1, so no later call can signal or
 * wait for a reused process ID.
 */
#include "support/FuseDaemon.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <climits>
#include <cstring>

namespace {

// Far beyond what a mount takes; only there so that a daemon that hangs cannot hang the test.
constexpr auto kMountGuard = std::chrono::seconds(60);
// Output beyond this is still read, so that the daemon does not block on a full pipe, but dropped.
// The test comes before the append, so up to 1023 bytes more may be kept.
constexpr std::size_t kOutputKept = 4096;

std::string Describe(int status) {
    if (WIFEXITED(status)) return "exit status " + std::to_string(WEXITSTATUS(status));
    if (WIFSIGNALED(status)) return "signal " + std::to_string(WTERMSIG(status));
    return "wait status " + std::to_string(status);
}

// A folder reports the device of whatever is mounted on it, so the number differs before and after
// a mount. On failure errno is left for the caller.
bool DeviceOf(const std::string& path, dev_t& device) {
    struct stat st;
    if (stat(path.c_str(), &st) != 0) return false;
    device = st.st_dev;
    return true;
}

}  // namespace

FuseDaemon::FuseDaemon(const std::vector<std::string>& argv, const std::string& at) : m_at(at) {
    dev_t before;
    // Taken before the fork: a daemon quick enough to mount first would otherwise show no change.
    if (!DeviceOf(at, before)) {
        m_reason = "stat " + at + ": " + std::strerror(errno);
        return;
    }
    int output[2];
    if (pipe2(output, O_CLOEXEC) != 0) {
        m_reason = std::string("pipe: ") + std::strerror(errno);
        return;
    }
    std::vector<std::string> arguments = argv;
    std::vector<char*> pointers;
    for (std::string& a : arguments) pointers.push_back(a.data());
    pointers.push_back(nullptr);
    const pid_t parent = getpid();
    m_pid = fork();
    if (m_pid == 0) {
        // A test that dies without clean-up takes its daemon along, and with it the mount.
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (getppid() != parent) _exit(127);
        dup2(output[1], STDOUT_FILENO);
        dup2(output[1], STDERR_FILENO);
        // Once mounted the test stops reading the daemon's debug output: its writes then fail
        // rather than kill it.
        signal(SIGPIPE, SIG_IGN);
        // Drops whatever else the test has open, even without O_CLOEXEC, so the daemon cannot keep
        // those files or pipes alive. Its output is already on 1 and 2.
        close_range(3, UINT_MAX, 0);
        execv(pointers[0], pointers.data());
        _exit(127);
    }
    close(output[1]);
    if (m_pid < 0) {
        m_reason = std::string("fork: ") + std::strerror(errno);
        close(output[0]);
        return;
    }
    WaitForMount(output[0], before);
    close(output[0]);
}

// Each round reads output, then looks for the daemon's end, the mount and the guard, in that
// order, so a daemon that has already died is never reported as mounted.
void FuseDaemon::WaitForMount(int output, dev_t before) {
    std::string said;
    const auto end = std::chrono::steady_clock::now() + kMountGuard;
    for (bool open = true;;) {
        pollfd fd = {output, POLLIN, 0};
        // After the end of output poll watches nothing and merely sleeps 10 ms; a closed pipe
        // would make it return at once and the loop spin.
        if (poll(&fd, open ? 1 : 0, 10) > 0) {
            char buffer[1024];
            const ssize_t n = read(output, buffer, sizeof buffer);
            if (n <= 0) open = false;
            if (n > 0 && said.size() < kOutputKept) said.append(buffer, static_cast<size_t>(n));
        }
        int status;
        if (waitpid(m_pid, &status, WNOHANG) == m_pid) {
            m_pid = -1;
            m_reason = "the daemon ended (" + Describe(status) + ") before mounting: " + said;
            return;
        }
        dev_t now;
        // A failing stat counts as not mounted yet, and the loop goes on.
        if (DeviceOf(m_at, now) && now != before) {
            m_mounted = true;
            return;
        }
        if (std::chrono::steady_clock::now() > end) {
            m_reason = "no file system appeared at " + m_at + ": " + said;
            kill(m_pid, SIGKILL);
            waitpid(m_pid, nullptr, 0);
            m_pid = -1;
            return;
        }
    }
}

// m_mounted stays true, so that Stop() still unmounts what the daemon leaves behind.
void FuseDaemon::Kill() {
    if (m_pid <= 0) return;
    kill(m_pid, SIGKILL);
    waitpid(m_pid, nullptr, 0);
    m_pid = -1;
}

void FuseDaemon::Stop() {
    // A plain unmount has the daemon write back everything and then end by itself.
    if (m_mounted && umount2(m_at.c_str(), 0) != 0) {
        // The folder is still in use: detaching takes it out of the tree at once, and the daemon,
        // which may not end while users remain, is killed.
        umount2(m_at.c_str(), MNT_DETACH);
        Kill();
    }
    m_mounted = false;
    // Must follow the unmount, which is what makes the daemon end; waiting first would hang. After
    // Kill() there is nothing to wait for, and a second Stop() does nothing.
    if (m_pid > 0) waitpid(m_pid, nullptr, 0);
    m_pid = -1;
}

/*
 * Runs a child through fork and execve with its output on two pipes, which Drain() alone reads:
 * whole lines go to m_lines, error text to m_errors. WaitForLines() and Wait() both call Drain(),
 * so output keeps flowing while a test waits for either. A pipe end becomes -1 once it reports its
 * end, and m_reaped is set once the wait status has been collected; these two marks decide what
 * the other methods may still touch.
 */
#include "support/ChildProcess.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>

extern char** environ;

namespace {

// An entry of extra replaces the inherited one of the same name. Entries must not be empty,
// because back() is called on each.
std::vector<std::string> ChildEnvironment(const std::vector<std::string>& extra) {
    std::vector<std::string> result;
    const auto overridden = [&](const std::string& entry) {
        // The name keeps its '=', so that "PATH=" matches "PATH=/bin" but not "PATHEXT=x".
        const std::string name = entry.substr(0, entry.find('=') + 1);
        for (const std::string& e : extra)
            if (e.compare(0, name.size(), name) == 0) return true;
        return false;
    };
    for (char** e = environ; *e; ++e)
        if (!overridden(*e)) result.emplace_back(*e);
    // "HOME=" has already kept the inherited HOME out above; leaving it out here too removes the
    // variable instead of setting it to nothing.
    for (const std::string& e : extra)
        if (e.back() != '=') result.push_back(e);
    return result;
}

// The pointers lead into the strings themselves, which must stay alive and unchanged until execve
// has read them. The closing null marks the end of the list for execve.
std::vector<char*> Pointers(std::vector<std::string>& strings) {
    std::vector<char*> result;
    for (std::string& s : strings) result.push_back(s.data());
    result.push_back(nullptr);
    return result;
}

}  // namespace

ChildProcess::ChildProcess(const std::vector<std::string>& argv, const std::string& directory,
                           const std::vector<std::string>& extraEnvironment) {
    int out[2], err[2];
    if (pipe2(out, O_CLOEXEC) != 0 || pipe2(err, O_CLOEXEC) != 0) std::abort();
    // Everything that allocates is done before the fork: in a child of a process with several
    // threads, the heap's lock may be held by a thread that no longer exists there.
    std::vector<std::string> arguments = argv;
    std::vector<std::string> environment = ChildEnvironment(extraEnvironment);
    std::vector<char*> argumentPointers = Pointers(arguments);
    std::vector<char*> environmentPointers = Pointers(environment);
    const pid_t parent = getpid();
    m_pid = fork();
    if (m_pid == 0) {
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        // The death signal covers only a parent that dies after prctl. Had it died before, the
        // child would already have another parent, which this comparison notices.
        if (getppid() != parent) _exit(127);
        // The duplicates do not inherit O_CLOEXEC, so they survive execve while the four original
        // pipe ends close.
        dup2(out[1], STDOUT_FILENO);
        dup2(err[1], STDERR_FILENO);
        // As the folder is changed first, a relative program path is looked up from there. Status
        // 126 tells a bad folder from 127, a program that could not be started.
        if (!directory.empty() && chdir(directory.c_str()) != 0) _exit(126);
        execve(argumentPointers[0], argumentPointers.data(), environmentPointers.data());
        _exit(127);
    }
    // While the parent held a write end itself, the pipes would never report their end and Wait()
    // would not return.
    close(out[1]);
    close(err[1]);
    m_out = out[0];
    m_err = err[0];
}

ChildProcess::~ChildProcess() {
    // After reaping, the number may belong to another process, so it must not be signalled any
    // more.
    if (!m_reaped && m_pid > 0) {
        kill(m_pid, SIGKILL);
        waitpid(m_pid, nullptr, 0);
    }
    if (m_out >= 0) close(m_out);
    if (m_err >= 0) close(m_err);
}

// Makes one poll and at most one read from each pipe. poll skips a descriptor of -1, so a closed
// stream costs nothing; a timeout of -1 waits without limit.
void ChildProcess::Drain(int timeoutMs) {
    pollfd fds[2] = {{m_out, POLLIN, 0}, {m_err, POLLIN, 0}};
    if (poll(fds, 2, timeoutMs) <= 0) return;
    char buffer[65536];
    // Any event counts, not just POLLIN: a hang-up without data must reach read, whose 0 closes
    // the stream.
    if (fds[0].revents) {
        const ssize_t n = read(m_out, buffer, sizeof buffer);
        if (n <= 0) {
            close(m_out);
            m_out = -1;
        } else {
            m_partial.append(buffer, static_cast<std::size_t>(n));
            // With "ab" kept from before, reading "c\nde\nf" yields the lines "abc" and "de" and
            // keeps "f". A last line without its LF never gets into m_lines.
            for (std::size_t lf; (lf = m_partial.find('\n')) != std::string::npos;) {
                m_lines.push_back(m_partial.substr(0, lf));
                m_partial.erase(0, lf + 1);
            }
        }
    }
    if (fds[1].revents) {
        const ssize_t n = read(m_err, buffer, sizeof buffer);
        if (n <= 0) {
            close(m_err);
            m_err = -1;
        } else {
            m_errors.append(buffer, static_cast<std::size_t>(n));
        }
    }
}

const std::vector<std::string>& ChildProcess::WaitForLines(std::size_t count, int guardSeconds) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(guardSeconds);
    // Slices of 100 ms let the guard be checked even when the child is silent. The result can hold
    // fewer lines than asked for, or more.
    while (m_lines.size() < count && m_out >= 0 && std::chrono::steady_clock::now() < end)
        Drain(100);
    return m_lines;
}

void ChildProcess::Signal(int number) {
    if (!m_reaped) kill(m_pid, number);
}

bool ChildProcess::HasEnded() {
    if (!m_reaped && waitpid(m_pid, &m_status, WNOHANG) == m_pid) m_reaped = true;
    return m_reaped;
}

// Both pipes are read to their end before waitpid, since a child blocked on a full pipe would
// never exit. A descendant that inherited a pipe prolongs this. Later calls return the stored
// status.
int ChildProcess::Wait() {
    while (m_out >= 0 || m_err >= 0) Drain(-1);
    if (!m_reaped) {
        waitpid(m_pid, &m_status, 0);
        m_reaped = true;
    }
    return m_status;
}

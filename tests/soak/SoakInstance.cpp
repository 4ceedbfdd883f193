/*
 * Runs a program as a child process and counts the lines of its standard output that report a
 * move. Start forks and execs it behind a pipe, Drain empties the pipe into the count without
 * waiting, and Reaped and WaitForExit collect the wait status. A positive m_pid stands for a child
 * not yet reaped, and m_out stays open until end of file or the next Start. The count runs on over
 * restarts; each Start notes where its own run begins.
 */
#include "SoakInstance.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <string_view>

namespace {

constexpr std::string_view kMoved = "Successfully moved file";

}  // namespace

SoakInstance::SoakInstance(std::vector<std::string> command, const std::string& config,
                           std::string errorFile)
    : m_arguments(std::move(command)), m_errorFile(std::move(errorFile)) {
    m_arguments.insert(m_arguments.end(), {"--headless", config});
}

SoakInstance::~SoakInstance() {
    if (m_pid > 0) {
        kill(m_pid, SIGKILL);
        waitpid(m_pid, nullptr, 0);
    }
    if (m_out >= 0) close(m_out);
}

void SoakInstance::Start() {
    int out[2];
    if (m_pid > 0 || pipe2(out, O_CLOEXEC) != 0) std::abort();
    // A roomy pipe lets the program run ahead of the driver's reading for a while.
    fcntl(out[0], F_SETPIPE_SZ, 1 << 20);
    // Built before the fork, so that the child needs nothing but system calls until execv.
    std::vector<char*> argv;
    for (std::string& argument : m_arguments) argv.push_back(argument.data());
    argv.push_back(nullptr);
    const pid_t parent = getpid();
    m_pid = fork();
    if (m_pid < 0) std::abort();
    if (m_pid == 0) {
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        // Had the parent ended before prctl took effect, no death signal would come; a changed
        // parent PID gives that away.
        if (getppid() != parent) _exit(125);
        const int err = open(m_errorFile.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
        if (err < 0 || dup2(out[1], STDOUT_FILENO) < 0 || dup2(err, STDERR_FILENO) < 0) _exit(126);
        execv(argv[0], argv.data());
        _exit(127);
    }
    // With this write end left open, read would never report end of file after the child's exit.
    close(out[1]);
    if (m_out >= 0) close(m_out);
    m_out = out[0];
    fcntl(m_out, F_SETFL, O_NONBLOCK);
    m_partial.clear();
    m_movesBefore = m_moves;
}

void SoakInstance::Signal(int number) {
    if (m_pid > 0) kill(m_pid, number);
}

void SoakInstance::Drain() {
    char buffer[1 << 16];
    while (m_out >= 0) {
        const ssize_t count = read(m_out, buffer, sizeof buffer);
        if (count < 0) return;  // nothing more for now
        if (count == 0) {
            close(m_out);
            m_out = -1;
            return;
        }
        m_partial.append(buffer, std::size_t(count));
        std::size_t start = 0;
        for (std::size_t end; (end = m_partial.find('\n', start)) != std::string::npos;
             start = end + 1)
            if (std::string_view(m_partial).substr(start, end - start).find(kMoved) !=
                std::string_view::npos)
                ++m_moves;
        // Keeps the unfinished line for the next read: "ab\ncd" leaves "cd", so a message split
        // over two reads still counts once.
        m_partial.erase(0, start);
    }
}

bool SoakInstance::Reaped() {
    if (m_pid <= 0) return true;
    if (waitpid(m_pid, &m_status, WNOHANG) != m_pid) return false;
    m_pid = -1;
    // Output written just before the exit may still be in the pipe.
    Drain();
    return true;
}

bool SoakInstance::WaitForExit(int guardSeconds) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(guardSeconds);
    // The deadline ends the loop; the count only guards against a clock that stands still.
    for (long round = 0; round < guardSeconds * 100000L; ++round) {
        if (Reaped()) return true;
        if (std::chrono::steady_clock::now() > deadline) break;
        // The 10 ms limit brings the loop back to Reaped even when the child is silent.
        pollfd entry{m_out, POLLIN, 0};
        if (m_out < 0)
            usleep(10000);
        else
            poll(&entry, 1, 10);
        Drain();
    }
    // The child may have ended since the last look, and then it still counts as ended by itself.
    if (Reaped()) return true;
    kill(m_pid, SIGKILL);
    waitpid(m_pid, &m_status, 0);
    m_pid = -1;
    return false;
}

long SoakInstance::ResidentKiB() const {
    if (m_pid <= 0) return 0;
    std::ifstream status("/proc/" + std::to_string(m_pid) + "/status");
    std::string word;
    long kib = 0;
    // Goes word by word: "VmRSS: 5120 kB" gives 5120.
    while (status >> word)
        if (word == "VmRSS:" && status >> kib) return kib;
    return 0;
}

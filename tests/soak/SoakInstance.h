#pragma once

#include <sys/types.h>

#include <cstdint>
#include <string>
#include <vector>

// One headless run of the program under test. Its standard output is read through a pipe and
// only counted; its standard error is appended to a file. The child gets SIGKILL should the
// soak driver itself end first.
class SoakInstance {
public:
    // command is the program's path, behind a prefix that runs it (setpriv...) if need be.
    SoakInstance(std::vector<std::string> command, const std::string& config,
                 std::string errorFile);
    ~SoakInstance();
    SoakInstance(const SoakInstance&) = delete;
    SoakInstance& operator=(const SoakInstance&) = delete;

    // Starts a new run; the previous one must have been reaped.
    void Start();

    // Sends a signal to the running child.
    void Signal(int number);

    // Reads what the child has written so far, without waiting. Counts its moves.
    void Drain();

    // Reaps the child if it has ended; true once it has, with its wait status in Status().
    bool Reaped();

    // Waits for the child while draining its output, at most guardSeconds; kills it when the
    // guard runs out. True when it ended by itself.
    bool WaitForExit(int guardSeconds);

    pid_t Pid() const { return m_pid; }
    int OutputFd() const { return m_out; }
    int Status() const { return m_status; }
    std::uint64_t Moves() const { return m_moves; }
    // Moves told of by the current run alone.
    std::uint64_t MovesThisRun() const { return m_moves - m_movesBefore; }

    // Resident memory of the running child in KiB, 0 when it cannot be read.
    long ResidentKiB() const;

private:
    std::vector<std::string> m_arguments;
    std::string m_errorFile;
    pid_t m_pid = -1;
    int m_out = -1;
    int m_status = 0;
    std::uint64_t m_moves = 0;
    std::uint64_t m_movesBefore = 0;
    std::string m_partial;
};

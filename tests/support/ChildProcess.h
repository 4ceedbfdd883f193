#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

// A program run by a test, with its standard output and error read through pipes. The
// destructor kills and reaps a child that is still running; a test that dies without clean-up
// takes it along.
class ChildProcess {
public:
    // argv[0] is the program's path. extraEnvironment holds "NAME=value" entries, and
    // "NAME=" removes NAME from the environment the child gets.
    explicit ChildProcess(const std::vector<std::string>& argv, const std::string& directory = "",
                          const std::vector<std::string>& extraEnvironment = {});
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    pid_t Pid() const { return m_pid; }

    // Reads standard output until it holds `count` complete lines (without their LF), the
    // child closes it, or the guard of `guardSeconds` runs out. Returns every line read so far.
    const std::vector<std::string>& WaitForLines(std::size_t count, int guardSeconds = 60);

    void Signal(int number);

    // Whether the child has ended, reaping it then; does not wait.
    bool HasEnded();

    // Waits for the child to end, reads what is left, and returns its wait status.
    int Wait();

    const std::vector<std::string>& Lines() const { return m_lines; }
    const std::string& Errors() const { return m_errors; }

private:
    void Drain(int timeoutMs);

    pid_t m_pid = -1;
    int m_out = -1;
    int m_err = -1;
    std::string m_partial;
    std::vector<std::string> m_lines;
    std::string m_errors;
    bool m_reaped = false;
    int m_status = 0;
};

#pragma once

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "events/CCyclicLog.h"
#include "events/EventType.h"
#include "platform/MessageBox.h"
#include "support/TestSupport.h"

// The file name of the logs under test.
inline constexpr const char* kLogName = "test.log";

// The header text a log of this shape writes.
inline std::string Header(int width, int count, int nextLine, int state) {
    char header[32];
    std::snprintf(header, sizeof header, "%04d %04d %04d %04d %1d\r\n", width, count, nextLine, 0,
                  state);
    return header;
}

// One record: the text filled up with spaces to the width, then CR LF.
inline std::string Record(const std::string& text, int width) {
    return text + std::string(std::size_t(width) - text.size(), ' ') + "\r\n";
}

// What the log has told of itself since it was last asked: a Warning's text as it is, a
// problem gone marked "gone: ", anything else "other: ".
inline std::vector<std::string> Told(CCyclicLog& log) {
    std::vector<std::string> told;
    for (const CReportedEvent& event : log.TakeEvents()) {
        const bool warning = event.type == Warning && event.notice == EventNotice::kNew;
        const bool gone = event.type == Information && event.notice == EventNotice::kCleared;
        told.push_back((warning ? "" : gone ? "gone: " : "other: ") + event.text);
    }
    return told;
}

// Every log test gets its own lock folder, because tests run in parallel processes and logs of
// the same file name would wait for each other, a folder for its logs, and the message boxes
// shown meanwhile.
class CyclicLogTest : public ::testing::Test {
protected:
    CyclicLogTest() {
        m_savedHandler =
            SetMessageBoxHandler([this](const std::string& text) { m_messages.push_back(text); });
    }
    ~CyclicLogTest() override { SetMessageBoxHandler(m_savedHandler); }

    std::string LogPath() const { return m_logs / kLogName; }

    RuntimeDir m_runtime;
    TempDir m_logs;
    std::vector<std::string> m_messages;

private:
    MessageBoxHandler m_savedHandler;
};

// A forked copy of the test process that runs one function, talks to the test over two pipes
// and ends with _exit, so that none of the test's own clean-up runs twice. The test stops it by
// its pid and reaps it, at the latest when the object goes away.
class ForkedProcess {
public:
    // body gets the child's ends: the one it reports on, the one it receives commands from.
    explicit ForkedProcess(const std::function<void(int report, int commands)>& body) {
        int report[2];
        int commands[2];
        if (pipe(report) != 0 || pipe(commands) != 0) std::abort();
        m_pid = fork();
        if (m_pid == 0) {
            close(report[0]);
            close(commands[1]);
            body(report[1], commands[0]);
            _exit(0);
        }
        close(report[1]);
        close(commands[0]);
        m_report = report[0];
        m_commands = commands[1];
    }
    ~ForkedProcess() {
        Kill();
        close(m_report);
        close(m_commands);
    }
    ForkedProcess(const ForkedProcess&) = delete;
    ForkedProcess& operator=(const ForkedProcess&) = delete;

    pid_t Pid() const { return m_pid; }

    // The next report line; empty when the child ended without one.
    std::string ReadLine() {
        std::string line;
        char c;
        while (read(m_report, &c, 1) == 1 && c != '\n') line += c;
        return line;
    }

    // Whether a report waits to be read, without waiting for one.
    bool HasReport() const {
        fd_set readable;
        FD_ZERO(&readable);
        FD_SET(m_report, &readable);
        timeval now{0, 0};
        return select(m_report + 1, &readable, nullptr, nullptr, &now) > 0;
    }

    void Send(char command) {
        if (write(m_commands, &command, 1) != 1) std::abort();
    }

    // Waits for the child to end by itself; its wait status.
    int Wait() {
        int status = 0;
        if (m_pid > 0) waitpid(m_pid, &status, 0);
        m_pid = -1;
        return status;
    }

    void Kill() {
        if (m_pid > 0) kill(m_pid, SIGKILL);
        Wait();
    }

private:
    pid_t m_pid = -1;
    int m_report = -1;
    int m_commands = -1;
};

// Helpers for a child's side of the pipes.
inline void ReportLine(int fd, const std::string& line) {
    const std::string text = line + "\n";
    if (write(fd, text.data(), text.size()) != ssize_t(text.size())) _exit(1);
}

inline char ReceiveCommand(int fd) {
    char command = 0;
    return read(fd, &command, 1) == 1 ? command : 0;
}

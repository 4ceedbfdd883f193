#pragma once

#include <string>

// The datagram socket a service manager listens on for sd_notify messages, bound at a path
// for NOTIFY_SOCKET; closed and unlinked when the object goes away.
class NotifySocket {
public:
    explicit NotifySocket(const std::string& path);
    ~NotifySocket();
    NotifySocket(const NotifySocket&) = delete;
    NotifySocket& operator=(const NotifySocket&) = delete;

    bool IsBound() const { return m_bBound; }

    // The next message, or empty when none comes within the guard.
    std::string Receive(int guardMilliseconds = 30000);
    // The same but for STATUS=, which comes whenever the job's status changes.
    std::string ReceiveState(int guardMilliseconds = 30000);

private:
    std::string m_path;
    int m_fd = -1;
    bool m_bBound = false;
};

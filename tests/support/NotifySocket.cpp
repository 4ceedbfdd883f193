/*
 * Binds a datagram socket and hands out one message per call, giving up after a guard time.
 */
#include "support/NotifySocket.h"

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

NotifySocket::NotifySocket(const std::string& path) : m_path(path) {
    m_fd = socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // The address is zeroed and its last byte left alone, so the path ends in a null; it must fit
    // in the remaining bytes.
    path.copy(address.sun_path, sizeof address.sun_path - 1);
    m_bBound = m_fd >= 0 && bind(m_fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
}

NotifySocket::~NotifySocket() {
    if (m_fd >= 0) close(m_fd);
    // Closing a socket does not remove its name from the file system.
    unlink(m_path.c_str());
}

std::string NotifySocket::Receive(int guardMilliseconds) {
    pollfd watched{m_fd, POLLIN, 0};
    // An error counts like a timeout. poll ignores a descriptor of -1, so without a socket this
    // waits out the whole guard.
    if (poll(&watched, 1, guardMilliseconds) != 1) return {};
    char buffer[4096];
    const ssize_t n = recv(m_fd, buffer, sizeof buffer, 0);
    return n > 0 ? std::string(buffer, std::size_t(n)) : std::string();
}

std::string NotifySocket::ReceiveState(int guardMilliseconds) {
    for (;;) {
        std::string message = Receive(guardMilliseconds);
        // The guard starts anew after each skipped message, so the total wait can exceed it. An
        // empty result does not match and ends the loop.
        if (!message.starts_with("STATUS=")) return message;
    }
}

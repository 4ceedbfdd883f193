#pragma once

#include <utility>

// An open file descriptor that closes itself, so that no early return leaks one.
class CFileDescriptor {
public:
    CFileDescriptor() = default;
    explicit CFileDescriptor(int fd) : m_fd(fd) {}
    CFileDescriptor(CFileDescriptor&& other) noexcept : m_fd(std::exchange(other.m_fd, -1)) {}
    CFileDescriptor& operator=(CFileDescriptor&& other) noexcept {
        if (this != &other) Reset(std::exchange(other.m_fd, -1));
        return *this;
    }
    ~CFileDescriptor() { Reset(); }
    CFileDescriptor(const CFileDescriptor&) = delete;
    CFileDescriptor& operator=(const CFileDescriptor&) = delete;

    int Get() const { return m_fd; }
    bool IsOpen() const { return m_fd >= 0; }

    // Closes the descriptor held, if any, and takes fd instead.
    void Reset(int fd = -1);

    // Hands the descriptor to a new owner, which is to close it; this object holds none then.
    int Release() { return std::exchange(m_fd, -1); }

private:
    int m_fd = -1;
};

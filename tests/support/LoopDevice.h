#pragma once

#include <string>

// A loop block device backed by an image file, for file system drivers that insist on a block
// device. It detaches by itself when its last holder closes it: once Release() has dropped this
// object's hold, it lives exactly as long as whatever mounted it.
class LoopDevice {
public:
    explicit LoopDevice(const std::string& image);
    ~LoopDevice() { Release(); }
    LoopDevice(const LoopDevice&) = delete;
    LoopDevice& operator=(const LoopDevice&) = delete;

    bool Attached() const { return m_fd >= 0; }
    // "/dev/loopN" once attached.
    const std::string& Path() const { return m_path; }
    // Why no device could be attached.
    const std::string& Reason() const { return m_reason; }
    void Release();

private:
    int m_fd = -1;
    std::string m_path;
    std::string m_reason;
};

/*
 * Attaches an image file to a free loop device and holds the device open through m_fd. The
 * constructor asks for a free number, opens that device and configures it, starting over when
 * another process was quicker. m_fd at or above 0 is the sign of success; otherwise m_reason tells
 * the last failure.
 */
#include "support/LoopDevice.h"

#include <fcntl.h>
#include <linux/loop.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace {

// Must be called before anything else, such as close, can change errno.
std::string Failure(const std::string& what) {
    return what + ": " + std::strerror(errno);
}

}  // namespace

LoopDevice::LoopDevice(const std::string& image) {
    const int backing = open(image.c_str(), O_RDWR | O_CLOEXEC);
    if (backing < 0) {
        m_reason = Failure("open " + image);
        return;
    }
    const int control = open("/dev/loop-control", O_RDWR | O_CLOEXEC);
    if (control < 0) {
        m_reason = Failure("open /dev/loop-control");
        close(backing);
        return;
    }
    // Loop devices are shared by the whole machine: another process may claim the free one
    // between the question and the claim, so ask again a few times.
    for (int attempt = 0; attempt < 16 && m_fd < 0; ++attempt) {
        // The answer reserves nothing. A result of 7 means that /dev/loop7 was free at that
        // moment.
        const int number = ioctl(control, LOOP_CTL_GET_FREE);
        if (number < 0) {
            m_reason = Failure("LOOP_CTL_GET_FREE");
            break;
        }
        const std::string path = "/dev/loop" + std::to_string(number);
        const int fd = open(path.c_str(), O_RDWR | O_CLOEXEC);
        if (fd < 0) {
            m_reason = Failure("open " + path);
            continue;
        }
        // The zeroed fields mean offset 0 and no size limit, so the device shows the whole image.
        loop_config config{};
        config.fd = static_cast<__u32>(backing);
        // Set in the same call that attaches the image, so there is no moment when the device is
        // attached without detaching by itself.
        config.info.lo_flags = LO_FLAGS_AUTOCLEAR;
        if (ioctl(fd, LOOP_CONFIGURE, &config) == 0) {
            m_fd = fd;
            m_path = path;
            // An earlier attempt may have left its failure here.
            m_reason.clear();
        } else {
            // Saved because Failure() and close may overwrite it. Only EBUSY, a lost race, is
            // worth another number; other errors end the loop.
            const int error = errno;
            m_reason = Failure("LOOP_CONFIGURE " + path);
            close(fd);
            if (error != EBUSY) break;
        }
    }
    close(control);
    // The kernel holds its own reference to the image once the device is configured.
    close(backing);
}

void LoopDevice::Release() {
    // May be called repeatedly. Path() keeps its value, so the name can still be used afterwards.
    if (m_fd >= 0) close(m_fd);
    m_fd = -1;
}

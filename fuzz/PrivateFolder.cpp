/*
 * Makes one temporary folder on the first request, returns the same name from then on, and has the
 * folder removed at exit; a second helper writes files whole.
 */
#include "PrivateFolder.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

namespace {

std::string MakeFolder() {
    char pattern[] = "/dev/shm/sorvane-fuzz-XXXXXX";
    if (!mkdtemp(pattern)) std::abort();
    return pattern;
}

void RemoveFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(PrivateFolder(), ignored);
}

}  // namespace

// Never destroyed, so that the removal at exit still finds the name.
const std::string& PrivateFolder() {
    static const std::string* const folder = [] {
        const std::string* made = new std::string(MakeFolder());
        std::atexit(RemoveFolder);
        return made;
    }();
    return *folder;
}

bool WriteWholeFile(const std::string& path, const unsigned char* data, std::size_t size) {
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) return false;
    bool whole = true;
    while (size > 0 && whole) {
        // write may take fewer bytes than asked, so the loop sends the rest; an error or a count
        // of 0 ends it with false. Size 0 skips the loop and leaves an empty file.
        const ssize_t written = write(fd, data, size);
        whole = written > 0;
        if (whole) {
            data += written;
            size -= std::size_t(written);
        }
    }
    return close(fd) == 0 && whole;
}

/*
 * Feeds a file to a Checksum in pieces of up to 64 KiB, so that its size does not matter for
 * memory.
 */
#include "Checksum.h"

#include <fcntl.h>
#include <unistd.h>

bool ChecksumOfFile(const char* path, Checksum& checksum) {
    const int fd = open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    unsigned char buffer[1 << 16];
    ssize_t count;
    while ((count = read(fd, buffer, sizeof buffer)) > 0) checksum.Add(buffer, std::size_t(count));
    close(fd);
    // The loop ends with 0 at the end of the file but -1 on a read error.
    return count == 0;
}

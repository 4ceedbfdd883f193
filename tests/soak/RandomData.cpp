/*
 * Makes the data in memory first, then writes it out and adds it to the checksum.
 */
#include "RandomData.h"

#include <unistd.h>

#include <vector>

bool WriteRandom(int fd, std::size_t size, std::mt19937_64& random, Checksum& checksum) {
    // Rounded up to whole 8-byte words: a size of 10 draws two words, and only the first 10 of the
    // 16 bytes are used.
    std::vector<unsigned char> data((size + 7) / 8 * 8);
    for (std::size_t i = 0; i < data.size(); i += 8) {
        const std::uint64_t word = random();
        for (int b = 0; b < 8; ++b) data[i + std::size_t(b)] = (unsigned char)(word >> (8 * b));
    }
    // write may take only part of the data, so the rest is offered again.
    for (std::size_t done = 0; done < size;) {
        const ssize_t written = write(fd, data.data() + done, size - done);
        if (written <= 0) return false;
        done += std::size_t(written);
    }
    checksum.Add(data.data(), size);
    return true;
}

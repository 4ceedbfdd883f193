#pragma once

#include <cstddef>
#include <cstdint>

// FNV-1a over 64 bits, fed piece by piece as a file is written: enough to tell a truncated,
// reordered or mixed-up copy from the file written.
class Checksum {
public:
    Checksum() = default;
    // The checksum another process reported for what it wrote.
    Checksum(std::uint64_t value, std::uint64_t size) : m_value(value), m_size(size) {}

    void Add(const unsigned char* bytes, std::size_t count) {
        for (std::size_t i = 0; i < count; ++i) m_value = (m_value ^ bytes[i]) * 0x100000001b3u;
        m_size += count;
    }
    std::uint64_t Value() const { return m_value; }
    std::uint64_t Size() const { return m_size; }
    bool operator==(const Checksum&) const = default;

private:
    std::uint64_t m_value = 0xcbf29ce484222325u;
    std::uint64_t m_size = 0;
};

// The checksum of the whole file at path; false when it cannot be read.
bool ChecksumOfFile(const char* path, Checksum& checksum);

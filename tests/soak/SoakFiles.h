#pragma once

#include <cstdint>
#include <map>
#include <random>
#include <string>

#include "Checksum.h"

// The files the soak creates, each with the checksum of everything written to it. Some are
// written in one go; others stay open and grow by appends until they are closed, so that the
// movers meet files still being written.
class SoakFiles {
public:
    explicit SoakFiles(std::uint64_t seed) : m_random(seed) {}
    ~SoakFiles() { CloseAll(); }
    SoakFiles(const SoakFiles&) = delete;
    SoakFiles& operator=(const SoakFiles&) = delete;

    // Creates one new file in folder, from 0 bytes to a few MiB; false when it cannot.
    bool CreateOne(const std::string& folder);

    // Appends to every file still open and closes those whose turn has come; false when a
    // write fails.
    bool AppendToOpen();

    void CloseAll();

    std::size_t OpenCount() const;
    std::uint64_t BytesWritten() const { return m_bytes; }

    // Name to checksum of every file created, final once CloseAll has run.
    const std::map<std::string, Checksum>& Expected() const { return m_expected; }

private:
    struct Writer {
        int fd;
        int appendsLeft;
    };

    std::size_t PickSize();
    bool WriteRandom(int fd, std::size_t size, Checksum& checksum);

    std::mt19937_64 m_random;
    std::map<std::string, Checksum> m_expected;
    std::map<std::string, Writer> m_open;
    std::uint64_t m_bytes = 0;
    unsigned m_next = 0;
};

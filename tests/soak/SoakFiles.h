#pragma once

#include <cstdint>
#include <map>
#include <random>
#include <set>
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

    // Creates one new file in folder, or in its subfolder (made as needed) when given, from 0
    // bytes to a few MiB; false when it cannot. The file's name is its path under folder.
    bool CreateOne(const std::string& folder, const std::string& subfolder = "");

    // Creates a small closed file of that name in folder, as someone other than the movers may
    // leave one under a name of the movers' own form. A name already taken, here or by a
    // created or planted file anywhere, is left alone. False when it cannot be created.
    bool Plant(const std::string& folder, const std::string& name);

    // Appends to every file still open and closes those whose turn has come; false when a
    // write fails.
    bool AppendToOpen();

    void CloseAll();

    std::size_t OpenCount() const;
    std::uint64_t BytesWritten() const { return m_bytes; }

    // Name to checksum of every file created, final once CloseAll has run.
    const std::map<std::string, Checksum>& Expected() const { return m_expected; }
    const std::set<std::string>& Planted() const { return m_planted; }

private:
    struct Writer {
        int fd;
        int appendsLeft;
    };

    std::size_t PickSize();
    bool Write(int fd, std::size_t size, Checksum& checksum);

    std::mt19937_64 m_random;
    std::map<std::string, Checksum> m_expected;
    std::map<std::string, Writer> m_open;
    std::set<std::string> m_planted;
    std::uint64_t m_bytes = 0;
    unsigned m_next = 0;
};

#pragma once

#include <sys/types.h>

#include <cstdint>
#include <string>
#include <vector>

// What a stranger does in the movers' folders that must neither stop a move nor lose a file: a
// process that now and then takes a shared or exclusive flock on a file waiting to move and holds
// it for a few seconds, and FIFOs named as the movers' files, which never move.
class SoakStrangers {
public:
    SoakStrangers(std::vector<std::string> folders, std::uint64_t seed);
    // Stops the locking process, by its PID.
    ~SoakStrangers() { StopLocking(); }
    SoakStrangers(const SoakStrangers&) = delete;
    SoakStrangers& operator=(const SoakStrangers&) = delete;

    // Makes count FIFOs in each folder; false when one cannot be made.
    bool MakeFifos(int count);
    // Starts the process that takes flocks; false when it cannot be started.
    bool StartLocking();
    void StopLocking();

    // Removes the FIFOs, each of which must still be where it was made, and says what is not.
    std::vector<std::string> RemoveFifos();

private:
    std::vector<std::string> m_folders;
    std::uint64_t m_seed;
    std::vector<std::string> m_fifos;
    pid_t m_locker = -1;
};

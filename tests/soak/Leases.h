#pragma once

#include <string>
#include <vector>

class TestUser;

// The start of a command line that runs the rest of it without CAP_LEASE, in its bounding and
// inheritable sets, so that not even a program run as root gets it back.
std::vector<std::string> WithoutLeaseCapability();

// What a process started behind prefix may do with a file that user made in folder: take a
// read lease on it, as a mover tries to, or not, and why.
struct LeaseFinding {
    bool refused = false;  // no lease for such a process: only the settle time guards the file
    std::string text;
};

// Makes a file as user in folder, tries a lease on it through the probe program started behind
// prefix and, for comparison, as this process is, and removes the file.
LeaseFinding ProbeLeases(const TestUser& user, const std::string& folder,
                         const std::vector<std::string>& prefix, const std::string& probe);

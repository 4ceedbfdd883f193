#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "Checksum.h"
#include "support/ChildProcess.h"

class TestUser;

// The writer program run as user for a number of seconds, writing its files in pieces into
// folders. Its output is read only once it has ended: a line per file, far less than a pipe
// holds over a soak.
class SoakWriter {
public:
    SoakWriter(const std::string& program, const TestUser& user, int seconds, std::uint64_t seed,
               const std::vector<std::string>& folders);

    // Waits for the writer to end and adds every file it wrote, with its checksum, to written.
    // Returns its wait status; anything it told on standard error goes to problems.
    int Finish(std::map<std::string, Checksum>& written, std::vector<std::string>& problems);

private:
    ChildProcess m_process;
};

#pragma once

#include <cstdint>
#include <string>
#include <vector>

// A limit on how fast the processes run through Command() read from the disk that holds a path,
// so that a copy takes long enough to be watched: a control group of the blkio controller made
// for one test and removed when the object goes away (its processes must have ended by then).
// Needs root and the cgroup v1 blkio controller; where either is missing, Applied() is false and
// Reason() says why.
class ReadThrottle {
public:
    ReadThrottle(const std::string& path, std::uint64_t bytesPerSecond);
    ~ReadThrottle();
    ReadThrottle(const ReadThrottle&) = delete;
    ReadThrottle& operator=(const ReadThrottle&) = delete;

    bool Applied() const { return !m_group.empty(); }
    const std::string& Reason() const { return m_reason; }

    // argv (argv[0] a path) started in the group, from its first instruction on.
    std::vector<std::string> Command(const std::vector<std::string>& argv) const;

private:
    std::string m_group;
    std::string m_reason;
};

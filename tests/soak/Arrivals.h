#pragma once

#include <map>
#include <string>

// Counts the names that arrive in a folder, created or moved in, from construction on. In a
// folder that files only ever enter, a name that arrives twice was delivered twice, even where
// the second copy replaced the first.
class Arrivals {
public:
    explicit Arrivals(const std::string& folder);
    ~Arrivals();
    Arrivals(const Arrivals&) = delete;
    Arrivals& operator=(const Arrivals&) = delete;

    // Reads the arrivals so far, without waiting.
    void Drain();

    // False when the folder could not be watched or arrivals were dropped for want of room.
    bool Complete() const { return m_fd >= 0 && !m_overflow; }

    const std::map<std::string, unsigned>& Counts() const { return m_counts; }

private:
    int m_fd = -1;
    bool m_overflow = false;
    std::map<std::string, unsigned> m_counts;
};

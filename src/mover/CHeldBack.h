#pragma once

#include <sys/stat.h>

#include <chrono>
#include <unordered_map>

#include "mover/FileIdentity.h"

// Remembers since when each file has been passed over because it keeps changing, so that a file
// that never settles is not passed over silently for ever: it is said once it has waited longer
// than its patience, and again only if it is still waiting an hour later.
class CHeldBack {
public:
    using Steady = std::chrono::steady_clock;
    using SteadyFunction = Steady::time_point (*)();

    explicit CHeldBack(SteadyFunction steady = &Steady::now) : m_steady(steady) {}

    // The file that status describes was passed over again while it changes. The seconds it has
    // waited when that is to be said now; 0 when not. The file is known by its identity, not its
    // name: another file under the name waits afresh, and a million waiting files cost little.
    long PassedOver(const struct stat& status, std::chrono::seconds patience);

    // Forgets the files not passed over since the last call: moved, gone or settled.
    void EndCycle();

private:
    struct Waiting {
        Steady::time_point since;
        Steady::time_point told{};
        bool toldOnce = false;
        bool met = true;
    };

    SteadyFunction m_steady;
    std::unordered_map<FileIdentity, Waiting, FileIdentity::Hash> m_waiting;
};

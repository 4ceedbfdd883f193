#pragma once

#include <sys/stat.h>

#include <chrono>
#include <ctime>
#include <unordered_map>

#include "mover/FileIdentity.h"

// Judges whether a file has stood unchanged for the settle time, so that a writer that closes
// the file between pieces is not taken for one that has finished. The judge is the change time,
// which no user can set, against the clock; never the modification time, which anyone may set
// to any date. A change time ahead of the clock (the clock went back) proves nothing, so such a
// file must be seen unchanged by this mover for the settle time, on a clock that never goes
// back: that needs a memory from one cycle to the next. So must every file of a file system
// whose change times come from elsewhere (a server's clock, in whole seconds, through a cache).
class CSettling {
public:
    using Steady = std::chrono::steady_clock;
    // A clock that never goes back, replaceable by tests.
    using SteadyFunction = Steady::time_point (*)();

    explicit CSettling(SteadyFunction steady = &Steady::now) : m_steady(steady) {}

    // Whether the entry that status describes has stood unchanged for seconds (0: at once). When
    // not, settledAt gets the first second of the wall clock (ClockNow) at which it may have.
    // Without trust in its change time it must have been seen unchanged for that long.
    enum class ChangeTime { kTrusted, kUntrusted };
    // How status was had: from the file system itself, or perhaps from a cache, whose state may
    // be older than the one seen last. Such a look starts a wait but never starts it again, so
    // it can only tell a file to wait; only a fresh look tells a change.
    enum class Look { kFresh, kCached };
    bool Settled(const struct stat& status, unsigned seconds, ChangeTime changeTime, Look look,
                 std::time_t& settledAt);

    // Forgets the entries not looked at since the last call: moved, gone or changed.
    void EndCycle();

private:
    // The state of a file as far as a change shows in it, and since when it has been so; the
    // file itself is the key.
    struct Seen {
        explicit Seen(const struct stat& status, Steady::time_point seenSince)
            : size(status.st_size),
              modified(status.st_mtim),
              changed(status.st_ctim),
              since(seenSince) {}
        bool SameState(const struct stat& status) const;

        off_t size;
        struct timespec modified, changed;
        Steady::time_point since;
        bool met = true;
    };
    bool SettledAsSeen(const struct stat& status, unsigned seconds, Look look, std::time_t now,
                       std::time_t& settledAt);

    SteadyFunction m_steady;
    std::unordered_map<FileIdentity, Seen, FileIdentity::Hash> m_seen;
};

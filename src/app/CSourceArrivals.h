#pragma once

#include <sys/stat.h>

#include "mover/CArrivalWatch.h"

class CSettings;
class CEventReporter;

// The arrivals in the source folder, and with Recursive=1 in its subfolders, that end the
// worker's pause early (Watch=1). Where inotify cannot watch a folder (its instances or watches
// used up) a Warning says so once and the timed scans go on; the watch is tried again before
// every scan, and an Information tells when it works again.
class CSourceArrivals {
public:
    CSourceArrivals(const CSettings& settings, CEventReporter& reporter)
        : m_settings(settings), m_reporter(reporter) {}

    // Before a scan: watches the source folder, anew when its path leads to another folder, and
    // its subfolders made since.
    void Follow();

    // The descriptor that becomes readable when arrivals wait; -1 while nothing is watched.
    int GetDescriptor() const { return m_watch.GetDescriptor(); }

    // Whether an arrival in the source folder would be seen now.
    bool IsWatching() const { return m_watch.IsWatching(); }

    // Reads what waits; true when a name the scan would take up arrived, the folder came back
    // or events were lost.
    bool ReadArrivals();

private:
    CArrivalWatch::NameTest EnterTest() const;
    const struct stat* DestinationStatus();

    const CSettings& m_settings;
    CEventReporter& m_reporter;
    CArrivalWatch m_watch;
    struct stat m_destination {};
    bool m_bFailing = false;  // the failure has been reported and the watch not set up since
};

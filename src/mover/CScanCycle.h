#pragma once

#include <ctime>
#include <string>

#include "mover/CStopSignal.h"

class CSettings;
class CEventReporter;
class CFolderPair;
class CConflictNotices;
class CSourceWatch;

// What a cycle found, for the worker to plan the pause after it.
struct CycleOutcome {
    int moved = 0;                  // files moved, as the cycle's last event counts them
    std::time_t nextSettledAt = 0;  // first second at which a settling file may move; 0: none
};

// One scan-and-move cycle over the configured folders, reporting every step. A stop requested
// meanwhile ends it between two files, or abandons the copy under way, and nothing more is
// reported: the program is shutting down, and its shutdown is the last event.
class CScanCycle {
public:
    // notices carries the conflicts already reported from one cycle to the next; without it,
    // each cycle reports them anew.
    CScanCycle(const CSettings& settings, CEventReporter& reporter, CStopSignal stop = {},
               CConflictNotices* notices = nullptr)
        : m_settings(settings), m_reporter(reporter), m_stop(stop), m_pNotices(notices) {}

    // Runs the cycle; the worker pauses after it whatever it found.
    CycleOutcome Run();

    // Moves the file of that bare name from the source folder into the destination folder.
    // 1 on success, 0 on failure, also when another mover has it or it is still settling;
    // reports nothing itself.
    int MoveOneFile(const std::string& name);

private:
    void MoveMatches(const CFolderPair& folders, int& count);
    bool KeptByConflict(const CSourceWatch& watch, int destinationFd);
    void ReportLookingFor();

    const CSettings& m_settings;
    CEventReporter& m_reporter;
    const CStopSignal m_stop;
    CConflictNotices* m_pNotices;
    bool m_bLookingReported = false;
    std::time_t m_nextSettledAt = 0;
};

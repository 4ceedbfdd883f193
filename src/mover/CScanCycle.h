#pragma once

#include <ctime>
#include <string>

#include "mover/CStopSignal.h"

class CSettings;
class CEventReporter;
class CFolderPair;
class CConflictNotices;
class CSourceWatch;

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

    // Runs the cycle; always returns 0 so that the worker pauses before the next one.
    int Run();

    // Moves the file of that bare name from the source folder into the destination folder.
    // 1 on success, 0 on failure, also when another mover has it or it is still settling;
    // reports nothing itself.
    int MoveOneFile(const std::string& name);

    // After Run: the first second at which a file passed over as still settling may move;
    // 0 when there was none.
    std::time_t GetNextSettledAt() const { return m_nextSettledAt; }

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

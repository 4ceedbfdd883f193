#pragma once

#include <string>

#include "mover/CStopSignal.h"

class CSettings;
class CEventReporter;
class CFolderPair;

// One scan-and-move cycle over the configured folders, reporting every step. A stop requested
// meanwhile ends it between two files, or abandons the copy under way, and nothing more is
// reported: the program is shutting down, and its shutdown is the last event.
class CScanCycle {
public:
    CScanCycle(const CSettings& settings, CEventReporter& reporter, CStopSignal stop = {})
        : m_settings(settings), m_reporter(reporter), m_stop(stop) {}

    // Runs the cycle; always returns 0 so that the worker pauses before the next one.
    int Run();

    // Moves the file of that bare name from the source folder into the destination folder.
    // 1 on success, 0 on failure, also when another mover has it or it is still settling;
    // reports nothing itself.
    int MoveOneFile(const std::string& name);

private:
    void MoveMatches(const CFolderPair& folders, int& count);

    const CSettings& m_settings;
    CEventReporter& m_reporter;
    const CStopSignal m_stop;
};

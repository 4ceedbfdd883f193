#pragma once

#include <cstdint>
#include <ctime>
#include <string>

#include "app/CThreadBase.h"
#include "config/CSettings.h"
#include "events/CEventReporter.h"
#include "mover/CArrivalWatch.h"
#include "mover/CCycleMemory.h"

class IEventQueue;

// The program's single document: it holds the settings, reports events into the event queue and
// is the periodic worker whose cycle scans and moves.
class CSorvaneDoc : public CSettings, public CThreadBase, public CEventReporter {
public:
    explicit CSorvaneDoc(IEventQueue& events) : m_events(events) {}
    ~CSorvaneDoc() override;

    // Reads and checks the configuration; 0 after the message box that says why not.
    int OnOpenDocument(const std::string& path) { return ReadConfiguration(path); }

    // The absolute path of the configuration file, and its title: the name without its folder.
    void SetPathName(const std::string& path) { m_strPathName = path; }
    const std::string& GetPathName() const { return m_strPathName; }
    std::string GetTitle() const;

    // Announces the settings in six events, warns when running as root of every folder on the
    // way to the source or destination that other users may change, sets the pause and starts
    // the worker.
    void StartMover();

    // Stops the worker before anything it uses goes away, and reports the shutdown, stamped
    // before the stop, as the last event.
    void OnCloseDocument();

    // The first cycle opens the log first, waiting while another Sorvane has its name, so that
    // nothing moves before it; a stop ends that wait.
    int Run() override;
    int MoveOneFile(const std::string& name);

protected:
    void Report(EventType type, const char* format, va_list args) override;

    // With Watch=1 an arrival ends the pause after a short wait that gathers a burst into one
    // scan, and a file passed over while it settled is looked at again once it has settled.
    std::int64_t GetPauseLimit() override;
    int GetPauseDescriptor() override;
    std::int64_t OnPauseDescriptorReadable() override;

private:
    CArrivalWatch m_arrivalWatch;
    CCycleMemory m_cycleMemory;
    std::time_t m_nextSettledAt = 0;
    IEventQueue& m_events;
    std::string m_strPathName;
    // The worker's own: the log has been opened, or found unusable.
    bool m_bLogSettled = false;
};

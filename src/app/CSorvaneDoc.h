#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

#include "app/CJobStatus.h"
#include "app/CQueueReporter.h"
#include "app/CSourceArrivals.h"
#include "app/CWorker.h"
#include "app/ReadConfiguration.h"
#include "config/CSettings.h"
#include "mover/CCycleMemory.h"

class IEventQueue;

// The program's single document: the settings, the reporter into the event queue, and the
// worker whose cycle scans and moves.
class CSorvaneDoc {
public:
    explicit CSorvaneDoc(IEventQueue& events, CSettings settings = {});
    // Stops the worker, should the document go without its close.
    virtual ~CSorvaneDoc();
    CSorvaneDoc(const CSorvaneDoc&) = delete;
    CSorvaneDoc& operator=(const CSorvaneDoc&) = delete;

    // Reads and checks the configuration; 0 after the message box that says why not.
    int OnOpenDocument(const std::string& path) { return ReadConfiguration(m_settings, path); }
    // The settings as opened; the worker's own once it runs.
    const CSettings& GetSettings() const { return m_settings; }
    // The settings the worker uses now, for another thread, such as the window's.
    CSettings GetCurrentSettings() const;
    // Goes up each time the worker takes up reloaded settings, so that a window that shows
    // some of them knows when to read them again.
    std::uint64_t GetSettingsVersion() const { return m_nSettingsVersion.load(); }

    // The absolute path of the configuration file, and its title: the name without its folder.
    void SetPathName(const std::string& path) { m_strPathName = path; }
    const std::string& GetPathName() const { return m_strPathName; }
    std::string GetTitle() const;
    // The job's name, which tells it from the user's other jobs: the title without ".ini".
    std::string GetJobName() const;

    // The log file's path as the log opens it, from the current settings; meaningful when the log
    // is enabled.
    std::string GetLogFilePath() const;

    // Reports as the document: into the event queue, stamped with the time of the report.
    CEventReporter& GetReporter() { return m_reporter; }
    const CWorker& GetWorker() const { return m_worker; }
    // What the job is doing, for the front ends; the worker keeps it up to date.
    CJobStatus& GetStatus() { return m_status; }

    // The user's pause: the worker finishes the file in hand and runs no cycle until it ends.
    // "Paused" and "Resumed" are reported as the worker's pause takes effect and ends.
    void SetPaused(bool paused) { m_worker.SetPaused(paused); }
    bool IsPaused() const { return m_worker.IsPaused(); }
    // A cycle at once, ending the user's pause.
    void ScanNow() { m_worker.ScanNow(); }

    // Announces the settings in six events, then warns of what the configuration file says
    // that the user likely did not mean, and when running as root of every folder on the way to
    // the source or destination that other users may change; sets the pause and starts the
    // worker.
    void StartMover();

    // Reads the configuration file again. A file a start would refuse leaves the settings as
    // they are, with a Warning that says why; other settings are announced as at the start,
    // the log switched when its settings changed, and the next cycle takes them up. Never waits
    // for the worker.
    void Reload();

    // Stops the worker before anything it uses goes away, and reports the shutdown, stamped
    // before the stop, as the last event.
    void OnCloseDocument();

    // The worker's cycle. The first opens the log first, waiting while another Sorvane has its
    // name, so that nothing moves before it; a stop ends that wait.
    virtual CycleOutcome RunCycle(CStopSignal stop);

private:
    void Announce(const CSettings& settings);
    // The pause and the arrivals of the settings, for the worker's next pause.
    void ApplyToWorker();
    // At the start of a cycle, on the worker's thread: the settings Reload read, if any.
    void TakeReloadedSettings();

    IEventQueue& m_events;
    // Changed only under m_settingsMutex, once the worker runs, and only by the worker.
    CSettings m_settings;
    mutable std::mutex m_settingsMutex;
    // Read by Reload, waiting for the worker's next cycle; null when none waits.
    std::unique_ptr<CSettings> m_pReloaded;
    std::atomic<std::uint64_t> m_nSettingsVersion{0};
    std::string m_strPathName;
    CQueueReporter m_reporter{m_events};
    CSourceArrivals m_arrivals{m_settings, m_reporter};
    CCycleMemory m_cycleMemory;
    CJobStatus m_status;
    // The worker's own: the log has been opened, or found unusable.
    bool m_bLogSettled = false;
    // Last, so that it stops before anything its cycle uses goes.
    CWorker m_worker{[this](CStopSignal stop) { return RunCycle(stop); }};
};

#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <ctime>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "events/CEventList.h"
#include "events/CEventRow.h"
#include "events/IEventQueue.h"

class CCyclicLog;
class IEventSink;

// Where every event goes. A report is stamped and queued on the thread that makes it, which
// never waits for an output; one output thread takes the queue in batches, in the order the
// events were reported, into the bounded event list, the cyclic log (every record of a batch,
// then the header) and every sink. Events reported while the log is still being opened are kept
// for it, so the log starts with the start-up announcement whenever it opens.
class CEventHub : public IEventQueue {
public:
    // Starts the output thread.
    CEventHub();
    // Closes the hub when that has not happened yet.
    ~CEventHub() override;
    CEventHub(const CEventHub&) = delete;
    CEventHub& operator=(const CEventHub&) = delete;

    // Once RemoveSink returns, the output thread no longer calls the sink.
    void AddSink(IEventSink* sink);
    void RemoveSink(IEventSink* sink);

    void PrepareLog(const std::string& directory, const std::string& fileName) override;
    void EndLog() override;

    void AddEvents(std::span<CReportedEvent> events, std::time_t when) override;
    // Reports a Warning once while another holder of the log's name keeps it waiting, and the
    // log's own warnings, such as why it cannot be used; those of later writes follow them.
    int OpenLog(const std::function<bool()>& keepWaiting) override;

    // Waits until every event queued so far has reached the list, the log and the sinks.
    void Flush();

    // Passes on everything queued, ends the output thread and closes the log. A sink still
    // holding events gets a short while to pass them on. Events reported later are dropped.
    void Close();

    std::size_t GetEventCount() const;
    CEventRow GetEvent(std::size_t index) const;

private:
    struct CQueuedEvent {
        CReportedEvent event;
        std::time_t when;
    };
    enum class LogState { kNone, kOpening, kOpen };

    void OutputLoop();
    // Whether the thread had to wait, for the first event or for a sink's retry.
    bool WaitForEvents(std::unique_lock<std::mutex>& lock, bool sinksHolding);
    bool IsOutputWanted() const;
    std::vector<CEventRow> MakeRows(std::vector<CQueuedEvent>& batch);
    void ListRows(const std::vector<CEventRow>& rows);
    void LogRows(const std::vector<CEventRow>& rows, LogState state, CCyclicLog* log, bool woke);
    void ReportLogEvents(CCyclicLog& log);
    bool OfferToSinks(const std::vector<CEventRow>& rows);
    void ReleaseLog(std::unique_ptr<CCyclicLog> log);

    // The queue and the state the output thread takes with it.
    std::mutex m_mutex;
    std::condition_variable m_wakeCondition;
    std::condition_variable m_deliveredCondition;
    std::vector<CQueuedEvent> m_queue;
    std::uint64_t m_nQueued = 0;
    std::uint64_t m_nDelivered = 0;
    // The count of queued events a Flush waits to see delivered.
    std::uint64_t m_nFlushWanted = 0;
    bool m_bIdle = false;
    bool m_bClosing = false;
    std::chrono::steady_clock::time_point m_closeDeadline;
    LogState m_logState = LogState::kNone;
    std::string m_strLogDirectory;
    std::string m_strLogFileName;
    // Counts PrepareLog and EndLog: a log opened for settings that changed meanwhile is not kept.
    std::uint64_t m_nLogSettings = 0;
    std::unique_ptr<CCyclicLog> m_pLog;

    mutable std::mutex m_listMutex;
    CEventList m_events;

    // Held while the sinks are called, so that a removed sink is called no more.
    std::mutex m_sinkMutex;
    std::vector<IEventSink*> m_sinks;

    // The output thread's own: the stamp texts of the last second seen, the rows kept for a
    // log still being opened, and the batches logged since the log last looked at its name.
    std::time_t m_lastStamp = -1;
    std::string m_strLastDate;
    std::string m_strLastTime;
    std::vector<CEventRow> m_logBacklog;
    int m_nBatchesUnlooked = 0;

    std::thread m_outputThread;
};

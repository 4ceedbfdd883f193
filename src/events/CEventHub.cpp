#include "events/CEventHub.h"

#include <algorithm>
#include <utility>

#include "events/CCyclicLog.h"
#include "events/EventType.h"
#include "events/IEventSink.h"
#include "platform/Clock.h"
#include "platform/ILockWait.h"

namespace {

constexpr int kLogLineWidth = 1000;
constexpr int kLogLineCount = 5000;
// How long a batch gathers after its first event: long enough for one write to take a burst of
// events, short enough that a kill costs the log only the events of that moment.
constexpr std::chrono::milliseconds kGatherTime{2};
// The log looks whether its file is still at its name when the thread wakes up to events, and
// every so many batches of a stream that never lets it wait: a look costs a system call.
constexpr int kBatchesBetweenLooks = 64;
// How soon a sink still holding events is offered them again.
constexpr std::chrono::milliseconds kRetryTime{50};
// How long the close gives sinks still holding events.
constexpr std::chrono::milliseconds kCloseGrace{250};

// The wait for another holder of the log's name: said once, as long as the caller wants.
class CLogNameWait : public ILockWait {
public:
    CLogNameWait(IEventQueue& events, const std::string& fileName,
                 const std::function<bool()>& keepWaiting)
        : m_events(events), m_fileName(fileName), m_keepWaiting(keepWaiting) {}

    void OnBusy() override {
        m_events.AddEvent(
            Warning, "Waiting for another Sorvane using the log file name \"" + m_fileName + "\"",
            ClockNow());
    }
    bool KeepWaiting() override {
        m_bGivenUp = !m_keepWaiting();
        return !m_bGivenUp;
    }
    bool IsGivenUp() const { return m_bGivenUp; }

private:
    IEventQueue& m_events;
    const std::string& m_fileName;
    const std::function<bool()>& m_keepWaiting;
    bool m_bGivenUp = false;
};

void AppendRecord(CCyclicLog& log, const CEventRow& row) {
    log.Append("%s %s %s %s\r\n", GetEventLabel(row.type), row.date.c_str(), row.time.c_str(),
               row.text.c_str());
}

}  // namespace

CEventHub::CEventHub() : m_outputThread(&CEventHub::OutputLoop, this) {}

CEventHub::~CEventHub() {
    Close();
}

void CEventHub::AddSink(IEventSink* sink) {
    std::lock_guard<std::mutex> lock(m_sinkMutex);
    m_sinks.push_back(sink);
}

void CEventHub::RemoveSink(IEventSink* sink) {
    std::lock_guard<std::mutex> lock(m_sinkMutex);
    m_sinks.erase(std::remove(m_sinks.begin(), m_sinks.end(), sink), m_sinks.end());
}

void CEventHub::PrepareLog(const std::string& directory, const std::string& fileName) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_strLogDirectory = directory;
    m_strLogFileName = fileName;
    m_logState = LogState::kOpening;
    ++m_nLogSettings;
}

void CEventHub::EndLog() {
    std::unique_ptr<CCyclicLog> log;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_logState = LogState::kNone;
        ++m_nLogSettings;
        log = std::move(m_pLog);
    }
    ReleaseLog(std::move(log));
}

// A batch under way may still write to the log it took: once the batch is done the log goes,
// and its name is free for the next.
void CEventHub::ReleaseLog(std::unique_ptr<CCyclicLog> log) {
    if (!log) return;
    Flush();
    log.reset();
}

void CEventHub::AddEvents(std::span<CReportedEvent> events, std::time_t when) {
    bool wake = false;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_bClosing) return;
        for (CReportedEvent& event : events)
            m_queue.push_back(CQueuedEvent{std::move(event), when});
        m_nQueued += events.size();
        wake = m_bIdle;
    }
    // An output thread that is gathering a batch takes this event along unasked.
    if (wake) m_wakeCondition.notify_one();
}

int CEventHub::OpenLog(const std::function<bool()>& keepWaiting) {
    std::string directory;
    std::string fileName;
    std::uint64_t settings = 0;
    std::unique_ptr<CCyclicLog> previous;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_logState != LogState::kOpening) return 1;
        directory = m_strLogDirectory;
        fileName = m_strLogFileName;
        settings = m_nLogSettings;
        previous = std::move(m_pLog);
    }
    ReleaseLog(std::move(previous));
    CLogNameWait wait(*this, fileName, keepWaiting);
    auto log =
        std::make_unique<CCyclicLog>(directory, fileName, 0, kLogLineWidth, kLogLineCount, &wait);
    ReportLogEvents(*log);
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // Settings that changed while it opened name another log, which the next OpenLog opens.
        if (settings == m_nLogSettings) {
            m_logState = log->HoldsItsName() ? LogState::kOpen : LogState::kNone;
            // Kept even without a file: its name stays taken until the close.
            m_pLog = std::move(log);
        }
    }
    m_wakeCondition.notify_one();
    return wait.IsGivenUp() ? 0 : 1;
}

void CEventHub::Flush() {
    std::unique_lock<std::mutex> lock(m_mutex);
    const std::uint64_t target = m_nQueued;
    m_nFlushWanted = std::max(m_nFlushWanted, target);
    m_wakeCondition.notify_one();
    m_deliveredCondition.wait(lock, [&] { return m_nDelivered >= target; });
}

void CEventHub::Close() {
    if (!m_outputThread.joinable()) return;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_bClosing = true;
        m_closeDeadline = std::chrono::steady_clock::now() + kCloseGrace;
    }
    m_wakeCondition.notify_one();
    m_outputThread.join();
    std::lock_guard<std::mutex> lock(m_mutex);
    m_pLog.reset();
}

std::size_t CEventHub::GetEventCount() const {
    std::lock_guard<std::mutex> lock(m_listMutex);
    return m_events.GetCount();
}

CEventRow CEventHub::GetEvent(std::size_t index) const {
    std::lock_guard<std::mutex> lock(m_listMutex);
    return m_events.GetRow(index);
}

void CEventHub::OutputLoop() {
    bool sinksHolding = false;
    for (;;) {
        std::vector<CQueuedEvent> batch;
        std::uint64_t taken = 0;
        bool closing = false;
        std::chrono::steady_clock::time_point deadline;
        LogState logState = LogState::kNone;
        CCyclicLog* log = nullptr;
        bool woke = false;
        {
            std::unique_lock<std::mutex> lock(m_mutex);
            woke = WaitForEvents(lock, sinksHolding);
            batch.swap(m_queue);
            taken = m_nQueued;
            closing = m_bClosing;
            deadline = m_closeDeadline;
            logState = m_logState;
            log = m_pLog.get();
        }
        const std::vector<CEventRow> rows = MakeRows(batch);
        ListRows(rows);
        LogRows(rows, logState, log, woke);
        sinksHolding = OfferToSinks(rows);
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_nDelivered = taken;
        }
        m_deliveredCondition.notify_all();
        // Closing takes the whole queue at once, since nothing is queued after it began.
        if (closing && (!sinksHolding || std::chrono::steady_clock::now() >= deadline)) return;
        if (closing) std::this_thread::sleep_for(kRetryTime);
    }
}

bool CEventHub::IsOutputWanted() const {
    return !m_queue.empty() || m_bClosing || m_nFlushWanted > m_nDelivered;
}

bool CEventHub::WaitForEvents(std::unique_lock<std::mutex>& lock, bool sinksHolding) {
    const auto wanted = [this] { return IsOutputWanted(); };
    const bool waits = !wanted();
    m_bIdle = true;
    if (sinksHolding)
        m_wakeCondition.wait_for(lock, kRetryTime, wanted);
    else
        m_wakeCondition.wait(lock, wanted);
    m_bIdle = false;
    // Events come in bursts: the first one waits a little for the rest of its burst.
    if (!m_queue.empty())
        m_wakeCondition.wait_for(lock, kGatherTime,
                                 [this] { return m_bClosing || m_nFlushWanted > m_nDelivered; });
    return waits;
}

std::vector<CEventRow> CEventHub::MakeRows(std::vector<CQueuedEvent>& batch) {
    std::vector<CEventRow> rows;
    rows.reserve(batch.size());
    for (CQueuedEvent& queued : batch) {
        // Events come many to a second: its texts are formed once.
        if (queued.when != m_lastStamp) {
            char time[100];
            char date[100];
            FormatEventTime(queued.when, time);
            FormatEventDate(queued.when, date);
            m_strLastTime = time;
            m_strLastDate = date;
            m_lastStamp = queued.when;
        }
        CReportedEvent& event = queued.event;
        rows.push_back(CEventRow{event.type, m_strLastDate, m_strLastTime, std::move(event.text),
                                 event.notice, event.reasonOfPrevious});
    }
    return rows;
}

void CEventHub::ListRows(const std::vector<CEventRow>& rows) {
    std::lock_guard<std::mutex> lock(m_listMutex);
    for (const CEventRow& row : rows) m_events.Add(row);
}

void CEventHub::LogRows(const std::vector<CEventRow>& rows, LogState state, CCyclicLog* log,
                        bool woke) {
    switch (state) {
        case LogState::kNone:
            m_logBacklog.clear();
            return;
        case LogState::kOpening:
            m_logBacklog.insert(m_logBacklog.end(), rows.begin(), rows.end());
            return;
        case LogState::kOpen:
            if (woke || ++m_nBatchesUnlooked >= kBatchesBetweenLooks) {
                log->FollowItsName();
                m_nBatchesUnlooked = 0;
            }
            for (const CEventRow& row : m_logBacklog) AppendRecord(*log, row);
            for (const CEventRow& row : rows) AppendRecord(*log, row);
            log->Flush();
            m_logBacklog.clear();
            // Queued like any event, so they reach the log with the next batch.
            ReportLogEvents(*log);
            return;
    }
}

void CEventHub::ReportLogEvents(CCyclicLog& log) {
    std::vector<CReportedEvent> events = log.TakeEvents();
    if (!events.empty()) AddEvents(events, ClockNow());
}

bool CEventHub::OfferToSinks(const std::vector<CEventRow>& rows) {
    std::lock_guard<std::mutex> lock(m_sinkMutex);
    bool holding = false;
    for (IEventSink* sink : m_sinks) holding = sink->OnEvents(rows) || holding;
    return holding;
}

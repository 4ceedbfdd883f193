/*
 * Takes each event through one path under one mutex: stamped with the time, stored as a row,
 * shown, logged, and perhaps raised as a balloon. Construction attaches the view to the document;
 * OnInitialUpdate must follow, and has the log in place before it starts the mover.
 */
#include "app/CEventListView.h"

#include <utility>

#include "app/CSorvaneDoc.h"
#include "events/CCyclicLog.h"
#include "events/IBalloonSink.h"
#include "platform/Clock.h"

namespace {

constexpr int kLogLineWidth = 1000;
constexpr int kLogLineCount = 5000;
constexpr unsigned kBalloonTimeout = 5000;

}  // namespace

CEventListView::CEventListView(CSorvaneDoc& document) : m_document(document) {
    m_document.AttachView(this);
}

CEventListView::~CEventListView() {
    m_document.DetachView(this);
    // Waits for an AddEvent still running before the log goes.
    std::lock_guard<std::mutex> lock(m_mutex);
    m_pCyclicLog.reset();
}

void CEventListView::OnInitialUpdate() {
    InitEventList();
    if (m_document.IsLogFileEnabled()) {
        // Opened outside the lock, so that an event reported meanwhile need not wait for the file.
        auto log = std::make_unique<CCyclicLog>(m_document.GetLogFileDirectory(),
                                                m_document.GetLogFileName(), 0, kLogLineWidth,
                                                kLogLineCount);
        std::lock_guard<std::mutex> lock(m_mutex);
        m_pCyclicLog = std::move(log);
    }
    m_document.StartMover();
}

void CEventListView::AddEvent(int type, std::string text) {
    std::lock_guard<std::mutex> lock(m_mutex);
    const std::time_t now = ClockNow();
    char timeText[100];
    char dateText[100];
    FormatEventTime(now, timeText);
    FormatEventDate(now, dateText);
    const char* label = GetEventLabel(type);

    m_events.Add(CEventRow{type, dateText, timeText, std::move(text)});
    // The text has been moved into the list, so it is read from the new row from here on.
    const CEventRow& row = m_events.GetRow(0);
    OnEventAdded(row);
    if (m_document.IsLogFileEnabled() && m_pCyclicLog)
        m_pCyclicLog->Write("%s %s %s %s\r\n", label, dateText, timeText, row.text.c_str());
    // The sink is called with the mutex held, so calling back into this view from it would
    // deadlock.
    if (type != Information && m_pBalloonSink)
        m_pBalloonSink->ShowBalloon(label, row.text, kBalloonTimeout);
}

void CEventListView::SetBalloonSink(IBalloonSink* sink) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_pBalloonSink = sink;
}

std::size_t CEventListView::GetEventCount() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_events.GetCount();
}

CEventRow CEventListView::GetEvent(std::size_t index) const {
    std::lock_guard<std::mutex> lock(m_mutex);
    // Copied under the lock, so a later event cannot change the caller's row.
    return m_events.GetRow(index);
}

#pragma once

#include <cstddef>
#include <memory>
#include <mutex>
#include <string>

#include "events/CEventList.h"
#include "events/CEventRow.h"

class CCyclicLog;
class CSorvaneDoc;
class IBalloonSink;

// The event list view: it keeps the bounded event list and fans every event out to the row,
// the cyclic log and, for anything but information, the tray balloon. Events from both
// threads are added one at a time, each completely, in the order they were reported. A front
// end derives from it to present the rows.
class CEventListView {
public:
    // Attaches itself to the document, so that reports find it.
    explicit CEventListView(CSorvaneDoc& document);
    // Closes the cyclic log and detaches from the document.
    virtual ~CEventListView();
    CEventListView(const CEventListView&) = delete;
    CEventListView& operator=(const CEventListView&) = delete;

    // Sets up the list, opens the log when logging is on, and starts the mover.
    void OnInitialUpdate();

    void AddEvent(int type, std::string text);

    // The tray icon that warnings raise a balloon on; none by default.
    void SetBalloonSink(IBalloonSink* sink);

    CSorvaneDoc& GetDocument() const { return m_document; }

    std::size_t GetEventCount() const;
    CEventRow GetEvent(std::size_t index) const;

protected:
    // Called once before the first event.
    virtual void InitEventList() {}
    // Shows a new row. Called with the event lock held, on the reporting thread, so it must
    // not wait for another thread.
    virtual void OnEventAdded(const CEventRow& row) { (void)row; }

private:
    CSorvaneDoc& m_document;
    mutable std::mutex m_mutex;
    CEventList m_events;
    std::unique_ptr<CCyclicLog> m_pCyclicLog;
    IBalloonSink* m_pBalloonSink = nullptr;
};

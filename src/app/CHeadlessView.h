#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "events/IEventSink.h"

// The terminal's event list: every event one line on a descriptor (standard output by default).
// It never blocks: what the reader has no room for yet is kept, up to kMaxBacklog bytes, and
// written when there is room; lines beyond that are dropped, and one line then tells how many.
// When the descriptor is systemd's journal stream, each line starts with the level systemd
// reads from it.
class CHeadlessView : public IEventSink {
public:
    static constexpr std::size_t kMaxBacklog = 1 << 20;

    explicit CHeadlessView(int fd = 1);

    bool OnEvents(const std::vector<CEventRow>& rows) override;

    // The line of one event: systemd's log level and the event's line without its date and time
    // when it goes to systemd's journal, else the event's line (FormatEventLine).
    std::string FormatLine(const CEventRow& row) const;

private:
    void Keep(const CEventRow& row);
    void WriteWhatFits();

    int m_fd;
    const bool m_bToJournal;
    // Whether a write may find no room: only then is it polled first, and cut to PIPE_BUF.
    const bool m_bMayBeFull;
    std::string m_strPending;
    std::size_t m_nDropped = 0;
};

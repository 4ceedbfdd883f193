#include "app/CHeadlessView.h"

#include <errno.h>
#include <limits.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

#include "app/EventLine.h"
#include "app/SystemdLogLevel.h"
#include "events/EventType.h"
#include "platform/StandardDescriptors.h"

namespace {

// A pipe, a socket or a terminal can be full; a file, or a device such as /dev/null, takes every
// write at once. One that cannot be told is taken as one that can be full.
bool MayBeFull(int fd) {
    struct stat status;
    if (fstat(fd, &status) != 0) return true;
    return S_ISFIFO(status.st_mode) || S_ISSOCK(status.st_mode) || isatty(fd);
}

}  // namespace

bool CHeadlessView::OnEvents(const std::vector<CEventRow>& rows) {
    for (const CEventRow& row : rows) Keep(row);
    WriteWhatFits();
    return !m_strPending.empty();
}

CHeadlessView::CHeadlessView(int fd)
    : m_fd(fd), m_bToJournal(IsJournalStream(fd)), m_bMayBeFull(MayBeFull(fd)) {}

std::string CHeadlessView::FormatLine(const CEventRow& row) const {
    // systemd's journal stamps every line with its own time.
    if (!m_bToJournal) return FormatEventLine(row);
    return SystemdLogLevelPrefix(row.type) + FormatEventLine(row, false);
}

void CHeadlessView::Keep(const CEventRow& row) {
    std::string line = FormatLine(row);
    if (m_nDropped > 0 && m_strPending.size() + line.size() < kMaxBacklog) {
        m_strPending += FormatLine(CEventRow{
            Warning, row.date, row.time,
            std::to_string(m_nDropped) +
                " events were not written to standard output: its reader did not keep up"});
        m_nDropped = 0;
    }
    if (m_strPending.size() + line.size() > kMaxBacklog) {
        ++m_nDropped;
        return;
    }
    m_strPending += line;
}

// A reader with room for PIPE_BUF bytes takes that many without blocking, so no write waits; an
// output that is never full takes everything at once.
void CHeadlessView::WriteWhatFits() {
    std::size_t written = 0;
    while (written < m_strPending.size()) {
        pollfd ready{m_fd, POLLOUT, 0};
        if (m_bMayBeFull && poll(&ready, 1, 0) != 1) break;
        const std::size_t left = m_strPending.size() - written;
        const std::size_t chunk = m_bMayBeFull ? std::min<std::size_t>(left, PIPE_BUF) : left;
        const ssize_t count = write(m_fd, m_strPending.data() + written, chunk);
        if (count < 0 && (errno == EAGAIN || errno == EINTR)) break;
        // A reader that has gone away takes nothing more.
        if (count <= 0)
            written = m_strPending.size();
        else
            written += std::size_t(count);
    }
    m_strPending.erase(0, written);
}

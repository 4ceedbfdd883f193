#include "events/CCyclicLog.h"

#include <sys/file.h>

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "platform/MessageBox.h"
#include "platform/SysCalls.h"

namespace {

constexpr int kMaxLineWidth = 1000;
// Four header digits hold the next line number, which reaches the count + 1.
constexpr int kMaxLineCount = 9998;
constexpr std::size_t kHeaderSize = 23;

// The number that the digits at bytes spell; -1 when one of them is no digit.
int ParseNumber(const char* bytes, int digits) {
    int value = 0;
    for (int i = 0; i < digits; ++i) {
        if (bytes[i] < '0' || bytes[i] > '9') return -1;
        value = value * 10 + (bytes[i] - '0');
    }
    return value;
}

// Writes value as that many decimal digits with leading zeros; the value fits them.
void PutDigits(char* bytes, int value, int digits) {
    for (int i = digits - 1; i >= 0; --i, value /= 10) bytes[i] = char('0' + value % 10);
}

bool HasHeaderLayout(const char* header) {
    return header[4] == ' ' && header[9] == ' ' && header[14] == ' ' && header[19] == ' ' &&
           header[21] == '\r' && header[22] == '\n';
}

}  // namespace

CCyclicLog::CCyclicLog(const std::string& directory, const std::string& fileName, int reset,
                       int lineWidth, int lineCount) {
    if (lineWidth < 1 || lineWidth > kMaxLineWidth || lineCount < 1 || lineCount > kMaxLineCount)
        return;
    if (!m_hMutex.Acquire(fileName)) {
        ShowMessageBox("CCyclicLog: Failed to create mutex");
        return;
    }
    m_nLineWidth = lineWidth;
    m_nLineCount = lineCount;
    const std::string path = directory + "/" + fileName;
    // An existing file is never created anew before it is ours: the creating form would
    // otherwise empty a log that another opener holds.
    if (OpenExclusive(path, O_RDWR)) {
        if (reset || !ReadHeader()) Reset();
        m_bOpen = 1;
    } else if (OpenExclusive(path, O_RDWR | O_CREAT)) {
        Reset();
        m_bOpen = 1;
    }
}

CCyclicLog::~CCyclicLog() {
    Close();
}

int CCyclicLog::Write(const char* format, ...) {
    if (!m_hMutex.IsHeld()) return 1;
    if (!m_bOpen) return 0;
    if (m_bResetPending && !Reset()) return 0;

    va_list args;
    va_start(args, format);
    const int length = std::vsnprintf(m_szBuffer, sizeof m_szBuffer, format, args);
    va_end(args);
    const std::size_t recordSize = FormatRecord(length);
    if (!WriteAt(m_szBuffer, recordSize, kHeaderSize + off_t(m_nNextIndex) * off_t(recordSize)))
        return 0;

    const int nextIndex = m_nNextIndex < m_nLineCount - 1 ? m_nNextIndex + 1 : 0;
    const int state = nextIndex == 0 ? 2 : std::max(m_nState, 1);
    // The position only moves on once the header on disk says so; until then a retry
    // writes the same record again.
    if (!WriteHeader(nextIndex, state)) return 0;
    m_nNextIndex = nextIndex;
    m_nState = state;
    return 1;
}

void CCyclicLog::Close() {
    if (!m_hMutex.IsHeld()) return;
    if (m_bOpen) {
        m_bOpen = 0;
        Sys().close(m_hFile);
        m_hFile = -1;
    }
    m_hMutex.Release();
}

// Opens the file and takes its own lock without waiting: another opener that holds it makes
// the opening fail.
int CCyclicLog::OpenExclusive(const std::string& path, int flags) {
    const int fd = Sys().open(path.c_str(), flags | O_CLOEXEC, 0666);
    if (fd < 0) return 0;
    if (Sys().flock(fd, LOCK_EX | LOCK_NB) != 0) {
        Sys().close(fd);
        return 0;
    }
    m_hFile = fd;
    return 1;
}

// Takes the position from a header written for this width and count. 0 when the file holds
// no such header, or one that points outside the ring.
int CCyclicLog::ReadHeader() {
    if (Sys().pread(m_hFile, m_szBuffer, kHeaderSize, 0) != ssize_t(kHeaderSize)) return 0;
    if (!HasHeaderLayout(m_szBuffer)) return 0;
    const int width = ParseNumber(m_szBuffer, 4);
    const int count = ParseNumber(m_szBuffer + 5, 4);
    const int nextLine = ParseNumber(m_szBuffer + 10, 4);
    const int reserved = ParseNumber(m_szBuffer + 15, 4);
    const int state = ParseNumber(m_szBuffer + 20, 1);
    if (width != m_nLineWidth || count != m_nLineCount || nextLine < 2 || nextLine > count + 1 ||
        reserved < 0 || state < 0 || state > 2)
        return 0;
    m_nNextIndex = nextLine - 2;
    m_nReserved = reserved;
    m_nState = state;
    return 1;
}

// Empties the file to a fresh header. A failure is tried again by the next Write, so that no
// record lands in a file still shaped for another width.
int CCyclicLog::Reset() {
    m_nNextIndex = 0;
    m_nState = 0;
    m_bResetPending = 1;
    if (Sys().ftruncate(m_hFile, 0) != 0 || !WriteHeader(0, 0)) return 0;
    m_bResetPending = 0;
    return 1;
}

// The header "%04d %04d %04d %04d %1d\r\n" of width, count, next line number, reserved and
// state, put together by hand: formatting it costs as much as writing it.
int CCyclicLog::WriteHeader(int nextIndex, int state) {
    m_nReserved = 0;
    char* header = m_szBuffer;
    PutDigits(header, m_nLineWidth, 4);
    PutDigits(header + 5, m_nLineCount, 4);
    PutDigits(header + 10, nextIndex + 2, 4);
    PutDigits(header + 15, m_nReserved, 4);
    PutDigits(header + 20, state, 1);
    header[4] = header[9] = header[14] = header[19] = ' ';
    header[21] = '\r';
    header[22] = '\n';
    return WriteAt(header, kHeaderSize, 0);
}

// Turns the formatted text of the given length in m_szBuffer into a record: CR and LF taken
// out without a gap, cut or filled with spaces to the width, CR LF appended.
std::size_t CCyclicLog::FormatRecord(int length) {
    const std::size_t width = std::size_t(m_nLineWidth);
    const std::size_t formatted = std::min(std::size_t(std::max(length, 0)), sizeof m_szBuffer - 1);
    m_szBuffer[formatted] = '\0';
    // The text up to its first CR or LF stays where it is; only the rest is closed up.
    std::size_t kept = std::min({std::strcspn(m_szBuffer, "\r\n"), formatted, width});
    for (std::size_t i = kept; i < formatted && kept < width; ++i)
        if (m_szBuffer[i] != '\r' && m_szBuffer[i] != '\n') m_szBuffer[kept++] = m_szBuffer[i];
    std::memset(m_szBuffer + kept, ' ', width - kept);
    m_szBuffer[width] = '\r';
    m_szBuffer[width + 1] = '\n';
    return width + 2;
}

int CCyclicLog::WriteAt(const char* bytes, std::size_t count, off_t offset) {
    while (count > 0) {
        const ssize_t written = Sys().pwrite(m_hFile, bytes, count, offset);
        if (written <= 0) return 0;
        bytes += written;
        count -= std::size_t(written);
        offset += written;
    }
    return 1;
}

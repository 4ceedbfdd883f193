#include "events/CCyclicLog.h"

#include <sys/file.h>
#include <sys/inotify.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string_view>
#include <utility>

#include "events/EventType.h"
#include "events/UnsafeCharacter.h"
#include "platform/Files.h"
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

// What an existing file begins with.
enum HeaderKind { kEmpty, kNoLog, kOtherShape, kOutOfRange, kUsable };

}  // namespace

CCyclicLog::CCyclicLog(const std::string& directory, const std::string& fileName, int reset,
                       int lineWidth, int lineCount, ILockWait* wait) {
    if (lineWidth < 1 || lineWidth > kMaxLineWidth || lineCount < 1 || lineCount > kMaxLineCount)
        return;
    std::string refusal;
    const CNamedLock::Acquired locked = m_nameLock.Acquire(fileName, refusal, wait);
    if (locked == CNamedLock::kGivenUp) return;
    // Told, not shown: the log may be opened on a thread that must not touch a window.
    if (locked == CNamedLock::kRefused) {
        TellWarning("CCyclicLog: Failed to create mutex");
        return;
    }
    m_nLineWidth = lineWidth;
    m_nLineCount = lineCount;
    m_batch.reserve(std::size_t(kBatchRecords) * std::size_t(lineWidth + 2));
    m_strDirectory = directory;
    m_strFileName = fileName;
    m_strPath = directory + "/" + fileName;
    m_bResetAtOpen = reset;
    OpenAfterFailure();
}

CCyclicLog::~CCyclicLog() {
    Close();
}

bool CCyclicLog::Write(const char* format, ...) {
    FollowItsName();
    va_list args;
    va_start(args, format);
    const bool appended = AppendFormatted(format, args);
    va_end(args);
    return appended && Flush();
}

bool CCyclicLog::Append(const char* format, ...) {
    va_list args;
    va_start(args, format);
    const bool appended = AppendFormatted(format, args);
    va_end(args);
    return appended;
}

std::vector<CReportedEvent> CCyclicLog::TakeEvents() {
    return std::exchange(m_events, {});
}

void CCyclicLog::TellWarning(std::string text) {
    m_events.push_back({Warning, std::move(text), EventNotice::kNew});
}

void CCyclicLog::TellWrittenAgain() {
    m_events.push_back({Information,
                        "The log file \"" + m_strPath +
                            "\" is written again; the records of the meantime are lost",
                        EventNotice::kCleared});
}

// A batch is laid out from the position of the file it goes to, so a batch under way keeps its
// file.
void CCyclicLog::FollowItsName() {
    if (m_nameLock.IsHeld() && m_bOpen && m_nBatchRecords == 0 && !IsStillAtItsName()) OpenAgain();
}

bool CCyclicLog::AppendFormatted(const char* format, va_list args) {
    if (!m_nameLock.IsHeld()) return true;
    if (!m_bOpen) OpenAfterFailure();
    if (!m_bOpen) return false;
    // A batch never runs past the end of the ring, so that one write takes it.
    const bool flushed =
        m_nBatchRecords == kBatchRecords || m_nNextIndex + m_nBatchRecords == m_nLineCount ? Flush()
                                                                                           : true;
    const int length = std::vsnprintf(m_szBuffer, sizeof m_szBuffer, format, args);
    const std::size_t recordSize = FormatRecord(length);
    m_batch.insert(m_batch.end(), m_szBuffer, m_szBuffer + recordSize);
    ++m_nBatchRecords;
    return flushed;
}

bool CCyclicLog::Flush() {
    if (!m_nameLock.IsHeld()) return true;
    if (!m_bOpen) return false;
    if (m_nBatchRecords == 0) return true;
    const int records = m_nBatchRecords;
    m_nBatchRecords = 0;
    const off_t recordSize = m_nLineWidth + 2;
    const bool written =
        (!m_bResetPending || Reset()) &&
        WriteAt(m_batch.data(), m_batch.size(), kHeaderSize + off_t(m_nNextIndex) * recordSize);
    m_batch.clear();
    if (!written) return false;

    const int nextIndex = (m_nNextIndex + records) % m_nLineCount;
    const int state = nextIndex == 0 ? 2 : std::max(m_nState, 1);
    // The position only moves on once the header on disk says so; until then later records
    // are written at the same place.
    if (!WriteHeader(nextIndex, state)) return false;
    m_nNextIndex = nextIndex;
    m_nState = state;
    if (!m_writeErrors.empty()) {
        m_writeErrors.clear();
        TellWrittenAgain();
    }
    return true;
}

void CCyclicLog::Close() {
    if (!m_nameLock.IsHeld()) return;
    if (m_bOpen) {
        Flush();
        m_bOpen = 0;
        m_file.Reset();
        m_watch.Reset();
    }
    m_nameLock.Release();
}

// Opens the folder by its path, so that a folder made again after it went is found, and the log
// in it. false, with the reason, when the log is not open.
bool CCyclicLog::OpenInFolder(int reset, std::string& problem) {
    m_folder.Reset(Sys().open(m_strDirectory.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC, 0));
    if (!m_folder.IsOpen()) {
        problem = std::strerror(errno);
        return false;
    }
    return Open(reset, problem);
}

// The first opening, and every record's while the log is not open, so that the log comes back
// with its folder or file: each new reason it fails for is told, and its coming back.
void CCyclicLog::OpenAfterFailure() {
    std::string problem;
    if (OpenInFolder(m_bResetAtOpen, problem)) {
        m_bResetAtOpen = 0;
        if (!m_openProblems.empty()) TellWrittenAgain();
        m_openProblems.clear();
        return;
    }
    // Told reasons are kept until the log opens: a warning logged here must not raise another,
    // even when the reason changes back and forth.
    if (std::find(m_openProblems.begin(), m_openProblems.end(), problem) != m_openProblems.end())
        return;
    m_openProblems.push_back(problem);
    TellWarning("Unable to use the log file \"" + m_strPath + "\": " + problem);
}

// An existing file is never created anew before it is ours: the creating form would otherwise
// empty a log that another opener holds. false, with the reason, when the log is not open.
bool CCyclicLog::Open(int reset, std::string& problem) {
    const int error = OpenExclusive(O_RDWR, problem);
    if (error == 0) {
        const int kind = ReadHeader();
        if (kind == kNoLog) {
            problem = "it holds something other than a log, which is left as it is";
            m_file.Reset();
            return false;
        }
        if (kind == kOutOfRange)
            TellWarning("The log file \"" + m_strPath + "\" begins with the header \"" +
                        std::string(m_szBuffer, kHeaderSize - 2) +
                        "\", which points outside its records: it is started anew");
        if (reset || kind != kUsable) Reset();
    } else if (error == ENOENT && OpenExclusive(O_RDWR | O_CREAT | O_EXCL, problem) == 0) {
        Reset();
    } else {
        return false;
    }
    m_bOpen = 1;
    return true;
}

// Opens a regular file in the log's folder, never through a symlink nor as a controlling
// terminal, and takes its own lock without waiting: another opener that holds it makes the
// opening fail. 0, or the error that failed it, which problem then tells.
int CCyclicLog::OpenExclusive(int flags, std::string& problem) {
    CFileDescriptor file(Sys().openat(m_folder.Get(), m_strFileName.c_str(),
                                      flags | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC, 0666));
    if (!file.IsOpen()) {
        const int error = errno;
        problem = error == ELOOP ? "it is a symbolic link" : std::strerror(error);
        return error;
    }
    struct stat status {};
    if (Sys().fstat(file.Get(), &status) != 0 || !S_ISREG(status.st_mode)) {
        problem = "it is not a regular file";
        return EINVAL;
    }
    if (Sys().flock(file.Get(), LOCK_EX | LOCK_NB) != 0) {
        problem = "it is in use by another program";
        return EWOULDBLOCK;
    }
    m_file = std::move(file);
    m_device = status.st_dev;
    m_inode = status.st_ino;
    WatchFile();
    return 0;
}

// A name looked up at every write costs about as much as the write itself; a watch on the file
// costs a read that finds nothing. Unlinking the file, even as another file is renamed over it,
// changes its link count (IN_ATTRIB), and renaming it away moves it (IN_MOVE_SELF).
void CCyclicLog::WatchFile() {
    m_watch.Reset(Sys().inotify_init1(IN_NONBLOCK | IN_CLOEXEC));
    if (m_watch.IsOpen() &&
        Sys().inotify_add_watch(m_watch.Get(), DescriptorPath(m_file.Get()).c_str(),
                                IN_ATTRIB | IN_MOVE_SELF | IN_DELETE_SELF) < 0)
        m_watch.Reset();
}

// Whether the file's name in the folder still leads to the open file. Only a name that is gone
// or leads elsewhere says no: a look-up that fails for another reason keeps the file in use.
bool CCyclicLog::IsStillAtItsName() {
    if (m_watch.IsOpen()) {
        // Events are only a reason to look: a change of mode raises one too.
        char events[4096];
        const ssize_t read = Sys().read(m_watch.Get(), events, sizeof events);
        if (read < 0 && errno == EAGAIN) return true;
    }
    struct stat status {};
    if (Sys().fstatat(m_folder.Get(), m_strFileName.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0)
        return errno != ENOENT;
    return status.st_dev == m_device && status.st_ino == m_inode;
}

// The file was deleted or replaced: records written on would reach no reader. Without reset,
// since a log put in its place is one to go on with.
void CCyclicLog::OpenAgain() {
    m_bOpen = 0;
    m_bResetPending = 0;
    m_file.Reset();
    std::string problem;
    const std::string warning =
        "The log file \"" + m_strPath + "\" was deleted or replaced while in use";
    if (OpenInFolder(0, problem)) {
        TellWarning(warning + "; it is opened again");
        return;
    }
    m_openProblems.push_back(problem);
    TellWarning(warning + "; unable to open it again: " + problem);
}

// What the file begins with; the position is taken from a header written for this width and
// count that points inside the ring. Another width or count is still a log header, and so is a
// position or state out of range, a damaged one: such a file may be emptied.
int CCyclicLog::ReadHeader() {
    const ssize_t read = Sys().pread(m_file.Get(), m_szBuffer, kHeaderSize, 0);
    if (read == 0) return kEmpty;
    if (read != ssize_t(kHeaderSize) || !HasHeaderLayout(m_szBuffer)) return kNoLog;
    const int width = ParseNumber(m_szBuffer, 4);
    const int count = ParseNumber(m_szBuffer + 5, 4);
    const int nextLine = ParseNumber(m_szBuffer + 10, 4);
    const int reserved = ParseNumber(m_szBuffer + 15, 4);
    const int state = ParseNumber(m_szBuffer + 20, 1);
    if (width < 0 || count < 0 || nextLine < 0 || reserved < 0 || state < 0) return kNoLog;
    if (nextLine < 2 || nextLine > count + 1 || state > 2) return kOutOfRange;
    if (width != m_nLineWidth || count != m_nLineCount) return kOtherShape;
    m_nNextIndex = nextLine - 2;
    m_nReserved = reserved;
    m_nState = state;
    return kUsable;
}

// Empties the file to a fresh header. A failure is tried again by the next Write, so that no
// record lands in a file still shaped for another width.
bool CCyclicLog::Reset() {
    m_nNextIndex = 0;
    m_nState = 0;
    m_bResetPending = 1;
    if (Sys().ftruncate(m_file.Get(), 0) != 0) {
        TellWriteFault(errno);
        return false;
    }
    if (!WriteHeader(0, 0)) return false;
    m_bResetPending = 0;
    return true;
}

// The header "%04d %04d %04d %04d %1d\r\n" of width, count, next line number, reserved and
// state, put together by hand: formatting it costs as much as writing it.
bool CCyclicLog::WriteHeader(int nextIndex, int state) {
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
// out without a gap, every other character that could show as a line end or steer a terminal
// made one '?', cut or filled with spaces to the width, CR LF appended. The record never grows
// ahead of the text it is made from, so it is made in place.
std::size_t CCyclicLog::FormatRecord(int length) {
    const std::size_t width = std::size_t(m_nLineWidth);
    const std::string_view text(m_szBuffer,
                                std::min(std::size_t(std::max(length, 0)), sizeof m_szBuffer - 1));
    // The text up to its first other byte than printable ASCII, often all of it, stays in place.
    std::size_t kept = 0;
    const std::size_t inPlace = std::min(text.size(), width);
    while (kept < inPlace && IsPrintableAscii(text[kept])) ++kept;
    std::size_t characterLength = 0;
    for (std::size_t at = kept; at < text.size() && kept < width; at += characterLength) {
        if (!IsUnsafeCharacter(text, at, characterLength)) {
            for (std::size_t i = 0; i < characterLength && kept < width; ++i)
                m_szBuffer[kept++] = text[at + i];
        } else if (text[at] != '\r' && text[at] != '\n') {
            m_szBuffer[kept++] = '?';
        }
    }
    std::memset(m_szBuffer + kept, ' ', width - kept);
    m_szBuffer[width] = '\r';
    m_szBuffer[width + 1] = '\n';
    return width + 2;
}

bool CCyclicLog::WriteAt(const char* bytes, std::size_t count, off_t offset) {
    while (count > 0) {
        const ssize_t written = Sys().pwrite(m_file.Get(), bytes, count, offset);
        if (written <= 0) {
            // A regular file takes no bytes without an error only when its file system is full.
            TellWriteFault(written < 0 ? errno : ENOSPC);
            return false;
        }
        bytes += written;
        count -= std::size_t(written);
        offset += written;
    }
    return true;
}

// One warning for each cause, however many records it costs, until a write works again.
void CCyclicLog::TellWriteFault(int error) {
    if (std::find(m_writeErrors.begin(), m_writeErrors.end(), error) != m_writeErrors.end()) return;
    m_writeErrors.push_back(error);
    TellWarning("Unable to write the log file \"" + m_strPath + "\": " + std::strerror(error) +
                "; records are lost until it can be written");
}

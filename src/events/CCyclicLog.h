#pragma once

#include <sys/types.h>

#include <cstdarg>
#include <cstddef>
#include <string>
#include <vector>

#include "platform/CNamedLock.h"

class ILockWait;

// A text log of fixed size: a 23-byte header and a ring of fixed-width records. A log holds a
// lock named after its file name from its opening to its closing, and keeps other openers away
// from the file itself. It opens only a regular file, never through a symlink, and empties only
// a file that is empty or holds a log header: anything else stays as it is and the log is not
// open. Control characters and line separators in a record are written as '?', so that no text
// shows as a line of its own. Calls on one object must be serialised by the caller.
class CCyclicLog {
public:
    // Waits for the lock without a time limit, or as wait says.
    CCyclicLog(const std::string& directory, const std::string& fileName, int reset, int lineWidth,
               int lineCount, ILockWait* wait = nullptr);
    ~CCyclicLog();
    CCyclicLog(const CCyclicLog&) = delete;
    CCyclicLog& operator=(const CCyclicLog&) = delete;

    // Formats one record and writes it. 1 when written or when the log is inactive; 0 when the
    // lock is held without a file, or the write failed (the next call retries the same record).
    int Write(const char* format, ...) __attribute__((format(printf, 2, 3)));

    // Formats one record into the batch that the next Flush writes; a batch that reaches the
    // end of the ring or kBatchRecords is flushed first. Write's results.
    int Append(const char* format, ...) __attribute__((format(printf, 2, 3)));

    // Writes the batched records at once, then the header that points past them. 0 when a write
    // failed: the batch is dropped and the position stays, so later records take its place.
    int Flush();

    bool IsOpen() const { return m_bOpen != 0; }

    // Why a log whose lock is held has no file open ("" otherwise), for its owner to tell.
    const std::string& GetProblem() const { return m_strProblem; }

    // Writes the batch, closes the file and gives the lock up; any later call does nothing.
    void Close();

    static constexpr int kBatchRecords = 64;

private:
    void Open(const std::string& path, int reset);
    int OpenExclusive(const std::string& path, int flags);
    int HoldsALog();
    int ReadHeader();
    int AppendFormatted(const char* format, va_list args);
    int Reset();
    int WriteHeader(int nextIndex, int state);
    std::size_t FormatRecord(int length);
    int WriteAt(const char* bytes, std::size_t count, off_t offset);

    int m_hFile = -1;
    int m_nLineCount = 0;
    int m_nLineWidth = 0;
    int m_nNextIndex = 0;
    int m_nReserved = 0;
    CNamedLock m_hMutex;
    int m_nState = 0;
    int m_bOpen = 0;
    // The file still has to be emptied to a fresh header: the last try failed.
    int m_bResetPending = 0;
    char m_szBuffer[1100];
    // Records formatted but not yet written, from m_nNextIndex on.
    std::vector<char> m_batch;
    int m_nBatchRecords = 0;
    std::string m_strProblem;
};

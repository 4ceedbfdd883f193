#pragma once

#include <sys/types.h>

#include <cstddef>
#include <string>

#include "platform/CNamedLock.h"

// A text log of fixed size: a 23-byte header and a ring of fixed-width records. A log holds a
// lock named after its file name from its opening to its closing, and keeps other openers away
// from the file itself. Calls on one object must be serialised by the caller.
class CCyclicLog {
public:
    CCyclicLog(const std::string& directory, const std::string& fileName, int reset, int lineWidth,
               int lineCount);
    ~CCyclicLog();
    CCyclicLog(const CCyclicLog&) = delete;
    CCyclicLog& operator=(const CCyclicLog&) = delete;

    // Formats one record and writes it. 1 when written or when the log is inactive; 0 when the
    // lock is held without a file, or the write failed (the next call retries the same record).
    int Write(const char* format, ...) __attribute__((format(printf, 2, 3)));

    // Closes the file and gives the lock up; any later call does nothing.
    void Close();

private:
    int OpenExclusive(const std::string& path, int flags);
    int ReadHeader();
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
};

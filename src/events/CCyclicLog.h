#pragma once

#include <string>

// A text log of fixed size: a 23-byte header and a ring of fixed-width records. A log holds a
// lock named after its file name from its opening to its closing.
class CCyclicLog {
public:
    CCyclicLog(const std::string& directory, const std::string& fileName, int reset, int lineWidth,
               int lineCount);
    ~CCyclicLog();
    CCyclicLog(const CCyclicLog&) = delete;
    CCyclicLog& operator=(const CCyclicLog&) = delete;

    // Formats one record and writes it. 1 when written or when the log is inactive; 0 when the
    // lock is held without a file, or the write failed.
    int Write(const char* format, ...) __attribute__((format(printf, 2, 3)));

    // Closes the file and gives the lock up; any later call does nothing.
    void Close();
};

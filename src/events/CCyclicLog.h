#pragma once

#include <sys/types.h>

#include <cstdarg>
#include <cstddef>
#include <string>
#include <vector>

#include "events/EventNotice.h"
#include "platform/CFileDescriptor.h"
#include "platform/CNamedLock.h"

class ILockWait;

// A text log of fixed size: a 23-byte header and a ring of fixed-width records. A log holds a
// lock named after its file name from its opening to its closing, and keeps other openers away
// from the file itself. It opens only a regular file, never through a symlink, and empties only
// a file that is empty or holds a log header: anything else stays as it is and the log is not
// open. Control characters and line separators in a record are written as '?', so that no text
// shows as a line of its own. A file deleted or replaced while the log is open is opened again
// by the same rules at the next Write, or where records are appended, at FollowItsName; a log
// that could not be opened, at the start or again, is tried at every record while it holds its
// lock, so that it comes back with its folder or file. The log's own faults become warnings that
// its owner takes with TakeEvents; the log never shows them itself. Calls on one object must be
// serialised by the caller.
class CCyclicLog {
public:
    // Waits for the lock without a time limit, or as wait says.
    CCyclicLog(const std::string& directory, const std::string& fileName, int reset, int lineWidth,
               int lineCount, ILockWait* wait = nullptr);
    ~CCyclicLog();
    CCyclicLog(const CCyclicLog&) = delete;
    CCyclicLog& operator=(const CCyclicLog&) = delete;

    // Follows the log's name, formats one record and writes it. True when written or when the
    // log is inactive; false when the lock is held without a file, or the write failed (the next
    // call writes at the same place).
    bool Write(const char* format, ...) __attribute__((format(printf, 2, 3)));

    // Formats one record into the batch that the next Flush writes; a batch that reaches the
    // end of the ring or kBatchRecords is flushed first. Write's results.
    bool Append(const char* format, ...) __attribute__((format(printf, 2, 3)));

    // Between batches: opens the file at the log's name again when it is no longer the one open.
    // Appended records go to the file open, so that a caller writing batch after batch looks
    // when it sees fit rather than at every batch.
    void FollowItsName();

    // Writes the batched records at once, then the header that points past them. False when a
    // write failed: the batch is dropped and the position stays, so later records take its place.
    bool Flush();

    bool IsOpen() const { return m_bOpen != 0; }
    // The lock is held, with the file open or tried again at the next record.
    bool HoldsItsName() const { return m_nameLock.IsHeld(); }

    // What the log has had to tell since the last call, oldest first: as Warnings, why it is not
    // open, a file found deleted or replaced, a header out of range, a write that failed, once for
    // each cause until writing works again; and, as an Information that a problem is gone, that
    // it works again. Each is told once, so a warning that the owner writes into this log raises
    // no new one when that write fails for the same cause.
    std::vector<CReportedEvent> TakeEvents();

    // Writes the batch, closes the file and gives the lock up; any later call does nothing.
    void Close();

    static constexpr int kBatchRecords = 64;

private:
    bool OpenInFolder(int reset, std::string& problem);
    void OpenAfterFailure();
    bool Open(int reset, std::string& problem);
    int OpenExclusive(int flags, std::string& problem);
    void WatchFile();
    bool IsStillAtItsName();
    void OpenAgain();
    int ReadHeader();
    bool AppendFormatted(const char* format, va_list args);
    bool Reset();
    bool WriteHeader(int nextIndex, int state);
    std::size_t FormatRecord(int length);
    bool WriteAt(const char* bytes, std::size_t count, off_t offset);
    void TellWriteFault(int error);
    void TellWarning(std::string text);
    void TellWrittenAgain();

    // The log's folder, which the file is opened in and looked up in, its path, and the file's
    // name there.
    CFileDescriptor m_folder;
    std::string m_strDirectory;
    std::string m_strFileName;
    // The folder and the name as one text, for the warnings.
    std::string m_strPath;
    CFileDescriptor m_file;
    // The file opened, to tell it from another file put at its name.
    dev_t m_device = 0;
    ino_t m_inode = 0;
    // Tells when the file loses a name or is moved, so that a write looks the name up only
    // then; without it, every write does.
    CFileDescriptor m_watch;
    int m_nLineCount = 0;
    int m_nLineWidth = 0;
    int m_nNextIndex = 0;
    int m_nReserved = 0;
    CNamedLock m_nameLock;
    int m_nState = 0;
    int m_bOpen = 0;
    // The file still has to be emptied to a fresh header: the last try failed.
    int m_bResetPending = 0;
    // The log was asked to start anew and has not been opened yet.
    int m_bResetAtOpen = 0;
    // The reasons the log could not be opened for since it was last open, each told once.
    std::vector<std::string> m_openProblems;
    char m_szBuffer[1100];
    // Records formatted but not yet written, from m_nNextIndex on.
    std::vector<char> m_batch;
    int m_nBatchRecords = 0;
    // The errors that failed writes since the last write that worked, each told once.
    std::vector<int> m_writeErrors;
    std::vector<CReportedEvent> m_events;
};

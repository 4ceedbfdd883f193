#pragma once

#include <sys/stat.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/CFileDescriptor.h"

// What a move across file systems has done so far, written before each step that a kill could
// leave half done: the copy under a private name in the destination, the copy given its name
// there, the source parked under a private name to be deleted.
struct JournalEntry {
    enum class Stage {
        kCopying,  // the copy may exist under copyPrivateName; the source is untouched
        kNaming,   // the copy may have copyName, the name it arrives under
        kParking,  // the source may have parkedName, on its way to be deleted
    };
    Stage stage = Stage::kCopying;
    std::uintmax_t sourceFolderDev = 0, sourceFolderIno = 0;
    // The source as it was claimed and copied.
    std::uintmax_t sourceDev = 0, sourceIno = 0;
    std::intmax_t size = 0, mtimeSec = 0, mtimeNsec = 0;
    std::uintmax_t destinationFolderDev = 0, destinationFolderIno = 0;
    // The copy, once it exists: its identity and, where the file system keeps one, the
    // generation of its inode, which tells it from a later file given the same inode number.
    std::uintmax_t copyDev = 0, copyIno = 0, copyGeneration = 0;
    bool hasGeneration = false;
    std::string sourceName, parkedName, copyPrivateName, copyName;
    // The source's folder under the job's source folder ("a/b/"; empty: the source folder itself),
    // by which the cycle reaches the record wherever it walks. Records written before it was kept
    // read as of the source folder itself.
    std::string folder;
};

// The record of one source's move, held locked by its mover from the claim to the end of the
// move. Holding it is the claim among this user's movers: another mover that finds it locked
// passes the source over. A record found unlocked was left by a mover that was killed.
class CJournalRecord {
public:
    CJournalRecord() = default;
    // Forgets the record: its move is over, done or not.
    ~CJournalRecord() { Forget(); }
    CJournalRecord(CJournalRecord&&) = default;
    CJournalRecord& operator=(CJournalRecord&& other) noexcept;
    CJournalRecord(const CJournalRecord&) = delete;
    CJournalRecord& operator=(const CJournalRecord&) = delete;

    bool IsHeld() const { return m_fd.IsOpen(); }

    // What a killed mover had written, when the record was found so; none for a fresh record.
    const std::optional<JournalEntry>& Left() const { return m_left; }
    void ClearLeft() { m_left.reset(); }

    // The entry written last by this mover.
    JournalEntry& Entry() { return m_entry; }

    // Writes Entry() over what the record held. A write that fails leaves a record that cannot
    // be read, which is forgotten, never followed: a kill then leaves the file in both folders,
    // whole in each, or a private entry behind.
    void Write();

    // Deletes the record while still locked, so that no sweep finds it in between, and releases
    // it.
    void Forget();
    // Releases the record and leaves it for a later cycle.
    void Release();

private:
    friend class CMoveJournal;

    int m_folderFd = -1;
    std::string m_name;
    CFileDescriptor m_fd;
    std::optional<JournalEntry> m_left;
    JournalEntry m_entry;
};

// The journal of unfinished moves across file systems: one folder of records, one per source
// being moved, in the runtime folder of the user (memory on most systems; the records serve a
// mover that was killed, not a power cut, after which they are not sure to be there, and are not
// synced). Recovery after a kill, one function for each stage, is in JournalRecovery.
class CMoveJournal {
public:
    CMoveJournal() = default;
    ~CMoveJournal();
    CMoveJournal(const CMoveJournal&) = delete;
    CMoveJournal& operator=(const CMoveJournal&) = delete;

    // <runtime folder>/journal.
    static std::string Path();

    // Opens the journal folder, made when missing; false with the reason, a sentence, when it
    // cannot be used (a runtime folder that another user could change, say).
    bool Open(std::string& reason);

    // Says, for as long as this object lives, that a mover of this user renames files out of the
    // folder open at sourceFd: a mover that copies from it and finds a file locked waits a
    // moment for the renamer rather than take it for a stranger's lock.
    void MarkRenaming(int sourceFd);
    // Whether a mover of this user is renaming files out of the folder open at sourceFd now.
    bool RenamingFrom(int sourceFd) const;
    bool IsOpen() const { return m_folder.IsOpen(); }

    enum class Take { kHeld, kBusy, kFailed };
    // Takes the record of the source that status describes, locked; kBusy when another mover of
    // this user holds it.
    Take TakeRecord(const struct stat& source, CJournalRecord& record) const;
    // Whether the source that status describes has a record: one look, no lock.
    bool HasRecord(const struct stat& source) const;

    // Calls recover with each record that no mover holds and that holds an entry (Left()), left
    // by a mover that was killed; a record is forgotten once recover returns, unless recover
    // released it.
    void TakeLeftRecords(const std::function<void(CJournalRecord& record)>& recover) const;

private:
    CFileDescriptor m_folder;
    CFileDescriptor m_renaming;
    std::string m_renamingName;
};

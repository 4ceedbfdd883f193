#pragma once

#include <sys/stat.h>

#include <string>

#include "platform/CFileDescriptor.h"

class CSourceWatch;

// A copy across file systems gets its final name before its source is deleted, so a mover killed
// between the two steps leaves the file in both folders, and a later cycle would deliver it a
// second time. For that moment the mover keeps a record of the move in the runtime folder of its
// user, locked while the mover lives: the source as it was copied, the destination folder,
// and the copy's name and identity. A record found unlocked was left by a mover that was killed.
// Its move is finished by deleting the source, but only while the source is the very file copied,
// unchanged since, and the copy still has the name it was given; any other record is forgotten,
// and its source moves as any other file.
class CMoveRecord {
public:
    // The record of moving the entry that watch has claimed into the folder open at
    // destinationFd as the copy that copy describes; nothing is written before Name.
    CMoveRecord(const CSourceWatch& watch, int destinationFd, const struct stat& copy);
    // Forgets the record: the move is over, whether done or not.
    ~CMoveRecord();
    CMoveRecord(const CMoveRecord&) = delete;
    CMoveRecord& operator=(const CMoveRecord&) = delete;

    // Records that the copy is about to be given copyName. A move that cannot be recorded goes
    // on all the same: a kill would then leave the file in both folders, whole in each.
    void Name(const std::string& copyName);

    // Finishes the interrupted moves out of the folder open at sourceFd, wherever they went.
    static void FinishAll(int sourceFd);

    // Finishes the interrupted move of the entry that watch has claimed, if it had one; true when
    // the source is gone, delivered by the mover that was killed.
    static bool Finish(const CSourceWatch& watch);

private:
    void Open();

    const CSourceWatch& m_watch;
    const int m_destinationFd;
    const struct stat m_copy;
    CFileDescriptor m_records;
    CFileDescriptor m_fd;
    std::string m_name;
};

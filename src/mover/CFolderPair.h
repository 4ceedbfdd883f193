#pragma once

#include <sys/stat.h>

#include <string>
#include <system_error>

#include "platform/CFileDescriptor.h"
#include "platform/FileSystemPromises.h"

// The two folders of a cycle, each opened once at its start, so that every step on a file is
// taken relative to the folders found then, whatever happens to their paths meanwhile.
class CFolderPair {
public:
    enum Reach {
        kOpen,
        kSourceUnreachable,       // missing, or cannot be listed
        kDestinationUnreachable,  // missing, or the very folder of the source
    };

    // Opens both folders. A destination that exists but is no folder stays closed, and every
    // move into it fails.
    Reach Open(const std::string& source, const std::string& destination);

    // Whether the folders are on two file systems, so that files are copied across; once open.
    bool AcrossFileSystems() const;

    // The states of both folders as they were opened; false when they could not be looked at.
    bool GetStatus(struct stat& source, struct stat& destination) const {
        source = m_sourceStatus;
        destination = m_destinationStatus;
        return m_bothStatted;
    }

    int Source() const { return m_source.Get(); }
    // What the source folder's file system promises; once open.
    Promises SourcePromises() const { return m_sourcePromises; }
    int Destination() const { return m_destination.Get(); }

    // Why the folder that Open found unreachable, or the destination that it could not open,
    // cannot be used: "Permission denied (opening the folder)".
    std::string GetReason() const;

private:
    bool SameFolder() const;

    CFileDescriptor m_source;
    CFileDescriptor m_destination;
    struct stat m_sourceStatus {};
    struct stat m_destinationStatus {};
    Promises m_sourcePromises = Promises::kFew;
    bool m_bothStatted = false;
    std::error_code m_error;
};

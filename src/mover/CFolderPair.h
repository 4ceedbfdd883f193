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

    enum Below {
        kEntered,
        kRefused,            // cannot be entered, or is on another file system: GetReason
        kDestinationItself,  // the destination folder, inside the source: not the source's
    };
    // The subfolder name of both folders of parent, which outlives this pair: the source's is
    // entered now, never through a link; the destination's is made or opened only once a file
    // is to move into it (ReachDestination). topDestinationFd is the cycle's destination.
    Below OpenBelow(CFolderPair& parent, const std::string& name, int topDestinationFd);

    // Whether the destination folder is there to move files into: under the date folder
    // dateFolder ("2026/03"; empty: none) of the cycle's destination, made as needed, then for a
    // subfolder the folders above it, each mirroring its source folder, and never through a
    // link. Tried once for each date folder in turn; false with the reason. The folders of a
    // cycle without a date folder are always reached: a destination that is no folder fails
    // each move instead.
    bool ReachDestination(const std::string& dateFolder);
    // Whether the destination was reached, or tried, for dateFolder last.
    bool TriedFor(const std::string& dateFolder) const {
        return m_bDestinationTried && dateFolder == m_dateFolder;
    }

    // Whether the folders are on two file systems, so that files are copied across; once open.
    bool AcrossFileSystems() const;

    // The states of both folders as they were opened; false when they could not be looked at.
    bool GetStatus(struct stat& source, struct stat& destination) const {
        source = m_sourceStatus;
        destination = m_destinationStatus;
        return m_bothStatted;
    }

    // Whether these are the cycle's own folders, not subfolders of them.
    bool IsTop() const { return m_pParent == nullptr; }

    int Source() const { return m_source.Get(); }
    // What the source folder's file system promises; once open.
    Promises SourcePromises() const { return m_sourcePromises; }
    // The destination folder as last reached; at first, and for the folders of the cycle without
    // a date folder, the cycle's destination.
    int Destination() const {
        return m_pParent || m_dateFolder.empty() ? m_destination.Get() : m_dated.Get();
    }

    // Why the folder that Open found unreachable, or the destination that it could not open,
    // cannot be used: "Permission denied (opening the folder)".
    std::string GetReason() const;

private:
    bool SameFolder() const;
    bool OpenDestinationBelow(const std::string& dateFolder);

    // For a subfolder: the pair above, and the name of the subfolder in both.
    CFolderPair* m_pParent = nullptr;
    std::string m_name;
    bool m_bDestinationTried = false;
    bool m_bDestinationReached = true;
    std::string m_dateFolder;
    // For the folders of the cycle: the date folder under the destination last reached.
    CFileDescriptor m_dated;
    std::string m_problem;

    CFileDescriptor m_source;
    CFileDescriptor m_destination;
    struct stat m_sourceStatus {};
    struct stat m_destinationStatus {};
    Promises m_sourcePromises = Promises::kFew;
    bool m_bothStatted = false;
    std::error_code m_error;
};

#pragma once

#include <sys/stat.h>

#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include "mover/MoveOutcome.h"
#include "platform/Files.h"

class CClaimedSource;
struct JournalEntry;

// Proof that a source was delivered: its copy has its final name in the destination, durably.
// Only two functions can make one: the sync that makes the names given to copies durable, and the
// check of a journal record's copy against the source it was made of. The one function that deletes
// a source, CClaimedSource::DeleteDelivered, takes nothing else.
class CDeliveredCopy {
public:
    // Whether the proof is for the file that source describes, as it was copied.
    bool IsOf(const struct stat& source) const { return SameContent(source, m_source); }

private:
    explicit CDeliveredCopy(const struct stat& source) : m_source(source) {}

    // Syncs the folder destinationFd, where copies of sources have been given their names; one
    // proof for each source, in order, or none with the reason in error.
    friend std::vector<CDeliveredCopy> SyncNamedCopies(
        int destinationFd, const std::vector<const CClaimedSource*>& sources,
        std::error_code& error);
    // Finds the copy that a journal record names in the folder destinationFd, and proves it is
    // the copy of the source.
    friend std::optional<CDeliveredCopy> VerifyRecordedCopy(const JournalEntry& entry,
                                                            const CClaimedSource& source,
                                                            int destinationFd);

    struct stat m_source;
};

std::vector<CDeliveredCopy> SyncNamedCopies(int destinationFd,
                                            const std::vector<const CClaimedSource*>& sources,
                                            std::error_code& error);
std::optional<CDeliveredCopy> VerifyRecordedCopy(const JournalEntry& entry,
                                                 const CClaimedSource& source, int destinationFd);

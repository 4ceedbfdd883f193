#pragma once

#include <sys/stat.h>

#include <optional>
#include <string>

#include "mover/MoveOutcome.h"
#include "platform/Files.h"

class CClaimedSource;
class CTempEntry;
struct JournalEntry;

// Proof that a source was delivered: its copy has its final name in the destination, durably.
// Only two functions can make one: the durable commit of a copy, and the check of a journal
// record's copy against the source it was made of. The one function that deletes a source,
// CClaimedSource::DeleteDelivered, takes nothing else.
class CDeliveredCopy {
public:
    // Whether the proof is for the file that source describes, as it was copied.
    bool IsOf(const struct stat& source) const { return SameContent(source, m_source); }

private:
    explicit CDeliveredCopy(const struct stat& source) : m_source(source) {}

    // Gives the copy the name it arrives under and makes that name durable.
    friend std::optional<CDeliveredCopy> CommitDurably(CTempEntry& copy, CClaimedSource& source,
                                                       int destinationFd, const std::string& name,
                                                       bool replace, MoveFailure& failure);
    // Finds the copy that a journal record names in the folder destinationFd, and proves it is
    // the copy of the source.
    friend std::optional<CDeliveredCopy> VerifyRecordedCopy(const JournalEntry& entry,
                                                            const CClaimedSource& source,
                                                            int destinationFd);

    struct stat m_source;
};

std::optional<CDeliveredCopy> CommitDurably(CTempEntry& copy, CClaimedSource& source,
                                            int destinationFd, const std::string& name,
                                            bool replace, MoveFailure& failure);
std::optional<CDeliveredCopy> VerifyRecordedCopy(const JournalEntry& entry,
                                                 const CClaimedSource& source, int destinationFd);

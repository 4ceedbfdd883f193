#pragma once

#include <sys/stat.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <vector>

#include "mover/MoveOutcome.h"
#include "mover/MoveRequest.h"

class CClaimedSource;
class CDeliveredCopy;

// Files moved across file systems into the folder open at request.destinationFd, made durable
// together: each copied with its data, permission bits, times and, for root, its owner, the data
// synced, and given its name (or another, as request.onConflict says); then the destination
// folder synced once for them all; only then each source deleted, through the proof of its
// delivery. Each step is written to the source's journal record first, when it has one, so that a
// later cycle can finish or undo what a kill interrupted. The source folder is not synced here:
// its owner syncs it once after its moves, and a deletion that a power cut took back leaves the
// source to be moved again, never a lost file.
class CCopyBatch {
public:
    // Each file waiting in a batch holds three descriptors (its source, its journal record, its
    // copy); 64 of them stay far below a soft limit of 1024 shared with the log, the folder
    // watches and the front end, and already make the folder syncs rare.
    static constexpr std::size_t kMostFiles = 64;
    static constexpr std::uint64_t kMostBytes = std::uint64_t(64) << 20;
    static constexpr std::chrono::seconds kLongest{1};
    // A larger file moves alone, its copy followed as it goes.
    static constexpr off_t kLargestFile = off_t(8) << 20;

    explicit CCopyBatch(const MoveRequest& request);
    ~CCopyBatch();
    CCopyBatch(const CCopyBatch&) = delete;
    CCopyBatch& operator=(const CCopyBatch&) = delete;

    // Whether the entry that status describes may wait in a batch: a link, or a regular file of
    // at most kLargestFile.
    static bool Takes(const struct stat& status);

    // Copies the regular file or symbolic link claimed as source and gives the copy its name; the
    // source stays, claimed by the caller, until Deliver. A source that this process could not
    // delete is not copied at all. False with the step that failed, the copy removed and the
    // source as it was, also when a stop is requested while the data is copied.
    bool Add(CClaimedSource& source, MoveFailure& failure);

    // Whether the batch should be delivered before another file joins it: it holds kMostFiles
    // files or kMostBytes, or its first copy began kLongest ago.
    bool IsFull() const;
    bool IsEmpty() const { return m_copies.empty(); }

    // What became of one source of the batch: delivered (failure.step kNone) and gone, with the
    // copy's name in arrival, or else the step that failed.
    struct Delivery {
        CClaimedSource* source;
        MoveArrival arrival;
        MoveFailure failure;
        bool Delivered() const { return failure.step == MoveStep::kNone; }
    };
    // Makes the names of the batch durable with one sync of the destination folder, then
    // deletes each source, in the order they joined; the batch is empty afterwards.
    std::vector<Delivery> Deliver();

private:
    struct Copy;
    bool CopyAndName(Copy& copy, MoveFailure& failure);
    void DeleteSource(Copy& copy, const CDeliveredCopy& proof, MoveFailure& failure) const;

    const MoveRequest m_request;
    std::vector<std::unique_ptr<Copy>> m_copies;
    std::uint64_t m_bytes = 0;
    std::chrono::steady_clock::time_point m_firstBegun;
};

// Moves the source alone, as a batch of one, on another file system than the folder open at
// request.destinationFd: true when the source is gone, with the copy's name in arrival; else
// false with the step that failed. progress, when given, follows the copy of a regular file.
bool CopyAcrossFileSystems(CClaimedSource& source, const MoveRequest& request, MoveArrival& arrival,
                           MoveFailure& failure);

#pragma once

#include <cstdint>
#include <ctime>
#include <memory>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

#include "mover/CClaimedSource.h"
#include "mover/CStopSignal.h"
#include "mover/JournalRecovery.h"
#include "mover/MoveOutcome.h"
#include "mover/MoveRequest.h"

class CCopyBatch;
class CSettings;
class CEventReporter;
class CFolderPair;
class CMoveJournal;
class ICopyProgress;
struct CCycleMemory;

// What a cycle found, for the worker to plan the pause after it.
struct CycleOutcome {
    int moved = 0;                  // files moved, as the cycle's last event counts them
    std::time_t nextSettledAt = 0;  // first second at which a settling file may move; 0: none
    // The moves that failed, each with the step and the reason.
    std::vector<std::pair<std::string, MoveFailure>> failures;
    // The cycle's last Warning about a folder or a move, with its reason where it has one, for
    // the job's status; empty: none.
    std::string problem;
};

// One scan-and-move cycle over the configured folders, reporting every step. A stop requested
// meanwhile ends it between two files, or abandons the copy under way; a move that completed is
// still reported, with the count of the cut cycle, and an abandoned copy says so.
class CScanCycle {
public:
    // memory carries what one cycle tells the next (conflicts and problems already reported,
    // files watched settle); without it, each cycle starts afresh. progress, when given, follows
    // each copy across file systems.
    CScanCycle(const CSettings& settings, CEventReporter& reporter, CStopSignal stop = {},
               CCycleMemory* memory = nullptr, ICopyProgress* progress = nullptr);
    ~CScanCycle();

    // Runs the cycle; the worker pauses after it whatever it found.
    CycleOutcome Run();

private:
    bool FoldersOnTheirFileSystems(const CFolderPair& folders);
    bool OpenJournal(CMoveJournal& journal);
    void Recover(CFolderPair& folders, CClaimedSource::Movers movers);
    // Moves the matching files of the folders, or of their subfolder at relative; true when it
    // went through them all.
    bool MoveMatches(CFolderPair& folders, CClaimedSource::Movers movers,
                     const std::string& relative);
    bool MoveSubfolders(CFolderPair& folders, CClaimedSource::Movers movers,
                        const std::string& relative, int depth, int topDestinationFd);
    std::string SourcePathOf(const std::string& relative) const;
    bool ReachDestination(CFolderPair& folders, const std::string& relative,
                          const struct stat& file);
    // A folder that could not be read to its end: the source, or its subfolder at relative.
    void ReportUnlisted(const std::string& relative, const std::error_code& listing);
    void ReportFolderNotEntered(const std::string& relative, const std::string& reason);
    void ClearFolderNotEntered(const std::string& relative);
    // A name of the folder being moved as the events give it: its path under the source.
    std::string Shown(const std::string& name) const;
    // A move into the folders' destination, as the settings and this cycle have it.
    MoveRequest Request(const CFolderPair& folders) const;
    // true when the file moved.
    bool MoveOne(const CFolderPair& folders, CClaimedSource& source, bool claimed,
                 MoveFailure failure);
    // Adds the source, claimed to be copied, to the batch under way; false when it failed.
    bool Batch(const CFolderPair& folders, std::unique_ptr<CClaimedSource> source);
    // Delivers the batch under way, if any, and tells each of its files.
    void DeliverBatch();
    void ReportAttempt(const CClaimedSource& source);
    // Tells what became of a move; returns moved.
    bool ReportOutcome(const CFolderPair& folders, const CClaimedSource& source, bool moved,
                       const MoveArrival& arrival, const MoveFailure& failure);
    void PassOverChanging(const CClaimedSource& source);
    void ReportSourceUnreachable(const std::string& reason);
    // A problem of the source, the destination or a file is told each cycle it lasts, as its
    // "try again" says; one of a subfolder only while it is news.
    enum Telling { kEachCycle, kWhileNews };
    void ReportProblem(std::string_view subject, const std::string& warning,
                       const std::string& reason, Telling telling = kEachCycle);
    bool KeptByConflict(const CClaimedSource& source, int destinationFd);
    bool KeptAsUnsafe(const CClaimedSource& source, bool copies);
    void ReportPutBack(const PutBackList& putBack);
    void ReportRecovery(const RecoveryNotes& notes);
    void PassOverPrivate(const CFolderPair& folders, const std::string& name);
    void PassOverLeft(const CClaimedSource& source);
    void PassOver(const std::string& name, const struct stat& status, const std::string& why);
    // Every event of the cycle comes after this one. A batch waiting to be delivered is
    // delivered and told first, so that the events follow the files in their order.
    void BeforeEachReport();
    // The seconds until the next scan, as the texts that promise a retry give them: without a
    // sign, as ScanTime is, so that 4294967295 is not said as -1.
    std::uint32_t RetrySeconds() const;

    const CSettings& m_settings;
    CEventReporter& m_reporter;
    const CStopSignal m_stop;
    CCycleMemory* m_pMemory;
    ICopyProgress* const m_pProgress;
    std::unique_ptr<CCycleMemory> m_ownMemory;
    // The small files copied across file systems, waiting to be made durable together, and
    // their sources, claimed until then.
    std::unique_ptr<CCopyBatch> m_batch;
    const CFolderPair* m_pBatchFolders = nullptr;
    std::vector<std::unique_ptr<CClaimedSource>> m_batched;
    bool m_bLookingReported = false;
    // The subfolder being moved, "a/b/", under both folders; empty at the top.
    std::string m_relative;
    // The count of moves when the destination folder being moved into was reached.
    int m_movedBeforeFolder = 0;
    CycleOutcome m_outcome;
};

#include "mover/CScanCycle.h"

#include <algorithm>
#include <chrono>
#include <optional>
#include <string_view>

#include "config/CSettings.h"
#include "events/CEventReporter.h"
#include "mover/ArrivalName.h"
#include "mover/CClaimedSource.h"
#include "mover/CCopyBatch.h"
#include "mover/CCycleMemory.h"
#include "mover/CDirectorySearch.h"
#include "mover/CFolderPair.h"
#include "mover/CMoveJournal.h"
#include "mover/FailureReason.h"
#include "mover/JournalRecovery.h"
#include "mover/MoveFileDurably.h"
#include "mover/PrivateName.h"
#include "mover/Subfolders.h"
#include "mover/WantedName.h"
#include "platform/Files.h"
#include "platform/SysCalls.h"

namespace {

// The entry claimed afresh in source, the one before it given up first.
CClaimedSource::Claim ClaimEntry(std::unique_ptr<CClaimedSource>& source,
                                 const CFolderPair& folders, const std::string& name,
                                 unsigned char type, CClaimedSource::Settle settle,
                                 CClaimedSource::Movers movers, MoveFailure& failure) {
    source.reset();
    source = std::make_unique<CClaimedSource>(folders.Source(), folders.SourcePromises(), name);
    return source->Begin(type, settle, movers, failure);
}

// The subjects of the problems told from one cycle to the next: a file's is its path under the
// source, which never begins with a "/", so the folders' cannot be taken for a file's.
constexpr std::string_view kSourceSubject = "/source";
constexpr std::string_view kDestinationSubject = "/destination";
constexpr std::string_view kSourceFolderSubject = "/source/";
constexpr std::string_view kDestinationFolderSubject = "/destination/";

// A subfolder as the events name it: "a/b", its path under the source and the destination.
std::string Folder(const std::string& relative) {
    return relative.substr(0, relative.size() - 1);
}

// How long a file that keeps changing is passed over before that is said: a minute, or ten
// settle times, whichever is longer.
std::chrono::seconds HeldBackPatience(unsigned settleTime) {
    return std::max(std::chrono::seconds(60), std::chrono::seconds(settleTime) * 10);
}

}  // namespace

CScanCycle::CScanCycle(const CSettings& settings, CEventReporter& reporter, CStopSignal stop,
                       CCycleMemory* memory, ICopyProgress* progress)
    : m_settings(settings),
      m_reporter(reporter),
      m_stop(stop),
      m_pMemory(memory),
      m_pProgress(progress) {
    if (!m_pMemory) {
        m_ownMemory = std::make_unique<CCycleMemory>();
        m_pMemory = m_ownMemory.get();
    }
}

CScanCycle::~CScanCycle() = default;

CycleOutcome CScanCycle::Run() {
    const std::string source = m_settings.GetSourcePath();
    const std::string destination = m_settings.GetDestinationPath();
    CFolderPair folders;
    switch (folders.Open(source, destination)) {
        case CFolderPair::kSourceUnreachable:
            ReportSourceUnreachable(folders.GetReason());
            return std::move(m_outcome);
        case CFolderPair::kDestinationUnreachable:
            ReportProblem(
                kDestinationSubject,
                CEventReporter::Format("The destination path \"%s\" is not accessible! I will try "
                                       "again in %u seconds.",
                                       destination.c_str(), RetrySeconds()),
                folders.GetReason());
            return std::move(m_outcome);
        case CFolderPair::kOpen:
            break;
    }
    if (m_pMemory->problems.Clear(kDestinationSubject))
        m_reporter.ReportCleared("The destination path \"%s\" is accessible again",
                                 destination.c_str());
    if (!FoldersOnTheirFileSystems(folders)) return std::move(m_outcome);
    // What a mover that was killed left half done is finished or undone first: a copy under a
    // private name, a file copied but its source not yet deleted, a source parked to be deleted.
    CMoveJournal journal;
    const bool copies = folders.AcrossFileSystems();
    OpenJournal(journal);
    if (!copies) journal.MarkRenaming(folders.Source());
    if (!m_settings.IsQuietIdle()) BeforeEachReport();
    const CClaimedSource::Movers movers{journal.IsOpen() ? &journal : nullptr, copies};
    const int destinationFd = folders.Destination();
    bool whole = MoveMatches(folders, movers, "");
    if (whole && m_settings.IsRecursive())
        whole = MoveSubfolders(folders, movers, "", 1, destinationFd);
    if (whole) {
        m_pMemory->conflictNotices.EndCycle();
        m_pMemory->unmovableNotices.EndCycle();
        m_pMemory->settling.EndCycle();
        m_pMemory->problems.EndCycle();
        m_pMemory->heldBack.EndCycle();
    }
    // A quiet cycle that found nothing to report ends as silently as it began.
    if (m_bLookingReported) m_reporter.ReportInformation("%d file(s) moved", m_outcome.moved);
    return std::move(m_outcome);
}

// A folder whose file system went away (unmounted, say) leaves the bare mount point in its
// place: files moved there would fill the file system below and be hidden once it comes back.
bool CScanCycle::FoldersOnTheirFileSystems(const CFolderPair& folders) {
    struct stat source, destination;
    if (!folders.GetStatus(source, destination)) return true;
    CCycleMemory& memory = *m_pMemory;
    if (memory.sourceDevice == 0) memory.sourceDevice = source.st_dev;
    if (memory.destinationDevice == 0) memory.destinationDevice = destination.st_dev;
    const bool sourceMoved = source.st_dev != memory.sourceDevice;
    const bool destinationMoved = destination.st_dev != memory.destinationDevice;
    if (!sourceMoved && !destinationMoved) {
        memory.deviceChangeReported = false;
        return true;
    }
    const std::string path =
        sourceMoved ? m_settings.GetSourcePath() : m_settings.GetDestinationPath();
    m_outcome.problem = CEventReporter::Format(
        sourceMoved ? "The source path \"%s\" is now on another file system"
                    : "The destination path \"%s\" is now on another file system",
        path.c_str());
    if (!memory.deviceChangeReported) {
        memory.deviceChangeReported = true;
        m_reporter.ReportWarning("%s", m_outcome.problem.c_str());
    }
    return false;
}

// Without the journal a move across file systems still goes on, as it always could: a kill
// between its steps may then leave the file in both folders, whole in each.
bool CScanCycle::OpenJournal(CMoveJournal& journal) {
    std::string reason;
    if (journal.Open(reason)) {
        m_pMemory->journalRefusalReported = false;
        return true;
    }
    if (!m_pMemory->journalRefusalReported) {
        m_pMemory->journalRefusalReported = true;
        m_reporter.ReportWarning(
            "%s: unfinished moves cannot be recorded, and files are moved without such records",
            reason.c_str());
    }
    return false;
}

// What a mover that was killed left half done in these folders is finished or undone first: a
// copy under a private name, a file copied but its source not yet deleted, a source parked to be
// deleted.
void CScanCycle::Recover(CFolderPair& folders, CClaimedSource::Movers movers) {
    if (!movers.journal || !movers.copies) return;
    RecoveryNotes notes;
    RecoverJournal(*movers.journal, folders, m_settings.GetDestinationSubfolder(), notes);
    ReportRecovery(notes);
}

// Entries that another mover has claimed, that vanished, that are still settling, that are
// excluded or that a killed mover had delivered already are passed over like folders: they are
// not this cycle's to move or to report. The folders' names and syncs are of the source folder,
// or of the subfolder at relative ("a/b/") under both folders.
bool CScanCycle::MoveMatches(CFolderPair& folders, CClaimedSource::Movers movers,
                             const std::string& relative) {
    m_relative = relative;
    Recover(folders, movers);
    const CClaimedSource::Settle settle{&m_pMemory->settling, m_settings.GetSettleTime()};
    m_movedBeforeFolder = m_outcome.moved;
    CDirectorySearch search;
    std::error_code listing;
    const bool opened =
        search.Open(folders.Source(), SourcePathOf(relative), m_settings.GetWildCard(), listing);
    if (opened && relative.empty() && m_pMemory->problems.Clear(kSourceSubject))
        m_reporter.ReportCleared("The source path \"%s\" is accessible again",
                                 m_settings.GetSourcePath().c_str());
    bool destinationFull = false;
    while (!m_stop.EndsCycle() && !destinationFull && search.Next(listing)) {
        const std::string& name = search.GetFileName();
        if (search.IsDirectory() || IsExcludedName(m_settings, name)) continue;
        if (IsPrivateName(name)) {
            PassOverPrivate(folders, name);
            continue;
        }
        std::unique_ptr<CClaimedSource> source;
        MoveFailure failure;
        CClaimedSource::Claim claim =
            ClaimEntry(source, folders, name, search.GetType(), settle, movers, failure);
        // A mover killed during this very move left its record: what it did is finished, or
        // undone and the file claimed afresh.
        if (claim == CClaimedSource::kClaimed && source->Record().Left()) {
            if (!ReachDestination(folders, relative, source->GetStatus())) continue;
            RecoveryNotes notes;
            const LeftMove left = RecoverLeft(*source, folders.Destination(), notes);
            ReportRecovery(notes);
            if (left == LeftMove::kDelivered) continue;
            if (left == LeftMove::kOtherDestination) {
                PassOverLeft(*source);
                continue;
            }
            claim = ClaimEntry(source, folders, name, search.GetType(), settle, movers, failure);
        }
        if (claim == CClaimedSource::kSettling) {
            PassOverChanging(*source);
            continue;
        }
        if (claim == CClaimedSource::kPassOver) continue;
        if (!ReachDestination(folders, relative, source->GetStatus())) continue;
        const bool claimed = claim == CClaimedSource::kClaimed;
        if ((claimed || claim == CClaimedSource::kOtherKind) &&
            KeptAsUnsafe(*source, movers.copies))
            continue;
        if (claimed && KeptByConflict(*source, folders.Destination())) continue;
        // A full destination would fail every other file the same way, and flood the events.
        const bool moving = claimed && movers.copies && CCopyBatch::Takes(source->GetStatus())
                                ? Batch(folders, std::move(source))
                                : MoveOne(folders, *source, claimed, failure);
        destinationFull = !moving && DestinationFull(m_outcome.failures.back().second);
    }
    // A stop ends the batch too: what it copied and named is delivered. A batch is of one
    // destination folder.
    DeliverBatch();
    m_batch.reset();
    search.Close();
    // The renames of these folders become durable together, before the count tells of them.
    if (m_outcome.moved > m_movedBeforeFolder) {
        std::error_code unsynced;
        SyncFolder(folders.Source(), unsynced);
        SyncFolder(folders.Destination(), unsynced);
    }
    // A folder that cannot be listed, for want of descriptors or a failing disk, must not read
    // as one without files.
    if (listing && !m_stop.EndsCycle()) ReportUnlisted(relative, listing);
    return !m_stop.EndsCycle() && !destinationFull && (!listing || !relative.empty());
}

// The subfolders of the folders at relative, each entered by its name in the folder above and
// never through a link (a link moves as one where it matches), its files moved into the same
// subfolder of the destination, then its own subfolders, down to kMaxFolderDepth. A subfolder
// that Exclude names stays out with all it holds; one that cannot be entered, or lies deeper
// than the bound, is said, and the others go on. False when the cycle was cut short.
bool CScanCycle::MoveSubfolders(CFolderPair& folders, CClaimedSource::Movers movers,
                                const std::string& relative, int depth, int topDestinationFd) {
    CDirectorySearch search;
    std::error_code listing;
    search.Open(folders.Source(), SourcePathOf(relative), "*", listing);
    while (!m_stop.EndsCycle() && search.Next(listing)) {
        const std::string& name = search.GetFileName();
        const unsigned char type = search.GetType();
        if (!IsFolderToEnter(m_settings, name, type)) continue;
        const std::string below = relative + name + "/";
        if (depth > kMaxFolderDepth) {
            if (type == DT_DIR)
                ReportFolderNotEntered(
                    below, CEventReporter::Format(
                               "Folders more than %d levels below the source path are not entered",
                               kMaxFolderDepth));
            continue;
        }
        CFolderPair subfolders;
        const CFolderPair::Below entered = subfolders.OpenBelow(folders, name, topDestinationFd);
        // An entry of unknown kind could not be looked at: it is gone, or is no folder.
        if (entered == CFolderPair::kRefused && type == DT_DIR)
            ReportFolderNotEntered(below, subfolders.GetReason());
        if (entered != CFolderPair::kEntered) continue;
        ClearFolderNotEntered(below);
        if (!MoveMatches(subfolders, movers, below) ||
            !MoveSubfolders(subfolders, movers, below, depth + 1, topDestinationFd))
            return false;
    }
    if (listing && !m_stop.EndsCycle()) ReportUnlisted(relative, listing);
    return !m_stop.EndsCycle();
}

// The path the events give a folder of the source: the source path, or its subfolder at relative.
std::string CScanCycle::SourcePathOf(const std::string& relative) const {
    const std::string source = m_settings.GetSourcePath();
    return relative.empty() ? source : JoinPath(source, Folder(relative));
}

// A file's destination folder is made once a file is to move into it: the subfolder at relative,
// under the date folder of the file's modification time where DestinationSubfolder names one.
// One that cannot be had (a link or a file in its place, a full disk) keeps the files that go
// there in the source, said once while it lasts. The batch under way is of the folder it leaves.
bool CScanCycle::ReachDestination(CFolderPair& folders, const std::string& relative,
                                  const struct stat& file) {
    const std::string dateFolder =
        DateFolderOf(m_settings.GetDestinationSubfolder(), file.st_mtim.tv_sec);
    if (folders.TriedFor(dateFolder)) return folders.ReachDestination(dateFolder);
    DeliverBatch();
    m_batch.reset();
    std::error_code unsynced;
    if (m_outcome.moved > m_movedBeforeFolder) SyncFolder(folders.Destination(), unsynced);
    m_movedBeforeFolder = m_outcome.moved;
    const std::string folder = ArrivalFolderOf(dateFolder, relative);
    const std::string subject = std::string(kDestinationFolderSubject) + folder;
    if (folders.ReachDestination(dateFolder)) {
        if (!folder.empty() && m_pMemory->problems.Clear(subject))
            m_reporter.ReportCleared(
                "The folder \"%s\" of the destination path \"%s\" is usable again", folder.c_str(),
                m_settings.GetDestinationPath().c_str());
        return true;
    }
    // Files of other dates between them have the folder tried again, but told once.
    ReportProblem(subject,
                  CEventReporter::Format("The folder \"%s\" of the destination path \"%s\" "
                                         "cannot be used; its files stay in the source. I will "
                                         "try again in %u seconds.",
                                         folder.c_str(), m_settings.GetDestinationPath().c_str(),
                                         RetrySeconds()),
                  folders.GetReason(), kWhileNews);
    return false;
}

void CScanCycle::ReportUnlisted(const std::string& relative, const std::error_code& listing) {
    const std::string reason = FolderReason(listing, "reading the folder");
    if (relative.empty())
        ReportSourceUnreachable(reason);
    else
        ReportFolderNotEntered(relative, reason);
}

void CScanCycle::ReportFolderNotEntered(const std::string& relative, const std::string& reason) {
    ReportProblem(std::string(kSourceFolderSubject) + relative,
                  CEventReporter::Format("The folder \"%s\" of the source path \"%s\" is not "
                                         "entered. I will try again in %u seconds.",
                                         Folder(relative).c_str(),
                                         m_settings.GetSourcePath().c_str(), RetrySeconds()),
                  reason, kWhileNews);
}

void CScanCycle::ClearFolderNotEntered(const std::string& relative) {
    if (m_pMemory->problems.Clear(std::string(kSourceFolderSubject) + relative)) {
        BeforeEachReport();
        m_reporter.ReportCleared("The folder \"%s\" of the source path \"%s\" is entered again",
                                 Folder(relative).c_str(), m_settings.GetSourcePath().c_str());
    }
}

std::string CScanCycle::Shown(const std::string& name) const {
    return m_relative + name;
}

// A settling file is looked at again when it may have settled; one that keeps changing for long
// is said to, with its wait.
void CScanCycle::PassOverChanging(const CClaimedSource& source) {
    if (m_outcome.nextSettledAt == 0 || source.GetSettledAt() < m_outcome.nextSettledAt)
        m_outcome.nextSettledAt = source.GetSettledAt();
    PassOver(source.GetName(), source.GetStatus(),
             CEventReporter::Format(
                 "it keeps changing, and moves once it has stayed unchanged for %u second(s)",
                 m_settings.GetSettleTime()));
}

// A private name is a mover's, on its way: a source parked to be deleted, which the journal
// finishes or puts back should that mover have been killed.
void CScanCycle::PassOverPrivate(const CFolderPair& folders, const std::string& name) {
    struct stat status;
    if (Sys().fstatat(folders.Source(), name.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0) return;
    PassOver(name, status, "its name is of the form this program gives the files it is moving");
}

// A file whose move into another folder was interrupted is that folder's mover's to finish.
void CScanCycle::PassOverLeft(const CClaimedSource& source) {
    PassOver(source.GetName(), source.GetStatus(),
             "a move of it into another folder was interrupted, and is left to the mover of that "
             "folder");
}

// A file passed over is not passed over silently for ever: once it has waited long, it is said
// why.
void CScanCycle::PassOver(const std::string& name, const struct stat& status,
                          const std::string& why) {
    const long waited =
        m_pMemory->heldBack.PassedOver(status, HeldBackPatience(m_settings.GetSettleTime()));
    if (waited == 0) return;
    BeforeEachReport();
    m_reporter.ReportWarning("File \"%s\" has waited %ld seconds and is not moved: %s",
                             Shown(name).c_str(), waited, why.c_str());
}

void CScanCycle::ReportSourceUnreachable(const std::string& reason) {
    ReportProblem(kSourceSubject,
                  CEventReporter::Format(
                      "The source path \"%s\" is not accessible! I will try again in %u seconds.",
                      m_settings.GetSourcePath().c_str(), RetrySeconds()),
                  reason);
}

// The problem of a folder or a file, told as new or lasting; the job's status shows it with its
// reason, on one line.
// A subfolder nobody will ever fix, told each cycle, would push the rest out of the log's fixed
// size; a cycle quiet when idle stays so while its problem lasts.
void CScanCycle::ReportProblem(std::string_view subject, const std::string& warning,
                               const std::string& reason, Telling telling) {
    m_outcome.problem = warning + (warning.ends_with('.') ? " " : ". ") + "Reason: " + reason;
    const EventNotice notice = m_pMemory->problems.Tell(subject, warning + reason);
    if (telling == kWhileNews) {
        if (notice != EventNotice::kNew) return;
        BeforeEachReport();
    }
    m_reporter.ReportProblem(notice, warning, reason);
}

MoveRequest CScanCycle::Request(const CFolderPair& folders) const {
    return {folders.Destination(), m_stop, m_pProgress, m_settings.GetOnConflict(), m_relative};
}

// A source that could not be claimed (a writer has it, it cannot be read) fails as a move. A move
// that completed while a stop was asked for is reported all the same: the file is in the
// destination, and the log must say so.
bool CScanCycle::MoveOne(const CFolderPair& folders, CClaimedSource& source, bool claimed,
                         MoveFailure failure) {
    ReportAttempt(source);
    MoveArrival arrival;
    const bool moved = claimed && MoveFileDurably(source, Request(folders), arrival, failure);
    return ReportOutcome(folders, source, moved, arrival, failure);
}

// A small file copied across file systems waits in the batch, claimed, until the batch is
// delivered; its events come then, in turn with the other files'. One whose copy failed is told
// at once, after the files before it.
bool CScanCycle::Batch(const CFolderPair& folders, std::unique_ptr<CClaimedSource> source) {
    if (!m_batch) {
        m_batch = std::make_unique<CCopyBatch>(Request(folders));
        m_pBatchFolders = &folders;
    }
    MoveFailure failure;
    if (!m_batch->Add(*source, failure)) {
        ReportAttempt(*source);
        return ReportOutcome(folders, *source, false, {}, failure);
    }
    m_batched.push_back(std::move(source));
    if (m_batch->IsFull()) DeliverBatch();
    return true;
}

// The sources of the batch are let go once told: their claims and records end with them.
void CScanCycle::DeliverBatch() {
    if (!m_batch || m_batch->IsEmpty()) return;
    const std::vector<CCopyBatch::Delivery> deliveries = m_batch->Deliver();
    const std::vector<std::unique_ptr<CClaimedSource>> sources = std::move(m_batched);
    m_batched.clear();
    for (const CCopyBatch::Delivery& delivery : deliveries) {
        ReportAttempt(*delivery.source);
        ReportOutcome(*m_pBatchFolders, *delivery.source, delivery.Delivered(), delivery.arrival,
                      delivery.failure);
    }
}

void CScanCycle::ReportAttempt(const CClaimedSource& source) {
    BeforeEachReport();
    m_reporter.ReportInformation("Attempting to move file \"%s\" to \"%s\"",
                                 Shown(source.GetName()).c_str(),
                                 m_settings.GetDestinationPath().c_str());
}

bool CScanCycle::ReportOutcome(const CFolderPair& folders, const CClaimedSource& source, bool moved,
                               const MoveArrival& arrival, const MoveFailure& failure) {
    const std::string name = Shown(source.GetName());
    const std::string destination = m_settings.GetDestinationPath();
    if (!source.GetPutBackAs().empty()) ReportPutBack({{source.GetName(), source.GetPutBackAs()}});
    if (moved) {
        // A move that failed before tells of its success as of a problem gone.
        const auto report = m_pMemory->problems.Clear(name) ? &CEventReporter::ReportCleared
                                                            : &CEventReporter::ReportInformation;
        (m_reporter.*report)("Successfully moved file \"%s\" to \"%s\"", name.c_str(),
                             destination.c_str());
        // Only OnConflict=rename gives another name; the user must be able to find it.
        if (arrival.name != source.GetName())
            m_reporter.ReportInformation("File \"%s\" arrived as \"%s\"", name.c_str(),
                                         Shown(arrival.name).c_str());
        if (arrival.setIdBitsRefused)
            m_reporter.ReportWarning(
                "File \"%s\" arrived without its set-user-ID and set-group-ID bits: the "
                "destination refused them",
                Shown(arrival.name).c_str());
        ++m_outcome.moved;
        return true;
    }
    m_outcome.failures.emplace_back(name, failure);
    if (failure.step == MoveStep::kStopped) {
        m_reporter.ReportWarning("Moving file \"%s\" was abandoned at shutdown; it stays in \"%s\"",
                                 name.c_str(), m_settings.GetSourcePath().c_str());
        return false;
    }
    const std::string warning = CEventReporter::Format(
        "Failed to move file \"%s\" to destination path \"%s\". Will try again in %u second(s)",
        name.c_str(), destination.c_str(), RetrySeconds());
    const std::string reason =
        failure.step == MoveStep::kDestination ? folders.GetReason() : FailureReason(failure);
    ReportProblem(name, warning, reason);
    return false;
}

// With OnConflict=skip, or newer and a destination file at least as recent, the file stays in
// the source; that is said once per file, and again only once it has changed.
bool CScanCycle::KeptByConflict(const CClaimedSource& source, int destinationFd) {
    if (!DestinationKeepsItsFile(m_settings.GetOnConflict(), source.GetName(), source.GetStatus(),
                                 destinationFd))
        return false;
    if (m_pMemory->conflictNotices.IsNew(Shown(source.GetName()),
                                         CFileNotices::Stamp::Content(source.GetStatus()))) {
        BeforeEachReport();
        const std::string destination = m_settings.GetDestinationPath();
        m_reporter.ReportWarning("File \"%s\" already exists in \"%s\"; not moved",
                                 Shown(source.GetName()).c_str(), destination.c_str());
    }
    return true;
}

// FIFOs, sockets and devices never move. Nor, within one file system, does a set-user-ID or
// set-group-ID file with more than one link: the rename would hand the destination a file whose
// other name someone else may keep and change. Each is said once, not at every cycle.
bool CScanCycle::KeptAsUnsafe(const CClaimedSource& source, bool copies) {
    const struct stat& status = source.GetStatus();
    const bool otherKind = !S_ISREG(status.st_mode) && !S_ISLNK(status.st_mode);
    const bool linkedSetId = !copies && S_ISREG(status.st_mode) && status.st_nlink > 1 &&
                             (status.st_mode & (S_ISUID | S_ISGID)) != 0;
    if (!otherKind && !linkedSetId) return false;
    if (!m_pMemory->unmovableNotices.IsNew(Shown(source.GetName()),
                                           CFileNotices::Stamp::Identity(status)))
        return true;
    BeforeEachReport();
    m_reporter.ReportWarning(otherKind ? "File \"%s\" is not a regular file or a link; not moved"
                                       : "File \"%s\" is set-user-ID or set-group-ID and has "
                                         "other links; not moved",
                             Shown(source.GetName()).c_str());
    return true;
}

void CScanCycle::ReportPutBack(const PutBackList& putBack) {
    for (const auto& [name, putAs] : putBack) {
        BeforeEachReport();
        m_reporter.ReportWarning("File \"%s\" could not go back under its name and is now \"%s\"",
                                 Shown(name).c_str(), Shown(putAs).c_str());
    }
}

void CScanCycle::ReportRecovery(const RecoveryNotes& notes) {
    for (const std::string& name : notes.discarded) {
        BeforeEachReport();
        m_reporter.ReportWarning(
            "The record of an unfinished move of \"%s\" was discarded: it leads outside the "
            "source and destination folders",
            Shown(name).c_str());
    }
    ReportPutBack(notes.putBack);
}

std::uint32_t CScanCycle::RetrySeconds() const {
    return m_settings.GetScanTime();
}

// Every event of the cycle comes after this: a waiting batch is delivered and told first, so that
// the events keep the order of the files, and the first event of all is "Looking for".
void CScanCycle::BeforeEachReport() {
    DeliverBatch();
    if (m_bLookingReported) return;
    m_bLookingReported = true;
    m_reporter.ReportInformation("Looking for \"%s\" in \"%s\"", m_settings.GetWildCard().c_str(),
                                 m_settings.GetSourcePath().c_str());
}

#include "mover/CScanCycle.h"

#include "config/CSettings.h"
#include "events/CEventReporter.h"
#include "mover/ArrivalName.h"
#include "mover/CConflictNotices.h"
#include "mover/CDirectorySearch.h"
#include "mover/CEntryRecords.h"
#include "mover/CFolderPair.h"
#include "mover/CMoveRecord.h"
#include "mover/CSourceWatch.h"
#include "mover/MoveFileDurably.h"
#include "mover/WantedName.h"
#include "platform/Files.h"

namespace {

void ReportSourceUnreachable(CEventReporter& reporter, const std::string& source, int scanTime) {
    reporter.ReportWarning(
        "The source path \"%s\" is not accessible! I will try again in %d seconds.", source.c_str(),
        scanTime);
}

}  // namespace

CycleOutcome CScanCycle::Run() {
    const std::string source = m_settings.GetSourcePath();
    const std::string destination = m_settings.GetDestinationPath();
    const int scanTime = static_cast<int>(m_settings.GetScanTime());
    CFolderPair folders;
    switch (folders.Open(source, destination)) {
        case CFolderPair::kSourceUnreachable:
            ReportSourceUnreachable(m_reporter, source, scanTime);
            return {};
        case CFolderPair::kDestinationUnreachable:
            m_reporter.ReportWarning(
                "The destination path \"%s\" is not accessible! I will try again in %d seconds.",
                destination.c_str(), scanTime);
            return {};
        case CFolderPair::kOpen:
            break;
    }
    // What a mover that was killed held under private names would otherwise stay for good, and
    // the files it had copied but not yet deleted would be delivered twice.
    CEntryRecords::RemoveLeftovers({folders.Source(), folders.Destination()});
    CMoveRecord::FinishAll(folders.Source());
    if (!m_settings.IsQuietIdle()) ReportLookingFor();
    int count = 0;
    MoveMatches(folders, count);
    // The renames of this cycle become durable together, before the count tells of them.
    if (count > 0) {
        SyncFolder(folders.Source());
        SyncFolder(folders.Destination());
    }
    const CycleOutcome outcome{count, m_nextSettledAt};
    if (m_stop.Requested()) return outcome;
    if (m_pNotices) m_pNotices->EndCycle();
    // A quiet cycle that found nothing to report ends as silently as it began.
    if (m_bLookingReported) m_reporter.ReportInformation("%d file(s) moved", count);
    return outcome;
}

// Entries that another mover has claimed, that vanished, that are still settling, that are
// excluded or that a killed mover had delivered already are passed over like folders: they are
// not this cycle's to move or to report.
void CScanCycle::MoveMatches(const CFolderPair& folders, int& count) {
    const std::string destination = m_settings.GetDestinationPath();
    const int scanTime = static_cast<int>(m_settings.GetScanTime());
    // A mover that copies may take over a file that another one, killed during this cycle, had
    // delivered already; the record of that move is looked up before each file is copied.
    const bool copies = folders.AcrossFileSystems();
    CDirectorySearch search;
    std::error_code listing;
    int more = search.FindFile(folders.Source(), m_settings.GetSourcePath(),
                               m_settings.GetWildCard(), listing);
    while (more && !m_stop.Requested()) {
        more = search.FindNextFile(listing);
        const std::string& name = search.GetFileName();
        if (search.IsDirectory() || IsExcludedName(m_settings, name)) continue;
        CSourceWatch watch(folders.Source(), name);
        const CSourceWatch::Claim claim = watch.Begin(search.GetType(), m_settings.GetSettleTime());
        if (claim == CSourceWatch::kSettling &&
            (m_nextSettledAt == 0 || watch.GetSettledAt() < m_nextSettledAt))
            m_nextSettledAt = watch.GetSettledAt();
        if (claim == CSourceWatch::kPassOver || claim == CSourceWatch::kSettling) continue;
        if (claim == CSourceWatch::kClaimed && copies && CMoveRecord::Finish(watch)) continue;
        if (claim == CSourceWatch::kClaimed && KeptByConflict(watch, folders.Destination()))
            continue;
        ReportLookingFor();
        m_reporter.ReportInformation("Attempting to move file \"%s\" to \"%s\"", name.c_str(),
                                     destination.c_str());
        std::string arrivedAs;
        const int moved = claim == CSourceWatch::kClaimed &&
                          MoveFileDurably(watch, folders.Destination(), m_stop,
                                          m_settings.GetOnConflict(), arrivedAs);
        if (m_stop.Requested()) {
            count += moved;
            break;
        }
        if (moved) {
            m_reporter.ReportInformation("Successfully moved file \"%s\" to \"%s\"", name.c_str(),
                                         destination.c_str());
            // Only OnConflict=rename gives another name; the user must be able to find it.
            if (arrivedAs != name)
                m_reporter.ReportInformation("File \"%s\" arrived as \"%s\"", name.c_str(),
                                             arrivedAs.c_str());
            ++count;
        } else {
            m_reporter.ReportWarning(
                "Failed to move file \"%s\" to destination path \"%s\". Will try again in %d "
                "second(s)",
                name.c_str(), destination.c_str(), scanTime);
        }
    }
    search.Close();
    // A folder that cannot be listed, for want of descriptors or a failing disk, must not read
    // as one without files.
    if (listing && !m_stop.Requested())
        ReportSourceUnreachable(m_reporter, m_settings.GetSourcePath(), scanTime);
}

// With OnConflict=skip, or newer and a destination file at least as recent, the file stays in
// the source; that is said once per file, and again only once it has changed.
bool CScanCycle::KeptByConflict(const CSourceWatch& watch, int destinationFd) {
    if (!DestinationKeepsItsFile(m_settings.GetOnConflict(), watch.GetName(), watch.GetStatus(),
                                 destinationFd))
        return false;
    if (!m_pNotices || m_pNotices->IsNew(watch.GetName(), watch.GetStatus())) {
        ReportLookingFor();
        const std::string destination = m_settings.GetDestinationPath();
        m_reporter.ReportWarning("File \"%s\" already exists in \"%s\"; not moved",
                                 watch.GetName().c_str(), destination.c_str());
    }
    return true;
}

void CScanCycle::ReportLookingFor() {
    if (m_bLookingReported) return;
    m_bLookingReported = true;
    m_reporter.ReportInformation("Looking for \"%s\" in \"%s\"", m_settings.GetWildCard().c_str(),
                                 m_settings.GetSourcePath().c_str());
}

int CScanCycle::MoveOneFile(const std::string& name) {
    CFolderPair folders;
    if (folders.Open(m_settings.GetSourcePath(), m_settings.GetDestinationPath()) !=
        CFolderPair::kOpen)
        return 0;
    CSourceWatch watch(folders.Source(), name);
    std::string arrivedAs;
    return watch.Begin(DT_UNKNOWN, m_settings.GetSettleTime()) == CSourceWatch::kClaimed &&
           MoveFileDurably(watch, folders.Destination(), m_stop, m_settings.GetOnConflict(),
                           arrivedAs);
}

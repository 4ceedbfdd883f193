/*
 * Opens a source and a destination folder and holds their descriptors and states for the steps
 * that follow. Open serves the pair at the top; OpenBelow sets up a pair for a subfolder, entering
 * its source side only and pointing back to its parent. ReachDestination opens the destination
 * side when asked, climbing through the parents first. Failures leave their cause in m_error or
 * m_problem, from which GetReason makes its answer.
 */
#include "mover/CFolderPair.h"

#include <errno.h>
#include <sys/stat.h>

#include "mover/FailureReason.h"
#include "mover/Subfolders.h"
#include "platform/Files.h"
#include "platform/PathExists.h"
#include "platform/SysCalls.h"

namespace {

// To be called straight after the failed call, before another one can change errno.
std::error_code LastError() {
    return std::error_code(errno, std::generic_category());
}

}  // namespace

CFolderPair::Reach CFolderPair::Open(const std::string& source, const std::string& destination) {
    m_source.Reset(OpenFolderToList(source));
    if (!m_source.IsOpen()) {
        m_error = LastError();
        return kSourceUnreachable;
    }
    m_sourcePromises = PromisesOf(m_source.Get());
    if (!PathExists(destination)) {
        m_error = LastError();
        return kDestinationUnreachable;
    }
    m_destination.Reset(OpenFolderToWriteIn(destination));
    if (!m_destination.IsOpen()) m_error = LastError();
    m_bothStatted = m_destination.IsOpen() && Sys().fstat(m_source.Get(), &m_sourceStatus) == 0 &&
                    Sys().fstat(m_destination.Get(), &m_destinationStatus) == 0;
    return SameFolder() ? kDestinationUnreachable : kOpen;
}

CFolderPair::Below CFolderPair::OpenBelow(CFolderPair& parent, const std::string& name,
                                          int topDestinationFd) {
    m_pParent = &parent;
    m_name = name;
    m_sourcePromises = parent.m_sourcePromises;
    // The default of true suits the top pair, whose destination Open handles; here nothing is open
    // yet.
    m_bDestinationReached = false;
    m_source = OpenSubfolderToList(parent.Source(), name, m_error);
    if (!m_source.IsOpen()) return kRefused;
    struct stat topDestination;
    if (Sys().fstat(m_source.Get(), &m_sourceStatus) != 0) {
        m_error = LastError();
        return kRefused;
    }
    // With /a as source and /a/done as destination, the walk would otherwise enter done and take
    // delivered files for new ones.
    if (Sys().fstat(topDestinationFd, &topDestination) == 0 &&
        SameFile(m_sourceStatus, topDestination))
        return kDestinationItself;
    // A rename cannot leave its file system, and the cycle chose to rename or copy by the
    // folders it opened.
    struct stat above;
    if (Sys().fstat(parent.Source(), &above) == 0 && m_sourceStatus.st_dev != above.st_dev) {
        m_problem = "It is on another file system than the folder above it";
        return kRefused;
    }
    return kEntered;
}

bool CFolderPair::ReachDestination(const std::string& dateFolder) {
    // A failure is remembered like a success, so the same date folder is not tried again for each
    // file.
    if (m_bDestinationTried && dateFolder == m_dateFolder) return m_bDestinationReached;
    m_bDestinationTried = true;
    m_dateFolder = dateFolder;
    m_dated.Reset();
    if (m_pParent) {
        // What an earlier date folder left here would otherwise show up as the reason for this
        // one.
        m_problem.clear();
        m_error.clear();
        m_bDestinationReached = OpenDestinationBelow(dateFolder);
    } else if (!dateFolder.empty() && m_destination.IsOpen()) {
        std::error_code error;
        m_dated = OpenDestinationPath(m_destination.Get(), dateFolder, error);
        m_bDestinationReached = m_dated.IsOpen();
        if (!m_bDestinationReached) m_error = error;
    } else {
        // The cycle's destination, or the reason it could not be opened, stays as Open left it.
        m_bDestinationReached = dateFolder.empty();
    }
    if (m_error == std::errc::too_many_symbolic_link_levels)
        m_problem = "A symbolic link is in its place, which is never followed";
    return m_bDestinationReached;
}

// For b inside a and "2026/03", b asks a, a asks the top pair, which opens 2026/03; then a is
// opened in it, and b in a. The parent goes first because its Destination() changes with the date
// folder.
bool CFolderPair::OpenDestinationBelow(const std::string& dateFolder) {
    m_destination.Reset();
    if (!m_pParent->ReachDestination(dateFolder)) {
        m_problem = m_pParent->GetReason();
        return false;
    }
    m_destination =
        OpenDestinationSubfolder(m_pParent->Destination(), m_name, m_sourceStatus, m_error);
    if (!m_destination.IsOpen()) return false;
    if (Sys().fstat(m_destination.Get(), &m_destinationStatus) != 0) {
        m_error = LastError();
        m_destination.Reset();
        return false;
    }
    // Under the top pair this compares with the cycle's destination, not the date folder, whose
    // state is not kept.
    if (m_destinationStatus.st_dev != m_pParent->m_destinationStatus.st_dev) {
        m_problem = "It is on another file system than the folder above it";
        m_destination.Reset();
        return false;
    }
    m_bothStatted = true;
    return true;
}

std::string CFolderPair::GetReason() const {
    if (!m_problem.empty()) return m_problem;
    // Asked before m_error is used, since Open sets no error when both folders are the same.
    if (SameFolder()) return "It is the source folder itself";
    return FolderReason(m_error);
}

// Also through ".", a link or a bind mount: moving a folder's files onto themselves would
// achieve nothing at best.
bool CFolderPair::SameFolder() const {
    return m_bothStatted && SameFile(m_sourceStatus, m_destinationStatus);
}

// Also false while either state is unknown, as in a subfolder whose destination has not been
// reached yet.
bool CFolderPair::AcrossFileSystems() const {
    return m_bothStatted && m_sourceStatus.st_dev != m_destinationStatus.st_dev;
}

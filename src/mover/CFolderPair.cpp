#include "mover/CFolderPair.h"

#include <errno.h>
#include <sys/stat.h>

#include "mover/FailureReason.h"
#include "platform/Files.h"
#include "platform/PathExists.h"
#include "platform/SysCalls.h"

namespace {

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

std::string CFolderPair::GetReason() const {
    if (SameFolder()) return "It is the source folder itself";
    return FolderReason(m_error);
}

// Also through ".", a link or a bind mount: moving a folder's files onto themselves would
// achieve nothing at best.
bool CFolderPair::SameFolder() const {
    return m_bothStatted && SameFile(m_sourceStatus, m_destinationStatus);
}

bool CFolderPair::AcrossFileSystems() const {
    return m_bothStatted && m_sourceStatus.st_dev != m_destinationStatus.st_dev;
}

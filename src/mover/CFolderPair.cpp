#include "mover/CFolderPair.h"

#include <sys/stat.h>

#include "platform/Files.h"
#include "platform/PathExists.h"
#include "platform/SysCalls.h"

CFolderPair::Reach CFolderPair::Open(const std::string& source, const std::string& destination) {
    m_source.Reset(OpenFolderToList(source));
    if (!m_source.IsOpen()) return kSourceUnreachable;
    if (!PathExists(destination)) return kDestinationUnreachable;
    m_destination.Reset(OpenFolderToWriteIn(destination));
    m_bothStatted = m_destination.IsOpen() && Sys().fstat(m_source.Get(), &m_sourceStatus) == 0 &&
                    Sys().fstat(m_destination.Get(), &m_destinationStatus) == 0;
    return SameFolder() ? kDestinationUnreachable : kOpen;
}

// Also through ".", a link or a bind mount: moving a folder's files onto themselves would
// achieve nothing at best.
bool CFolderPair::SameFolder() const {
    return m_bothStatted && SameFile(m_sourceStatus, m_destinationStatus);
}

bool CFolderPair::AcrossFileSystems() const {
    return m_bothStatted && m_sourceStatus.st_dev != m_destinationStatus.st_dev;
}

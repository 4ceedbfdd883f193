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
    return SameFolder() ? kDestinationUnreachable : kOpen;
}

bool CFolderPair::StatBoth(struct stat& source, struct stat& destination) const {
    return m_destination.IsOpen() && Sys().fstat(m_source.Get(), &source) == 0 &&
           Sys().fstat(m_destination.Get(), &destination) == 0;
}

// Also through ".", a link or a bind mount: moving a folder's files onto themselves would
// achieve nothing at best.
bool CFolderPair::SameFolder() const {
    struct stat source, destination;
    return StatBoth(source, destination) && SameFile(source, destination);
}

bool CFolderPair::AcrossFileSystems() const {
    struct stat source, destination;
    return StatBoth(source, destination) && source.st_dev != destination.st_dev;
}

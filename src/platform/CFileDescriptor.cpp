/*
 * Swaps the descriptor held for another, closing the old one first.
 */
#include "platform/CFileDescriptor.h"

#include "platform/SysCalls.h"

void CFileDescriptor::Reset(int fd) {
    if (m_fd >= 0) Sys().close(m_fd);
    m_fd = fd;
}

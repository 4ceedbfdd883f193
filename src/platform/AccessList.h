#pragma once

#include <sys/types.h>

#include <system_error>

// Gives the file open at copyFd the access control list of the file open at sourceFd, whose
// permission bits mode the copy already has. With a list, the group bits stand for the list's
// mask, not for what the file's group may do: where the copy cannot hold the list, its group bits
// are cut down to the group's own entry instead, so that the copy never grants more than the
// file did. A file without a list leaves the copy without one too, whatever the copy's folder
// would have it inherit. False with the reason in error on failure.
bool CopyAccessList(int sourceFd, int copyFd, mode_t mode, std::error_code& error);

#pragma once

#include <string>

// The existence test: nonzero when path names anything that exists, a file or a folder.
int PathExists(const std::string& path);

// Nonzero when path names a regular file or a folder, through symlinks: nothing whose opening
// or reading waits for a writer or a device, as a FIFO's or a terminal's does.
int IsFileOrFolder(const std::string& path);

#pragma once

#include <string>

// The existence test: true when path names anything that exists, a file or a folder.
bool PathExists(const std::string& path);

// True when path names a regular file or a folder, through symlinks: nothing whose opening
// or reading waits for a writer or a device, as a FIFO's or a terminal's does.
bool IsFileOrFolder(const std::string& path);

// Why the file at path gives nothing to read, as the system says it with the step that failed
// ("Permission denied (opening the file)", "Is a directory (reading the file)"); empty when it
// opens and reads.
std::string WhyUnreadable(const std::string& path);

#pragma once

#include <string>

// Moves the entry name from sourceFolder into destinationFolder, replacing an entry of that
// name there: a rename within one file system, else a copy made durable under its final name
// before the source is deleted. A file another process holds open for writing is not moved.
// 1 on success; 0 on failure, with the source where it was.
int MoveFileDurably(const std::string& sourceFolder, const std::string& destinationFolder,
                    const std::string& name);

#pragma once

#include <string>

// Makes path absolute against the current directory by text alone: "." and ".." segments are
// resolved, repeated "/" folded, symlinks not followed. 0 when the current directory is
// unknown or the result would not fit in PATH_MAX bytes with its terminator.
int GetFullPath(const std::string& path, std::string& fullPath);

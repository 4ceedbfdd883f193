#pragma once

#include <string>
#include <vector>

// The folders on the way to path, from "/" down to path itself once symlinks are resolved,
// that other users may change: writable by others, or by a group other than root's, without the
// sticky bit to stop them renaming or replacing what others put there; or, above path, owned by a
// user other than root and this process's. A path that does not exist yet comes last when others
// may create it (the nearest folder that exists is theirs, or writable by others even with the
// sticky bit).
std::vector<std::string> FoldersOthersMayChange(const std::string& path);

// True when a and b both name an existing folder and it is the same one (same device and
// inode once symlinks are followed), however each is spelt or mounted.
bool SameFolder(const std::string& a, const std::string& b);

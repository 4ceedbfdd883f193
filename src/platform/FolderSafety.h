#pragma once

#include <string>
#include <vector>

// The folders on the way to path, from "/" down to path itself once symlinks are resolved,
// that users other than the owner may change without the sticky bit to stop them renaming or
// replacing what others put there: writable by others, or by a group other than root's. Empty
// when path does not exist.
std::vector<std::string> FoldersOthersMayChange(const std::string& path);

// Nonzero when a and b both name an existing folder and it is the same one (same device and
// inode once symlinks are followed), however each is spelt or mounted.
int SameFolder(const std::string& a, const std::string& b);

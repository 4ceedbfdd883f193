#pragma once

#include <string>

// Moves the file at path, a link itself rather than what it leads to, into the user's trash as
// the freedesktop trash keeps it: the file in $XDG_DATA_HOME/Trash/files (~/.local/share/Trash
// without that variable) under a name of its own there, and beside it in info that name with
// ".trashinfo", which holds the file's absolute path and the time, so that a file manager can
// put it back. false with the reason when there is no home folder, or the trash is on another
// file system than the file: a rename cannot cross one, and a copy would not be the same file.
bool MoveToTrash(const std::string& path, std::string& reason);

// The path as a .trashinfo's Path key holds it: bytes other than letters, digits, "/" and
// "-._~" percent-encoded.
std::string TrashInfoPath(const std::string& path);

#pragma once

#include <string>

// Small text files the user keeps, such as configurations, read and replaced whole. Neither
// follows a symbolic link at the file's own name.

// The whole content of the regular file at path into text; an absent file gives empty text and
// true. false with error set ("Unable to read "PATH": REASON") otherwise.
bool ReadFileText(const std::string& path, std::string& text, std::string& error);

// Replaces the file at path with text, or creates it: written under a temporary name in the
// same folder, synced, renamed over the file and the folder synced, so that a reader meets the
// old content whole or the new one whole, also after a power cut. The new file keeps the
// permissions of the one it replaces (new: 0644 less the umask). false with error set
// ("Unable to write "PATH": REASON") when anything fails; the old file is then untouched and
// the temporary one gone.
bool ReplaceFileText(const std::string& path, const std::string& text, std::string& error);

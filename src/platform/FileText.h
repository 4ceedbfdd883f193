#pragma once

#include <string>

// Small text files the user keeps, such as configurations, read and replaced whole. Neither
// follows a symbolic link at the file's own name.

// The whole content of the regular file at path into text; an absent file gives empty text and
// true. false with error set ("Unable to read "PATH": REASON") otherwise.
bool ReadFileText(const std::string& path, std::string& text, std::string& error);

// Replaces the file at path with text, or creates it: written under a temporary name in the
// same folder, synced, renamed over the file and the folder synced, so that a reader meets the
// old content whole or the new one whole, also after a power cut. The new file has the owner,
// group, permissions and access control list of the one it replaces before a byte of the text
// is in it, and grants no more than the old one's owner had before that (new: 0644 less the
// umask). What cannot be kept, the owner or the group that only root or a member of the group
// may give, is said in notice ("Saved "PATH" without its group "G", ...: REASON"); a group not
// kept takes its rights and the access control list with it. false with error set ("Unable to
// write "PATH": REASON") when anything fails; the old file is then untouched and the temporary
// one gone.
bool ReplaceFileText(const std::string& path, const std::string& text, std::string& error,
                     std::string& notice);

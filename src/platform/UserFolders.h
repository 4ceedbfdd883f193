#pragma once

#include <string>

// The user's configuration folder: $XDG_CONFIG_HOME, else ~/.config; empty when neither
// variable names an absolute path.
std::string GetConfigHome();

// The folder and its missing parents, as mkdir -p does (mode 0755 less the umask). True on
// success; false with errno set on failure.
bool MakeFolders(const std::string& folder);

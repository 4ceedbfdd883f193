#pragma once

#include <string>

struct CCommandLineInfo;

// The desktop's autostart entry for one configuration: an XDG autostart file in
// $XDG_CONFIG_HOME/autostart (~/.config without that variable) that starts the program with that
// configuration at login. Its name holds the configuration file's name and a hash of its
// absolute path, so that two configurations of one name have an entry each; its
// X-Sorvane-Configuration key holds that path, so that only this program's own entry for the
// configuration is ever removed.

// --install-autostart: checks the configuration as a start would, then writes the entry for
// this binary. A path that holds a control character is refused: a desktop may read the entry
// by rules of its own. Says what it did on standard output; the exit status, 0 or 1.
int InstallAutostart(const CCommandLineInfo& commandLine);

// --remove-autostart: removes the entry, if there is one and this program wrote it for this
// configuration. Says what it did on standard output; the exit status, 0 or 1.
int RemoveAutostart(const CCommandLineInfo& commandLine);

// The entry's path for a configuration file's absolute path; empty without a home folder.
// sorvane-NAME-HASH.desktop: NAME the file's name without ".ini", each byte that a desktop file
// ID may not hold made "_", HASH 16 hex digits of the path's 64-bit FNV-1a hash.
std::string GetAutostartEntryPath(const std::string& configurationPath);

// The entry's text: the binary started with the configuration, each quoted as the Exec key
// wants, and every value escaped as a desktop entry's string values are, so that no byte of a
// path can end its line or start another key.
std::string MakeAutostartEntry(const std::string& binary, const std::string& configurationPath);

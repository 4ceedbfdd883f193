#pragma once

#include <string>

struct CCommandLineInfo;

// The desktop's autostart entry for one configuration: an XDG autostart file,
// $XDG_CONFIG_HOME/autostart/sorvane-NAME.desktop (~/.config without that variable), NAME being
// the configuration file's name without ".ini", which starts the program with that
// configuration at login.

// --install-autostart: checks the configuration as a start would, then writes the entry for
// this binary. Says what it did on standard output; the exit status, 0 or 1.
int InstallAutostart(const CCommandLineInfo& commandLine);

// --remove-autostart: removes the entry, if there is one. Says what it did on standard output;
// the exit status, 0 or 1.
int RemoveAutostart(const CCommandLineInfo& commandLine);

// The entry's path for a configuration file's absolute path; empty without a home folder.
std::string GetAutostartEntryPath(const std::string& configurationPath);

// The entry's text: the binary started with the configuration, each quoted as the desktop
// entry format wants.
std::string MakeAutostartEntry(const std::string& binary, const std::string& configurationPath);

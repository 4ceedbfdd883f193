#pragma once

#include <string>
#include <utility>
#include <vector>

// Keys of the [General] section and the values to give them, in the order to add them.
using IniValues = std::vector<std::pair<std::string, std::string>>;

// The INI text with the values set in its first [General] section, as CIniFile reads it: every
// other line, byte and section stays as it is. A key already there keeps its line, its spelling
// and what stands before "="; only its value changes. Missing keys go after the section's last
// key, each on a line of its own; a text without the section gets one at its end. A value the
// reader would trim or unquote is written in double quotes, so that it reads back as given. New
// lines end as the text's first line does ("\r\n" or "\n").
std::string UpdatedIniText(const std::string& text, const IniValues& values);

// Sets the values in the configuration file at path (a new file when there is none) and
// replaces it atomically, unless the program would refuse to start with the result: then false
// with the message the start would show, and the file stays as it was. A value holding a line
// break or a zero byte, which no INI line can carry, is refused too; so is a file that cannot
// be read or written, with the reason. A symbolic link at path is read once, and the file it
// names is the one read and replaced, in its own folder: the link stays. The file keeps its
// owner, group, permissions and access control list; what it cannot keep is said in notice,
// empty otherwise.
bool UpdateIniFile(const std::string& path, const IniValues& values, std::string& error,
                   std::string& notice);

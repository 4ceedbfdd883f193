#pragma once

#include <string>
#include <vector>

// The user's jobs: one configuration file each, NAME.ini, in the folder sorvane of the user's
// configuration folder, for the chooser that starts the program from the desktop's menu.

struct JobEntry {
    std::string name;  // the file's name without ".ini"
    std::string path;
    std::string sourcePath;
    std::string destinationPath;
};

// The job's name of the configuration file at path: the file's name without ".ini".
std::string JobNameOf(const std::string& path);

// $XDG_CONFIG_HOME/sorvane (~/.config/sorvane); empty when there is no home folder.
std::string GetJobFolder();

// The regular files NAME.ini in the folder, by name in byte order, also where NAME.ini is a
// symbolic link to a job kept elsewhere; hidden files are passed over. Empty when the folder
// does not exist or cannot be read.
std::vector<JobEntry> ListJobs(const std::string& folder);

// Whether name can name a new job's file: not empty, no "/", no control character, not
// starting with "." (hidden, or the folder itself), and short enough for a file name with
// ".ini". false with the reason otherwise.
bool IsValidJobName(const std::string& name, std::string& refusal);

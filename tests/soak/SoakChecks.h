#pragma once

#include <map>
#include <set>
#include <string>
#include <vector>

#include "Checksum.h"

// Every created file is in exactly one of the folders (or their subfolders), whole; nothing else
// is there but folders. Names are paths relative to the folder ("tree-1/soak-000001.dat"). Returns
// one line per problem; whole, when given, receives the names found whole exactly once.
std::vector<std::string> CheckFolders(const std::vector<std::string>& folders,
                                      const std::map<std::string, Checksum>& expected,
                                      std::set<std::string>* whole = nullptr);

// The cyclic log at path has a well-formed header for this width and count, and the file holds
// only whole records that agree with it. Returns one line per problem.
std::vector<std::string> CheckCyclicLog(const std::string& path, int width, int count);

#pragma once

#include <string>

// The existence test: nonzero when path names anything that exists, a file or a folder.
int PathExists(const std::string& path);

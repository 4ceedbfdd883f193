#pragma once

#include <string>

// folder "/" name, as they stand: nothing is added or removed besides the one separator.
std::string JoinPath(const std::string& folder, const std::string& name);

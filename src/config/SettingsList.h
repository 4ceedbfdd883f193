#pragma once

#include <string>
#include <utility>
#include <vector>

class CSettings;

// Every setting as its key in the [General] section and its value as the program took it, in
// the order the configuration file documents them. The one place that names them all, so that
// a key added to the settings is added here once.
std::vector<std::pair<std::string, std::string>> ListSettings(const CSettings& settings);

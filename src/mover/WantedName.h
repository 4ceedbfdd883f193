#pragma once

#include <string_view>

class CSettings;

// Whether a name in the source folder is one to move: it matches the WildCard and none of the
// Exclude patterns.
bool IsWantedName(const CSettings& settings, std::string_view name);

#pragma once

#include <string_view>

class CSettings;

// Whether a name in the source folder is one to move: it matches a pattern of the WildCard and
// none of the Exclude patterns.
bool IsWantedName(const CSettings& settings, std::string_view name);

// Whether a name matches one of the Exclude patterns: for names a search by the WildCard found.
bool IsExcludedName(const CSettings& settings, std::string_view name);

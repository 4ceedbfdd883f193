#include "mover/WantedName.h"

#include "config/CSettings.h"
#include "mover/WildcardMatch.h"

bool IsWantedName(const CSettings& settings, std::string_view name) {
    return MatchesWildcard(settings.GetWildCard(), name) && !IsExcludedName(settings, name);
}

bool IsExcludedName(const CSettings& settings, std::string_view name) {
    for (const std::string& pattern : settings.GetExcludePatterns())
        if (MatchesWildcard(pattern, name)) return true;
    return false;
}

#include "mover/WantedName.h"

#include "config/CSettings.h"
#include "mover/WildcardMatch.h"

bool IsWantedName(const CSettings& settings, std::string_view name) {
    if (!MatchesWildcard(settings.GetWildCard(), name)) return false;
    for (const std::string& pattern : settings.GetExcludePatterns())
        if (MatchesWildcard(pattern, name)) return false;
    return true;
}

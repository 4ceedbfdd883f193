/*
 * Tests names against the settings' pattern lists; an Exclude match overrides a WildCard match,
 * and an empty Exclude list excludes nothing.
 */
#include "mover/WantedName.h"

#include "config/CSettings.h"
#include "mover/WildcardMatch.h"

bool IsWantedName(const CSettings& settings, std::string_view name) {
    return MatchesAnyWildcard(settings.GetWildCardPatterns(), name) &&
           !IsExcludedName(settings, name);
}

bool IsExcludedName(const CSettings& settings, std::string_view name) {
    return MatchesAnyWildcard(settings.GetExcludePatterns(), name);
}

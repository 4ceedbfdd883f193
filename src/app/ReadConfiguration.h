#pragma once

#include <string>

class CSettings;

// CSettings::Read, and on a refusal its message box: 0 then, 1 when the settings are valid.
int ReadConfiguration(CSettings& settings, const std::string& path);

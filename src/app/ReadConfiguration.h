#pragma once

#include <string>

class CSettings;

// CSettings::Read, and on a refusal its message box; false then.
bool ReadConfiguration(CSettings& settings, const std::string& path);

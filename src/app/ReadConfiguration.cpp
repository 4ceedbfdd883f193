/*
 * Reads the settings and shows any refusal itself, so callers need only test the result.
 */
#include "app/ReadConfiguration.h"

#include "config/CSettings.h"
#include "platform/MessageBox.h"

bool ReadConfiguration(CSettings& settings, const std::string& path) {
    std::string refusal;
    if (settings.Read(path, refusal)) return true;
    ShowMessageBox(refusal);
    return false;
}

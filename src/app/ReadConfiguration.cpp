#include "app/ReadConfiguration.h"

#include "config/CSettings.h"
#include "platform/MessageBox.h"

int ReadConfiguration(CSettings& settings, const std::string& path) {
    std::string refusal;
    if (settings.Read(path, refusal)) return 1;
    ShowMessageBox(refusal);
    return 0;
}

// The configuration reader on a file of arbitrary bytes: the checks of the whole configuration,
// and the reader's own promises, which hold for any file.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "PrivateFolder.h"
#include "config/CIniFile.h"
#include "config/CSettings.h"
#include "platform/MessageBox.h"

namespace {

const char* const kKeys[] = {"SourcePath",     "DestinationPath", "WildCard",        "ScanTime",
                             "LogFileEnabled", "LogFileName",     "LogFileDirectory"};

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    SetMessageBoxHandler([](const std::string&) {});
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string path = PrivateFolder() + "/sorvane.ini";
    if (!WriteWholeFile(path, data, size)) std::abort();

    CSettings settings;
    const int accepted = settings.ReadConfiguration(path);
    if (accepted && (settings.GetSourcePath().empty() || settings.GetWildCard() == "*.*"))
        std::abort();

    const CIniFile ini(path);
    const int hasSection = ini.HasSection("General");
    for (const char* key : kKeys) {
        const std::string value = ini.ReadString(key, "General");
        // A section without keys yields no value; no value is longer than 254 characters.
        if (value.size() > 254 || (!hasSection && !value.empty())) std::abort();
    }
    return 0;
}

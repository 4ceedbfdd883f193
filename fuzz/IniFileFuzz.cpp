// The configuration reader on a file of arbitrary bytes: the checks of the whole configuration,
// and the reader's own promises, which hold for any file; and the writer's promise that a value
// it sets in any such text reads back as given.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "PrivateFolder.h"
#include "config/CIniFile.h"
#include "config/CSettings.h"
#include "config/UpdateIniFile.h"

namespace {

const char* const kKeys[] = {"SourcePath",     "DestinationPath", "WildCard",        "ScanTime",
                             "LogFileEnabled", "LogFileName",     "LogFileDirectory"};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string path = PrivateFolder() + "/sorvane.ini";
    if (!WriteWholeFile(path, data, size)) std::abort();

    CSettings settings;
    std::string refusal;
    const bool accepted = settings.Read(path, refusal);
    if (accepted && (settings.GetSourcePath().empty() || settings.GetWildCard() == "*.*"))
        std::abort();

    const CIniFile ini(path);
    const int hasSection = ini.HasSection("General");
    for (const char* key : kKeys) {
        const std::string value = ini.ReadString(key, "General");
        // A section without keys yields no value; no value is longer than 254 characters.
        if (value.size() > 254 || (!hasSection && !value.empty())) std::abort();
    }

    // The file's last line, up to a line break, is the value to set; the rest is the text.
    const std::string text(reinterpret_cast<const char*>(data), size);
    const std::size_t lastBreak = text.rfind('\n');
    const std::string value = text.substr(lastBreak == text.npos ? 0 : lastBreak + 1);
    if (value.find('\0') == value.npos) {
        const std::string updated = UpdatedIniText(text, {{"WildCard", value}, {"Watch", "1"}});
        const CIniFile written = CIniFile::FromText(updated);
        if (written.ReadWholeString("WildCard", "General") != value ||
            written.ReadWholeString("Watch", "General") != "1")
            std::abort();
    }
    return 0;
}

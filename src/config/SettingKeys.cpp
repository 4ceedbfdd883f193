#include "config/SettingKeys.h"

#include <algorithm>
#include <cctype>
#include <utility>

#include "config/CIniFile.h"
#include "config/CSettings.h"
#include "config/ParseUnsigned.h"
#include "platform/FolderSafety.h"
#include "platform/MessageBox.h"
#include "platform/PathExists.h"

namespace {

const char kSection[] = "General";

// Shows the message of the first failing check.
int Refuse(const std::string& message) {
    ShowMessageBox(message);
    return 0;
}

std::string MustBeSpecified(const char* what) {
    return std::string("A ") + what +
           " must be specified in the [General] section of the configuration file";
}

// A folder cut to the INI file's value length names another folder, often its parent, so a
// path that long is refused rather than cut.
bool TakePath(const std::string& value, std::string& path, const char* key, const char* required,
              std::string& refusal) {
    path = value;
    if (path.empty())
        refusal = MustBeSpecified(required);
    else if (path.size() > CIniFile::kMaxValueLength)
        refusal = std::string("The ") + key +
                  " in the [General] section of the configuration file is too long";
    return refusal.empty();
}

// A number as sscanf "%u" reads it; a value without a digit leaves it as it was.
template <std::uint32_t CSettings::*number>
constexpr SettingKey NumberKey(const char* name, const char* defaultValue) {
    return {name,
            defaultValue,
            false,
            false,
            [](const std::string& value, CSettings& settings, std::string&) {
                ParseUnsigned(value, settings.*number);
                return true;
            },
            [](const CSettings& settings) { return std::to_string(settings.*number); }};
}

// "a|b||c" gives a, b and c: an empty pattern would exclude nothing anyway.
std::vector<std::string> SplitPatterns(const std::string& list) {
    std::vector<std::string> patterns;
    for (std::size_t start = 0; start <= list.size();) {
        const std::size_t bar = std::min(list.find('|', start), list.size());
        if (bar > start) patterns.push_back(list.substr(start, bar - start));
        start = bar + 1;
    }
    return patterns;
}

// The patterns as the key takes them: separated by "|".
std::string JoinPatterns(const std::vector<std::string>& patterns) {
    std::string list;
    for (const std::string& pattern : patterns) list += (list.empty() ? "" : "|") + pattern;
    return list;
}

const std::pair<const char*, OnConflict> kOnConflictValues[] = {
    {"replace", OnConflict::kReplace},
    {"skip", OnConflict::kSkip},
    {"rename", OnConflict::kRename},
    {"newer", OnConflict::kNewer},
};

// An empty value leaves the default; letter case does not matter, as for key names.
bool TakeOnConflict(std::string value, OnConflict& onConflict, std::string& refusal) {
    if (value.empty()) return true;
    for (char& c : value) c = char(std::tolower(static_cast<unsigned char>(c)));
    for (const auto& [text, meaning] : kOnConflictValues) {
        if (value != text) continue;
        onConflict = meaning;
        return true;
    }
    refusal =
        "OnConflict must be one of replace, skip, rename, newer in the [General] section of the "
        "configuration file";
    return false;
}

std::string OnConflictText(OnConflict onConflict) {
    for (const auto& [text, meaning] : kOnConflictValues)
        if (meaning == onConflict) return text;
    return "";
}

constexpr SettingKey kKeys[] = {
    {"SourcePath", "", true, false,
     [](const std::string& value, CSettings& settings, std::string& refusal) {
         return TakePath(value, settings.m_strSourcePath, "SourcePath", "SourcePath", refusal);
     },
     [](const CSettings& settings) { return settings.m_strSourcePath; }},
    {"DestinationPath", "", true, false,
     [](const std::string& value, CSettings& settings, std::string& refusal) {
         return TakePath(value, settings.m_strDestinationPath, "DestinationPath", "DestinationPath",
                         refusal);
     },
     [](const CSettings& settings) { return settings.m_strDestinationPath; }},
    {"WildCard", "", false, false,
     [](const std::string& value, CSettings& settings, std::string& refusal) {
         settings.m_strWildCard = value;
         if (!value.empty() && value != "*.*") return true;
         refusal = MustBeSpecified("valid WildCard") + ". Note *.* is NOT a valid wildcard.";
         return false;
     },
     [](const CSettings& settings) { return settings.m_strWildCard; }},
    NumberKey<&CSettings::m_nScanTime>("ScanTime", "0"),
    NumberKey<&CSettings::m_nSettleTime>("SettleTime", "2"),
    NumberKey<&CSettings::m_bWatch>("Watch", "0"),
    {"Exclude", "", true, false,
     [](const std::string& value, CSettings& settings, std::string&) {
         settings.m_arrExcludePatterns = SplitPatterns(value);
         return true;
     },
     [](const CSettings& settings) { return JoinPatterns(settings.m_arrExcludePatterns); }},
    {"OnConflict", "replace", false, false,
     [](const std::string& value, CSettings& settings, std::string& refusal) {
         return TakeOnConflict(value, settings.m_eOnConflict, refusal);
     },
     [](const CSettings& settings) { return OnConflictText(settings.m_eOnConflict); }},
    NumberKey<&CSettings::m_bQuietIdle>("QuietIdle", "0"),
    NumberKey<&CSettings::m_bLogFileEnabled>("LogFileEnabled", "0"),
    {"LogFileName", "", false, true,
     [](const std::string& value, CSettings& settings, std::string& refusal) {
         settings.m_strLogFileName = value;
         if (!value.empty()) return true;
         refusal = MustBeSpecified("valid LogFileName");
         return false;
     },
     [](const CSettings& settings) { return settings.m_strLogFileName; }},
    {"LogFileDirectory", "", true, true,
     [](const std::string& value, CSettings& settings, std::string& refusal) {
         return TakePath(value, settings.m_strLogFileDirectory, "LogFileDirectory",
                         "valid LogFileDirectory", refusal);
     },
     [](const CSettings& settings) { return settings.m_strLogFileDirectory; }},
};

}  // namespace

std::span<const SettingKey> SettingKeys() {
    return kKeys;
}

int CSettings::ReadConfiguration(const std::string& path) {
    // A FIFO or a device would keep the start waiting for a writer that may never come.
    if (!IsFileOrFolder(path))
        return Refuse("Unable to open the specified configuration file \"" + path + "\"");
    std::string refusal;
    return ReadSettings(CIniFile(path), refusal) ? 1 : Refuse(refusal);
}

bool CSettings::ReadSettings(const CIniFile& ini, std::string& refusal) {
    if (!ini.HasSection(kSection)) {
        refusal = "[General] Section is missing from configuration file";
        return false;
    }

    *this = CSettings();
    for (const SettingKey& key : SettingKeys()) {
        if (key.logOnly && !m_bLogFileEnabled) continue;
        // The default first, so that a value without meaning leaves it; a key that is required
        // refuses it, and only its value in the file counts.
        key.parse(key.defaultValue, *this, refusal);
        refusal.clear();
        const std::string value = key.whole ? ini.ReadWholeString(key.name, kSection)
                                            : ini.ReadString(key.name, kSection);
        if (!key.parse(value, *this, refusal)) return false;
    }

    // Folders that do not exist yet are checked by the mover on every cycle instead.
    if (SameFolder(m_strSourcePath, m_strDestinationPath)) {
        refusal = "The SourcePath and DestinationPath must not be the same folder";
        return false;
    }
    return true;
}

#include "config/CSettings.h"

#include <algorithm>
#include <cctype>
#include <utility>

#include "config/CIniFile.h"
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

// A folder cut to the INI file's value length names another folder, often its parent, so a
// path that long is refused rather than cut.
bool IsTooLong(const std::string& path) {
    return path.size() > CIniFile::kMaxValueLength;
}

int RefuseTooLong(const char* key) {
    return Refuse(std::string("The ") + key +
                  " in the [General] section of the configuration file is too long");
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

// A missing or empty value is the default; letter case does not matter, as for key names.
bool ParseOnConflict(std::string value, OnConflict& onConflict) {
    for (char& c : value) c = char(std::tolower(static_cast<unsigned char>(c)));
    static const std::pair<const char*, OnConflict> kValues[] = {
        {"", OnConflict::kReplace},    {"replace", OnConflict::kReplace},
        {"skip", OnConflict::kSkip},   {"rename", OnConflict::kRename},
        {"newer", OnConflict::kNewer},
    };
    for (const auto& [text, meaning] : kValues) {
        if (value != text) continue;
        onConflict = meaning;
        return true;
    }
    return false;
}

}  // namespace

int CSettings::ReadConfiguration(const std::string& path) {
    // A FIFO or a device would keep the start waiting for a writer that may never come.
    if (!IsFileOrFolder(path))
        return Refuse("Unable to open the specified configuration file \"" + path + "\"");
    const CIniFile ini(path);
    if (!ini.HasSection(kSection))
        return Refuse("[General] Section is missing from configuration file");

    m_strSourcePath = ini.ReadWholeString("SourcePath", kSection);
    if (m_strSourcePath.empty())
        return Refuse(
            "A SourcePath must be specified in the [General] section of the configuration file");
    if (IsTooLong(m_strSourcePath)) return RefuseTooLong("SourcePath");

    m_strDestinationPath = ini.ReadWholeString("DestinationPath", kSection);
    if (m_strDestinationPath.empty())
        return Refuse(
            "A DestinationPath must be specified in the [General] section of the configuration "
            "file");
    if (IsTooLong(m_strDestinationPath)) return RefuseTooLong("DestinationPath");

    m_strWildCard = ini.ReadString("WildCard", kSection);
    if (m_strWildCard.empty() || m_strWildCard == "*.*")
        return Refuse(
            "A valid WildCard must be specified in the [General] section of the configuration "
            "file. Note *.* is NOT a valid wildcard.");

    ParseUnsigned(ini.ReadString("ScanTime", kSection), m_nScanTime);
    ParseUnsigned(ini.ReadString("LogFileEnabled", kSection), m_bLogFileEnabled);
    if (m_bLogFileEnabled) {
        m_strLogFileName = ini.ReadString("LogFileName", kSection);
        if (m_strLogFileName.empty())
            return Refuse(
                "A valid LogFileName must be specified in the [General] section of the "
                "configuration file");
        m_strLogFileDirectory = ini.ReadWholeString("LogFileDirectory", kSection);
        if (m_strLogFileDirectory.empty())
            return Refuse(
                "A valid LogFileDirectory must be specified in the [General] section of the "
                "configuration file");
        if (IsTooLong(m_strLogFileDirectory)) return RefuseTooLong("LogFileDirectory");
    }

    m_nSettleTime = kDefaultSettleTime;
    ParseUnsigned(ini.ReadString("SettleTime", kSection), m_nSettleTime);
    ParseUnsigned(ini.ReadString("Watch", kSection), m_bWatch);
    // Not cut: a list cut short would leave a pattern that means something else.
    m_arrExcludePatterns = SplitPatterns(ini.ReadWholeString("Exclude", kSection));
    if (!ParseOnConflict(ini.ReadString("OnConflict", kSection), m_eOnConflict))
        return Refuse(
            "OnConflict must be one of replace, skip, rename, newer in the [General] section of "
            "the configuration file");
    ParseUnsigned(ini.ReadString("QuietIdle", kSection), m_bQuietIdle);

    // Folders that do not exist yet are checked by the mover on every cycle instead.
    if (SameFolder(m_strSourcePath, m_strDestinationPath))
        return Refuse("The SourcePath and DestinationPath must not be the same folder");
    return 1;
}

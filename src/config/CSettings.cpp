#include "config/CSettings.h"

#include "config/CIniFile.h"
#include "config/ParseUnsigned.h"
#include "platform/MessageBox.h"
#include "platform/PathExists.h"

namespace {

const char kSection[] = "General";

// Shows the message of the first failing check.
int Refuse(const std::string& message) {
    ShowMessageBox(message);
    return 0;
}

}  // namespace

int CSettings::ReadConfiguration(const std::string& path) {
    if (!PathExists(path))
        return Refuse("Unable to open the specified configuration file \"" + path + "\"");
    const CIniFile ini(path);
    if (!ini.HasSection(kSection))
        return Refuse("[General] Section is missing from configuration file");

    m_strSourcePath = ini.ReadString("SourcePath", kSection);
    if (m_strSourcePath.empty())
        return Refuse(
            "A SourcePath must be specified in the [General] section of the configuration file");

    m_strDestinationPath = ini.ReadString("DestinationPath", kSection);
    if (m_strDestinationPath.empty())
        return Refuse(
            "A DestinationPath must be specified in the [General] section of the configuration "
            "file");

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
        m_strLogFileDirectory = ini.ReadString("LogFileDirectory", kSection);
        if (m_strLogFileDirectory.empty())
            return Refuse(
                "A valid LogFileDirectory must be specified in the [General] section of the "
                "configuration file");
    }
    return 1;
}

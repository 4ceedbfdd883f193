#pragma once

#include <cstdint>
#include <string>

// The seven configuration values, read once at start and only read afterwards.
class CSettings {
public:
    std::string GetSourcePath() const { return m_strSourcePath; }
    std::string GetDestinationPath() const { return m_strDestinationPath; }
    std::string GetWildCard() const { return m_strWildCard; }
    std::string GetLogFileDirectory() const { return m_strLogFileDirectory; }
    std::string GetLogFileName() const { return m_strLogFileName; }
    std::uint32_t IsLogFileEnabled() const { return m_bLogFileEnabled; }
    std::uint32_t GetScanTime() const { return m_nScanTime; }

    // Reads and checks the [General] section of the file at path. On the first failing check
    // shows its message box and returns 0; returns 1 when the settings are valid.
    int ReadConfiguration(const std::string& path);

protected:
    std::string m_strSourcePath;
    std::string m_strDestinationPath;
    std::string m_strWildCard;
    std::string m_strLogFileDirectory;
    std::string m_strLogFileName;
    std::uint32_t m_bLogFileEnabled = 0;
    std::uint32_t m_nScanTime = 0;
};

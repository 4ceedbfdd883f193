#pragma once

#include <cstdint>
#include <string>

// The eight configuration values, read once at start and only read afterwards.
class CSettings {
public:
    // Seconds a file must stay unchanged when SettleTime is missing or has no digit.
    static constexpr std::uint32_t kDefaultSettleTime = 2;

    std::string GetSourcePath() const { return m_strSourcePath; }
    std::string GetDestinationPath() const { return m_strDestinationPath; }
    std::string GetWildCard() const { return m_strWildCard; }
    std::string GetLogFileDirectory() const { return m_strLogFileDirectory; }
    std::string GetLogFileName() const { return m_strLogFileName; }
    std::uint32_t IsLogFileEnabled() const { return m_bLogFileEnabled; }
    std::uint32_t GetScanTime() const { return m_nScanTime; }
    // Seconds a file whose writer cannot be watched must stay unchanged before it moves; 0: off.
    std::uint32_t GetSettleTime() const { return m_nSettleTime; }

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
    std::uint32_t m_nSettleTime = kDefaultSettleTime;
};

#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "config/OnConflict.h"
#include "config/Patterns.h"

class CIniFile;
struct SettingKey;

// Which Warnings raise a desktop notification; the key's words follow the order of the values.
enum class NotifyMode {
    kEvery,  // every Warning
    kNews,   // a problem that is new or has changed, and one that has cleared
};

// The configuration values: a plain value, read at start (a reload reads a new one) and only
// read afterwards. The keys, their defaults and how each is read and shown are the table of
// SettingKeys.h; a value made in code (a test's) starts empty.
class CSettings {
public:
    std::string GetSourcePath() const { return m_strSourcePath; }
    std::string GetDestinationPath() const { return m_strDestinationPath; }
    // The WildCard as the file gives it; the events name it so.
    std::string GetWildCard() const { return m_strWildCard; }
    // Its patterns: a name is wanted when it matches one of them.
    std::vector<std::string> GetWildCardPatterns() const { return SplitPatterns(m_strWildCard); }
    std::string GetLogFileDirectory() const { return m_strLogFileDirectory; }
    std::string GetLogFileName() const { return m_strLogFileName; }
    bool IsLogFileEnabled() const { return m_nLogFileEnabled != 0; }
    std::uint32_t GetScanTime() const { return m_nScanTime; }
    // Seconds a file whose writer cannot be watched must stay unchanged before it moves; 0: off.
    std::uint32_t GetSettleTime() const { return m_nSettleTime; }
    // Arrivals in the source folder cut the pause between scans short.
    bool IsWatchEnabled() const { return m_nWatch != 0; }
    // Wildcards of names that are never moved, even when they match the WildCard.
    const std::vector<std::string>& GetExcludePatterns() const { return m_arrExcludePatterns; }
    // Files in subfolders of the source move too, into the same subfolders of the destination.
    bool IsRecursive() const { return m_nRecursive != 0; }
    // The folder under the destination that a file's modification date names (%Y/%m, say);
    // empty: the destination itself.
    std::string GetDestinationSubfolder() const { return m_strDestinationSubfolder; }
    OnConflict GetOnConflict() const { return m_eOnConflict; }
    // A scan that finds nothing to move reports nothing.
    bool IsQuietIdle() const { return m_nQuietIdle != 0; }
    NotifyMode GetNotify() const { return m_eNotify; }
    // What the file says that the program takes, but likely not as the user meant it (a key it
    // does not know, a unit after a number, a relative path), each a sentence for a Warning.
    const std::vector<std::string>& GetWarnings() const { return m_arrWarnings; }

    // Reads and checks the [General] section of the file at path into this value, key by key of
    // the table (SettingKeys.cpp, where it is defined), with the warnings about what it took.
    // false with the message of the first failing check.
    bool Read(const std::string& path, std::string& refusal);

    // The same reading and checks of an INI file's [General] section: false with the message
    // the start would show.
    bool ReadSettings(const CIniFile& ini, std::string& refusal);

    // The same checks and warnings for the values valueOf gives each key, as the file's text
    // would be (empty for an absent key), such as the values of the job's form. refusedKey, when
    // given, gets the key whose value was refused, if a key's was.
    bool ReadValues(const std::function<std::string(const SettingKey&)>& valueOf,
                    std::string& refusal, const SettingKey** refusedKey = nullptr);

    std::string m_strSourcePath;
    std::string m_strDestinationPath;
    std::string m_strWildCard;
    std::string m_strLogFileDirectory;
    std::string m_strLogFileName;
    // LogFileEnabled, Watch, Recursive and QuietIdle are switches, each kept as the number the file
    // gives (nonzero: on), which --check shows as read.
    std::uint32_t m_nLogFileEnabled = 0;
    std::uint32_t m_nScanTime = 0;
    std::uint32_t m_nSettleTime = 0;
    std::uint32_t m_nWatch = 0;
    std::vector<std::string> m_arrExcludePatterns;
    std::uint32_t m_nRecursive = 0;
    std::string m_strDestinationSubfolder;
    OnConflict m_eOnConflict = OnConflict::kReplace;
    std::uint32_t m_nQuietIdle = 0;
    NotifyMode m_eNotify = NotifyMode::kEvery;
    std::vector<std::string> m_arrWarnings;
};

#include "config/SettingKeys.h"

#include <algorithm>
#include <cctype>
#include <utility>

#include "config/CIniFile.h"
#include "config/CSettings.h"
#include "config/IniLine.h"
#include "config/ParseUnsigned.h"
#include "config/Patterns.h"
#include "config/SubfolderPattern.h"
#include "platform/FolderSafety.h"
#include "platform/FullPath.h"
#include "platform/PathExists.h"

namespace {

const char kSection[] = "General";
const char kMissingSection[] = "[General] Section is missing from configuration file";

using Warnings = std::vector<std::string>;

constexpr std::uint32_t kSecondsInADay = 24 * 60 * 60;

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
constexpr SettingKey NumberKey(const char* name, const char* defaultValue,
                               void (*warn)(const SettingKey&, const std::string&, const CSettings&,
                                            Warnings&)) {
    return {name,
            defaultValue,
            false,
            false,
            [](const std::string& value, CSettings& settings, std::string&) {
                ParseUnsigned(value, settings.*number);
                return true;
            },
            [](const CSettings& settings) { return std::to_string(settings.*number); },
            warn};
}

// Digits alone, of a value that fits: what the number says is what the program takes.
bool IsPlainNumber(const std::string& text) {
    if (!std::all_of(text.begin(), text.end(),
                     [](unsigned char c) { return std::isdigit(c) != 0; }))
        return false;
    const std::string digits = text.substr(std::min(text.find_first_not_of('0'), text.size()));
    return digits.size() < 10 || (digits.size() == 10 && digits <= "4294967295");
}

// A number written with a unit, a word, a sign or beyond the largest value is taken by its
// leading digits, or not at all: the warning names what was taken, and for a switch (what is
// not null) whether it is off or on.
void WarnUnlessPlain(const SettingKey& key, const std::string& text, std::uint32_t value,
                     const char* what, Warnings& warnings) {
    if (text.empty() || IsPlainNumber(text)) return;
    std::string warning =
        std::string(key.name) + " \"" + text + "\" is read as " + std::to_string(value);
    if (what) warning += std::string(": ") + what + (value ? " is on" : " is off");
    warnings.push_back(warning);
}

void WarnOverADay(const SettingKey& key, std::uint32_t seconds, const char* meaning,
                  Warnings& warnings) {
    if (seconds > kSecondsInADay)
        warnings.push_back(std::string(key.name) + " " + std::to_string(seconds) +
                           " is more than a day: " + meaning);
}

// The pause is kept in milliseconds of 32 bits, so a ScanTime beyond 4294967 wraps.
void WarnScanTime(const SettingKey& key, const std::string& text, const CSettings& settings,
                  Warnings& warnings) {
    const std::uint32_t seconds = settings.GetScanTime();
    WarnUnlessPlain(key, text, seconds, nullptr, warnings);
    const std::uint32_t pause = seconds * 1000u;
    if (pause / 1000u != seconds)
        warnings.push_back(std::string(key.name) + " " + std::to_string(seconds) +
                           " wraps: the pause between scans is " + std::to_string(pause) +
                           " milliseconds");
    else
        WarnOverADay(key, seconds, "the pause between scans is that long", warnings);
    if (seconds == 0 && !settings.IsWatchEnabled())
        warnings.push_back(
            "ScanTime 0 without Watch=1: the source folder is scanned over and over without a "
            "pause");
    if (seconds == 0 && settings.IsWatchEnabled())
        warnings.push_back(
            "ScanTime 0 with Watch=1: the source folder is scanned when files arrive, and at "
            "least once a minute");
}

void WarnSettleTime(const SettingKey& key, const std::string& text, const CSettings& settings,
                    Warnings& warnings) {
    WarnUnlessPlain(key, text, settings.GetSettleTime(), nullptr, warnings);
    WarnOverADay(key, settings.GetSettleTime(),
                 "a file moves only once it has stood unchanged that long", warnings);
}

constexpr char kWatching[] = "watching the source folder";
constexpr char kQuietIdle[] = "quiet idle";
constexpr char kLogging[] = "logging";
constexpr char kRecursive[] = "moving files of subfolders";

// A switch: nonzero turns on what it names.
template <std::uint32_t CSettings::*number, const char* what>
void WarnAsSwitch(const SettingKey& key, const std::string& text, const CSettings& settings,
                  Warnings& warnings) {
    WarnUnlessPlain(key, text, settings.*number, what, warnings);
}

// A relative path follows the working directory, which a service or an autostart does not
// share with the user who wrote the file.
void WarnRelativePath(const SettingKey& key, const std::string& text, const CSettings&,
                      Warnings& warnings) {
    if (text.empty() || text.front() == '/') return;
    std::string full;
    const std::string now = GetFullPath(text, full)
                                ? "it resolves to \"" + full + "\" now"
                                : "the working directory it resolves from is unknown";
    warnings.push_back(std::string(key.name) + " \"" + text + "\" is a relative path: " + now);
}

// Many lists elsewhere are separated by ";", and blanks set patterns apart to the eye; in a
// pattern both are characters that a name must hold to match.
void WarnPatterns(const SettingKey& key, const std::string& text, const CSettings&,
                  Warnings& warnings) {
    const auto blank = [](char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; };
    for (const std::string& pattern : SplitPatterns(text)) {
        const std::string named = std::string(key.name) + " \"" + pattern + "\"";
        if (pattern.find(';') != std::string::npos)
            warnings.push_back(named + " holds \";\": patterns are separated by \"|\"");
        if (blank(pattern.front()) || blank(pattern.back()))
            warnings.push_back(named + " has blanks around it: a name matches only with them");
    }
}

// The words of a key in the order of the values of its enumeration.
constexpr const char* kOnConflictWords[] = {"replace", "skip", "rename", "newer"};
constexpr const char* kNotifyWords[] = {"every", "news"};

// A key whose value is one of a few words: an empty value leaves the default; letter case does
// not matter, as for key names.
template <typename Meaning>
bool TakeWord(const char* key, const std::string& value, std::span<const char* const> words,
              Meaning& meaning, std::string& refusal) {
    if (value.empty()) return true;
    for (std::size_t i = 0; i < words.size(); ++i) {
        if (!EqualNoCase(value, words[i])) continue;
        meaning = Meaning(i);
        return true;
    }
    refusal = std::string(key) + " must be one of ";
    for (const char* word : words) refusal += std::string(word) + ", ";
    refusal.resize(refusal.size() - 2);
    refusal += " in the [General] section of the configuration file";
    return false;
}

template <typename Meaning>
std::string WordText(std::span<const char* const> words, Meaning meaning) {
    return words[std::size_t(meaning)];
}

constexpr SettingKey kKeys[] = {
    {"SourcePath", "", true, false,
     [](const std::string& value, CSettings& settings, std::string& refusal) {
         return TakePath(value, settings.m_strSourcePath, "SourcePath", "SourcePath", refusal);
     },
     [](const CSettings& settings) { return settings.m_strSourcePath; }, &WarnRelativePath},
    {"DestinationPath", "", true, false,
     [](const std::string& value, CSettings& settings, std::string& refusal) {
         return TakePath(value, settings.m_strDestinationPath, "DestinationPath", "DestinationPath",
                         refusal);
     },
     [](const CSettings& settings) { return settings.m_strDestinationPath; }, &WarnRelativePath},
    {"WildCard", "", false, false,
     [](const std::string& value, CSettings& settings, std::string& refusal) {
         settings.m_strWildCard = value;
         const std::vector<std::string> patterns = settings.GetWildCardPatterns();
         if (!patterns.empty() &&
             std::find(patterns.begin(), patterns.end(), "*.*") == patterns.end())
             return true;
         refusal = MustBeSpecified("valid WildCard") + ". Note *.* is NOT a valid wildcard.";
         return false;
     },
     [](const CSettings& settings) { return JoinPatterns(settings.GetWildCardPatterns()); },
     &WarnPatterns},
    NumberKey<&CSettings::m_nScanTime>("ScanTime", "0", &WarnScanTime),
    NumberKey<&CSettings::m_nSettleTime>("SettleTime", "2", &WarnSettleTime),
    NumberKey<&CSettings::m_nWatch>("Watch", "0", &WarnAsSwitch<&CSettings::m_nWatch, kWatching>),
    {"Exclude", "", true, false,
     [](const std::string& value, CSettings& settings, std::string&) {
         settings.m_arrExcludePatterns = SplitPatterns(value);
         return true;
     },
     [](const CSettings& settings) { return JoinPatterns(settings.m_arrExcludePatterns); },
     &WarnPatterns},
    NumberKey<&CSettings::m_nRecursive>("Recursive", "0",
                                        &WarnAsSwitch<&CSettings::m_nRecursive, kRecursive>),
    {"DestinationSubfolder", "", true, false,
     [](const std::string& value, CSettings& settings, std::string& refusal) {
         settings.m_strDestinationSubfolder = value;
         if (value.empty() || IsSubfolderPattern(value)) return true;
         refusal =
             "DestinationSubfolder must be a relative folder pattern such as %Y/%m, without \"..\" "
             "or a leading \"/\", whose only % are %Y, %m, %d and %% in the [General] section of "
             "the configuration file";
         return false;
     },
     [](const CSettings& settings) { return settings.m_strDestinationSubfolder; }, nullptr},
    {"OnConflict", "replace", false, false,
     [](const std::string& value, CSettings& settings, std::string& refusal) {
         return TakeWord("OnConflict", value, kOnConflictWords, settings.m_eOnConflict, refusal);
     },
     [](const CSettings& settings) { return WordText(kOnConflictWords, settings.m_eOnConflict); },
     nullptr, kOnConflictWords},
    NumberKey<&CSettings::m_nQuietIdle>("QuietIdle", "0",
                                        &WarnAsSwitch<&CSettings::m_nQuietIdle, kQuietIdle>),
    {"Notify", "every", false, false,
     [](const std::string& value, CSettings& settings, std::string& refusal) {
         return TakeWord("Notify", value, kNotifyWords, settings.m_eNotify, refusal);
     },
     [](const CSettings& settings) { return WordText(kNotifyWords, settings.m_eNotify); }, nullptr,
     kNotifyWords},
    NumberKey<&CSettings::m_nLogFileEnabled>(
        "LogFileEnabled", "0", &WarnAsSwitch<&CSettings::m_nLogFileEnabled, kLogging>),
    {"LogFileName", "", false, true,
     [](const std::string& value, CSettings& settings, std::string& refusal) {
         settings.m_strLogFileName = value;
         if (!value.empty()) return true;
         refusal = MustBeSpecified("valid LogFileName");
         return false;
     },
     [](const CSettings& settings) { return settings.m_strLogFileName; }, nullptr},
    {"LogFileDirectory", "", true, true,
     [](const std::string& value, CSettings& settings, std::string& refusal) {
         return TakePath(value, settings.m_strLogFileDirectory, "LogFileDirectory",
                         "valid LogFileDirectory", refusal);
     },
     [](const CSettings& settings) { return settings.m_strLogFileDirectory; }, &WarnRelativePath},
};

}  // namespace

std::span<const SettingKey> SettingKeys() {
    return kKeys;
}

namespace {

bool IsKnownKey(std::string_view name) {
    return std::any_of(kKeys, std::end(kKeys),
                       [name](const SettingKey& key) { return EqualNoCase(name, key.name); });
}

// Keys of the section that the table does not know, each once, as the file spells it.
Warnings UnknownKeys(const CIniFile& ini) {
    Warnings warnings;
    std::vector<std::string> seen;
    for (const std::string& name : ini.ReadKeyNames(kSection)) {
        const auto same = [&name](std::string_view other) { return EqualNoCase(name, other); };
        if (std::any_of(seen.begin(), seen.end(), same)) continue;
        seen.push_back(name);
        if (!IsKnownKey(name))
            warnings.push_back("Unknown key \"" + name +
                               "\" in the [General] section of the configuration file");
    }
    return warnings;
}

char FoldCase(char c) {
    return static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
}

// The fewest letters to insert, delete, change or swap with their neighbour to make one name
// the other, letter case aside (the optimal string alignment distance).
std::size_t EditDistance(std::string_view a, std::string_view b) {
    // Rows i-2, i-1 and i of the table of distances between the prefixes of a and of b.
    std::vector<std::size_t> before(b.size() + 1), last(b.size() + 1), row(b.size() + 1);
    for (std::size_t j = 0; j <= b.size(); ++j) last[j] = j;
    for (std::size_t i = 1; i <= a.size(); ++i) {
        row[0] = i;
        for (std::size_t j = 1; j <= b.size(); ++j) {
            const bool same = FoldCase(a[i - 1]) == FoldCase(b[j - 1]);
            row[j] = std::min({last[j] + 1, row[j - 1] + 1, last[j - 1] + (same ? 0 : 1)});
            if (i > 1 && j > 1 && FoldCase(a[i - 1]) == FoldCase(b[j - 2]) &&
                FoldCase(a[i - 2]) == FoldCase(b[j - 1]))
                row[j] = std::min(row[j], before[j - 2] + 1);
        }
        std::swap(before, last);
        std::swap(last, row);
    }
    return last[b.size()];
}

// A sentence after another, which may end with its own full stop.
void AppendSentence(std::string& text, const std::string& sentence) {
    if (sentence.empty()) return;
    text += (text.ends_with('.') ? " " : ". ") + sentence;
}

}  // namespace

std::string TypoHint(const CIniFile& ini, std::string_view key) {
    const std::size_t near = key.size() >= 5 ? 2 : 1;
    for (const std::string& name : ini.ReadKeyNames(kSection))
        if (!IsKnownKey(name) && EditDistance(name, key) <= near)
            return "The file has \"" + name + "\": is it a typo of \"" + std::string(key) + "\"?";
    return "";
}

bool CSettings::Read(const std::string& path, std::string& refusal) {
    // A FIFO or a device would keep the start waiting for a writer that may never come.
    if (!IsFileOrFolder(path)) {
        refusal = "Unable to open the specified configuration file \"" + path + "\"";
        return false;
    }
    // A file that cannot be read has no section either; that is said, and why.
    const std::string unreadable = WhyUnreadable(path);
    if (!unreadable.empty()) {
        refusal = std::string(kMissingSection) + ". Reason: " + unreadable;
        return false;
    }
    return ReadSettings(CIniFile(path), refusal);
}

bool CSettings::ReadSettings(const CIniFile& ini, std::string& refusal) {
    if (!ini.HasSection(kSection)) {
        refusal = kMissingSection;
        return false;
    }

    const SettingKey* refusedKey = nullptr;
    const bool taken = ReadValues(
        [&ini](const SettingKey& key) {
            return key.whole ? ini.ReadWholeString(key.name, kSection)
                             : ini.ReadString(key.name, kSection);
        },
        refusal, &refusedKey);
    if (!taken) {
        // A key the file misses may be there under a misspelt name.
        if (refusedKey) AppendSentence(refusal, TypoHint(ini, refusedKey->name));
        return false;
    }
    Warnings warnings = UnknownKeys(ini);
    warnings.insert(warnings.end(), m_arrWarnings.begin(), m_arrWarnings.end());
    m_arrWarnings = std::move(warnings);
    return true;
}

bool CSettings::ReadValues(const std::function<std::string(const SettingKey&)>& valueOf,
                           std::string& refusal, const SettingKey** refusedKey) {
    *this = CSettings();
    // Each key read, with its text in the file, for the warnings once every value is known.
    std::vector<std::pair<const SettingKey*, std::string>> read;
    for (const SettingKey& key : SettingKeys()) {
        if (key.logOnly && !m_nLogFileEnabled) continue;
        // The default first, so that a value without meaning leaves it; a key that is required
        // refuses it, and only its value in the file counts.
        key.parse(key.defaultValue, *this, refusal);
        refusal.clear();
        const std::string value = valueOf(key);
        if (!key.parse(value, *this, refusal)) {
            if (refusedKey) *refusedKey = &key;
            return false;
        }
        read.emplace_back(&key, value);
    }

    // Folders that do not exist yet are checked by the mover on every cycle instead.
    if (SameFolder(m_strSourcePath, m_strDestinationPath)) {
        refusal = "The SourcePath and DestinationPath must not be the same folder";
        return false;
    }
    for (const auto& [key, text] : read)
        if (key->warn) key->warn(*key, text, *this, m_arrWarnings);
    return true;
}

#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

class CIniFile;
class CSettings;

// One key of the [General] section: the one place that says how its value is read and shown,
// so that a key added here is read, checked, listed by --check and documented alike.
struct SettingKey {
    const char* name;
    // What a missing value, or one without meaning (no digit where a number is due), stands for.
    const char* defaultValue;
    // Read before the INI file's cut: a path or a list cut short would name something else.
    bool whole;
    // Read only with LogFileEnabled nonzero.
    bool logOnly;
    // Takes the value into settings; false with the text of the message box that refuses it.
    bool (*parse)(const std::string& value, CSettings& settings, std::string& refusal);
    // The value as the program took it, in the terms of the file.
    std::string (*print)(const CSettings& settings);
    // Adds to warnings what the key's text in the file (empty when absent) gives that the user
    // likely did not mean, once every key is taken; nullptr for a key that has nothing to warn.
    void (*warn)(const SettingKey& key, const std::string& text, const CSettings& settings,
                 std::vector<std::string>& warnings);
    // The words the value must be one of, letter case aside, the default first; empty for a key
    // that takes other values.
    std::span<const char* const> words = {};
};

// Every key, in the order the manual and --check list them.
std::span<const SettingKey> SettingKeys();

// A sentence that names a key of the file's [General] section that no setting has and that
// likely is a typo of key, to follow the refusal of key: The file has "WildCrd": is it a typo
// of "WildCard"? Empty when the file has none.
std::string TypoHint(const CIniFile& ini, std::string_view key);

#pragma once

#include <optional>
#include <string>

// A fresh folder under base (for example "/tmp" on ext4 or "/dev/shm" on tmpfs), removed with
// everything in it when the object goes away.
class TempDir {
public:
    explicit TempDir(const std::string& base = "/tmp");
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::string& Path() const { return m_path; }
    std::string operator/(const std::string& name) const { return m_path + "/" + name; }

private:
    std::string m_path;
};

// A fresh folder that XDG_RUNTIME_DIR names while the object lives, so that the named locks of a
// test (the logs', the journal's) are apart from every other test's; the variable's old value,
// or its absence, comes back with the object's end.
class RuntimeDir : public TempDir {
public:
    explicit RuntimeDir(const std::string& base = "/tmp");
    ~RuntimeDir();

private:
    std::optional<std::string> m_saved;
};

// Whole-file helpers; ReadFile returns empty for a missing file.
void WriteFile(const std::string& path, const std::string& content);
std::string ReadFile(const std::string& path);
bool FileExists(const std::string& path);

// Sets the modification time of the file at path to noon of that day (month 1 to 12), local
// time; false when it could not be set.
bool SetModifiedAtNoon(const std::string& path, int year, int month, int day);

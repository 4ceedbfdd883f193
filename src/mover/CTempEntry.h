#pragma once

#include <string>
#include <string_view>

// A new entry in a folder under a name of its own, made exclusively, that becomes a final name
// in one rename. Until then it is removed again when the object goes away, so that a failed
// copy leaves nothing behind.
class CTempEntry {
public:
    explicit CTempEntry(std::string folder) : m_folder(std::move(folder)) {}
    ~CTempEntry();
    CTempEntry(const CTempEntry&) = delete;
    CTempEntry& operator=(const CTempEntry&) = delete;

    // Whether name has the form of the entries this class makes.
    static bool IsTempName(std::string_view name);

    // Creates an empty regular file, write-only and readable by its owner alone, and holds a
    // flock on it while the object lives; returns its descriptor, which the object keeps, or -1.
    int CreateFile();

    // Creates a symbolic link to target; nonzero on success.
    int CreateSymlink(const std::string& target);

    const std::string& GetPath() const { return m_path; }

    // Renames the entry onto finalPath, replacing whatever has that name; nonzero on success.
    int Commit(const std::string& finalPath);

private:
    template <typename Create>
    int CreateUnique(Create create);

    std::string m_folder;
    std::string m_path;
    int m_fd = -1;
    bool m_created = false;
};

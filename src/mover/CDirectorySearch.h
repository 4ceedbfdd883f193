#pragma once

#include <dirent.h>

#include <string>

// Searches one folder for the names that match a wildcard, reading the folder as a stream in the
// order the system returns its entries. Like a file search that fetches one match ahead: after
// FindFile the first match is fetched but not yet current; each FindNextFile makes the fetched
// match current and fetches the next one, so that moving the current entry away never disturbs
// the search and the last match is still handled after the step that found no more.
class CDirectorySearch {
public:
    CDirectorySearch() = default;
    ~CDirectorySearch() { Close(); }
    CDirectorySearch(const CDirectorySearch&) = delete;
    CDirectorySearch& operator=(const CDirectorySearch&) = delete;

    // Starts the search of the folder open at folderFd, whose path is folder; nonzero when at
    // least one entry matches. Zero when nothing matches, the folder cannot be read, or folder
    // and wildcard joined make a path too long to exist.
    int FindFile(int folderFd, const std::string& folder, const std::string& wildcard);

    // Makes the fetched match current and fetches the next; zero when there is none.
    int FindNextFile();

    // Nonzero when the current entry is a folder, or a symbolic link to one.
    int IsDirectory() const { return m_current.type == DT_DIR; }

    // The kind of the current entry as the folder tells it (DT_REG, DT_LNK...), DT_UNKNOWN
    // where the file system does not say; DT_DIR also for a link to a folder.
    unsigned char GetType() const { return m_current.type; }

    // The current entry's bare name.
    const std::string& GetFileName() const { return m_current.name; }

    void Close();

private:
    struct Entry {
        std::string name;
        unsigned char type = DT_UNKNOWN;
    };

    int FetchNext(Entry& entry);
    unsigned char TypeOf(const struct dirent& found) const;

    DIR* m_dir = nullptr;
    std::string m_wildcard;
    Entry m_current;
    Entry m_ahead;
};

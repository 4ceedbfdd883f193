#pragma once

#include <dirent.h>

#include <string>
#include <system_error>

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
    // least one entry matches. Zero when nothing matches, or folder and wildcard joined make a
    // path too long to exist, with error empty; zero with the reason in error when the folder
    // cannot be opened or read.
    int FindFile(int folderFd, const std::string& folder, const std::string& wildcard,
                 std::error_code& error);

    // Makes the fetched match current and fetches the next; zero when there is none, with the
    // reason in error when the folder could not be read on (the current entry is still valid).
    int FindNextFile(std::error_code& error);

    // Nonzero when the current entry is a folder; a link to one is a link.
    int IsDirectory() const { return m_current.type == DT_DIR; }

    // The kind of the current entry itself (DT_REG, DT_LNK...), never of what a link leads to;
    // DT_UNKNOWN when it cannot be told.
    unsigned char GetType() const { return m_current.type; }

    // The current entry's bare name.
    const std::string& GetFileName() const { return m_current.name; }

    void Close();

private:
    struct Entry {
        std::string name;
        unsigned char type = DT_UNKNOWN;
    };

    int FetchNext(Entry& entry, std::error_code& error);
    unsigned char TypeOf(const struct dirent& found) const;

    DIR* m_dir = nullptr;
    std::string m_wildcard;
    Entry m_current;
    Entry m_ahead;
};

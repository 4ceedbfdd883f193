#pragma once

#include <dirent.h>

#include <string>
#include <system_error>
#include <vector>

#include "platform/CFolderStream.h"

// Searches one folder for the names that match one of the patterns of a wildcard, reading the
// folder as a stream in the order the system returns its entries. It reads one match ahead of the
// current entry, so that moving the current entry away never disturbs the search, and a failure to
// read on is told with the last entry read, which is still handled.
class CDirectorySearch {
public:
    CDirectorySearch() = default;
    ~CDirectorySearch() { Close(); }
    CDirectorySearch(const CDirectorySearch&) = delete;
    CDirectorySearch& operator=(const CDirectorySearch&) = delete;

    // Starts the search of the folder open at folderFd, whose path is folder, for the patterns
    // of wildcard, separated by "|" as WildCard gives them; false with the reason in error when
    // the folder cannot be opened or read. A pattern that joined to folder makes a path too long
    // to exist matches nothing.
    bool Open(int folderFd, const std::string& folder, const std::string& wildcard,
              std::error_code& error);

    // Makes the next match the current entry; false when there is none. A failure to read on
    // sets error, and the current entry is still valid: the search then ends after it.
    bool Next(std::error_code& error);

    // The current entry is a folder; a link to one is a link.
    bool IsDirectory() const { return m_current.type == DT_DIR; }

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

    // Reads on to the next match into m_ahead; false at the end, or with error on a failure.
    bool ReadAhead(std::error_code& error);
    unsigned char TypeOf(const struct dirent& found) const;

    int m_folderFd = -1;
    CFolderStream m_stream;
    std::vector<std::string> m_patterns;
    Entry m_current;
    Entry m_ahead;
    bool m_bHasAhead = false;
};

#pragma once

#include <dirent.h>

#include <system_error>
#include <utility>

#include "platform/Files.h"
#include "platform/SysCalls.h"

// A stream over a folder's entries that closes itself, so that no early return leaks one.
class CFolderStream {
public:
    CFolderStream() = default;
    ~CFolderStream() { Close(); }
    CFolderStream(const CFolderStream&) = delete;
    CFolderStream& operator=(const CFolderStream&) = delete;

    // Opens a stream over the folder open at folderFd, as OpenFolderStream does; false with
    // error set when it cannot be read.
    bool Open(int folderFd, std::error_code& error) {
        Close();
        error.clear();
        m_stream = OpenFolderStream(folderFd);
        if (!m_stream) error.assign(errno, std::generic_category());
        return m_stream != nullptr;
    }

    // The next entry; nullptr at the end, or when the stream is not open.
    const struct dirent* Next() { return m_stream ? Sys().readdir(m_stream) : nullptr; }

    void Close() {
        if (m_stream) Sys().closedir(std::exchange(m_stream, nullptr));
    }

private:
    DIR* m_stream = nullptr;
};

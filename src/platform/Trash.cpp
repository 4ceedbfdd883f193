/*
 * Puts a file into the trash by claiming a free name there, recording where the file came from,
 * and only then renaming it. Creating the info file exclusively is the claim, so two processes
 * that trash files of the same name get different ones. If a step after the claim fails, the info
 * file is removed again and the file stays where it was.
 */
#include "platform/Trash.h"

#include <fcntl.h>
#include <linux/fs.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "platform/CFileDescriptor.h"
#include "platform/FullPath.h"
#include "platform/SysCalls.h"
#include "platform/UserFolders.h"

namespace {

std::string TrashFolder() {
    // A relative value counts as unset: with XDG_DATA_HOME=data and HOME=/home/u the result is
    // /home/u/.local/share/Trash.
    const char* dataHome = std::getenv("XDG_DATA_HOME");
    if (dataHome && dataHome[0] == '/') return std::string(dataHome) + "/Trash";
    const char* home = std::getenv("HOME");
    if (home && home[0] == '/') return std::string(home) + "/.local/share/Trash";
    return {};
}

std::string Now() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S", &local);
    return text;
}

bool WriteAll(int fd, const std::string& text) {
    for (std::size_t done = 0; done < text.size();) {
        // A write may take only part of the text, so the rest goes in further rounds. 0 bytes
        // count as a failure, since the loop might otherwise never end.
        const ssize_t written = Sys().write(fd, text.data() + done, text.size() - done);
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) return false;
        done += std::size_t(written);
    }
    return true;
}

}  // namespace

std::string TrashInfoPath(const std::string& path) {
    std::string encoded;
    // Unsigned, since isalnum is undefined for negative values other than EOF and %02X would print
    // a negative byte with more than two digits. A space becomes %20.
    for (const unsigned char c : path) {
        if (std::isalnum(c) || std::strchr("/-._~", c)) {
            encoded += char(c);
            continue;
        }
        char escape[4];
        std::snprintf(escape, sizeof escape, "%%%02X", c);
        encoded += escape;
    }
    return encoded;
}

bool MoveToTrash(const std::string& path, std::string& reason) {
    std::string full;
    const std::string trash = TrashFolder();
    if (trash.empty() || !GetFullPath(path, full)) {
        reason = "There is no home folder for a trash";
        return false;
    }
    if (!MakeFolders(trash + "/files") || !MakeFolders(trash + "/info")) {
        reason = "Unable to make the trash \"" + trash + "\": " + std::strerror(errno);
        return false;
    }
    // The info file, made first and only when its name is free, holds the name for the file.
    const std::string base = full.substr(full.find_last_of('/') + 1);
    std::string name, info;
    CFileDescriptor fd;
    // Tries a.ini, a.ini.2, a.ini.3 and so on while the info name is taken; an error other than
    // EEXIST ends the search.
    for (int n = 1; !fd.IsOpen(); ++n) {
        name = n == 1 ? base : base + "." + std::to_string(n);
        info = trash + "/info/" + name + ".trashinfo";
        fd = CFileDescriptor(
            Sys().open(info.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
        if (!fd.IsOpen() && errno != EEXIST) {
            reason = "Unable to write \"" + info + "\": " + std::strerror(errno);
            return false;
        }
    }
    // The record is on disk before the file moves. RENAME_NOREPLACE fails the move when files
    // already holds that name without an info file, rather than overwrite it.
    const bool moved = WriteAll(fd.Get(), "[Trash Info]\nPath=" + TrashInfoPath(full) +
                                              "\nDeletionDate=" + Now() + "\n") &&
                       Sys().fsync(fd.Get()) == 0 &&
                       Sys().renameat2(AT_FDCWD, full.c_str(), AT_FDCWD,
                                       (trash + "/files/" + name).c_str(), RENAME_NOREPLACE) == 0;
    if (moved) return true;
    // Put together before unlinkat, which may change errno.
    reason =
        "Unable to move \"" + full + "\" into the trash \"" + trash + "\": " + std::strerror(errno);
    Sys().unlinkat(AT_FDCWD, info.c_str(), 0);
    return false;
}

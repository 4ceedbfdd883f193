#include "platform/PathExists.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>

#include "platform/CFileDescriptor.h"
#include "platform/SysCalls.h"

bool PathExists(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0;
}

bool IsFileOrFolder(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0 && (S_ISREG(st.st_mode) || S_ISDIR(st.st_mode));
}

std::string WhyUnreadable(const std::string& path) {
    // Without waiting: IsFileOrFolder has let only a file or a folder through, and a FIFO put in
    // its place since must not hold the start.
    const CFileDescriptor file(Sys().open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK, 0));
    if (!file.IsOpen()) return std::string(std::strerror(errno)) + " (opening the file)";
    char byte;
    if (Sys().read(file.Get(), &byte, 1) < 0)
        return std::string(std::strerror(errno)) + " (reading the file)";
    return "";
}

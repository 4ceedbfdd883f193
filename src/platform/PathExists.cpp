#include "platform/PathExists.h"

#include <sys/stat.h>

int PathExists(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0;
}

int IsFileOrFolder(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0 && (S_ISREG(st.st_mode) || S_ISDIR(st.st_mode));
}

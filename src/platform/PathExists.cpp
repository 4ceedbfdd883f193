#include "platform/PathExists.h"

#include <sys/stat.h>

int PathExists(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0;
}

/*
 * Joins in one string reserved at full length; an empty folder gives "/name".
 */
#include "mover/JoinPath.h"

std::string JoinPath(const std::string& folder, const std::string& name) {
    std::string path;
    path.reserve(folder.size() + 1 + name.size());
    path.append(folder).append(1, '/').append(name);
    return path;
}

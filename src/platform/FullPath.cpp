#include "platform/FullPath.h"

#include <limits.h>
#include <stdlib.h>
#include <unistd.h>

#include <string_view>
#include <vector>

namespace {

bool GetCurrentDirectory(std::string& directory) {
    char buffer[PATH_MAX];
    if (!getcwd(buffer, sizeof buffer)) return false;
    directory = buffer;
    return true;
}

std::string Normalise(std::string_view path) {
    std::vector<std::string_view> segments;
    std::size_t start = 0;
    while (start <= path.size()) {
        std::size_t end = path.find('/', start);
        if (end == std::string_view::npos) end = path.size();
        const std::string_view segment = path.substr(start, end - start);
        if (segment == "..") {
            if (!segments.empty()) segments.pop_back();
        } else if (!segment.empty() && segment != ".") {
            segments.push_back(segment);
        }
        start = end + 1;
    }
    std::string result;
    for (const std::string_view segment : segments) {
        result += '/';
        result += segment;
    }
    // A trailing separator still names a folder; keep it, as the folded form of the input.
    if (result.empty() || path.back() == '/') result += '/';
    return result;
}

// The path made absolute by text alone: "." and ".." folded, repeated "/" too.
bool GetLexicalPath(const std::string& path, std::string& fullPath) {
    std::string absolute = path;
    if (path.empty() || path[0] != '/') {
        std::string directory;
        if (!GetCurrentDirectory(directory)) return false;
        absolute = directory + "/" + path;
    }
    fullPath = Normalise(absolute);
    return true;
}

// The folder part resolved as the kernel resolves it, the file name kept; false when the folder
// does not exist or cannot be searched.
bool GetResolvedPath(const std::string& path, std::string& fullPath) {
    const std::size_t slash = path.find_last_of('/');
    std::string folder = slash == std::string::npos ? "." : path.substr(0, slash + 1);
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    if (name == "." || name == "..") {
        folder = path;
        name.clear();
    }
    char resolved[PATH_MAX];
    if (!realpath(folder.c_str(), resolved)) return false;
    fullPath = resolved;
    if (fullPath.back() != '/' && (!name.empty() || path.back() == '/')) fullPath += '/';
    fullPath += name;
    return true;
}

}  // namespace

bool GetFullPath(const std::string& path, std::string& fullPath) {
    // Folding ".." on the text would be wrong after a symlink: "link/../job.ini" is next to
    // the link's target, where cat finds it, not next to the link. The text alone is left for
    // a folder that does not exist, whose file then cannot be opened either.
    std::string result;
    if (path.empty() || !GetResolvedPath(path, result))
        if (!GetLexicalPath(path, result)) return false;
    if (result.size() >= PATH_MAX) return false;
    fullPath = std::move(result);
    return true;
}

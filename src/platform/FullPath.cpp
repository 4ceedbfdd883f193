#include "platform/FullPath.h"

#include <limits.h>
#include <unistd.h>

#include <string_view>
#include <vector>

namespace {

int GetCurrentDirectory(std::string& directory) {
    char buffer[PATH_MAX];
    if (!getcwd(buffer, sizeof buffer)) return 0;
    directory = buffer;
    return 1;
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

}  // namespace

int GetFullPath(const std::string& path, std::string& fullPath) {
    std::string absolute = path;
    if (path.empty() || path[0] != '/') {
        std::string directory;
        if (!GetCurrentDirectory(directory)) return 0;
        absolute = directory + "/" + path;
    }
    std::string normalised = Normalise(absolute);
    if (normalised.size() >= PATH_MAX) return 0;
    fullPath = std::move(normalised);
    return 1;
}

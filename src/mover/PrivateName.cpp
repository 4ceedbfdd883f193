#include "mover/PrivateName.h"

#include <unistd.h>

#include <atomic>

namespace {

constexpr std::string_view kPrefix = ".sorvane-";
constexpr std::string_view kSuffix = ".tmp";

}  // namespace

std::string NextPrivateName() {
    static std::atomic<unsigned> counter{0};
    return std::string(kPrefix) + std::to_string(getpid()) + "-" + std::to_string(counter++) +
           std::string(kSuffix);
}

bool IsPrivateName(std::string_view name) {
    return name.size() > kPrefix.size() + kSuffix.size() && name.starts_with(kPrefix) &&
           name.ends_with(kSuffix);
}

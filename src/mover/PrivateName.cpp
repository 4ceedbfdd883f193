#include "mover/PrivateName.h"

#include <sys/random.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <cstdio>

namespace {

constexpr std::string_view kPrefix = ".sorvane-";
constexpr std::string_view kSuffix = ".tmp";

// Others who may write in the folder must not be able to take the next name first: a name
// they hold makes the program try another, and a run of them would stop every move.
std::uint64_t UnguessableNumber() {
    static std::atomic<std::uint64_t> counter{0};
    std::uint64_t number = 0;
    if (getrandom(&number, sizeof number, GRND_NONBLOCK) != sizeof number) number = 0;
    return number ^ counter++;
}

}  // namespace

std::string NextPrivateName() {
    char number[17];
    std::snprintf(number, sizeof number, "%016llx",
                  static_cast<unsigned long long>(UnguessableNumber()));
    return std::string(kPrefix) + std::to_string(getpid()) + "-" + number + std::string(kSuffix);
}

bool IsPrivateName(std::string_view name) {
    return name.size() > kPrefix.size() + kSuffix.size() && name.starts_with(kPrefix) &&
           name.ends_with(kSuffix) && name.find('/') == std::string_view::npos;
}

/*
 * Gives tests temporary folders, a swapped runtime-folder variable and small file helpers. Both
 * folder classes undo in their destructors what their constructors did, and RuntimeDir relies on
 * its base having made the folder first.
 */
#include "support/TestSupport.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

TempDir::TempDir(const std::string& base) {
    std::string pattern = base + "/sorvane-test-XXXXXX";
    // mkdtemp replaces the six X's in place, so the pattern has to be a writable string.
    if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed under " + base);
    m_path = pattern;
}

TempDir::~TempDir() {
    std::error_code ignored;
    // The error code overload keeps a failed removal from throwing out of the destructor.
    std::filesystem::remove_all(m_path, ignored);
}

RuntimeDir::RuntimeDir(const std::string& base) : TempDir(base) {
    if (const char* saved = std::getenv("XDG_RUNTIME_DIR")) m_saved = saved;
    setenv("XDG_RUNTIME_DIR", Path().c_str(), 1);
}

RuntimeDir::~RuntimeDir() {
    if (m_saved)
        setenv("XDG_RUNTIME_DIR", m_saved->c_str(), 1);
    else
        unsetenv("XDG_RUNTIME_DIR");
}

void WriteFile(const std::string& path, const std::string& content) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << content;
}

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

bool FileExists(const std::string& path) {
    struct stat st;
    return lstat(path.c_str(), &st) == 0;
}

bool SetModifiedAtNoon(const std::string& path, int year, int month, int day) {
    std::tm local{};
    local.tm_year = year - 1900;
    local.tm_mon = month - 1;
    local.tm_mday = day;
    local.tm_hour = 12;
    local.tm_isdst = -1;
    // UTIME_OMIT leaves the access time alone; with tm_isdst at -1, mktime works out daylight
    // saving itself.
    const struct timespec times[2] = {{0, UTIME_OMIT}, {std::mktime(&local), 0}};
    return utimensat(AT_FDCWD, path.c_str(), times, 0) == 0;
}

#include "SoakFiles.h"

#include <errno.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>

#include "RandomData.h"

namespace {

constexpr std::size_t kKiB = 1024;
constexpr std::size_t kMiB = 1024 * kKiB;

}  // namespace

// Mostly small files, as a scanner or a logger leaves them, with now and then an empty one and
// a large one that takes a while to copy across file systems.
std::size_t SoakFiles::PickSize() {
    const unsigned kind = unsigned(m_random() % 100);
    if (kind < 10) return 0;
    if (kind < 70) return m_random() % (64 * kKiB);
    if (kind < 95) return m_random() % kMiB;
    return kMiB + m_random() % (3 * kMiB);
}

bool SoakFiles::Write(int fd, std::size_t size, Checksum& checksum) {
    if (!WriteRandom(fd, size, m_random, checksum)) return false;
    m_bytes += size;
    return true;
}

bool SoakFiles::CreateOne(const std::string& folder, const std::string& subfolder) {
    char base[32];
    std::snprintf(base, sizeof base, "soak-%06u.dat", m_next++);
    std::string name = base;
    if (!subfolder.empty()) {
        std::error_code error;
        std::filesystem::create_directories(folder + "/" + subfolder, error);
        if (error) return false;
        name = subfolder + "/" + name;
    }
    const int fd =
        open((folder + "/" + name).c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0) return false;
    Checksum& checksum = m_expected[name];
    // One file in five stays open for a number of appends.
    const bool keepOpen = m_random() % 5 == 0;
    const std::size_t size = PickSize();
    if (!Write(fd, keepOpen ? size / 4 : size, checksum)) {
        close(fd);
        return false;
    }
    if (keepOpen) {
        m_open[name] = Writer{fd, 1 + int(m_random() % 30)};
        return true;
    }
    return close(fd) == 0;
}

bool SoakFiles::Plant(const std::string& folder, const std::string& name) {
    if (m_expected.count(name)) return true;
    const int fd =
        open((folder + "/" + name).c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0) return errno == EEXIST;  // a mover's own entry of that name, for now
    Checksum& checksum = m_expected[name];
    m_planted.insert(name);
    const bool written = Write(fd, m_random() % (4 * kKiB), checksum);
    return close(fd) == 0 && written;
}

bool SoakFiles::AppendToOpen() {
    bool ok = true;
    for (auto it = m_open.begin(); it != m_open.end();) {
        Writer& writer = it->second;
        ok = Write(writer.fd, m_random() % (128 * kKiB), m_expected[it->first]) && ok;
        if (--writer.appendsLeft > 0) {
            ++it;
            continue;
        }
        ok = close(writer.fd) == 0 && ok;
        it = m_open.erase(it);
    }
    return ok;
}

void SoakFiles::CloseAll() {
    for (auto& [name, writer] : m_open) close(writer.fd);
    m_open.clear();
}

std::size_t SoakFiles::OpenCount() const {
    return m_open.size();
}

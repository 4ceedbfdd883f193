/*
 * Puts obstacles into a set of folders: FIFOs with names ending in .dat, and a forked process that
 * keeps taking flocks on regular files with that ending. The process loops without end, so
 * StopLocking has to kill and reap it, and its locks go with it. MakeFifos remembers each path it
 * made, and RemoveFifos checks and deletes just those.
 */
#include "SoakStrangers.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <deque>
#include <random>
#include <thread>

namespace {

// The names a folder holds now that the movers may take.
std::vector<std::string> WaitingFiles(const std::string& folder) {
    std::vector<std::string> names;
    DIR* dir = opendir(folder.c_str());
    if (!dir) return names;
    while (const dirent* entry = readdir(dir)) {
        const std::string name = entry->d_name;
        // The type test passes over the FIFOs, which share the ending; the size test drops a file
        // named just ".dat".
        if (entry->d_type == DT_REG && name.size() > 4 && name.ends_with(".dat"))
            names.push_back(folder + "/" + name);
    }
    closedir(dir);
    return names;
}

// Every half second one more file locked, each held for two to five seconds: a stranger who
// reads the files and locks them as any reader may.
[[noreturn]] void LockForEver(const std::vector<std::string>& folders, std::uint64_t seed) {
    std::mt19937_64 random(seed);
    std::deque<std::pair<int, std::chrono::steady_clock::time_point>> held;
    for (;;) {
        const auto now = std::chrono::steady_clock::now();
        // Only the oldest lock is looked at, so a later one may wait behind it: taken at 0.5 s for
        // 2 s, it outlasts its 2.5 s if the one taken at 0 s runs for 4.9 s, and both go in the
        // same round.
        while (!held.empty() && held.front().second <= now) {
            close(held.front().first);
            held.pop_front();
        }
        const std::vector<std::string> names = WaitingFiles(folders[random() % folders.size()]);
        if (!names.empty()) {
            // The listing may be out of date by now: O_NONBLOCK keeps a FIFO under that name from
            // holding up the open, and O_NOFOLLOW refuses a symbolic link.
            const int fd = open(names[random() % names.size()].c_str(),
                                O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC);
            if (fd >= 0 && flock(fd, (random() % 2 ? LOCK_SH : LOCK_EX) | LOCK_NB) == 0)
                held.emplace_back(fd, now + std::chrono::milliseconds(2000 + random() % 3000));
            else if (fd >= 0)
                close(fd);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
    }
}

}  // namespace

SoakStrangers::SoakStrangers(std::vector<std::string> folders, std::uint64_t seed)
    : m_folders(std::move(folders)), m_seed(seed) {}

bool SoakStrangers::MakeFifos(int count) {
    for (const std::string& folder : m_folders)
        for (int i = 0; i < count; ++i) {
            const std::string path = folder + "/fifo-" + std::to_string(i) + ".dat";
            if (mkfifo(path.c_str(), 0644) != 0) return false;
            m_fifos.push_back(path);
        }
    return true;
}

bool SoakStrangers::StartLocking() {
    m_locker = fork();
    // The child never returns from this call, so it cannot run on into the caller's code.
    if (m_locker == 0) LockForEver(m_folders, m_seed);
    return m_locker > 0;
}

void SoakStrangers::StopLocking() {
    // Makes a second stop harmless, and keeps kill from getting 0 or -1, which address whole
    // groups of processes.
    if (m_locker <= 0) return;
    kill(m_locker, SIGKILL);
    waitpid(m_locker, nullptr, 0);
    m_locker = -1;
}

std::vector<std::string> SoakStrangers::RemoveFifos() {
    std::vector<std::string> problems;
    for (const std::string& path : m_fifos) {
        struct stat status;
        if (lstat(path.c_str(), &status) != 0 || !S_ISFIFO(status.st_mode))
            problems.push_back("the FIFO " + path + " moved or changed");
        unlink(path.c_str());
    }
    m_fifos.clear();
    return problems;
}

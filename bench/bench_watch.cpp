// The program as a service with Watch=1 and ScanTime=60, measured from outside:
//   (a) the time from a file's close in the source folder to its name in the destination, over
//       200 files written one at a time, median and 99th percentile (goal: under 0.5 s);
//   (b) the processor time the program uses while idle for 10 s, as a share of one core (goal:
//       under 0.1 %).
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kFiles = 200;

// Waits for name to appear in the folder watched by fd; false after 10 s.
bool WaitForName(int fd, const std::string& name) {
    alignas(inotify_event) char buffer[4096];
    const Clock::time_point end = Clock::now() + std::chrono::seconds(10);
    while (Clock::now() < end) {
        const ssize_t length = read(fd, buffer, sizeof buffer);
        for (ssize_t at = 0; at < length;) {
            const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
            if (event->len > 0 && name == event->name) return true;
            at += ssize_t(sizeof *event + event->len);
        }
        if (length < 0) std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    return false;
}

// User and system time of a process so far, in seconds.
double ProcessorSeconds(pid_t pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string field;
    for (int i = 1; i <= 13 && stat >> field; ++i) {
    }
    double user = 0, system = 0;
    stat >> user >> system;
    return (user + system) / double(sysconf(_SC_CLK_TCK));
}

}  // namespace

int main() {
    const std::filesystem::path program =
        std::filesystem::canonical("/proc/self/exe").parent_path().parent_path() / "sorvane";
    const std::string root = std::filesystem::temp_directory_path() / "sorvane-bench-watch";
    std::filesystem::remove_all(root);
    const std::string source = root + "/in", destination = root + "/out";
    std::filesystem::create_directories(source);
    std::filesystem::create_directories(destination);
    std::ofstream(root + "/watch.ini")
        << "[General]\nSourcePath=" << source << "\nDestinationPath=" << destination
        << "\nWildCard=*.dat\nScanTime=60\nWatch=1\n";
    const std::string config = root + "/watch.ini";
    char* arguments[] = {const_cast<char*>(program.c_str()), const_cast<char*>("--headless"),
                         const_cast<char*>(config.c_str()), nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    pid_t pid;
    if (posix_spawn(&pid, program.c_str(), &actions, nullptr, arguments, environ) != 0) return 1;
    std::this_thread::sleep_for(std::chrono::seconds(1));  // the first scan, then the pause

    const int watch = inotify_init1(IN_NONBLOCK);
    inotify_add_watch(watch, destination.c_str(), IN_MOVED_TO | IN_CREATE);
    std::vector<double> latencies;
    for (int i = 0; i < kFiles; ++i) {
        const std::string name = "file-" + std::to_string(i) + ".dat";
        const int fd = open((source + "/" + name).c_str(), O_WRONLY | O_CREAT, 0644);
        if (fd < 0 || write(fd, "data", 4) != 4) return 1;
        close(fd);
        const Clock::time_point closed = Clock::now();
        if (!WaitForName(watch, name)) return 1;
        latencies.push_back(std::chrono::duration<double>(Clock::now() - closed).count());
    }
    std::sort(latencies.begin(), latencies.end());

    std::this_thread::sleep_for(std::chrono::seconds(1));
    const double before = ProcessorSeconds(pid);
    std::this_thread::sleep_for(std::chrono::seconds(10));
    const double idle = ProcessorSeconds(pid) - before;

    kill(pid, SIGTERM);
    int status = 0;
    waitpid(pid, &status, 0);
    std::filesystem::remove_all(root);
    std::printf(
        "close to arrival over %d files, Watch=1, ScanTime=60: median %.3f s, "
        "99th percentile %.3f s (goal 0.5 s)\n",
        kFiles, latencies[latencies.size() / 2], latencies[latencies.size() * 99 / 100]);
    std::printf("idle for 10 s: %.3f s of processor time, %.3f %% of one core (goal 0.1 %%)\n",
                idle, idle / 10 * 100);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? 0 : 1;
}

// The scan-and-move cycle of the program, with every event reported into the event list and
// logged, side by side with what bounds it, each ratio from this one run:
//   (a) 10,000 small files within ext4 beside a bare loop that reads the folder and renames
//       each entry, with one fsync of each folder at the end (at most 2), beside the same loop
//       with each file first opened and leased as the cycle guards it against writers, and
//       beside rsync
//       --remove-source-files and rclone move where they are installed (above 1: the cycle is
//       faster);
//   (b) 2,000 files of 1 KiB from ext4 to tmpfs beside cp -a, sync, a delete of the sources and
//       sync again, each a child process (at most 1.2, the cycle being slower);
//   (c) four 256 MiB files from tmpfs to ext4 beside cp followed by sync (at least 0.8);
//   (d) the peak memory of a cycle over 100,000 files against one over 1,000 (at most 16 MiB
//       more);
//   (e) 100,000 empty files in 1,000 folders within ext4 moved with Recursive=1, beside the same
//       files in one folder moved as the top level is, and the peak memory of each cycle.
#include <benchmark/benchmark.h>
#include <dirent.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "app/CHeadlessView.h"
#include "app/CJob.h"
#include "events/CEventHub.h"
#include "mover/CClaimedSource.h"

extern char** environ;

namespace {

constexpr int kSmallFiles = 10000;
constexpr int kCopiedSmallFiles = 2000;
constexpr std::size_t kLargeFileSize = 256u << 20;
constexpr int kLargeFiles = 4;

// A folder of its own under base, removed at the end of the program.
class BenchFolder {
public:
    explicit BenchFolder(const std::string& base) {
        std::string pattern = base + "/sorvane-bench-XXXXXX";
        if (!mkdtemp(pattern.data())) std::abort();
        m_path = pattern;
    }
    ~BenchFolder() { std::filesystem::remove_all(m_path); }
    std::string operator/(const std::string& name) const { return m_path + "/" + name; }

private:
    std::string m_path;
};

// Empties a folder, creating it when missing.
void Recreate(const std::string& folder) {
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
}

// Writes count files of size bytes into folder, as they would be when the program finds them.
std::vector<std::string> WriteFiles(const std::string& folder, int count, std::size_t size) {
    const std::string content(size, 'x');
    std::vector<std::string> names;
    for (int i = 0; i < count; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "file-%06d.txt", i);
        names.push_back(name);
        const int fd = open((folder + "/" + name).c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (fd < 0 || write(fd, content.data(), size) != ssize_t(size)) std::abort();
        close(fd);
    }
    return names;
}

std::vector<std::string> CreateFiles(const std::string& folder, int count, std::size_t size) {
    Recreate(folder);
    std::vector<std::string> names = WriteFiles(folder, count, size);
    sync();
    return names;
}

// count empty files in folders subfolders of folder, as many in each.
void CreateTree(const std::string& folder, int folders, int count) {
    Recreate(folder);
    for (int i = 0; i < folders; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "/folder-%04d", i);
        std::filesystem::create_directory(folder + name);
        WriteFiles(folder + name, count / folders, 0);
    }
    sync();
}

// Whether the tree under folder holds no file, only folders.
bool HoldsOnlyFolders(const std::string& folder) {
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder))
        if (!entry.is_directory()) return false;
    return true;
}

template <typename Work>
double Seconds(Work&& work) {
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The time work takes to move count fresh files of size bytes from source into an empty
// destination.
template <typename Work>
double SecondsOnFreshFiles(const std::string& source, const std::string& destination, int count,
                           std::size_t size, Work&& work) {
    CreateFiles(source, count, size);
    Recreate(destination);
    return Seconds(work);
}

bool Installed(const std::string& program) {
    const char* path = std::getenv("PATH");
    std::string folders = path ? path : "/usr/bin:/bin";
    for (std::size_t start = 0; start <= folders.size();) {
        const std::size_t end = std::min(folders.find(':', start), folders.size());
        if (access((folders.substr(start, end - start) + "/" + program).c_str(), X_OK) == 0)
            return true;
        start = end + 1;
    }
    return false;
}

// Runs a program with its output thrown away and waits for it.
void Run(const std::vector<std::string>& arguments) {
    std::vector<char*> argv;
    for (const std::string& argument : arguments)
        argv.push_back(const_cast<char*>(argument.data()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid;
    if (posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0) std::abort();
    posix_spawn_file_actions_destroy(&actions);
    int status;
    waitpid(pid, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) std::abort();
}

// The least this job takes: every entry the folder lists renamed, in the order it lists them,
// and each folder synced once at the end. Guarded, each file is first taken from any writer as
// the cycle takes it, which a move that never takes a file still being written cannot skip.
void BareMove(const std::string& source, const std::string& destination, bool guarded = false) {
    DIR* folder = opendir(source.c_str());
    while (const dirent* entry = readdir(folder)) {
        if (entry->d_type != DT_REG) continue;
        const std::string from = source + "/" + entry->d_name;
        CClaimedSource claimed(dirfd(folder), Promises::kLocal, entry->d_name);
        MoveFailure failure;
        if (guarded && claimed.Begin(DT_REG, {}, {}, failure) != CClaimedSource::kClaimed)
            std::abort();
        rename(from.c_str(), (destination + "/" + entry->d_name).c_str());
    }
    closedir(folder);
    for (const std::string& path : {source, destination}) {
        const int fd = open(path.c_str(), O_RDONLY | O_DIRECTORY);
        fsync(fd);
        close(fd);
    }
}

// The program's own document and event hub, every event listed, logged to a cyclic log and
// printed as the terminal prints it, to /dev/null. Its worker runs the first cycle at start,
// over an empty folder, and then waits an hour; the benchmark runs the document's cycle itself,
// timed until every event it reported has been written.
class Program {
public:
    // keys: more lines of the [General] section.
    Program(const BenchFolder& folder, const std::string& name, const std::string& source,
            const std::string& destination, const std::string& keys = "") {
        Recreate(source);
        Recreate(destination);
        const std::string ini = folder / (name + ".ini");
        FILE* file = std::fopen(ini.c_str(), "w");
        std::fprintf(file,
                     "[General]\nSourcePath=%s\nDestinationPath=%s\nWildCard=*\nScanTime=3600\n"
                     "SettleTime=0\nLogFileEnabled=1\nLogFileName=%s.log\nLogFileDirectory=%s\n%s",
                     source.c_str(), destination.c_str(), name.c_str(), (folder / "").c_str(),
                     keys.c_str());
        std::fclose(file);
        m_events.AddSink(&m_terminal);
        if (std::string refusal; !m_job.Open(ini, refusal)) std::abort();
        const CSettings& settings = m_job.GetSettings();
        m_events.PrepareLog(settings.GetLogFileDirectory(), settings.GetLogFileName());
        m_job.StartMover();
        // Six start-up events and the two of the first cycle.
        while (m_events.GetEventCount() < 8)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ~Program() {
        m_job.ShutDown();
        m_events.Close();
        close(m_nNullFd);
    }

    void Cycle() {
        m_job.RunCycle({});
        m_events.Flush();
    }

private:
    int m_nNullFd = open("/dev/null", O_WRONLY | O_CLOEXEC);
    CHeadlessView m_terminal{m_nNullFd};
    CEventHub m_events;
    CJob m_job{m_events};
};

struct Folders {
    BenchFolder onExt4{"/tmp"};
    BenchFolder onTmpfs{"/dev/shm"};
    Folders() { setenv("XDG_RUNTIME_DIR", (onExt4 / "").c_str(), 1); }
};

Folders& GetFolders() {
    static Folders folders;
    return folders;
}

// Averages of the iterations, reported as counters in milliseconds and as ratios.
void SetCounters(benchmark::State& state, const std::vector<std::pair<std::string, double>>& sums) {
    for (const auto& [name, sum] : sums) state.counters[name] = sum / double(state.iterations());
}

void BM_SmallFilesWithinExt4(benchmark::State& state) {
    const Folders& folders = GetFolders();
    const std::string source = folders.onExt4 / "small-in";
    const std::string destination = folders.onExt4 / "small-out";
    Program program(folders.onExt4, "small", source, destination);
    const bool rsync = Installed("rsync");
    const bool rclone = Installed("rclone");
    double cycle = 0, bare = 0, guarded = 0, rsyncTime = 0, rcloneTime = 0;
    for (auto _ : state) {
        const auto timed = [&](auto&& work) {
            return SecondsOnFreshFiles(source, destination, kSmallFiles, 100, work);
        };
        const double seconds = timed([&] { program.Cycle(); });
        state.SetIterationTime(seconds);
        cycle += seconds;
        if (std::filesystem::directory_iterator(source) != std::filesystem::directory_iterator())
            std::abort();
        bare += timed([&] { BareMove(source, destination); });
        guarded += timed([&] { BareMove(source, destination, true); });
        if (rsync)
            rsyncTime += timed([&] {
                Run({"rsync", "-a", "--remove-source-files", source + "/", destination + "/"});
            });
        if (rclone)
            rcloneTime += timed([&] {
                Run({"rclone", "move", "--config", "/dev/null", source, destination});
            });
    }
    std::vector<std::pair<std::string, double>> sums = {
        {"cycle_ms", 1000 * cycle},
        {"bare_rename_ms", 1000 * bare},
        {"guarded_rename_ms", 1000 * guarded},
        {"cycle/bare", cycle / bare * double(state.iterations())},
        {"cycle/guarded", cycle / guarded * double(state.iterations())}};
    if (rsync) sums.push_back({"rsync/cycle", rsyncTime / cycle * double(state.iterations())});
    if (rclone) sums.push_back({"rclone/cycle", rcloneTime / cycle * double(state.iterations())});
    SetCounters(state, sums);
}

// Each file is copied, so the syncs the cycle makes (of the copies, of the folders) weigh here,
// above all the journal commits of ext4, where the sources are deleted.
void BM_SmallFilesExt4ToTmpfs(benchmark::State& state) {
    const Folders& folders = GetFolders();
    const std::string source = folders.onExt4 / "copied-in";
    const std::string destination = folders.onTmpfs / "copied-out";
    Program program(folders.onExt4, "copied", source, destination);
    double cycle = 0, copy = 0;
    for (auto _ : state) {
        const auto timed = [&](auto&& work) {
            return SecondsOnFreshFiles(source, destination, kCopiedSmallFiles, 1024, work);
        };
        const double seconds = timed([&] { program.Cycle(); });
        state.SetIterationTime(seconds);
        cycle += seconds;
        if (std::filesystem::directory_iterator(source) != std::filesystem::directory_iterator())
            std::abort();
        copy += timed([&] {
            Run({"cp", "-a", source + "/.", destination + "/"});
            Run({"sync"});
            Run({"find", source, "-mindepth", "1", "-delete"});
            Run({"sync"});
        });
    }
    SetCounters(state, {{"cycle_ms", 1000 * cycle},
                        {"cp+sync+delete+sync_ms", 1000 * copy},
                        {"cycle/cp+sync+delete+sync", cycle / copy * double(state.iterations())}});
}

void BM_LargeFilesTmpfsToExt4(benchmark::State& state) {
    const Folders& folders = GetFolders();
    const std::string source = folders.onTmpfs / "large-in";
    const std::string destination = folders.onExt4 / "large-out";
    Program program(folders.onExt4, "large", source, destination);
    double cycle = 0, copy = 0;
    for (auto _ : state) {
        const std::vector<std::string> names = CreateFiles(source, kLargeFiles, kLargeFileSize);
        Recreate(destination);
        sync();
        const double seconds = Seconds([&] { program.Cycle(); });
        state.SetIterationTime(seconds);
        cycle += seconds;

        CreateFiles(source, kLargeFiles, kLargeFileSize);
        Recreate(destination);
        sync();
        std::vector<std::string> cp = {"cp"};
        for (const std::string& name : names) cp.push_back(source + "/" + name);
        cp.push_back(destination + "/");
        copy += Seconds([&] {
            Run(cp);
            sync();
        });
    }
    const double bytes = double(kLargeFiles) * double(kLargeFileSize) * double(state.iterations());
    SetCounters(state, {{"cycle_MiB/s", bytes / cycle / (1 << 20) * double(state.iterations())},
                        {"cp+sync_MiB/s", bytes / copy / (1 << 20) * double(state.iterations())},
                        {"cycle/cp+sync throughput", copy / cycle * double(state.iterations())}});
}

// The largest resident size, in MiB, of a forked copy of this process that starts the program
// with these keys and runs one cycle over the files create makes in the folder it is given. The
// program starts in the child, since a fork keeps only the thread that forked; the files wait in
// a folder aside until it has started, and then become its source folder in one rename.
template <typename Create>
double PeakMemoryOfCycle(const BenchFolder& folder, const std::string& source,
                         const std::string& destination, Create&& create,
                         const std::string& keys = "") {
    const std::string waiting = folder / "many-waiting";
    create(waiting);
    const pid_t pid = fork();
    if (pid == 0) {
        Program program(folder, "many", source, destination, keys);
        if (rename(waiting.c_str(), source.c_str()) != 0) _exit(1);
        program.Cycle();
        _exit(0);
    }
    int status;
    struct rusage usage;
    wait4(pid, &status, 0, &usage);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) std::abort();
    return double(usage.ru_maxrss) / 1024;
}

void BM_PeakMemory(benchmark::State& state) {
    const Folders& folders = GetFolders();
    const std::string source = folders.onExt4 / "many-in";
    const std::string destination = folders.onExt4 / "many-out";
    double few = 0, many = 0;
    for (auto _ : state) {
        const auto flat = [](int count) {
            return [count](const std::string& folder) { CreateFiles(folder, count, 0); };
        };
        few += PeakMemoryOfCycle(folders.onExt4, source, destination, flat(1000));
        many += PeakMemoryOfCycle(folders.onExt4, source, destination, flat(100000));
        state.SetIterationTime(1);
    }
    SetCounters(state,
                {{"peak_MiB_1000", few}, {"peak_MiB_100000", many}, {"growth_MiB", many - few}});
}

constexpr int kTreeFolders = 1000;
constexpr int kTreeFiles = 100000;

// The same files moved from one folder, and from a tree of folders with Recursive=1; times side
// by side in each iteration, and the peak memory of one cycle of each.
void BM_TreeWithinExt4(benchmark::State& state) {
    const Folders& folders = GetFolders();
    const std::string source = folders.onExt4 / "tree-in";
    const std::string destination = folders.onExt4 / "tree-out";
    const std::string keys = "Recursive=1\n";
    const auto tree = [](const std::string& folder) {
        CreateTree(folder, kTreeFolders, kTreeFiles);
    };
    const auto flat = [](const std::string& folder) { CreateFiles(folder, kTreeFiles, 0); };
    double flatTime = 0, treeTime = 0;
    {
        Program flatProgram(folders.onExt4, "flat", source, destination);
        Program treeProgram(folders.onExt4, "tree", source, destination, keys);
        for (auto _ : state) {
            flat(source);
            Recreate(destination);
            flatTime += Seconds([&] { flatProgram.Cycle(); });
            tree(source);
            Recreate(destination);
            const double seconds = Seconds([&] { treeProgram.Cycle(); });
            state.SetIterationTime(seconds);
            treeTime += seconds;
            if (!HoldsOnlyFolders(source)) std::abort();
        }
    }
    const double iterations = double(state.iterations());
    const double flatPeak = PeakMemoryOfCycle(folders.onExt4, source, destination, flat);
    const double treePeak = PeakMemoryOfCycle(folders.onExt4, source, destination, tree, keys);
    SetCounters(state, {{"flat_ms", 1000 * flatTime},
                        {"tree_ms", 1000 * treeTime},
                        {"tree/flat", treeTime / flatTime * iterations},
                        {"flat_peak_MiB", flatPeak * iterations},
                        {"tree_peak_MiB", treePeak * iterations}});
}

BENCHMARK(BM_SmallFilesWithinExt4)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SmallFilesExt4ToTmpfs)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LargeFilesTmpfsToExt4)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PeakMemory)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TreeWithinExt4)->UseManualTime()->Iterations(2)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();

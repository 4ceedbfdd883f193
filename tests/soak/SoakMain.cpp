// Two headless movers carry files in a circle, from ext4 to tmpfs and back, while this driver
// creates files, keeps some of them open and growing, and now and then kills the first mover
// and starts it again. At the end both are stopped with SIGTERM and every file must be found
// exactly once, whole, with nothing else left behind, both logs intact, and the memory of the
// mover never killed flat.
//
// Usage: sorvane_soak [SECONDS]   (180 by default; SOAK_SEED repeats a run, SOAK_KEEP=1 keeps
// the folders)
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "SoakChecks.h"
#include "SoakFiles.h"
#include "SoakInstance.h"

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

constexpr int kLogWidth = 1000;
constexpr int kLogCount = 5000;
// How far the memory of the mover never killed may rise after its first minute.
constexpr long kGrowthBoundKiB = 4096;
constexpr milliseconds kCreateEvery{300};
constexpr milliseconds kAppendEvery{100};
constexpr milliseconds kSampleEvery{1000};

// A fresh folder under base, removed with everything in it at the end unless asked to keep it.
struct WorkFolder {
    explicit WorkFolder(const std::string& base) {
        std::string pattern = base + "/sorvane-soak-XXXXXX";
        if (!mkdtemp(pattern.data())) std::abort();
        path = pattern;
    }
    ~WorkFolder() {
        const char* keep = std::getenv("SOAK_KEEP");
        std::error_code ignored;
        if (!(keep && *keep == '1')) std::filesystem::remove_all(path, ignored);
    }
    std::string operator/(const std::string& name) const { return path + "/" + name; }
    std::string path;
};

void WriteConfig(const std::string& path, const std::string& source, const std::string& destination,
                 const std::string& logFolder, const std::string& logName) {
    std::ofstream(path) << "[General]\nSourcePath=" << source << "\nDestinationPath=" << destination
                        << "\nWildCard=*.dat\nScanTime=0\nLogFileEnabled=1\n"
                        << "LogFileName=" << logName << "\nLogFileDirectory=" << logFolder << "\n";
}

std::string ReadText(const std::string& path) {
    std::ifstream file(path);
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

std::string DescribeStatus(int status) {
    if (WIFEXITED(status)) return "exit " + std::to_string(WEXITSTATUS(status));
    if (WIFSIGNALED(status)) return "signal " + std::to_string(WTERMSIG(status));
    return "status " + std::to_string(status);
}

// Resident memory of one instance: the largest in the first and the last phase of the run,
// and for the growth check the value when the first phase ended.
struct Memory {
    long firstPhase = 0;
    long lastPhase = 0;
    long atPhaseEnd = 0;
    long afterPhase = 0;

    void Sample(long kib, bool inFirstPhase, bool inLastPhase) {
        if (kib == 0) return;
        if (inFirstPhase) firstPhase = std::max(firstPhase, kib);
        if (inLastPhase) lastPhase = std::max(lastPhase, kib);
        if (!inFirstPhase && atPhaseEnd == 0) atPhaseEnd = kib;
        if (!inFirstPhase) afterPhase = std::max(afterPhase, kib);
    }
};

}  // namespace

int main(int argc, char** argv) {
    const int seconds = argc > 1 ? std::atoi(argv[1]) : 180;
    if (seconds < 15) {
        std::fprintf(stderr, "usage: sorvane_soak [SECONDS >= 15]\n");
        return 2;
    }
    const char* seedText = std::getenv("SOAK_SEED");
    const std::uint64_t seed =
        seedText ? std::strtoull(seedText, nullptr, 10) : std::random_device{}();
    std::mt19937_64 random(seed);

    WorkFolder onExt4("/tmp"), onTmpfs("/dev/shm");
    const std::string ext4Side = onExt4 / "circle", tmpfsSide = onTmpfs / "circle";
    const std::string logs = onExt4 / "logs", runtime = onExt4 / "runtime";
    for (const std::string& folder : {ext4Side, tmpfsSide, logs, runtime})
        if (mkdir(folder.c_str(), 0700) != 0) std::abort();
    WriteConfig(onExt4 / "a.ini", ext4Side, tmpfsSide, logs, "a.log");
    WriteConfig(onExt4 / "b.ini", tmpfsSide, ext4Side, logs, "b.log");
    // The movers' named locks live in a folder of this run alone; no display, no windows.
    setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
    unsetenv("DISPLAY");
    unsetenv("WAYLAND_DISPLAY");

    std::printf("soak: %d s, seed %llu, folders %s and %s\n", seconds, (unsigned long long)seed,
                onExt4.path.c_str(), onTmpfs.path.c_str());
    std::fflush(stdout);
    SoakInstance a(SORVANE_BINARY, onExt4 / "a.ini", onExt4 / "a.err");
    SoakInstance b(SORVANE_BINARY, onExt4 / "b.ini", onExt4 / "b.err");
    SoakFiles files(seed);
    std::vector<std::string> problems;
    a.Start();
    b.Start();

    // The last part of the run only lets the movers settle: no kills, no new or open files.
    const auto start = Clock::now();
    const auto end = start + std::chrono::seconds(seconds);
    const auto settle = end - std::chrono::seconds(std::clamp(seconds / 10, 5, 30));
    const auto firstPhaseEnd = start + std::chrono::seconds(std::min(60, seconds / 3));
    const auto lastPhaseStart = end - std::chrono::seconds(std::min(60, seconds / 3));
    auto nextCreate = start, nextAppend = start, nextSample = start + kSampleEvery;
    auto nextKill = start + milliseconds(2000 + random() % 4000);
    unsigned kills = 0;
    Memory memoryA, memoryB;
    bool settled = false;
    // The clock ends the loop; the count only guards against one that stands still.
    for (long round = 0; round < seconds * 100000L; ++round) {
        const auto now = Clock::now();
        if (now >= end) break;
        for (SoakInstance* instance : {&a, &b}) {
            if (instance->OutputFd() >= 0) {
                pollfd entry{instance->OutputFd(), POLLIN, 0};
                poll(&entry, 1, 2);
            }
            instance->Drain();
        }
        if (b.Reaped() || a.Reaped()) {
            problems.push_back("a mover ended by itself: A " + DescribeStatus(a.Status()) + ", B " +
                               DescribeStatus(b.Status()));
            break;
        }
        if (now < settle) {
            if (now >= nextCreate) {
                // One file in four starts on the tmpfs side.
                if (!files.CreateOne(random() % 4 == 0 ? tmpfsSide : ext4Side))
                    problems.push_back("could not create a file");
                nextCreate += kCreateEvery;
            }
            if (now >= nextAppend) {
                if (!files.AppendToOpen()) problems.push_back("could not append to a file");
                nextAppend += kAppendEvery;
            }
            if (now >= nextKill) {
                a.Signal(SIGKILL);
                if (!a.WaitForExit(30)) problems.push_back("A did not end on SIGKILL");
                ++kills;
                a.Start();
                nextKill = Clock::now() + milliseconds(2000 + random() % 4000);
            }
        } else if (!settled) {
            files.CloseAll();
            settled = true;
        }
        if (now >= nextSample) {
            const bool first = now < firstPhaseEnd, last = now >= lastPhaseStart;
            memoryA.Sample(a.ResidentKiB(), first, last);
            memoryB.Sample(b.ResidentKiB(), first, last);
            nextSample += kSampleEvery;
        }
    }
    files.CloseAll();
    a.Signal(SIGTERM);
    b.Signal(SIGTERM);
    const bool aEnded = a.WaitForExit(120), bEnded = b.WaitForExit(120);
    if (!aEnded || !bEnded) problems.push_back("a mover did not end within 120 s of SIGTERM");
    if (!WIFEXITED(a.Status()) || WEXITSTATUS(a.Status()) != 0)
        problems.push_back("A ended with " + DescribeStatus(a.Status()));
    if (!WIFEXITED(b.Status()) || WEXITSTATUS(b.Status()) != 0)
        problems.push_back("B ended with " + DescribeStatus(b.Status()));
    for (const char* name : {"a.err", "b.err"})
        if (const std::string errors = ReadText(onExt4 / name); !errors.empty())
            problems.push_back(std::string(name) + ": " + errors.substr(0, 500));

    for (const std::vector<std::string>& found :
         {CheckFolders({ext4Side, tmpfsSide}, files.Expected()),
          CheckCyclicLog(logs + "/a.log", kLogWidth, kLogCount),
          CheckCyclicLog(logs + "/b.log", kLogWidth, kLogCount)})
        problems.insert(problems.end(), found.begin(), found.end());
    const long growth = memoryB.afterPhase - memoryB.atPhaseEnd;
    if (growth > kGrowthBoundKiB)
        problems.push_back("B grew by " + std::to_string(growth) + " KiB after its first phase");

    std::printf(
        "soak: files created %zu (%llu bytes written), moves A %llu B %llu, kills of A %u\n",
        files.Expected().size(), (unsigned long long)files.BytesWritten(),
        (unsigned long long)a.Moves(), (unsigned long long)b.Moves(), kills);
    std::printf(
        "soak: largest RSS KiB, first %d s / last %d s: A %ld / %ld, B %ld / %ld\n",
        int(std::chrono::duration_cast<std::chrono::seconds>(firstPhaseEnd - start).count()),
        int(std::chrono::duration_cast<std::chrono::seconds>(end - lastPhaseStart).count()),
        memoryA.firstPhase, memoryA.lastPhase, memoryB.firstPhase, memoryB.lastPhase);
    std::printf("soak: B RSS %ld KiB after its first phase, largest later %ld KiB (bound +%ld)\n",
                memoryB.atPhaseEnd, memoryB.afterPhase, kGrowthBoundKiB);
    std::printf("soak: last A %s, B %s\n", DescribeStatus(a.Status()).c_str(),
                DescribeStatus(b.Status()).c_str());
    const std::size_t shown = std::min<std::size_t>(problems.size(), 40);
    for (std::size_t i = 0; i < shown; ++i) std::printf("soak: PROBLEM %s\n", problems[i].c_str());
    if (problems.size() > shown) std::printf("soak: ... %zu problems in all\n", problems.size());
    std::printf("soak: %s\n", problems.empty() ? "PASS" : "FAIL");
    return problems.empty() ? 0 : 1;
}

// Two headless movers carry files in a circle, from ext4 to tmpfs and back, while this driver
// creates files, keeps some of them open and growing, and now and then kills the first mover
// and starts it again. The first mover has Recursive=1: a third of the files that start on the
// ext4 side are written into subfolders of it, one or two levels down, and stay in the same
// subfolders on the tmpfs side, where the second mover, which takes the top level only, leaves
// them. A third mover takes about a quarter of the names from the first one's
// source into a folder aside, so that two movers race for those files. Files named as the movers
// name their temporary copies are planted at the start and now and then, some under the very names
// the running movers will pick next. As root, a user of its own writes files in pieces with pauses
// shorter than the settle time, and the movers run without CAP_LEASE, so that nothing but the
// settle time keeps them off that user's files. At the end the movers are stopped with SIGTERM and
// every file must be found exactly once, whole, with nothing else left behind, all logs intact,
// and the memory of the movers never killed flat. A stranger takes flocks on files waiting to
// move, and FIFOs named as the files wait in both folders: neither may stop a move, and the
// FIFOs never move.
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
#include <optional>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "Arrivals.h"
#include "Leases.h"
#include "SoakChecks.h"
#include "SoakFiles.h"
#include "SoakInstance.h"
#include "SoakPlants.h"
#include "SoakStrangers.h"
#include "SoakWriter.h"
#include "support/TestUser.h"

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

constexpr int kLogWidth = 1000;
constexpr int kLogCount = 5000;
// How far the memory of a mover never killed may rise after its first minute.
constexpr long kGrowthBoundKiB = 4096;
constexpr milliseconds kCreateEvery{300};
constexpr milliseconds kAppendEvery{100};
constexpr milliseconds kSampleEvery{1000};
constexpr int kSettleSeconds = 2;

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
                 const std::string& wildcard, const std::string& logFolder,
                 const std::string& logName, const std::string& keys = "") {
    std::ofstream(path) << "[General]\nSourcePath=" << source << "\nDestinationPath=" << destination
                        << "\nWildCard=" << wildcard
                        << "\nScanTime=0\nSettleTime=" << kSettleSeconds << "\nLogFileEnabled=1\n"
                        << "LogFileName=" << logName << "\nLogFileDirectory=" << logFolder << "\n"
                        << keys;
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

std::string GrowthProblem(const char* name, const Memory& memory) {
    const long growth = memory.afterPhase - memory.atPhaseEnd;
    if (growth <= kGrowthBoundKiB) return "";
    return std::string(name) + " grew by " + std::to_string(growth) + " KiB after its first phase";
}

std::size_t CountIn(const std::set<std::string>& names, const std::set<std::string>& whole) {
    return std::size_t(std::count_if(names.begin(), names.end(),
                                     [&](const std::string& name) { return whole.count(name); }));
}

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
    const std::string aside = onTmpfs / "aside";
    const std::string logs = onExt4 / "logs", runtime = onExt4 / "runtime";
    for (const std::string& folder : {ext4Side, tmpfsSide, aside, logs, runtime})
        if (mkdir(folder.c_str(), 0700) != 0) std::abort();
    // The writer's user has to reach the circle and write in it; the sticky bit spares root's
    // warning about folders that others may change.
    for (const std::string& folder : {onExt4.path, onTmpfs.path})
        if (chmod(folder.c_str(), 0755) != 0) std::abort();
    for (const std::string& folder : {ext4Side, tmpfsSide})
        if (chmod(folder.c_str(), 01777) != 0) std::abort();
    WriteConfig(onExt4 / "a.ini", ext4Side, tmpfsSide, "*.dat", logs, "a.log", "Recursive=1\n");
    WriteConfig(onExt4 / "b.ini", tmpfsSide, ext4Side, "*.dat", logs, "b.log");
    // About a quarter of the names: the rest keep going round, as many times as they can.
    WriteConfig(onExt4 / "c.ini", ext4Side, aside, "*7*.dat", logs, "c.log");
    // The movers' named locks and their journal live in a runtime folder of this run alone,
    // shared as the journal of movers run by one user is; no display, no windows.
    setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
    unsetenv("DISPLAY");
    unsetenv("WAYLAND_DISPLAY");

    std::printf("soak: %d s, seed %llu, folders %s and %s\n", seconds, (unsigned long long)seed,
                onExt4.path.c_str(), onTmpfs.path.c_str());
    std::vector<std::string> problems;
    // Root owns the driver's files, so the movers still lease those.
    const bool root = geteuid() == 0;
    const std::vector<std::string> prefix =
        root ? WithoutLeaseCapability() : std::vector<std::string>{};
    std::vector<std::string> mover = prefix;
    mover.push_back(SORVANE_BINARY);
    const TestUser user;
    if (user.Created()) {
        for (const std::string& folder : {ext4Side, tmpfsSide}) {
            const LeaseFinding found = ProbeLeases(user, folder, prefix, SORVANE_SOAK_LEASE_PROBE);
            std::printf("soak: %s: %s\n", folder.c_str(), found.text.c_str());
            if (!found.refused) problems.push_back(folder + ": " + found.text);
        }
    } else {
        std::printf("soak: no writer of another user: %s\n", user.Reason().c_str());
        if (root) problems.push_back("no user for the writer: " + user.Reason());
    }
    std::fflush(stdout);
    SoakInstance a(mover, onExt4 / "a.ini", onExt4 / "a.err");
    SoakInstance b(mover, onExt4 / "b.ini", onExt4 / "b.err");
    SoakInstance c(mover, onExt4 / "c.ini", onExt4 / "c.err");
    SoakFiles files(seed);
    if (!PlantAtStart(files, ext4Side, tmpfsSide, aside)) problems.push_back("could not plant");
    SoakStrangers strangers({ext4Side, tmpfsSide}, seed + 2);
    if (!strangers.MakeFifos(20)) problems.push_back("could not make the FIFOs");
    if (!strangers.StartLocking()) problems.push_back("could not start the locking stranger");
    Arrivals arrivals(aside);
    a.Start();
    b.Start();
    c.Start();
    for (const auto& [instance, source] :
         {std::pair{&a, ext4Side}, {&b, tmpfsSide}, {&c, ext4Side}})
        if (!PlantNextNames(files, *instance, source)) problems.push_back("could not plant");

    // The last part of the run only lets the movers settle: no kills, no new or open files.
    const auto start = Clock::now();
    const auto end = start + std::chrono::seconds(seconds);
    const auto settle = end - std::chrono::seconds(std::clamp(seconds / 10, 5, 30));
    const auto firstPhaseEnd = start + std::chrono::seconds(std::min(60, seconds / 3));
    const auto lastPhaseStart = end - std::chrono::seconds(std::min(60, seconds / 3));
    std::optional<SoakWriter> writer;
    if (user.Created())
        writer.emplace(
            SORVANE_SOAK_WRITER, user,
            int(std::chrono::duration_cast<std::chrono::seconds>(settle - start).count()), seed + 1,
            std::vector<std::string>{ext4Side, tmpfsSide});
    auto nextCreate = start, nextAppend = start, nextSample = start + kSampleEvery;
    auto nextKill = start + milliseconds(2000 + random() % 4000);
    auto nextPlant = start + milliseconds(3000 + random() % 4000);
    unsigned kills = 0;
    Memory memoryA, memoryB, memoryC;
    bool settled = false;
    // The clock ends the loop; the count only guards against one that stands still.
    for (long round = 0; round < seconds * 100000L; ++round) {
        const auto now = Clock::now();
        if (now >= end) break;
        for (SoakInstance* instance : {&a, &b, &c}) {
            if (instance->OutputFd() >= 0) {
                pollfd entry{instance->OutputFd(), POLLIN, 0};
                poll(&entry, 1, 2);
            }
            instance->Drain();
        }
        arrivals.Drain();
        if (c.Reaped() || b.Reaped() || a.Reaped()) {
            problems.push_back("a mover ended by itself: A " + DescribeStatus(a.Status()) + ", B " +
                               DescribeStatus(b.Status()) + ", C " + DescribeStatus(c.Status()));
            break;
        }
        if (now < settle) {
            if (now >= nextCreate) {
                // One file in four starts on the tmpfs side; of the others, one in three in a
                // subfolder.
                const bool onTmpfs = random() % 4 == 0, inSubfolder = random() % 3 == 0;
                std::string subfolder;
                if (!onTmpfs && inSubfolder) {
                    subfolder = "tree-" + std::to_string(random() % 4);
                    if (random() % 2) subfolder += "/deep-" + std::to_string(random() % 3);
                }
                if (!files.CreateOne(onTmpfs ? tmpfsSide : ext4Side, subfolder))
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
                if (!PlantNextNames(files, a, ext4Side)) problems.push_back("could not plant");
                nextKill = Clock::now() + milliseconds(2000 + random() % 4000);
            }
            if (now >= nextPlant) {
                const std::string& folder = random() % 2 ? ext4Side : tmpfsSide;
                const bool taken = random() % 2;
                if (!PlantNextNames(files, b, tmpfsSide) || !PlantNextNames(files, c, ext4Side) ||
                    !files.Plant(folder, PrivateForm(random() % 100000, random() % 100000, taken)))
                    problems.push_back("could not plant");
                nextPlant = now + milliseconds(3000 + random() % 4000);
            }
        } else if (!settled) {
            files.CloseAll();
            strangers.StopLocking();
            settled = true;
        }
        if (now >= nextSample) {
            const bool first = now < firstPhaseEnd, last = now >= lastPhaseStart;
            memoryA.Sample(a.ResidentKiB(), first, last);
            memoryB.Sample(b.ResidentKiB(), first, last);
            memoryC.Sample(c.ResidentKiB(), first, last);
            nextSample += kSampleEvery;
        }
    }
    files.CloseAll();
    std::map<std::string, Checksum> expected = files.Expected();
    std::map<std::string, Checksum> written;
    if (writer) {
        const int status = writer->Finish(written, problems);
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
            problems.push_back("the writer ended with " + DescribeStatus(status));
        expected.insert(written.begin(), written.end());
    }
    for (SoakInstance* instance : {&a, &b, &c}) instance->Signal(SIGTERM);
    bool ended = true;
    for (SoakInstance* instance : {&a, &b, &c}) ended = instance->WaitForExit(120) && ended;
    if (!ended) problems.push_back("a mover did not end within 120 s of SIGTERM");
    for (const auto& [name, instance] : {std::pair{"A", &a}, {"B", &b}, {"C", &c}})
        if (!WIFEXITED(instance->Status()) || WEXITSTATUS(instance->Status()) != 0)
            problems.push_back(std::string(name) + " ended with " +
                               DescribeStatus(instance->Status()));
    arrivals.Drain();
    if (!arrivals.Complete()) problems.push_back("arrivals in the folder aside not all seen");
    for (const auto& [name, count] : arrivals.Counts())
        if (count > 1 && expected.count(name))
            problems.push_back(name + " delivered " + std::to_string(count) + " times into " +
                               aside);
    for (const char* name : {"a.err", "b.err", "c.err"})
        if (const std::string errors = ReadText(onExt4 / name); !errors.empty())
            problems.push_back(std::string(name) + ": " + errors.substr(0, 500));

    std::set<std::string> whole;
    for (const std::vector<std::string>& found :
         {strangers.RemoveFifos(), CheckFolders({ext4Side, tmpfsSide, aside}, expected, &whole),
          CheckCyclicLog(logs + "/a.log", kLogWidth, kLogCount),
          CheckCyclicLog(logs + "/b.log", kLogWidth, kLogCount),
          CheckCyclicLog(logs + "/c.log", kLogWidth, kLogCount),
          std::vector<std::string>{GrowthProblem("B", memoryB), GrowthProblem("C", memoryC)}})
        for (const std::string& problem : found)
            if (!problem.empty()) problems.push_back(problem);
    std::set<std::string> inSubfolders;
    for (const auto& [name, checksum] : files.Expected())
        if (name.find('/') != std::string::npos) inSubfolders.insert(name);
    std::set<std::string> writtenNames;
    for (const auto& [name, checksum] : written) writtenNames.insert(name);

    std::printf(
        "soak: files created %zu (%llu bytes written), moves A %llu B %llu C %llu, kills of A %u\n",
        files.Expected().size() - files.Planted().size(), (unsigned long long)files.BytesWritten(),
        (unsigned long long)a.Moves(), (unsigned long long)b.Moves(), (unsigned long long)c.Moves(),
        kills);
    std::printf(
        "soak: planted files whole once %zu of %zu, the writer's files whole once %zu of %zu, "
        "files of subfolders whole once %zu of %zu\n",
        CountIn(files.Planted(), whole), files.Planted().size(), CountIn(writtenNames, whole),
        writtenNames.size(), CountIn(inSubfolders, whole), inSubfolders.size());
    std::printf(
        "soak: largest RSS KiB, first %d s / last %d s: A %ld / %ld, B %ld / %ld, C %ld / %ld\n",
        int(std::chrono::duration_cast<std::chrono::seconds>(firstPhaseEnd - start).count()),
        int(std::chrono::duration_cast<std::chrono::seconds>(end - lastPhaseStart).count()),
        memoryA.firstPhase, memoryA.lastPhase, memoryB.firstPhase, memoryB.lastPhase,
        memoryC.firstPhase, memoryC.lastPhase);
    std::printf(
        "soak: RSS KiB after the first phase, largest later (bound +%ld): B %ld, %ld; C %ld, %ld\n",
        kGrowthBoundKiB, memoryB.atPhaseEnd, memoryB.afterPhase, memoryC.atPhaseEnd,
        memoryC.afterPhase);
    std::printf("soak: last A %s, B %s, C %s\n", DescribeStatus(a.Status()).c_str(),
                DescribeStatus(b.Status()).c_str(), DescribeStatus(c.Status()).c_str());
    const std::size_t shown = std::min<std::size_t>(problems.size(), 40);
    for (std::size_t i = 0; i < shown; ++i) std::printf("soak: PROBLEM %s\n", problems[i].c_str());
    if (problems.size() > shown) std::printf("soak: ... %zu problems in all\n", problems.size());
    std::printf("soak: %s\n", problems.empty() ? "PASS" : "FAIL");
    return problems.empty() ? 0 : 1;
}

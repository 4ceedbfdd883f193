// Records per second for 100,000 event lines through CCyclicLog::Write, beside a bare loop of
// the same two positioned writes per record (the record, then the header) on the same kind of
// file, and the ratio of the two from this one run.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>

#include "events/CCyclicLog.h"

namespace {

constexpr int kLines = 100000;
constexpr int kWidth = 1000;
constexpr int kCount = 5000;
constexpr const char* kText =
    "Successfully moved file \"/srv/inbox/report-2026-12-15.txt\" to "
    "\"/srv/outbox/report-2026-12-15.txt\"";

// A folder of its own under /tmp, removed at the end of the program.
const std::string& BenchFolder() {
    static const struct Folder {
        std::string path;
        Folder() {
            char pattern[] = "/tmp/sorvane-bench-XXXXXX";
            if (!mkdtemp(pattern)) std::abort();
            path = pattern;
            setenv("XDG_RUNTIME_DIR", path.c_str(), 1);
        }
        ~Folder() { std::filesystem::remove_all(path); }
    } folder;
    return folder.path;
}

void BM_CyclicLogWrite(benchmark::State& state) {
    CCyclicLog log(BenchFolder(), "log.log", 1, kWidth, kCount);
    for (auto _ : state)
        for (int i = 0; i < kLines; ++i)
            log.Write("%s %s %s %s\r\n", "Information", "12/15/26", "16:54:29", kText);
    state.SetItemsProcessed(state.iterations() * kLines);
}

// The same bytes prepared once, written at the same places as the log writes them.
void BM_BarePositionedWrites(benchmark::State& state) {
    const std::string path = BenchFolder() + "/bare.log";
    const int fd = open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0) std::abort();
    std::string record = std::string("Information 12/15/26 16:54:29 ") + kText;
    record.resize(kWidth, ' ');
    record += "\r\n";
    const char header[] = "1000 5000 0002 0000 1\r\n";
    int index = 0;
    for (auto _ : state) {
        for (int i = 0; i < kLines; ++i) {
            benchmark::DoNotOptimize(
                pwrite(fd, record.data(), record.size(), off_t(23 + index * off_t(record.size()))));
            index = index < kCount - 1 ? index + 1 : 0;
            benchmark::DoNotOptimize(pwrite(fd, header, 23, 0));
        }
    }
    state.SetItemsProcessed(state.iterations() * kLines);
    close(fd);
}

BENCHMARK(BM_CyclicLogWrite)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BarePositionedWrites)->Unit(benchmark::kMillisecond);

// Prints as usual and keeps the time per iteration of each benchmark for the ratio.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) m_times[run.benchmark_name()] = run.GetAdjustedRealTime();
        ConsoleReporter::ReportRuns(runs);
    }
    std::map<std::string, double> m_times;
};

}  // namespace

int main(int argc, char** argv) {
    BenchFolder();
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const double log = reporter.m_times["BM_CyclicLogWrite"];
    const double bare = reporter.m_times["BM_BarePositionedWrites"];
    if (log > 0 && bare > 0)
        std::printf("CCyclicLog::Write / bare positioned writes: %.2f (limit 1.50)\n", log / bare);
    benchmark::Shutdown();
    return 0;
}

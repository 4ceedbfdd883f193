// 100,000 events through the event list window shown on screen, beside the same events put
// into the bare event list. Each program run prints the cost per event of every case, its ratios
// to the bare list (rows stamped with date and time as AddEvent stamps them, and rows stamped
// beforehand), and the cost per event of the first and of the last block of events.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QEventLoop>
#include <array>
#include <chrono>
#include <ctime>
#include <string>
#include <thread>
#include <vector>

#include "events/CEventHub.h"
#include "events/CEventList.h"
#include "platform/Clock.h"
#include "ui/CSorvaneView.h"

namespace {

constexpr int kEvents = 100000;
constexpr int kBlock = 10000;
// Painting after every event costs a frame per event: fewer events, in blocks of which the
// first fills the table and the last finds it full.
constexpr int kPaintedEvents = 3000;
constexpr int kPaintedBlock = 1000;

using Clock = std::chrono::steady_clock;

// The events of a busy scan: mostly information, every tenth a warning.
struct Event {
    int type;
    std::string text;
};

std::vector<Event> MakeEvents() {
    std::vector<Event> events;
    events.reserve(kEvents);
    for (int i = 0; i < kEvents; ++i)
        events.push_back({i % 10 == 9 ? 1 : 0, "Successfully moved file \"/srv/inbox/report-" +
                                                   std::to_string(i) +
                                                   ".txt\" to \"/srv/outbox/report.txt\""});
    return events;
}

const std::vector<Event>& Events() {
    static const std::vector<Event> events = MakeEvents();
    return events;
}

// Per event, from the list cases of this run.
double g_stampedListNanoseconds = 0;
double g_bareListNanoseconds = 0;

double PerEvent(Clock::duration elapsed, int events) {
    return std::chrono::duration<double, std::nano>(elapsed).count() / events;
}

// Times every block of events: the first and the last block's cost per event.
class BlockTimer {
public:
    explicit BlockTimer(int block = kBlock) : m_block(block) {}
    void Start() { m_last = Clock::now(); }
    void Event(int index) {
        if ((index + 1) % m_block != 0) return;
        const Clock::time_point now = Clock::now();
        m_blocks.push_back(PerEvent(now - m_last, m_block));
        m_last = now;
    }
    void Report(benchmark::State& state) const {
        state.counters["first_block_ns"] = m_blocks.front();
        state.counters["last_block_ns"] = m_blocks.back();
    }

private:
    int m_block;
    Clock::time_point m_last;
    std::vector<double> m_blocks;
};

double ReportPerEvent(benchmark::State& state, Clock::duration elapsed, int events = kEvents) {
    const double perEvent = PerEvent(elapsed, events);
    state.SetIterationTime(std::chrono::duration<double>(elapsed).count());
    state.counters["ns_per_event"] = perEvent;
    if (g_stampedListNanoseconds > 0)
        state.counters["ratio_to_list"] = perEvent / g_stampedListNanoseconds;
    if (g_bareListNanoseconds > 0)
        state.counters["ratio_to_bare_add"] = perEvent / g_bareListNanoseconds;
    return perEvent;
}

// Rows stamped once beforehand: the list's own cost only.
void BM_EventListBareAdd(benchmark::State& state) {
    for (auto _ : state) {
        std::vector<CEventRow> rows;
        rows.reserve(kEvents);
        for (const Event& event : Events())
            rows.push_back(CEventRow{event.type, "12/15/26", "16:51:52", event.text});
        CEventList list;
        BlockTimer blocks;
        const Clock::time_point start = Clock::now();
        blocks.Start();
        for (int i = 0; i < kEvents; ++i) {
            list.Add(std::move(rows[std::size_t(i)]));
            blocks.Event(i);
        }
        const Clock::duration elapsed = Clock::now() - start;
        benchmark::DoNotOptimize(list.GetCount());
        g_bareListNanoseconds = ReportPerEvent(state, elapsed);
        blocks.Report(state);
    }
}

// The bare bounded list, with rows stamped as AddEvent stamps them.
void BM_EventListAlone(benchmark::State& state) {
    for (auto _ : state) {
        CEventList list;
        BlockTimer blocks;
        const Clock::time_point start = Clock::now();
        blocks.Start();
        for (int i = 0; i < kEvents; ++i) {
            const std::time_t now = ClockNow();
            char time[100];
            char date[100];
            FormatEventTime(now, time);
            FormatEventDate(now, date);
            list.Add(CEventRow{Events()[std::size_t(i)].type, date, time,
                               Events()[std::size_t(i)].text});
            blocks.Event(i);
        }
        const Clock::duration elapsed = Clock::now() - start;
        benchmark::DoNotOptimize(list.GetCount());
        g_stampedListNanoseconds = ReportPerEvent(state, elapsed);
        blocks.Report(state);
    }
}

// A worker reports every event while the user-interface thread runs its loop, shows the rows
// and paints; the time runs until the last row is on top of the table.
void BM_WindowShownWorkerReports(benchmark::State& state) {
    for (auto _ : state) {
        CSorvaneView view;
        CEventHub events;
        events.AddSink(&view);
        view.resize(1000, 600);
        view.show();
        QEventLoop loop;
        BlockTimer blocks;
        const Clock::time_point start = Clock::now();
        std::thread worker([&] {
            blocks.Start();
            for (int i = 0; i < kEvents; ++i) {
                events.AddEvent(Events()[std::size_t(i)].type, Events()[std::size_t(i)].text,
                                ClockNow());
                blocks.Event(i);
            }
            // Queued behind the last hand-over, so the loop ends once every row is shown.
            events.Flush();
            QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
        });
        loop.exec();
        const Clock::duration elapsed = Clock::now() - start;
        worker.join();
        ReportPerEvent(state, elapsed);
        blocks.Report(state);
    }
}

// The worst case: every event reported on the user-interface thread, which shows and paints it
// before the next one.
void BM_WindowShownEveryEventShown(benchmark::State& state) {
    for (auto _ : state) {
        CSorvaneView view;
        CEventHub events;
        events.AddSink(&view);
        view.resize(1000, 600);
        view.show();
        BlockTimer blocks(kPaintedBlock);
        const Clock::time_point start = Clock::now();
        blocks.Start();
        for (int i = 0; i < kPaintedEvents; ++i) {
            events.AddEvent(Events()[std::size_t(i)].type, Events()[std::size_t(i)].text,
                            ClockNow());
            events.Flush();
            QCoreApplication::processEvents();
            blocks.Event(i);
        }
        ReportPerEvent(state, Clock::now() - start, kPaintedEvents);
        blocks.Report(state);
    }
}

}  // namespace

BENCHMARK(BM_EventListBareAdd)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EventListAlone)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WindowShownWorkerReports)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WindowShownEveryEventShown)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

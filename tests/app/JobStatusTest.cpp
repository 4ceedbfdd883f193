/*
 * Drives a CJobStatus through the life of a job and checks the line it tells and whether its
 * version moved. The scripted steps share one status, so each starts from the state the step
 * before left, and their order matters. Two clocks are under the test's control: s_milliseconds
 * gives the steady time behind rates and remaining times, and FixedClock the time of day printed
 * in the lines. Two shorter tests cover cycles that move nothing and the wording of byte counts.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "app/CJobStatus.h"
#include "support/FixedClock.h"

namespace {

using Steady = CJobStatus::SteadyClock;

// The steady time copies are measured by: milliseconds since the test began.
long s_milliseconds = 0;
// Handed to the status in place of its steady clock, so time passes only where a test assigns
// s_milliseconds.
Steady::time_point Now() {
    return Steady::time_point(std::chrono::milliseconds(s_milliseconds));
}

// 64 bits wide because products such as 3 * kGiB (3221225472) do not fit a signed 32-bit int.
constexpr std::uint64_t kMiB = 1 << 20;
constexpr std::uint64_t kGiB = 1 << 30;

// At `at` milliseconds something happens to the status; then its line reads `line`, and its
// version has changed or not, so that a front end polling it sees what is new.
struct Step {
    // Counted from the start of the test, not from the step before; set before act runs, which may
    // move it on further.
    long at;
    const char* what;
    std::function<void(CJobStatus&)> act;
    std::string line;
    bool changed;
};

const std::string kNextScan = "; next scan at 16:52:52";
const std::time_t kInAMinute = FixedClock::kNow + 60;

// At 1000 ms 1 GiB of 3 is copied, so the rate is 1.0 GB/s and the remaining 2 GiB take 2 s.
const std::vector<Step> kSteps = {
    {0, "nothing yet", [](CJobStatus&) {}, "Starting", false},
    {0, "a copy begins", [](CJobStatus& s) { s.CopyBegun("big.iso", 3 * kGiB); }, "Starting",
     false},
    {500, "it advances within its first second", [](CJobStatus& s) { s.CopyAdvanced(512 * kMiB); },
     "Starting", false},
    {1000, "after a second it shows its progress", [](CJobStatus& s) { s.CopyAdvanced(kGiB); },
     "Moving \"big.iso\": 1.0 GB of 3.0 GB, 1.0 GB/s, 2 s left", true},
    {1100, "progress a moment later reads anew without a new version",
     [](CJobStatus& s) { s.CopyAdvanced(kGiB + 110 * kMiB); },
     "Moving \"big.iso\": 1.1 GB of 3.0 GB, 1.0 GB/s, 2 s left", false},
    {2000, "later progress is a new version", [](CJobStatus& s) { s.CopyAdvanced(2 * kGiB); },
     "Moving \"big.iso\": 2.0 GB of 3.0 GB, 1.0 GB/s, 1 s left", true},
    {3000, "the copy delivered counts while its cycle goes on",
     [](CJobStatus& s) { s.CopyEnded(true); },
     "1 file(s) moved, the last at 16:51:52 (\"big.iso\", 3.0 GB at 1.0 GB/s)", true},
    {3000, "the cycle ends: the copy's size and rate",
     [](CJobStatus& s) { s.CycleEnded(1, "", kInAMinute); },
     "1 file(s) moved, the last at 16:51:52 (\"big.iso\", 3.0 GB at 1.0 GB/s)" + kNextScan, true},
    {4000, "paused", [](CJobStatus& s) { s.SetPaused(true); }, "Paused", true},
    {4000, "going on", [](CJobStatus& s) { s.SetPaused(false); },
     "1 file(s) moved, the last at 16:51:52 (\"big.iso\", 3.0 GB at 1.0 GB/s)" + kNextScan, true},
    {5000, "a short copy shows no progress, and the scan planned is under way",
     [](CJobStatus& s) {
         s.CopyBegun("a\nb", 2 * kMiB);
         s.CopyAdvanced(2 * kMiB);
     },
     "1 file(s) moved, the last at 16:51:52 (\"big.iso\", 3.0 GB at 1.0 GB/s)", true},
    {5500, "its name escaped in the state",
     [](CJobStatus& s) {
         // The file is counted once although both calls tell of it: the total goes from 1 to 2. A
         // cycle without such copies adds its own number, as the later 3 makes 5.
         s.CopyEnded(true);
         s.CycleEnded(1, "", kInAMinute);
     },
     "2 file(s) moved, the last at 16:51:52 (\"a\\nb\", 2.0 MB at 4.0 MB/s)" + kNextScan, true},
    {6000, "a copy that fails leaves the state as it was",
     [](CJobStatus& s) {
         s.CopyBegun("c", 3 * kMiB);
         s.CopyEnded(false);
     },
     "2 file(s) moved, the last at 16:51:52 (\"a\\nb\", 2.0 MB at 4.0 MB/s)", true},
    {6000, "a cycle's problem",
     [](CJobStatus& s) { s.CycleEnded(0, "The source path \"in\" is not accessible!", 0); },
     "The source path \"in\" is not accessible!", true},
    {7000, "files renamed have no rate", [](CJobStatus& s) { s.CycleEnded(3, "", kInAMinute); },
     "5 file(s) moved, the last at 16:51:52" + kNextScan, true},
    {8000, "progress of a copy that was never looked at during its first second",
     [](CJobStatus& s) {
         s.CopyBegun("late", 100 * kMiB);
         // Moves the time on inside the step: 50 MiB in the 2 s since 8000 ms give 25.0 MB/s, and
         // the other 50 MiB take 2 s more.
         s_milliseconds = 10000;
         s.CopyAdvanced(50 * kMiB);
     },
     "Moving \"late\": 50.0 MB of 100.0 MB, 25.0 MB/s, 2 s left", true},
};

}  // namespace

TEST(JobStatusTest, TellsTheCopyUnderWayAfterASecondElseTheJobsState) {
    const FixedClock clock;
    s_milliseconds = 0;
    CJobStatus status;
    status.SetSteadyNow(&Now);
    for (const Step& step : kSteps) {
        SCOPED_TRACE(step.what);
        s_milliseconds = step.at;
        // Taken before the action, so several changes within one step count as one.
        const std::uint64_t before = status.Version();
        step.act(status);
        EXPECT_EQ(status.Line(), step.line);
        EXPECT_EQ(status.Version() != before, step.changed);
    }
}

// A next scan time of 0 leaves the "next scan" part off the line.
TEST(JobStatusTest, CyclesWithoutAMove) {
    const FixedClock clock;
    CJobStatus status;
    status.CycleEnded(0, "", 0);
    EXPECT_EQ(status.Line(), "No file moved yet");
    status.CycleEnded(0, "", kInAMinute);
    EXPECT_EQ(status.Line(), "No file moved yet" + kNextScan);
}

// Units step by 1024, so 1023 is still told in bytes. The largest 64-bit value is one byte short
// of 16 EB and rounds up to it.
TEST(JobStatusTest, BytesReadAsPeopleReadThem) {
    const struct {
        std::uint64_t bytes;
        const char* text;
    } cases[] = {{0, "0 bytes"},         {1023, "1023 bytes"},
                 {1024, "1.0 KB"},       {1536, "1.5 KB"},
                 {kMiB, "1.0 MB"},       {3 * kGiB, "3.0 GB"},
                 {kGiB << 10, "1.0 TB"}, {~std::uint64_t(0), "16.0 EB"}};
    for (const auto& c : cases) EXPECT_EQ(FormatBytes(c.bytes), c.text) << c.bytes;
}

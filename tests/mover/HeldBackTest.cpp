#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <string>
#include <vector>

#include "mover/CHeldBack.h"

namespace {

using Steady = CHeldBack::Steady;

// The steady clock the object reads: seconds since the test began.
long s_seconds = 0;
Steady::time_point Now() {
    return Steady::time_point(std::chrono::seconds(s_seconds));
}

constexpr std::chrono::seconds kPatience(60);
constexpr long kHour = 3600;

// At `at` seconds, the file of that name and inode is passed over and the wait it says is
// expected (0: nothing said); or a cycle ends (kEnd).
struct Step {
    long at;
    const char* name;
    ino_t inode;
    long told;
};

const Step kEnd = {0, nullptr, 0, 0};

struct HeldBackCase {
    const char* what;
    std::vector<Step> steps;
};

const HeldBackCase kCases[] = {
    {"silent within its patience, said once past it",
     {{0, "a", 7, 0},
      kEnd,
      {30, "a", 7, 0},
      kEnd,
      {60, "a", 7, 0},
      kEnd,
      {61, "a", 7, 61},
      kEnd,
      {62, "a", 7, 0}}},
    {"said again only an hour after it was said",
     {{0, "a", 7, 0},
      {61, "a", 7, 61},
      kEnd,
      {61 + kHour - 1, "a", 7, 0},
      kEnd,
      {61 + kHour, "a", 7, 61 + kHour},
      kEnd,
      {62 + kHour, "a", 7, 0},
      {61 + 2 * kHour, "a", 7, 61 + 2 * kHour}}},
    {"another file under the name waits afresh",
     {{0, "a", 7, 0}, kEnd, {61, "a", 8, 0}, kEnd, {121, "a", 8, 0}, {122, "a", 8, 61}}},
    {"a file not passed over in a cycle is forgotten",
     {{0, "a", 7, 0}, kEnd, kEnd, {61, "a", 7, 0}, {122, "a", 7, 61}}},
    {"a file told of and forgotten is told of again after its patience",
     {{0, "a", 7, 0}, {61, "a", 7, 61}, kEnd, kEnd, {100, "a", 7, 0}, kEnd, {161, "a", 7, 61}}},
    {"each name waits on its own",
     {{0, "a", 1, 0},
      {30, "b", 2, 0},
      {61, "a", 1, 61},
      {61, "b", 2, 0},
      {91, "b", 2, 61},
      {92, "a", 1, 0}}},
};

}  // namespace

// With an injected clock, the hour that a test of the program cannot wait.
TEST(HeldBackTest, TellsOfAFileThatKeepsChangingOnceAndAgainAnHourLater) {
    for (const HeldBackCase& c : kCases) {
        SCOPED_TRACE(c.what);
        CHeldBack heldBack(&Now);
        for (std::size_t i = 0; i < c.steps.size(); ++i) {
            const Step& step = c.steps[i];
            if (!step.name) {
                heldBack.EndCycle();
                continue;
            }
            s_seconds = step.at;
            struct stat status {};
            status.st_dev = 1;
            status.st_ino = step.inode;
            EXPECT_EQ(heldBack.PassedOver(status, kPatience), step.told)
                << "step " << i << ": " << step.name << " at " << step.at << " s";
        }
    }
}

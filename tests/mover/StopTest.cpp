#include <gtest/gtest.h>
#include <sys/stat.h>

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "MoverTestSupport.h"
#include "mover/CScanCycle.h"
#include "platform/SysCalls.h"
#include "support/TestSupport.h"

namespace {

std::atomic<std::int32_t> g_running{1};

// A worker asked to stop in the middle of a cycle: the cycle ends between two files, or
// abandons the copy under way with the source untouched and says so. A move that completed is
// reported, and the cut cycle ends with its count.
class StopTest : public ::testing::Test {
protected:
    StopTest() {
        g_running = 1;
        mkdir(m_source.c_str(), 0755);
        mkdir(m_destination.c_str(), 0755);
    }

    std::vector<Event> RunUntilStopped(const std::string& destination) {
        RecordingReporter reporter;
        int attempts = 0;
        reporter.m_onEvent = [&](const Event& event) {
            if (event.text.starts_with("Attempting") && ++attempts == m_stopAtAttempt)
                g_running = 0;
        };
        CScanCycle(TestSettings(m_source, destination, "*"), reporter, CStopSignal(g_running))
            .Run();
        return reporter.m_events;
    }

    TempDir m_ext4{"/tmp"};
    TempDir m_tmpfs{"/dev/shm"};
    const std::string m_source = m_ext4 / "in";
    const std::string m_destination = m_tmpfs / "out";
    int m_stopAtAttempt = 0;
    ScopedSysCalls m_restoreSysCalls;
};

TEST_F(StopTest, CycleEndsBetweenFiles) {
    for (const char* name : {"a", "b", "c", "d"}) WriteFile(m_source + "/" + name, name);
    m_stopAtAttempt = 2;
    const std::string within = m_ext4 / "out";
    mkdir(within.c_str(), 0755);

    const std::vector<Event> events = RunUntilStopped(within);

    // Looking, two files moved (a rename is done at once), the count.
    ASSERT_EQ(events.size(), 6u);
    EXPECT_TRUE(events[3].text.starts_with("Attempting"));
    EXPECT_TRUE(events[4].text.starts_with("Successfully moved"));
    EXPECT_EQ(events[5], Count(2));
    EXPECT_EQ(ListFolder(within).size(), 2u);
    EXPECT_EQ(ListFolder(m_source).size(), 2u);
}

TEST_F(StopTest, CopyUnderWayIsAbandoned) {
    const std::string content = MakeContent(24 << 20, 9);
    WriteFile(m_source + "/big", content);
    Sys().sendfile = [](int out, int in, off_t* offset, std::size_t count) {
        g_running = 0;  // the stop arrives while the first chunk is written
        return RealSysCalls().sendfile(out, in, offset, count);
    };

    const std::vector<Event> events = RunUntilStopped(m_destination);

    ASSERT_EQ(events.size(), 4u);
    EXPECT_EQ(events[2], (Event{1, "Moving file \"big\" was abandoned at shutdown; it stays in \"" +
                                       m_source + "\""}));
    EXPECT_EQ(events[3], Count(0));
    EXPECT_EQ(ReadFile(m_source + "/big"), content);
    EXPECT_EQ(ListFolder(m_destination), std::vector<std::string>{});
}

}  // namespace

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <ctime>
#include <string>
#include <string_view>
#include <vector>

#include "MoverTestSupport.h"
#include "events/EventType.h"
#include "mover/CCycleMemory.h"
#include "mover/CScanCycle.h"
#include "platform/CFileDescriptor.h"
#include "platform/Clock.h"
#include "platform/SysCalls.h"
#include "support/PrivateMount.h"
#include "support/TestSupport.h"

namespace {

// The wall clock and the steady clock as the test sets them: the wall clock runs offset from the
// real one, or stands still at g_from when that is set.
std::time_t g_offset = 0;
std::time_t g_from = 0;
std::time_t OffsetClock() {
    return (g_from != 0 ? g_from : std::time(nullptr)) + g_offset;
}
CSettling::Steady::time_point g_steady;
CSettling::Steady::time_point TestSteady() {
    return g_steady;
}

class ScopedClock {
public:
    explicit ScopedClock(std::time_t offset, std::time_t from = 0)
        : m_previous(SetClock(OffsetClock)) {
        Set(offset, from);
    }
    ~ScopedClock() {
        SetClock(m_previous);
        g_from = 0;
    }
    void Set(std::time_t offset, std::time_t from = 0) {
        g_offset = offset;
        g_from = from;
    }

private:
    ClockFunction m_previous;
};

void Append(const std::string& path, const std::string& text) {
    WriteFile(path, ReadFile(path) + text);
}

// Within one file system, where a rename moves the file, and across two, where it is copied.
struct Folders {
    const char* label;
    const char* destinationBase;
};

const Folders kFolders[] = {
    {"Within", "/tmp"},
    {"Across", "/dev/shm"},
};

class SettleTest : public ::testing::TestWithParam<Folders> {
protected:
    SettleTest() {
        mkdir(m_source.c_str(), 0755);
        mkdir(m_destination.c_str(), 0755);
        m_memory.settling = CSettling(TestSteady);
        g_steady = CSettling::Steady::time_point{};
    }

    CycleOutcome Cycle(std::vector<Event>* events = nullptr) {
        RecordingReporter reporter;
        const CycleOutcome outcome = CScanCycle(m_settings, reporter, {}, &m_memory).Run();
        if (events) *events = reporter.m_events;
        return outcome;
    }

    TempDir m_sourceRoot{"/tmp"};
    TempDir m_destinationRoot{GetParam().destinationBase};
    const std::string m_source = m_sourceRoot / "in";
    const std::string m_destination = m_destinationRoot / "out";
    const TestSettings m_settings{m_source, m_destination, "*", 7, 2};
    const std::string m_file = m_source + "/report.dat";
    CCycleMemory m_memory;
};

// A writer that appends a piece now and then, closing the file in between, holds no lease while
// it pauses: every file waits for the settle time, so the file moves once, whole, and the cycle
// tells when to look again.
TEST_P(SettleTest, FileWrittenInPiecesMovesOnceWhole) {
    ScopedClock clock(0);
    WriteFile(m_file, "line 1\n");
    struct stat written;
    ASSERT_EQ(lstat(m_file.c_str(), &written), 0);

    EXPECT_EQ(Cycle().moved, 0);
    Append(m_file, "line 2\n");
    const CycleOutcome settling = Cycle();
    EXPECT_EQ(settling.moved, 0);
    EXPECT_GE(settling.nextSettledAt, written.st_ctim.tv_sec + 3);

    clock.Set(10);
    EXPECT_EQ(Cycle().moved, 1);
    EXPECT_EQ(ReadFile(m_destination + "/report.dat"), "line 1\nline 2\n");
}

// A modification time anyone may set, far in the future (another clock, a camera), is no reason
// to wait: the change time, which nobody can set, is.
TEST_P(SettleTest, FutureModificationTimeSettles) {
    ScopedClock clock(0);
    WriteFile(m_file, "from a camera");
    const struct timespec times[2] = {{1900000000, 0}, {1900000000, 0}};  // in 2030
    ASSERT_EQ(utimensat(AT_FDCWD, m_file.c_str(), times, 0), 0);

    clock.Set(10);
    EXPECT_EQ(Cycle().moved, 1);
}

// With the clock set back, the change time lies ahead and proves nothing: the file must be
// seen unchanged for the settle time on a clock that never goes back, and a change starts the
// wait again.
TEST_P(SettleTest, ChangeTimeAheadOfTheClockSettlesAsSeen) {
    ScopedClock clock(-3600);
    WriteFile(m_file, "part 1;");

    EXPECT_EQ(Cycle().moved, 0);
    g_steady += std::chrono::seconds(1);
    Append(m_file, "part 2;");
    EXPECT_EQ(Cycle().moved, 0);
    g_steady += std::chrono::seconds(1);
    const CycleOutcome settling = Cycle();
    EXPECT_EQ(settling.moved, 0);
    EXPECT_NE(settling.nextSettledAt, 0);
    g_steady += std::chrono::seconds(1);
    EXPECT_EQ(Cycle().moved, 1);
    EXPECT_EQ(ReadFile(m_destination + "/report.dat"), "part 1;part 2;");
}

// Where the file system may answer from a cache and keeps a server's whole-second times (FUSE,
// network), an old change time proves nothing either: the file waits until this mover has seen
// it unchanged for the settle time.
TEST_P(SettleTest, OnAFileSystemThatPromisesLittleSettlesAsSeen) {
    const ScopedSysCalls restore;
    Sys().fstatfs = [](int fd, struct statfs* status) {
        const int result = RealSysCalls().fstatfs(fd, status);
        status->f_type = 0x65735546;  // FUSE
        return result;
    };
    ScopedClock clock(3600);
    WriteFile(m_file, "from a server");

    EXPECT_EQ(Cycle().moved, 0);
    g_steady += std::chrono::seconds(2);
    EXPECT_EQ(Cycle().moved, 1);
    EXPECT_EQ(ReadFile(m_destination + "/report.dat"), "from a server");
}

// The settle time exists so that a file still being written waits quietly: it is looked at, never
// opened (an open would be refused while the writer has it, and said at every cycle), until its
// change time says it may have settled. A file that keeps waiting is said to once past its
// patience; closed and settled, it moves.
TEST_P(SettleTest, FileOpenForWritingWaitsUnopenedAndQuiet) {
    const ScopedSysCalls restore;
    static int s_opens = 0;
    s_opens = 0;
    Sys().openat = [](int dirFd, const char* path, int flags, mode_t mode) {
        if (std::string_view(path) == "report.dat") ++s_opens;
        return RealSysCalls().openat(dirFd, path, flags, mode);
    };
    m_memory.heldBack = CHeldBack(TestSteady);
    CFileDescriptor writer(open(m_file.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644));
    ASSERT_TRUE(writer.IsOpen());
    ASSERT_EQ(write(writer.Get(), "line 1\n", 7), 7);
    struct stat written;
    ASSERT_EQ(fstat(writer.Get(), &written), 0);
    ScopedClock clock(0, written.st_ctim.tv_sec);

    const auto warnings = [&] {
        std::vector<Event> events;
        Cycle(&events);
        std::erase_if(events, [](const Event& event) { return event.type != Warning; });
        return events;
    };
    for (int cycle = 0; cycle < 3; ++cycle) EXPECT_EQ(warnings(), std::vector<Event>{});
    EXPECT_EQ(s_opens, 0);
    g_steady += std::chrono::seconds(61);
    const Event heldBack{Warning,
                         "File \"report.dat\" has waited 61 seconds and is not moved: it keeps "
                         "changing, and moves once it has stayed unchanged for 2 second(s)"};
    EXPECT_EQ(warnings(), std::vector<Event>{heldBack});
    EXPECT_EQ(warnings(), std::vector<Event>{});
    EXPECT_EQ(ListFolder(m_destination), std::vector<std::string>{});

    ASSERT_EQ(write(writer.Get(), "line 2\n", 7), 7);
    ASSERT_EQ(fstat(writer.Get(), &written), 0);
    writer.Reset();
    clock.Set(10, written.st_ctim.tv_sec);
    EXPECT_EQ(Cycle().moved, 1);
    EXPECT_EQ(ReadFile(m_destination + "/report.dat"), "line 1\nline 2\n");
}

// The look that lets a file be claimed is not the last word: a piece written between it and the
// claim starts the wait again, here where the change time proves nothing and the mover's own
// watch is the judge.
TEST_P(SettleTest, FileChangedBetweenTheLookAndTheClaimWaitsAgain) {
    const ScopedSysCalls restore;
    static std::string s_appendTo;
    Sys().fstatat = [](int dirFd, const char* path, struct stat* status, int flags) {
        const int result = RealSysCalls().fstatat(dirFd, path, status, flags);
        if (!s_appendTo.empty() && std::string_view(path) == "report.dat") {
            Append(s_appendTo, "part 2;");
            s_appendTo.clear();
        }
        return result;
    };
    ScopedClock clock(-3600);
    WriteFile(m_file, "part 1;");

    EXPECT_EQ(Cycle().moved, 0);
    g_steady += std::chrono::seconds(3);
    s_appendTo = m_file;
    EXPECT_EQ(Cycle().moved, 0);
    EXPECT_TRUE(s_appendTo.empty());
    EXPECT_EQ(ListFolder(m_destination), std::vector<std::string>{});
    g_steady += std::chrono::seconds(3);
    EXPECT_EQ(Cycle().moved, 1);
    EXPECT_EQ(ReadFile(m_destination + "/report.dat"), "part 1;part 2;");
}

// A FIFO never moves, and says so once, not at every cycle.
TEST_P(SettleTest, FifoIsReportedOnce) {
    ASSERT_EQ(mkfifo((m_source + "/pipe").c_str(), 0644), 0);
    ScopedClock clock(10);
    std::vector<Event> first, second;
    Cycle(&first);
    Cycle(&second);

    const Event warning{Warning, "File \"pipe\" is not a regular file or a link; not moved"};
    EXPECT_EQ(std::count(first.begin(), first.end(), warning), 1);
    EXPECT_EQ(std::count(second.begin(), second.end(), warning), 0);
    EXPECT_EQ(ListFolder(m_source), std::vector<std::string>{"pipe"});
}

INSTANTIATE_TEST_SUITE_P(Folders, SettleTest, ::testing::ValuesIn(kFolders),
                         [](const auto& info) { return std::string(info.param.label); });

// Within one file system a rename would hand the destination a set-user-ID file whose other
// name someone else may keep: it stays, and that is said once.
TEST(LinkedSetIdTest, StaysWithinOneFileSystem) {
    TempDir root("/tmp");
    const std::string source = root / "in", destination = root / "out";
    mkdir(source.c_str(), 0755);
    mkdir(destination.c_str(), 0755);
    WriteFile(source + "/tool", "#!/bin/sh\n");
    ASSERT_EQ(chmod((source + "/tool").c_str(), 04755), 0);
    ASSERT_EQ(link((source + "/tool").c_str(), (root / "kept").c_str()), 0);
    const TestSettings settings(source, destination, "*");
    CCycleMemory memory;
    RecordingReporter first, second;
    CScanCycle(settings, first, {}, &memory).Run();
    CScanCycle(settings, second, {}, &memory).Run();

    const Event warning{
        Warning, "File \"tool\" is set-user-ID or set-group-ID and has other links; not moved"};
    EXPECT_EQ(std::count(first.m_events.begin(), first.m_events.end(), warning), 1);
    EXPECT_EQ(std::count(second.m_events.begin(), second.m_events.end(), warning), 0);
    EXPECT_EQ(ListFolder(destination), std::vector<std::string>{});
}

// The destination's file system is unmounted between two cycles: what is left is the bare mount
// point on the file system below, where files would fill that disk and be hidden once the
// destination comes back. Nothing moves there, and that is said once; once it is back, files
// move again.
TEST(DeviceChangeTest, NothingMovesIntoAMountPointLeftBare) {
    TempDir root("/tmp");
    const std::string source = root / "in", destination = root / "out";
    mkdir(source.c_str(), 0755);
    mkdir(destination.c_str(), 0755);
    const TestSettings settings(source, destination, "*");
    CCycleMemory memory;
    TempDir elsewhere("/dev/shm");  // a file system whose device stays the same when mounted again
    const auto cycle = [&] {
        RecordingReporter reporter;
        CScanCycle(settings, reporter, {}, &memory).Run();
        return reporter.m_events;
    };
    {
        PrivateMount mounted = PrivateMount::Bind(elsewhere.Path(), destination);
        if (!mounted.Mounted()) GTEST_SKIP() << mounted.Reason();
        WriteFile(source + "/first", "1");
        EXPECT_EQ(cycle(), CycleEvents(settings, {{"first", true}}));
    }
    WriteFile(source + "/second", "2");
    const Event warning{
        Warning, "The destination path \"" + destination + "\" is now on another file system"};
    EXPECT_EQ(cycle(), std::vector<Event>{warning});
    EXPECT_EQ(cycle(), std::vector<Event>{});
    EXPECT_EQ(ListFolder(destination), std::vector<std::string>{});

    PrivateMount again = PrivateMount::Bind(elsewhere.Path(), destination);
    ASSERT_TRUE(again.Mounted());
    EXPECT_EQ(cycle(), CycleEvents(settings, {{"second", true}}));
}

}  // namespace

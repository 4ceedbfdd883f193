#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "CCyclicLogTest.h"
#include "events/CCyclicLog.h"
#include "platform/SysCalls.h"

namespace {

// Positioned writes that fail from a chosen call on, as a full disk or a failing device does.
// A partial failure writes half of the bytes first, as a disk that fills mid-write.
struct WriteFault {
    int failingCall;  // counted from 1 from the moment the fault is set up
    int error;
    bool partial;
};

void PrintTo(const WriteFault& fault, std::ostream* out) {
    *out << "call " << fault.failingCall << " errno " << fault.error
         << (fault.partial ? " after half" : "");
}

WriteFault g_fault;
int g_calls;

ssize_t FaultyPwrite(int fd, const void* buffer, std::size_t count, off_t offset) {
    if (++g_calls < g_fault.failingCall) return RealSysCalls().pwrite(fd, buffer, count, offset);
    if (g_fault.partial && g_calls == g_fault.failingCall && count > 1)
        return RealSysCalls().pwrite(fd, buffer, count / 2, offset);
    errno = g_fault.error;
    return -1;
}

int FailingTruncate(int, off_t) {
    errno = EIO;
    return -1;
}

class CyclicLogWriteFaultTest : public CyclicLogTest,
                                public ::testing::WithParamInterface<WriteFault> {
protected:
    ScopedSysCalls m_restore;
};

// The failing write returns 0; the next one, with the disk back, lands at the same record.
TEST_P(CyclicLogWriteFaultTest, FailedWriteIsRetriedAtTheSameRecord) {
    CCyclicLog log(m_logs.Path(), kLogName, 0, 10, 4);
    ASSERT_EQ(log.Write("%s", "alpha"), 1);
    ASSERT_EQ(log.Write("%s", "bravo"), 1);

    g_fault = GetParam();
    g_calls = 0;
    Sys().pwrite = &FaultyPwrite;
    EXPECT_EQ(log.Write("%s", "lost"), 0);
    EXPECT_EQ(log.Write("%s", "lost again"), 0);
    EXPECT_EQ(ReadFile(LogPath()).substr(0, 23), Header(10, 4, 4, 1));

    Sys().pwrite = RealSysCalls().pwrite;
    ASSERT_EQ(log.Write("%s", "charlie"), 1);
    ASSERT_EQ(log.Write("%s", "delta"), 1);
    EXPECT_EQ(ReadFile(LogPath()), Header(10, 4, 2, 2) + Record("alpha", 10) + Record("bravo", 10) +
                                       Record("charlie", 10) + Record("delta", 10));
}

// What the log tells of a failed write, and of the first write that works again.
std::string WriteFaultWarning(const std::string& path, int error) {
    return "Unable to write the log file \"" + path + "\": " + std::strerror(error) +
           "; records are lost until it can be written";
}

std::string WrittenAgain(const std::string& path) {
    return "gone: The log file \"" + path +
           "\" is written again; the records of the meantime are lost";
}

// However many records a fault costs, each cause is told once until a write works again, so a
// warning written into the failing log raises no new one; a cause seen before and back again
// after another is not told twice.
TEST_P(CyclicLogWriteFaultTest, EachCauseIsToldOnceUntilWritingWorksAgain) {
    CCyclicLog log(m_logs.Path(), kLogName, 0, 10, 4);
    ASSERT_EQ(log.Write("%s", "alpha"), 1);
    EXPECT_TRUE(Told(log).empty());

    g_fault = GetParam();
    g_calls = 0;
    Sys().pwrite = &FaultyPwrite;
    const int other = GetParam().error == ENOSPC ? EIO : ENOSPC;
    const struct {
        int error;
        std::vector<std::string> warnings;
    } steps[] = {
        {GetParam().error, {WriteFaultWarning(LogPath(), GetParam().error)}},
        {other, {WriteFaultWarning(LogPath(), other)}},
        {GetParam().error, {}},
    };
    for (const auto& step : steps) {
        g_fault.error = step.error;
        for (int i = 0; i < 5; ++i) EXPECT_EQ(log.Write("lost %d", i), 0);
        EXPECT_EQ(Told(log), step.warnings) << std::strerror(step.error);
    }

    Sys().pwrite = RealSysCalls().pwrite;
    ASSERT_EQ(log.Write("%s", "bravo"), 1);
    EXPECT_EQ(Told(log), std::vector<std::string>{WrittenAgain(LogPath())});
    ASSERT_EQ(log.Write("%s", "charlie"), 1);
    EXPECT_TRUE(Told(log).empty());

    g_calls = 0;
    Sys().pwrite = &FaultyPwrite;
    EXPECT_EQ(log.Write("%s", "lost"), 0);
    EXPECT_EQ(Told(log), std::vector<std::string>{WriteFaultWarning(LogPath(), GetParam().error)})
        << "a new fault after writing worked";
}

INSTANTIATE_TEST_SUITE_P(Faults, CyclicLogWriteFaultTest,
                         ::testing::Values(WriteFault{1, ENOSPC, false},
                                           WriteFault{1, ENOSPC, true},
                                           WriteFault{2, ENOSPC, false},
                                           WriteFault{2, ENOSPC, true}, WriteFault{1, EIO, false},
                                           WriteFault{2, EIO, false}));

// A fault while the opening empties the file or writes its first header: the next Write that
// can empties the file before any record goes into it.
struct OpeningFault {
    const char* name;
    std::string content;  // empty: no file yet
    void (*install)();
    int error;
};

void PrintTo(const OpeningFault& fault, std::ostream* out) {
    *out << fault.name;
}

void FailTruncate() {
    Sys().ftruncate = &FailingTruncate;
}

void FailFirstWrite() {
    g_fault = WriteFault{1, ENOSPC, false};
    g_calls = 0;
    Sys().pwrite = &FaultyPwrite;
}

class CyclicLogOpeningFaultTest : public CyclicLogTest,
                                  public ::testing::WithParamInterface<OpeningFault> {
protected:
    ScopedSysCalls m_restore;
};

TEST_P(CyclicLogOpeningFaultTest, IsMadeGoodByTheNextWrite) {
    if (!GetParam().content.empty()) WriteFile(LogPath(), GetParam().content);
    GetParam().install();
    CCyclicLog log(m_logs.Path(), kLogName, 0, 10, 3);
    EXPECT_EQ(log.Write("%s", "lost"), 0);

    Sys() = RealSysCalls();
    ASSERT_EQ(log.Write("%s", "alpha"), 1);
    EXPECT_EQ(ReadFile(LogPath()), Header(10, 3, 3, 1) + Record("alpha", 10));
    EXPECT_EQ(Told(log), (std::vector<std::string>{WriteFaultWarning(LogPath(), GetParam().error),
                                                   WrittenAgain(LogPath())}));
}

const std::string kWiderLog = Header(20, 3, 3, 1) + Record("wider old record", 20);

INSTANTIATE_TEST_SUITE_P(
    Faults, CyclicLogOpeningFaultTest,
    ::testing::Values(OpeningFault{"TruncateFails", kWiderLog, &FailTruncate, EIO},
                      OpeningFault{"HeaderAfterEmptyingFails", kWiderLog, &FailFirstWrite, ENOSPC},
                      OpeningFault{"HeaderOfNewFileFails", "", &FailFirstWrite, ENOSPC}),
    [](const ::testing::TestParamInfo<OpeningFault>& info) { return info.param.name; });

// The warnings, one after the other on one line.
std::string Joined(const std::vector<std::string>& warnings) {
    std::string line;
    for (const std::string& warning : warnings) line += (line.empty() ? "" : " | ") + warning;
    return line;
}

// Runs in a child process of its own mount namespace, on a 1 MiB tmpfs that vanishes with it,
// and reports what the log went through, one fact a line. A 64 KiB filler file is deleted once
// the disk is full, to give the log room again.
void FillLogOnSmallFileSystem(const std::string& mountPoint, int report) {
    if (unshare(CLONE_NEWNS) != 0 ||
        mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
        mount("tmpfs", mountPoint.c_str(), "tmpfs", 0, "size=1m") != 0) {
        ReportLine(report, std::string("no private tmpfs mount here: ") + std::strerror(errno));
        return;
    }
    ReportLine(report, "mounted");
    const std::string filler = mountPoint + "/filler";
    WriteFile(filler, std::string(64 * 1024, 'f'));
    const std::string path = mountPoint + "/" + kLogName;

    CCyclicLog log(mountPoint, kLogName, 0, 1000, 5000);
    int written = 0;
    while (written < 5000 && log.Write("record %d", written) == 1) ++written;
    ReportLine(report, std::to_string(written));
    ReportLine(report, std::to_string(log.Write("%s", "refused")));
    ReportLine(report, Joined(Told(log)));
    ReportLine(report, ReadFile(path).substr(0, 21));
    struct stat status;
    ReportLine(report, std::to_string(stat(path.c_str(), &status) == 0 ? status.st_size : -1));

    unlink(filler.c_str());
    ReportLine(report, std::to_string(log.Write("%s", "room again")));
    ReportLine(report, Joined(Told(log)));
    const std::string file = ReadFile(path);
    ReportLine(report, file.substr(0, 21));
    ReportLine(report, file.substr(23 + std::size_t(written) * 1002, 1002));
}

using CyclicLogFullFileSystemTest = CyclicLogTest;

TEST_F(CyclicLogFullFileSystemTest, WriteReturnsZeroAndTheLogGoesOnOnceThereIsRoom) {
    const std::string mountPoint = m_logs / "small";
    ASSERT_EQ(mkdir(mountPoint.c_str(), 0700), 0);
    ForkedProcess child([&](int report, int) { FillLogOnSmallFileSystem(mountPoint, report); });
    ASSERT_GT(child.Pid(), 0);
    const std::string mounted = child.ReadLine();
    if (mounted != "mounted") GTEST_SKIP() << mounted;

    const int written = std::stoi(child.ReadLine());
    EXPECT_GT(written, 0);
    EXPECT_LT(written, 5000) << "the file system never filled";
    EXPECT_EQ(child.ReadLine(), "0") << "Write on the full file system";
    const std::string path = mountPoint + "/" + kLogName;
    EXPECT_EQ(child.ReadLine(), WriteFaultWarning(path, ENOSPC)) << "one warning for all records";
    const std::string lineAfterRefusal = Header(1000, 5000, written + 2, 1).substr(0, 21);
    EXPECT_EQ(child.ReadLine(), lineAfterRefusal);
    EXPECT_LE(std::stoll(child.ReadLine()), 1024 * 1024);

    EXPECT_EQ(child.ReadLine(), "1") << "Write once there is room again";
    EXPECT_EQ(child.ReadLine(), WrittenAgain(path));
    EXPECT_EQ(child.ReadLine(), Header(1000, 5000, written + 3, 1).substr(0, 21));
    EXPECT_EQ(child.ReadLine(), Record("room again", 1000).substr(0, 1000) + "\r");
    EXPECT_EQ(child.Wait(), 0) << "the child ended by itself, without a signal";
}

}  // namespace

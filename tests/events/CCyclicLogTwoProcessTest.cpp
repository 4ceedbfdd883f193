#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <string>

#include "CCyclicLogTest.h"
#include "events/CCyclicLog.h"

namespace {

// Whether the kernel lists the process as waiting for an flock lock. Waiters appear in
// /proc/locks as lines with "->" before the lock type, holders without it.
bool IsWaitingForLock(pid_t pid) {
    std::ifstream locks("/proc/locks");
    std::string line;
    const std::string pidField = " " + std::to_string(pid) + " ";
    while (std::getline(locks, line))
        if (line.find("-> FLOCK") != std::string::npos && line.find(pidField) != std::string::npos)
            return true;
    return false;
}

// A process that opens a log of the shared file name in its own folder, reports "open", writes
// one record with its name, and closes the log on the command 'c' (or is killed before).
void RunLogProcess(const std::string& directory, const char* name, int report, int commands) {
    CCyclicLog log(directory, kLogName, 0, 10, 3);
    ReportLine(report, "open " + std::to_string(log.Write("%s", name)));
    if (ReceiveCommand(commands) == 'c') log.Close();
    ReportLine(report, "closed");
    ReceiveCommand(commands);
}

// How the first holder of the lock lets go of it.
enum class Ending { Close, Kill };

void PrintTo(Ending ending, std::ostream* out) {
    *out << (ending == Ending::Close ? "Close" : "Kill");
}

class CyclicLogTwoProcessTest : public CyclicLogTest, public ::testing::WithParamInterface<Ending> {
protected:
    std::string Folder(const char* name) {
        const std::string folder = m_logs / name;
        EXPECT_EQ(mkdir(folder.c_str(), 0700), 0);
        return folder;
    }
};

// Two real processes with the same log name in different folders: the second waits in its
// opening until the first has closed its log or has been killed.
TEST_P(CyclicLogTwoProcessTest, SecondWaitsUntilTheFirstLetsGo) {
    const std::string firstFolder = Folder("first");
    const std::string secondFolder = Folder("second");
    ForkedProcess first(
        [&](int report, int commands) { RunLogProcess(firstFolder, "first", report, commands); });
    ASSERT_EQ(first.ReadLine(), "open 1");

    ForkedProcess second(
        [&](int report, int commands) { RunLogProcess(secondFolder, "second", report, commands); });
    while (!second.HasReport() && !IsWaitingForLock(second.Pid())) usleep(1000);
    ASSERT_FALSE(second.HasReport()) << "the second opened its log while the first held it";

    if (GetParam() == Ending::Close) {
        first.Send('c');
        EXPECT_EQ(first.ReadLine(), "closed");
    } else {
        first.Kill();
    }
    EXPECT_EQ(second.ReadLine(), "open 1");
    EXPECT_EQ(ReadFile(firstFolder + "/" + kLogName), Header(10, 3, 3, 1) + Record("first", 10));
    EXPECT_EQ(ReadFile(secondFolder + "/" + kLogName), Header(10, 3, 3, 1) + Record("second", 10));
    second.Kill();
}

INSTANTIATE_TEST_SUITE_P(Endings, CyclicLogTwoProcessTest,
                         ::testing::Values(Ending::Close, Ending::Kill),
                         [](const ::testing::TestParamInfo<Ending>& info) {
                             return info.param == Ending::Close ? "Close" : "Kill";
                         });

}  // namespace

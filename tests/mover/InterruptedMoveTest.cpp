#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <string>
#include <vector>

#include "MoverTestSupport.h"
#include "mover/CScanCycle.h"
#include "platform/SysCalls.h"
#include "support/TestSupport.h"

namespace {

// A mover killed right after its copy across file systems got its final name leaves the file in
// both folders. What happens to both until the next cycle decides whether that cycle may finish
// the move by deleting the source, or must move the source again as any other file: either way
// the file ends whole in the destination, once, and never lost.
struct Meanwhile {
    const char* label;
    void (*act)(const std::string& source, const std::string& destination);
    bool finished;  // the copy delivered by the killed mover is the one that stays
};

const std::string kName = "scan.pdf";
const std::string kAppended = " and a page more";

const Meanwhile kMeanwhile[] = {
    {"Nothing", [](const std::string&, const std::string&) {}, true},
    // The writer came back: the source is newer than the copy and moves again.
    {"SourceAppended",
     [](const std::string& source, const std::string&) {
         WriteFile(source + "/" + kName, ReadFile(source + "/" + kName) + kAppended);
     },
     false},
    {"SourceReplaced",
     [](const std::string& source, const std::string&) {
         WriteFile(source + "/new", "a newer scan");
         rename((source + "/new").c_str(), (source + "/" + kName).c_str());
     },
     false},
    // Another file of the very same bytes took the source's name: it is not the file copied, and
    // moves as any other file.
    {"SourceReplacedBySameBytes",
     [](const std::string& source, const std::string&) {
         WriteFile(source + "/new", ReadFile(source + "/" + kName));
         rename((source + "/new").c_str(), (source + "/" + kName).c_str());
     },
     false},
    // Someone saved another file under the name: only the source still holds this file.
    {"CopyReplaced",
     [](const std::string&, const std::string& destination) {
         WriteFile(destination + "/new", "someone else's");
         rename((destination + "/new").c_str(), (destination + "/" + kName).c_str());
     },
     false},
    // Another file of the copy's bytes and times took its name: it proves nothing.
    {"CopyReplacedBySameBytes",
     [](const std::string&, const std::string& destination) {
         const std::string copy = destination + "/" + kName;
         struct stat status;
         if (lstat(copy.c_str(), &status) != 0) std::abort();
         WriteFile(destination + "/new", ReadFile(copy));
         const struct timespec times[2] = {status.st_atim, status.st_mtim};
         if (utimensat(AT_FDCWD, (destination + "/new").c_str(), times, 0) != 0) std::abort();
         rename((destination + "/new").c_str(), copy.c_str());
     },
     false},
    // A consumer took the copy away: without it nothing proves the delivery, so it is repeated.
    {"CopyTakenAway",
     [](const std::string&, const std::string& destination) {
         unlink((destination + "/" + kName).c_str());
     },
     false},
};

class InterruptedMoveTest : public ::testing::TestWithParam<Meanwhile> {
protected:
    InterruptedMoveTest()
        : m_source(m_sourceRoot / "in"), m_destination(m_destinationRoot / "out") {
        mkdir(m_source.c_str(), 0755);
        mkdir(m_destination.c_str(), 0755);
        WriteFile(m_source + "/" + kName, m_content);
    }

    // Runs a cycle in a forked copy of the test and kills it once the copy has its name.
    void KillAfterTheCopyIsNamed() {
        static std::function<void()> s_ready;
        const TestSettings settings(m_source, m_destination, "*");
        ForkedChild program([&](const std::function<void()>& ready) {
            s_ready = ready;
            Sys().linkat = [](int fromFd, const char* from, int toFd, const char* to, int flags) {
                const int linked = RealSysCalls().linkat(fromFd, from, toFd, to, flags);
                s_ready();
                for (;;) pause();
                return linked;
            };
            RunCycle(settings);
        });
        ASSERT_TRUE(program.WaitReady());
        program.Kill();
        ASSERT_EQ(ReadFile(m_source + "/" + kName), m_content);
        ASSERT_EQ(ReadFile(m_destination + "/" + kName), m_content);
    }

    static ino_t InodeOf(const std::string& path) {
        struct stat status;
        return lstat(path.c_str(), &status) == 0 ? status.st_ino : 0;
    }

    TempDir m_sourceRoot{"/dev/shm"};
    TempDir m_destinationRoot{"/tmp"};
    const std::string m_source;
    const std::string m_destination;
    const std::string m_content = MakeContent(1 << 20, 3);
};

TEST_P(InterruptedMoveTest, NextCycleFinishesOnlyTheMoveOfTheFileCopied) {
    KillAfterTheCopyIsNamed();
    const ino_t copy = InodeOf(m_destination + "/" + kName);
    const std::string expected = ReadFile(m_source + "/" + kName);
    GetParam().act(m_source, m_destination);
    const std::string source = ReadFile(m_source + "/" + kName);

    const std::vector<Event> events = RunCycle(TestSettings(m_source, m_destination, "*"));

    EXPECT_EQ(ListFolder(m_source), std::vector<std::string>{});
    EXPECT_EQ(ListFolder(m_destination), std::vector<std::string>{kName});
    EXPECT_EQ(ReadFile(m_destination + "/" + kName), GetParam().finished ? expected : source);
    // A freed inode may be given to the next copy, so only the copy kept shows by its inode.
    if (GetParam().finished) {
        EXPECT_EQ(InodeOf(m_destination + "/" + kName), copy);
    }
    // A move finished for the mover that was killed is not this cycle's to report.
    EXPECT_EQ(events, CycleEvents(TestSettings(m_source, m_destination, "*"),
                                  GetParam().finished
                                      ? std::vector<std::pair<std::string, bool>>{}
                                      : std::vector<std::pair<std::string, bool>>{{kName, true}}));
}

INSTANTIATE_TEST_SUITE_P(Meanwhile, InterruptedMoveTest, ::testing::ValuesIn(kMeanwhile),
                         [](const auto& info) { return std::string(info.param.label); });

// Another mover takes the same names from the same folder into a folder of its own. When the
// first one is killed during that mover's cycle, the cycle leaves the file to the first one's
// destination, a folder not its own to look into: it passes the file over, and the next cycle
// of the first one finishes the move, so the file arrives in one destination only.
TEST_F(InterruptedMoveTest, TheMoverOfTheDestinationFinishesTheMove) {
    TempDir aside("/tmp");
    const TestSettings settings(m_source, aside.Path(), "*.pdf");
    RecordingReporter reporter;
    reporter.m_onEvent = [&](const Event& event) {
        if (event == LookingFor("*.pdf", m_source)) KillAfterTheCopyIsNamed();
    };
    CScanCycle(settings, reporter).Run();

    EXPECT_EQ(ListFolder(m_source), std::vector<std::string>{kName});
    EXPECT_EQ(ListFolder(aside.Path()), std::vector<std::string>{});
    EXPECT_EQ(reporter.m_events, CycleEvents(settings, {}));

    const TestSettings first(m_source, m_destination, "*.pdf");
    EXPECT_EQ(RunCycle(first), CycleEvents(first, {}));
    EXPECT_EQ(ListFolder(m_source), std::vector<std::string>{});
    EXPECT_EQ(ListFolder(aside.Path()), std::vector<std::string>{});
    EXPECT_EQ(ListFolder(m_destination), std::vector<std::string>{kName});
}

}  // namespace

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "CCyclicLogTest.h"
#include "events/CEventHub.h"
#include "events/EventType.h"
#include "platform/CNamedLock.h"
#include "platform/SysCalls.h"

namespace {

using EventHubLogTest = CyclicLogTest;

std::vector<std::string> EventTexts(const CEventHub& hub) {
    std::vector<std::string> texts;
    for (std::size_t i = hub.GetEventCount(); i-- > 0;) texts.push_back(hub.GetEvent(i).text);
    return texts;
}

// The log is opened by the worker's first cycle, a thread that must never touch a window: a lock
// that cannot be made is a Warning event, and no message box is asked for on any thread.
TEST_F(EventHubLogTest, LockThatCannotBeMadeOnAWorkerThreadIsAWarningEvent) {
    const struct {
        const char* name;
        std::string fileName;
        std::function<void()> prepare;
    } cases[] = {
        {"file name in a subfolder", "sub/m.log", [] {}},
        {"lock folder a symlink", kLogName,
         [&] { symlink(m_logs.Path().c_str(), CNamedLock::Folder().c_str()); }},
    };
    for (const auto& c : cases) {
        c.prepare();
        CEventHub hub;
        hub.PrepareLog(m_logs.Path(), c.fileName);
        int opened = -1;
        std::thread worker([&] { opened = hub.OpenLog([] { return true; }); });
        worker.join();
        hub.Flush();
        EXPECT_EQ(opened, 1) << c.name;
        ASSERT_EQ(hub.GetEventCount(), 1u) << c.name;
        EXPECT_EQ(hub.GetEvent(0).type, Warning) << c.name;
        EXPECT_EQ(hub.GetEvent(0).text, "CCyclicLog: Failed to create mutex") << c.name;
        EXPECT_TRUE(m_messages.empty()) << c.name;
        unlink(CNamedLock::Folder().c_str());
    }
}

ssize_t FailWithNoSpace(int, const void*, std::size_t, off_t) {
    errno = ENOSPC;
    return -1;
}

// A warning of the log reaches the log itself with the next batch; while writing fails it adds
// no more warnings, however often it is tried, and once writing works again the log says so.
TEST_F(EventHubLogTest, LogsOwnWarningsDoNotFeedThemselves) {
    ScopedSysCalls restore;
    CEventHub hub;
    hub.PrepareLog(m_logs.Path(), kLogName);
    ASSERT_EQ(hub.OpenLog([] { return true; }), 1);
    hub.Flush();
    ASSERT_EQ(hub.GetEventCount(), 0u);

    Sys().pwrite = &FailWithNoSpace;
    hub.AddEvent(Information, "dropped", 0);
    for (int i = 0; i < 5; ++i) hub.Flush();
    const std::string path = LogPath();
    EXPECT_EQ(EventTexts(hub),
              (std::vector<std::string>{"dropped", "Unable to write the log file \"" + path +
                                                       "\": No space left on device; records are "
                                                       "lost until it can be written"}));

    Sys().pwrite = RealSysCalls().pwrite;
    hub.AddEvent(Information, "kept", 0);
    for (int i = 0; i < 5; ++i) hub.Flush();
    const std::string writtenAgain =
        "The log file \"" + path + "\" is written again; the records of the meantime are lost";
    ASSERT_EQ(hub.GetEventCount(), 4u);
    EXPECT_EQ(hub.GetEvent(0).text, writtenAgain);
    EXPECT_EQ(hub.GetEvent(0).type, Information) << "a problem gone";
    EXPECT_EQ(hub.GetEvent(0).notice, EventNotice::kCleared);
    hub.Close();
    const std::string file = ReadFile(path);
    EXPECT_EQ(file.find("dropped"), std::string::npos) << "lost with its batch";
    EXPECT_EQ(file.find("Unable to write"), std::string::npos) << "lost with its batch";
    EXPECT_NE(file.find(" kept  "), std::string::npos);
    EXPECT_NE(file.find(writtenAgain + "  "), std::string::npos);
}

// A log whose folder is missing at the start keeps its name and is written from the moment the
// folder comes, which it says as a problem gone.
TEST_F(EventHubLogTest, ALogWhoseFolderComesLaterIsWrittenFromThen) {
    const std::string folder = m_logs / "later";
    const std::string path = folder + "/" + kLogName;
    CEventHub hub;
    hub.PrepareLog(folder, kLogName);
    ASSERT_EQ(hub.OpenLog([] { return true; }), 1);
    hub.AddEvent(Information, "dropped", 0);
    hub.Flush();
    ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
    hub.AddEvent(Information, "kept", 0);
    // The log's own event is queued as the batch before it is written, and logged with the next.
    for (int i = 0; i < 5; ++i) hub.Flush();
    const std::string writtenAgain =
        "The log file \"" + path + "\" is written again; the records of the meantime are lost";
    EXPECT_EQ(EventTexts(hub), (std::vector<std::string>{"Unable to use the log file \"" + path +
                                                             "\": No such file or directory",
                                                         "dropped", "kept", writtenAgain}));
    EXPECT_EQ(hub.GetEvent(0).notice, EventNotice::kCleared);
    hub.Close();
    const std::string file = ReadFile(path);
    EXPECT_EQ(file.find("dropped"), std::string::npos);
    EXPECT_NE(file.find(" kept  "), std::string::npos);
    EXPECT_NE(file.find(writtenAgain + "  "), std::string::npos);
}

int FailToWatch(int) {
    errno = EMFILE;
    return -1;
}

// The log looks at its name when the output thread wakes up to events, and every so many batches
// of a stream that never lets it wait, not at every batch: a log deleted between two batches is
// opened again within a bounded count of batches, watched or not.
TEST_F(EventHubLogTest, ALogDeletedBetweenBatchesIsOpenedAgain) {
    constexpr int kEnoughBatches = 200;
    for (const bool watched : {true, false}) {
        SCOPED_TRACE(watched ? "watched" : "unwatched");
        ScopedSysCalls restore;
        if (!watched) Sys().inotify_init1 = &FailToWatch;
        CEventHub hub;
        hub.PrepareLog(m_logs.Path(), kLogName);
        ASSERT_EQ(hub.OpenLog([] { return true; }), 1);
        hub.AddEvent(Information, "before", 0);
        hub.Flush();
        ASSERT_EQ(unlink(LogPath().c_str()), 0);
        const std::string openedAgain =
            "The log file \"" + LogPath() +
            "\" was deleted or replaced while in use; it is opened again";
        // Each event a batch of its own, since the flush waits for it; the second flush takes
        // along what the log told meanwhile.
        for (int i = 0; i < kEnoughBatches && EventTexts(hub).back() != openedAgain; ++i) {
            hub.AddEvent(Information, "after", 0);
            hub.Flush();
            hub.Flush();
        }
        ASSERT_EQ(EventTexts(hub).back(), openedAgain);
        hub.AddEvent(Information, "last", 0);
        hub.Close();
        const std::string file = ReadFile(LogPath());
        EXPECT_EQ(file.find("before"), std::string::npos);
        EXPECT_NE(file.find(openedAgain + "  "), std::string::npos);
        EXPECT_NE(file.find(" last  "), std::string::npos);
    }
}

}  // namespace

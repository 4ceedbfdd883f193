#include <errno.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/inotify.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "app/CSourceArrivals.h"
#include "config/CSettings.h"
#include "events/CEventReporter.h"
#include "platform/SysCalls.h"
#include "support/TestSupport.h"
#include "support/TestUser.h"

namespace {

// Keeps each report as its type and text.
class TextReporter : public CEventReporter {
public:
    std::vector<std::pair<int, std::string>> m_events;

protected:
    void Report(std::span<CReportedEvent> events) override {
        for (CReportedEvent& event : events) m_events.emplace_back(event.type, event.text);
    }
};

CSettings WatchedSettings(const std::string& source) {
    CSettings settings;
    settings.m_strSourcePath = source;
    settings.m_nScanTime = 7;
    settings.m_nWatch = 1;
    return settings;
}

std::pair<int, std::string> Failed(const std::string& source, const char* reason) {
    return {Warning, "Watching \"" + source + "\" for arrivals failed (" + reason +
                         "); scans go on every 7 seconds"};
}

std::pair<int, std::string> Resumed(const std::string& source) {
    return {Information, "Watching \"" + source + "\" for arrivals again"};
}

using Events = std::vector<std::pair<int, std::string>>;

}  // namespace

// Each inotify call that can run out: one Warning however many scans it fails for, and one
// Information once it works again.
TEST(SourceArrivals, AWatchThatCannotBeSetUpIsToldOnceAndTriedAgain) {
    const struct {
        const char* label;
        void (*fail)();
        const char* reason;
    } cases[] = {
        {"no inotify instance left",
         [] { Sys().inotify_init1 = [](int) { return errno = EMFILE, -1; }; },
         "Too many open files"},
        {"no inotify watch left",
         [] {
             Sys().inotify_add_watch = [](int, const char*, uint32_t) {
                 return errno = ENOSPC, -1;
             };
         },
         "No space left on device"},
    };
    for (const auto& c : cases) {
        TempDir dir;
        const CSettings settings = WatchedSettings(dir.Path());
        TextReporter reporter;
        CSourceArrivals arrivals(settings, reporter);
        {
            const ScopedSysCalls restore;
            c.fail();
            arrivals.Follow();
            arrivals.Follow();
            EXPECT_EQ(reporter.m_events, (Events{Failed(dir.Path(), c.reason)})) << c.label;
        }
        arrivals.Follow();
        arrivals.Follow();
        EXPECT_EQ(reporter.m_events, (Events{Failed(dir.Path(), c.reason), Resumed(dir.Path())}))
            << c.label;
        EXPECT_GE(arrivals.GetDescriptor(), 0) << c.label;
    }
}

// A source folder that is missing is the scan's to report; a watch that works says nothing.
TEST(SourceArrivals, NothingIsToldOfAMissingFolderOrAWorkingWatch) {
    TempDir dir;
    for (const std::string& source : {dir / "missing", dir.Path()}) {
        const CSettings settings = WatchedSettings(source);
        TextReporter reporter;
        CSourceArrivals arrivals(settings, reporter);
        arrivals.Follow();
        EXPECT_TRUE(reporter.m_events.empty()) << source;
    }
}

// fs.inotify.max_user_instances counts per user: a throwaway user that holds all of its own
// makes the watch fail for real, and giving one back lets it work.
TEST(SourceArrivals, AUserOutOfInotifyInstancesIsTold) {
    const std::string limitText = ReadFile("/proc/sys/fs/inotify/max_user_instances");
    struct rlimit files {};
    getrlimit(RLIMIT_NOFILE, &files);
    if (limitText.empty() || std::stoul(limitText) + 16 >= files.rlim_cur)
        GTEST_SKIP() << "the descriptor limit would run out before the inotify instances";
    TestUser user;
    if (!user.Created()) GTEST_SKIP() << user.Reason();
    TempDir dir;
    ASSERT_EQ(chmod(dir.Path().c_str(), 0755), 0);

    enum Step { kDone, kNotUsedUp, kDescriptorsUsedUp, kNotWarned, kNotResumed };
    const int status = user.Run([&dir] {
        std::vector<int> instances;
        for (int fd; (fd = inotify_init1(IN_CLOEXEC)) >= 0;) instances.push_back(fd);
        if (errno != EMFILE) return int(kNotUsedUp);
        const int probe = open("/dev/null", O_RDONLY | O_CLOEXEC);
        if (probe < 0) return int(kDescriptorsUsedUp);
        close(probe);

        const CSettings settings = WatchedSettings(dir.Path());
        TextReporter reporter;
        CSourceArrivals arrivals(settings, reporter);
        arrivals.Follow();
        arrivals.Follow();
        if (reporter.m_events != Events{Failed(dir.Path(), "Too many open files")})
            return int(kNotWarned);
        close(instances.back());
        instances.pop_back();
        arrivals.Follow();
        if (reporter.m_events !=
                Events{Failed(dir.Path(), "Too many open files"), Resumed(dir.Path())} ||
            arrivals.GetDescriptor() < 0)
            return int(kNotResumed);
        for (int fd : instances) close(fd);
        return int(kDone);
    });
    ASSERT_TRUE(WIFEXITED(status)) << status;
    EXPECT_EQ(WEXITSTATUS(status), kDone);
}

// With Recursive=1, a subfolder that finds no inotify watch left is named in one Warning however
// many scans it fails for, the watch counts as not watching so the timed scans go on, and an
// Information tells when every folder is watched again.
TEST(SourceArrivals, ASubfolderBeyondTheWatchLimitIsToldOnce) {
    TempDir dir;
    ASSERT_EQ(mkdir((dir / "a").c_str(), 0755), 0);
    CSettings settings = WatchedSettings(dir.Path());
    settings.m_nRecursive = 1;
    TextReporter reporter;
    CSourceArrivals arrivals(settings, reporter);
    {
        const ScopedSysCalls restore;
        Sys().inotify_add_watch = [](int fd, const char* path, uint32_t mask) {
            if (std::string(path).starts_with("/proc/")) return errno = ENOSPC, -1;
            return inotify_add_watch(fd, path, mask);
        };
        arrivals.Follow();
        arrivals.Follow();
        EXPECT_FALSE(arrivals.IsWatching());
    }
    const Events failed{Failed(dir / "a", "No space left on device")};
    EXPECT_EQ(reporter.m_events, failed);
    arrivals.Follow();
    EXPECT_TRUE(arrivals.IsWatching());
    EXPECT_EQ(reporter.m_events, (Events{failed[0], Resumed(dir.Path())}));
}

/*
 * Checks the priority prefix given to each event type and how a descriptor is recognised as the
 * systemd journal. For the latter, JOURNAL_STREAM must hold the device and inode of the descriptor
 * as "device:inode"; a temporary file plays the stream.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "app/SystemdLogLevel.h"
#include "events/EventType.h"
#include "platform/StandardDescriptors.h"
#include "support/TestSupport.h"

TEST(SystemdLogLevel, PrefixOfEachType) {
    // 3 and -1 get the same prefix as Error.
    const struct {
        int type;
        const char* prefix;
    } cases[] = {
        {Information, "<6>"}, {Warning, "<4>"}, {Error, "<3>"}, {3, "<3>"}, {-1, "<3>"},
    };
    for (const auto& c : cases) EXPECT_STREQ(SystemdLogLevelPrefix(c.type), c.prefix) << c.type;
}

TEST(SystemdLogLevel, TheStreamIsTheJournalOnlyWhenDeviceAndInodeMatch) {
    TempDir dir;
    WriteFile(dir / "stream", "");
    // In the same folder, so it shares the device and differs in the inode alone.
    WriteFile(dir / "other", "");
    const int fd = open((dir / "stream").c_str(), O_WRONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    struct stat stream, other;
    ASSERT_EQ(fstat(fd, &stream), 0);
    ASSERT_EQ(stat((dir / "other").c_str(), &other), 0);
    const std::string device = std::to_string(stream.st_dev);
    const struct {
        // Only null or not matters; the variable is set from text.
        const char* value;  // nullptr: unset
        std::string text;
        bool journal;
    } cases[] = {
        {"", device + ":" + std::to_string(stream.st_ino), true},
        {"", device + ":" + std::to_string(other.st_ino), false},
        {"", std::to_string(stream.st_dev + 1) + ":" + std::to_string(stream.st_ino), false},
        {"", device + ":" + std::to_string(stream.st_ino) + "x", false},
        {"", "", false},
        {"", "garbage", false},
        {nullptr, "", false},
    };
    for (const auto& c : cases) {
        if (c.value)
            setenv("JOURNAL_STREAM", c.text.c_str(), 1);
        else
            unsetenv("JOURNAL_STREAM");
        EXPECT_EQ(IsJournalStream(fd), c.journal) << (c.value ? c.text : "unset");
    }
    // The environment belongs to the whole process, so later tests would see the variable.
    unsetenv("JOURNAL_STREAM");
    close(fd);
}

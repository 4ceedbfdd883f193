#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <string>
#include <vector>

#include "headless/EventLine.h"
#include "support/TestSupport.h"

namespace {

const std::vector<std::string> kNames = {"report.txt", "100%.txt", "-dash.txt", "caf\xC3\xA9.txt",
                                         "\xFF\xFE.txt"};

// The program, headless, runs its first cycle from one folder to the other and is stopped:
// the six start-up events, the cycle's events with every file moved, the shutdown.
std::vector<std::string> RunProgram(const std::string& source, const std::string& destination) {
    TempDir home;
    WriteFile(home / "move.ini", "[General]\nSourcePath=" + source +
                                     "\nDestinationPath=" + destination +
                                     "\nWildCard=*.txt\nScanTime=3600\n"
                                     "SettleTime=0\n");
    return EventsUntil(home.Path(), "move.ini", 6 + 2 * kNames.size() + 2);
}

// The cycle's part of the events, with each file's attempt and success in the order of names
// (the program handles them in the order the folder lists them).
std::vector<std::string> ExpectedEvents(const std::string& source, const std::string& destination) {
    std::vector<std::string> names = kNames;
    std::sort(names.begin(), names.end());
    std::vector<std::string> events = {"Information Looking for \"*.txt\" in \"" + source + "\""};
    for (const std::string& name : names) {
        events.push_back("Information Attempting to move file \"" + name + "\" to \"" +
                         destination + "\"");
        events.push_back("Information Successfully moved file \"" + name + "\" to \"" +
                         destination + "\"");
    }
    events.push_back("Information " + std::to_string(names.size()) + " file(s) moved");
    return events;
}

std::vector<std::string> CycleEventsByName(const std::vector<std::string>& events) {
    if (events.size() < 8) return events;
    std::vector<std::string> cycle(events.begin() + 6, events.end() - 1);
    std::vector<std::pair<std::string, std::string>> pairs;
    for (std::size_t i = 1; i + 1 < cycle.size(); i += 2)
        pairs.emplace_back(cycle[i], cycle[i + 1]);
    std::sort(pairs.begin(), pairs.end());
    for (std::size_t i = 0; i < pairs.size(); ++i) {
        cycle[1 + 2 * i] = pairs[i].first;
        cycle[2 + 2 * i] = pairs[i].second;
    }
    return cycle;
}

// From ext4 to tmpfs and back again: every file whole in its new place, nothing left behind,
// and the events exactly the cycle's.
TEST(HeadlessMoveTest, MovesAcrossFileSystemsAndBack) {
    TempDir onExt4("/tmp");
    TempDir onTmpfs("/dev/shm");
    const std::string there = onTmpfs / "out";
    ASSERT_EQ(mkdir(there.c_str(), 0755), 0);
    for (const std::string& name : kNames) WriteFile(onExt4 / name, "content of " + name);
    WriteFile(onExt4 / "stays.log", "not matched");

    for (const auto& [from, to] :
         {std::pair(onExt4.Path(), there), std::pair(there, onExt4.Path())}) {
        SCOPED_TRACE(from + " to " + to);
        const std::vector<std::string> events = RunProgram(from, to);
        ASSERT_EQ(events.size(), 6 + 2 * kNames.size() + 2 + 1);
        EXPECT_EQ(events.back(), "Information Sorvane shutdown");
        EXPECT_EQ(CycleEventsByName(events), ExpectedEvents(from, to));
        for (const std::string& name : kNames) {
            EXPECT_EQ(ReadFile(to + "/" + name), "content of " + name) << name;
            EXPECT_FALSE(FileExists(from + "/" + name)) << name;
        }
    }
    EXPECT_EQ(ReadFile(onExt4 / "stays.log"), "not matched");
}

}  // namespace

// Each pattern of the WildCard moves what it matches, and a name that none matches stays; the
// events name the WildCard as it is written.
TEST(HeadlessMoveTest, EveryPatternOfTheWildCardMoves) {
    TempDir home;
    const std::string source = home / "in", destination = home / "out";
    ASSERT_EQ(mkdir(source.c_str(), 0755), 0);
    ASSERT_EQ(mkdir(destination.c_str(), 0755), 0);
    for (const char* name : {"a.txt", "b.pdf", "c.doc"}) WriteFile(source + "/" + name, name);
    WriteFile(home / "move.ini", "[General]\nSourcePath=" + source +
                                     "\nDestinationPath=" + destination +
                                     "\nWildCard=*.txt|*.pdf\nScanTime=3600\nSettleTime=0\n");
    const std::size_t events = 6 + 1 + 2 * 2 + 1;
    const std::vector<std::string> lines = EventsUntil(home.Path(), "move.ini", events);
    ASSERT_GE(lines.size(), events);
    EXPECT_EQ(lines[4], "Information Wild card \"*.txt|*.pdf\"");
    EXPECT_EQ(lines[6], "Information Looking for \"*.txt|*.pdf\" in \"" + source + "\"");
    EXPECT_EQ(lines[events - 1], "Information 2 file(s) moved");
    EXPECT_TRUE(FileExists(destination + "/a.txt") && FileExists(destination + "/b.pdf"));
    EXPECT_TRUE(FileExists(source + "/c.doc"));
    EXPECT_FALSE(FileExists(source + "/a.txt") || FileExists(source + "/b.pdf"));
}

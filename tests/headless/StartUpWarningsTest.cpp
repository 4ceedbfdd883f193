/*
 * Writes configuration files and checks what the program says of them, through --check, which ends
 * by itself, and through a headless start, which has to be signalled. The fixture makes the source
 * and destination folders, and its Run keeps the finished child so that a test can compare its
 * exit status, output and errors. The exit statuses tell the outcomes apart: 0 for a configuration
 * without warnings, 3 for one with warnings, 1 for a refusal. Most tests are tables of cases that
 * rewrite job.ini for each round.
 */
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "support/ChildProcess.h"
#include "support/TestSupport.h"

namespace {

// A configuration text, the warnings a start reports for it, in order, and the values it takes.
struct Case {
    const char* what;
    std::string keys;  // after SourcePath and DestinationPath, which are absolute unless given
    // The bare texts, without the "Warning: " of --check or the label and time of a running
    // program, so one list serves both.
    std::vector<std::string> warnings;
    std::vector<std::string> values;  // lines of --check's settings
};

class StartUpWarningsTest : public testing::Test {
protected:
    void SetUp() override {
        std::filesystem::create_directories(m_dir / "in");
        std::filesystem::create_directories(m_dir / "out");
    }

    // Ends with a line break, so that further keys can be appended directly.
    std::string Absolute() const {
        return "SourcePath=" + m_dir / "in" + "\nDestinationPath=" + m_dir / "out" + "\n";
    }

    // Runs the program to its end; its exit status.
    int Run(const std::vector<std::string>& arguments) {
        std::vector<std::string> argv = {SORVANE_BINARY};
        argv.insert(argv.end(), arguments.begin(), arguments.end());
        // Replaces the child of the previous call, whose lines and errors go with it: a test has
        // to read them before it calls Run again. It waits for the exit, so it suits only
        // arguments with which the program ends by itself.
        m_child = std::make_unique<ChildProcess>(argv, m_dir.Path(), Environment());
        const int status = m_child->Wait();
        // A child ended by a signal gives -1, which no case expects.
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    // The program's own runtime folder, for its locks and move records.
    std::vector<std::string> Environment() const {
        return {"DISPLAY=", "WAYLAND_DISPLAY=", "LC_ALL=C", "XDG_RUNTIME_DIR=" + m_runtime.Path()};
    }

    TempDir m_dir;
    TempDir m_runtime;
    // Null until the first Run.
    std::unique_ptr<ChildProcess> m_child;
};

// Compares whole lines: "ScanTime=6" is not found in "ScanTime=60".
bool Contains(const std::vector<std::string>& lines, const std::string& line) {
    return std::find(lines.begin(), lines.end(), line) != lines.end();
}

}  // namespace

// Every value is still taken as it always was; what the user likely did not mean is said once,
// after the six start-up events and by --check, which then exits with 3.
TEST_F(StartUpWarningsTest, WhatIsReadOtherThanAsWrittenIsSaid) {
    const std::string in = m_dir / "in";
    const std::string out = m_dir / "out";
    // The large numbers follow from 32 unsigned bits. "-1" becomes 4294967295, and 99999999999 is
    // held at that same maximum. A ScanTime of 5000000 seconds is 5000000000 milliseconds, less
    // 4294967296 gives 705032704. A day is 86400 seconds, so 90000 is over it. In the typo case
    // ScanTime itself is missing and counts as 0, which brings the second warning.
    const Case cases[] = {
        {"plain numbers",
         "ScanTime=60\nSettleTime=007\nWatch=1\nNotify=News\n",
         {},
         {"ScanTime=60", "SettleTime=7", "Watch=1", "Notify=news"}},
        {"a typo",
         "ScanTme=30\n",
         {"Unknown key \"ScanTme\" in the [General] section of the configuration file",
          "ScanTime 0 without Watch=1: the source folder is scanned over and over without a "
          "pause"},
         {"ScanTime=0"}},
        {"waiting for arrivals",
         "ScanTime=0\nWatch=1\n",
         {"ScanTime 0 with Watch=1: the source folder is scanned when files arrive, and at least "
          "once a minute"},
         {"ScanTime=0", "Watch=1"}},
        {"a unit", "ScanTime=5m\n", {"ScanTime \"5m\" is read as 5"}, {"ScanTime=5"}},
        {"words",
         "ScanTime=60\nWatch=true\nQuietIdle=yes\nLogFileEnabled=yes\n",
         {"Watch \"true\" is read as 0: watching the source folder is off",
          "QuietIdle \"yes\" is read as 0: quiet idle is off",
          "LogFileEnabled \"yes\" is read as 0: logging is off"},
         {"Watch=0", "QuietIdle=0", "LogFileEnabled=0"}},
        {"a negative and a day",
         "ScanTime=90000\nSettleTime=-1\n",
         {"ScanTime 90000 is more than a day: the pause between scans is that long",
          "SettleTime \"-1\" is read as 4294967295",
          "SettleTime 4294967295 is more than a day: a file moves only once it has stood "
          "unchanged that long"},
         {"ScanTime=90000", "SettleTime=4294967295"}},
        {"a wrap and a number too large",
         "ScanTime=5000000\nWatch=99999999999\n",
         {"ScanTime 5000000 wraps: the pause between scans is 705032704 milliseconds",
          "Watch \"99999999999\" is read as 4294967295: watching the source folder is on"},
         {"ScanTime=5000000", "Watch=4294967295"}},
    };
    // Kept apart because these cases bring their own paths in place of the absolute ones. "./out"
    // is reported resolved, without the dot.
    const struct {
        const char* what;
        std::string paths;
        std::vector<std::string> warnings;
    } pathCases[] = {
        {"relative paths",
         "SourcePath=in\nDestinationPath=./out\n",
         {"SourcePath \"in\" is a relative path: it resolves to \"" + in + "\" now",
          "DestinationPath \"./out\" is a relative path: it resolves to \"" + out + "\" now"}},
    };
    // Both tables become pairs of path lines and case, so that one loop serves them. The path
    // cases set ScanTime=60 to keep the warning about a zero pause out of their lists.
    std::vector<std::pair<std::string, Case>> all;
    for (const Case& c : cases) all.emplace_back(Absolute(), c);
    for (const auto& p : pathCases)
        all.emplace_back(p.paths, Case{p.what, "ScanTime=60\n", p.warnings, {}});

    for (const auto& [paths, c] : all) {
        WriteFile(m_dir / "job.ini", "[General]\n" + paths + "WildCard=*.txt\n" + c.keys);

        EXPECT_EQ(Run({"--check", "job.ini"}), c.warnings.empty() ? 0 : 3)
            << c.what << ": " << m_child->Errors();
        // Collects every warning with its 9 characters of "Warning: " cut off. Comparing the whole
        // list also catches a warning too many, one missing, or a changed order.
        std::vector<std::string> shown;
        for (const std::string& line : m_child->Lines())
            if (line.rfind("Warning: ", 0) == 0) shown.push_back(line.substr(9));
        EXPECT_EQ(shown, c.warnings) << c.what;
        for (const std::string& value : c.values)
            EXPECT_TRUE(Contains(m_child->Lines(), value)) << c.what << ": " << value;
        // The destination is named as the configuration writes it, so the relative case expects
        // "./out" and not the resolved path.
        EXPECT_TRUE(Contains(
            m_child->Lines(),
            "The destination path \"" + (paths == Absolute() ? out : "./out") + "\" is accessible"))
            << c.what;

        // The same file again, now as a running program.
        ChildProcess child({SORVANE_BINARY, "--headless", "job.ini"}, m_dir.Path(), Environment());
        // Six start-up events, the warnings, then the first line of the scan. With three warnings
        // that makes 10 lines: the warnings at indexes 6 to 8 and the scan at 9.
        const std::size_t count = 6 + c.warnings.size() + 1;
        const std::vector<std::string> lines = child.WaitForLines(count);
        // More lines than asked for are fine, since with ScanTime=0 the scans follow one another
        // without a pause. For the same reason the scan's line is taken by its index and not as
        // the last one.
        ASSERT_GE(lines.size(), count) << c.what << ": " << child.Errors();
        // The date and time stand between label and text, so the two ends of the line are checked
        // separately.
        for (std::size_t i = 0; i < c.warnings.size(); ++i)
            EXPECT_TRUE(lines[6 + i].rfind("Warning ", 0) == 0 &&
                        lines[6 + i].ends_with(" " + c.warnings[i]))
                << c.what << ": " << lines[6 + i];
        // The first scan follows, and no warning of the configuration after it.
        EXPECT_EQ(lines[count - 1].rfind("Information ", 0), 0u)
            << c.what << ": " << lines[count - 1];
        child.Signal(SIGTERM);
        const int status = child.Wait();
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << c.what;
    }
}

TEST_F(StartUpWarningsTest, NotifyTakesEveryOrNewsAndRefusesOtherWords) {
    const std::string refusal =
        "Sorvane: Notify must be one of every, news in the [General] section of the "
        "configuration file\n";
    // An empty value counts as "every", and capitals are accepted but shown in lower case. A list
    // is refused even when each of its words would be accepted alone.
    const struct {
        std::string value;
        int status;
        std::string shown;  // --check's line, or the refusal on standard error
    } cases[] = {
        {"", 0, "Notify=every"},   {"every", 0, "Notify=every"}, {"NEWS", 0, "Notify=news"},
        {"sometimes", 1, refusal}, {"news,every", 1, refusal},   {"1", 1, refusal},
    };
    for (const auto& c : cases) {
        WriteFile(m_dir / "job.ini", "[General]\n" + Absolute() +
                                         "WildCard=*.txt\nScanTime=60\nNotify=" + c.value + "\n");
        EXPECT_EQ(Run({"--check", "job.ini"}), c.status) << c.value << ": " << m_child->Errors();
        if (c.status == 0)
            EXPECT_TRUE(Contains(m_child->Lines(), c.shown)) << c.value;
        else
            EXPECT_EQ(m_child->Errors(), c.shown) << c.value;
        // Only a refused configuration can go through Run with --headless: an accepted one would
        // keep running and Run would wait for an exit that never comes.
        if (c.status == 0) continue;
        EXPECT_EQ(Run({"--headless", "job.ini"}), 1) << c.value;
        EXPECT_EQ(m_child->Errors(), c.shown) << c.value;
    }
}

// Under skip and newer, --check names the files whose names the destination keeps.
TEST_F(StartUpWarningsTest, CheckNamesWhatOnConflictKeepsInTheSource) {
    // a.txt will have a newer namesake in the destination, b.txt an older one, and c.txt none.
    for (const char* name : {"a.txt", "b.txt", "c.txt"}) WriteFile(m_dir / "in/" + name, "new");
    WriteFile(m_dir / "out/a.txt", "old");
    WriteFile(m_dir / "out/b.txt", "old");
    // Files written one after the other have almost the same time, so the times are set an hour to
    // either side to make the comparison certain.
    std::filesystem::last_write_time(
        m_dir / "out/a.txt", std::filesystem::file_time_type::clock::now() + std::chrono::hours(1));
    std::filesystem::last_write_time(
        m_dir / "out/b.txt", std::filesystem::file_time_type::clock::now() - std::chrono::hours(1));
    // "skip" keeps both names that are taken. "newer" keeps a.txt alone, since the destination's
    // b.txt is the older one and gives way. "replace" keeps nothing, and then the heading is
    // missing too.
    const struct {
        const char* onConflict;
        std::vector<std::string> kept;  // the names listed, sorted, then the count
        bool listed;                    // whether the list is there at all
    } cases[] = {
        {"skip", {"  a.txt", "  b.txt", "2 file(s)"}, true},
        {"newer", {"  a.txt", "1 file(s)"}, true},
        {"replace", {}, false},
    };
    for (const auto& c : cases) {
        WriteFile(m_dir / "job.ini", "[General]\n" + Absolute() +
                                         "WildCard=*.txt\nScanTime=60\nOnConflict=" + c.onConflict +
                                         "\n");
        // Files kept back are not warnings, so the exit status stays 0.
        EXPECT_EQ(Run({"--check", "job.ini"}), 0) << c.onConflict << m_child->Errors();
        const std::vector<std::string>& lines = m_child->Lines();
        const std::string heading = std::string("Files that OnConflict=") + c.onConflict +
                                    " keeps in the source, their names taken in \"" +
                                    m_dir / "out" + "\":";
        // The heading is matched as a whole line, and the entries are read from the lines right
        // after it.
        const auto at = std::find(lines.begin(), lines.end(), heading);
        ASSERT_EQ(at != lines.end(), c.listed) << c.onConflict;
        if (!c.listed) continue;
        std::vector<std::string> kept(at + 1, at + 1 + long(c.kept.size()));
        // The order in which a folder lists its files is not fixed, so the names are sorted. The
        // count, the last element, stays out of the sort.
        std::sort(kept.begin(), kept.end() - 1);
        EXPECT_EQ(kept, c.kept) << c.onConflict;
    }
    // --check only reports: after three runs the files are still in the source.
    EXPECT_TRUE(FileExists(m_dir / "in/a.txt") && FileExists(m_dir / "in/c.txt"));
}

TEST_F(StartUpWarningsTest, AutostartRefusesRelativePaths) {
    // The source is absolute, so the refusal can only be about the destination.
    WriteFile(m_dir / "job.ini",
              "[General]\nSourcePath=" + m_dir / "in" + "\nDestinationPath=out\nWildCard=*.txt\n");
    // XDG_CONFIG_HOME points into the test's folder, so an entry would be made there and not in
    // the settings of whoever runs the test.
    ChildProcess child({SORVANE_BINARY, "--install-autostart", "job.ini"}, m_dir.Path(),
                       {"DISPLAY=", "WAYLAND_DISPLAY=", "XDG_CONFIG_HOME=" + m_dir / "config"});
    const int status = child.Wait();
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1);
    EXPECT_EQ(child.Errors(),
              "Sorvane: The DestinationPath \"out\" is a relative path: an autostart needs "
              "absolute paths, since the desktop session does not start in this working "
              "directory\n");
    // Not even the folder for the entry is made: the refusal comes before anything is written.
    EXPECT_FALSE(FileExists(m_dir / "config/autostart"));
}

// WildCard takes patterns separated by "|", as Exclude does; a ";" or blanks around a pattern
// likely mean something else, and the pattern is said as it is read.
TEST_F(StartUpWarningsTest, WildCardPatternsAreListedAndSeparatorsLikelyMeantOtherwiseAreSaid) {
    // Empty patterns between or after separators are dropped, so "*.txt||*.pdf|" shows as two
    // patterns, while "|" leaves none and is refused. A single *.* refuses the whole list. Blanks
    // are reported only at the ends of a pattern: "*.txt ; text files" is one pattern with blanks
    // inside, so it brings the warning about ";" alone.
    const struct {
        const char* wildCard;
        int status;
        std::string shown;  // --check's WildCard line, or the refusal on standard error
        std::vector<std::string> warnings;
    } cases[] = {
        {"*.txt", 0, "WildCard=*.txt", {}},
        {"*.txt|*.pdf", 0, "WildCard=*.txt|*.pdf", {}},
        {"*.txt||*.pdf|", 0, "WildCard=*.txt|*.pdf", {}},
        {"*.txt ; text files",
         3,
         "WildCard=*.txt ; text files",
         {"WildCard \"*.txt ; text files\" holds \";\": patterns are separated by \"|\""}},
        {"*.txt | *.pdf",
         3,
         "WildCard=*.txt | *.pdf",
         {"WildCard \"*.txt \" has blanks around it: a name matches only with them",
          "WildCard \" *.pdf\" has blanks around it: a name matches only with them"}},
        {"*.txt|*.*",
         1,
         "Sorvane: A valid WildCard must be specified in the [General] section of the "
         "configuration file. Note *.* is NOT a valid wildcard.\n",
         {}},
        {"|",
         1,
         "Sorvane: A valid WildCard must be specified in the [General] section of the "
         "configuration file. Note *.* is NOT a valid wildcard.\n",
         {}},
    };
    for (const auto& c : cases) {
        WriteFile(m_dir / "job.ini",
                  "[General]\n" + Absolute() + "WildCard=" + c.wildCard + "\nScanTime=60\n");
        EXPECT_EQ(Run({"--check", "job.ini"}), c.status) << c.wildCard << ": " << m_child->Errors();
        // For a refusal, the message on standard error is all there is to compare; the settings
        // and warnings are checked only for a configuration that was accepted.
        if (c.status == 1) {
            EXPECT_EQ(m_child->Errors(), c.shown) << c.wildCard;
            continue;
        }
        EXPECT_TRUE(Contains(m_child->Lines(), c.shown)) << c.wildCard;
        std::vector<std::string> shown;
        for (const std::string& line : m_child->Lines())
            if (line.rfind("Warning: ", 0) == 0) shown.push_back(line.substr(9));
        // Compared for the cases without warnings too, where the list has to be empty.
        EXPECT_EQ(shown, c.warnings) << c.wildCard;
    }
}

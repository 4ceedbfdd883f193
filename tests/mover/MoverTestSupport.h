#pragma once

#include <gtest/gtest.h>
#include <sys/types.h>

#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "config/CSettings.h"
#include "events/CEventReporter.h"
#include "support/TestSupport.h"

// Settings as a configuration file would give them. Files that a test makes have only just
// changed, so they move at once only with no settle time, which is the default here.
class TestSettings : public CSettings {
public:
    TestSettings(const std::string& source, const std::string& destination,
                 const std::string& wildcard, unsigned scanTime = 7, unsigned settleTime = 0) {
        m_strSourcePath = source;
        m_strDestinationPath = destination;
        m_strWildCard = wildcard;
        m_nScanTime = scanTime;
        m_nSettleTime = settleTime;
    }
    TestSettings& Exclude(std::vector<std::string> patterns) {
        m_arrExcludePatterns = std::move(patterns);
        return *this;
    }
    TestSettings& Conflict(OnConflict onConflict) {
        m_eOnConflict = onConflict;
        return *this;
    }
    TestSettings& QuietIdle() {
        m_nQuietIdle = 1;
        return *this;
    }
    TestSettings& Recursive() {
        m_nRecursive = 1;
        return *this;
    }
    TestSettings& DestinationSubfolder(std::string pattern) {
        m_strDestinationSubfolder = std::move(pattern);
        return *this;
    }
};

struct Event {
    int type;
    std::string text;
    bool operator==(const Event& other) const = default;
};
void PrintTo(const Event& event, std::ostream* out);

// Table cases with a label print as that label in test listings, not as raw bytes. The test
// files keep their tables in this same unnamed namespace, where GoogleTest looks for it.
namespace {
template <typename Case>
requires requires(const Case& c) {
    c.label;
}
void PrintTo(const Case& c, std::ostream* out) {
    *out << c.label;
}
}  // namespace

// Keeps every event, formatted as the program formats them, and lets a test act on each one
// as it is reported, in the middle of a cycle.
class RecordingReporter : public CEventReporter {
public:
    std::vector<Event> m_events;
    std::function<void(const Event&)> m_onEvent;
    // The "Reason: ..." events that follow failures are kept only where a test asks for them.
    bool m_bKeepReasons = false;
    // Every event as reported, with its notice.
    std::vector<CReportedEvent> m_reported;

protected:
    void Report(std::span<CReportedEvent> events) override;
};

// The texts of the events of a cycle.
Event LookingFor(const std::string& wildcard, const std::string& source);
Event Attempting(const std::string& name, const std::string& destination);
Event Moved(const std::string& name, const std::string& destination);
Event Failed(const std::string& name, const std::string& destination, int scanTime = 7);
Event Count(int count);
Event SourceMissing(const std::string& source, int scanTime = 7);
Event DestinationMissing(const std::string& destination, int scanTime = 7);

// The events of one cycle over a folder in which names move (true) or fail (false), in the
// order of names; the cycle's own order is the folder's, so SortedByName puts the per-file pairs
// of a recorded cycle into the same order.
std::vector<Event> CycleEvents(const TestSettings& settings,
                               const std::vector<std::pair<std::string, bool>>& outcomes);
std::vector<Event> SortedByName(std::vector<Event> events);

// One cycle with these settings; its events.
std::vector<Event> RunCycle(const TestSettings& settings);

// The names in a folder, sorted; empty for a missing folder.
std::vector<std::string> ListFolder(const std::string& path);

// Content of the given size that differs from file to file.
std::string MakeContent(std::size_t size, int seed);

// A forked copy of the test process that runs body and then ends with _exit, so that none of
// the test's clean-up runs twice. body tells the test it reached its point with ready(). The
// child is killed and reaped at the latest when the object goes away.
class ForkedChild {
public:
    explicit ForkedChild(const std::function<void(const std::function<void()>& ready)>& body);
    ~ForkedChild() { Kill(); }
    ForkedChild(const ForkedChild&) = delete;
    ForkedChild& operator=(const ForkedChild&) = delete;

    // Blocks until the child called ready(); false when it ended first.
    bool WaitReady();
    // Its wait status once it ended by itself.
    int Wait();
    void Kill();

private:
    pid_t m_pid = -1;
    int m_ready = -1;
};

// Makes the folder at path with exactly this mode, whatever the umask.
void MakeFolder(const std::string& path, mode_t mode = 0755);

// Where a test's source and destination folder live: on one file system, or on two.
struct FileSystems {
    const char* label;
    const char* sourceBase;
    const char* destinationBase;
};
void PrintTo(const FileSystems& fileSystems, std::ostream* out);
std::string FileSystemsName(const ::testing::TestParamInfo<FileSystems>& info);

// A source folder "in" and a destination folder "out", each in a fresh folder of its file
// system.
class FolderPairTest : public ::testing::TestWithParam<FileSystems> {
protected:
    FolderPairTest();

    TempDir m_sourceRoot;
    TempDir m_destinationRoot;
    const std::string m_source;
    const std::string m_destination;
};

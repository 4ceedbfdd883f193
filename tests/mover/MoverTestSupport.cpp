/*
 * Builds the events a mover cycle is expected to report, then runs real cycles and records what
 * they did report, so that tests can compare the two lists. The text builders feed CycleEvents,
 * which assembles a whole cycle; RunCycle supplies the recorded side through a RecordingReporter,
 * in the cycle's own order, so a run over several files needs SortedByName before the comparison.
 * The rest prepares folders and file content, and runs code in a forked process whose ready signal
 * comes over a pipe.
 */
#include "MoverTestSupport.h"

#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "mover/CScanCycle.h"
#include "support/TestSupport.h"

void PrintTo(const Event& event, std::ostream* out) {
    *out << "{" << event.type << ", \"" << event.text << "\"}";
}

void RecordingReporter::Report(std::span<CReportedEvent> events) {
    for (CReportedEvent& event : events) {
        m_reported.push_back(event);
        // A reason left out here is still in m_reported, but m_onEvent is not called for it.
        if (event.reasonOfPrevious && !m_bKeepReasons) continue;
        m_events.push_back(Event{event.type, event.text});
        if (m_onEvent) m_onEvent(m_events.back());
    }
}

namespace {

// The journal of the mover's moves goes to a runtime folder of the test run's own, never to the
// machine's.
class RuntimeFolder : public ::testing::Environment {
public:
    void SetUp() override { setenv("XDG_RUNTIME_DIR", m_runtime.Path().c_str(), 1); }

private:
    TempDir m_runtime{"/dev/shm"};
};

// Registered during static initialization, so SetUp runs before the first test; GoogleTest takes
// ownership and deletes the object.
[[maybe_unused]] ::testing::Environment* const g_runtimeFolder =
    ::testing::AddGlobalTestEnvironment(new RuntimeFolder);

// An event text holds at most 2047 characters, as the reporter's buffer does.
Event Fitted(int type, const std::string& text) {
    return {type, text.substr(0, 2047)};
}

}  // namespace

Event LookingFor(const std::string& wildcard, const std::string& source) {
    return Fitted(Information, "Looking for \"" + wildcard + "\" in \"" + source + "\"");
}

Event Attempting(const std::string& name, const std::string& destination) {
    return {Information, "Attempting to move file \"" + name + "\" to \"" + destination + "\""};
}

Event Moved(const std::string& name, const std::string& destination) {
    return {Information, "Successfully moved file \"" + name + "\" to \"" + destination + "\""};
}

Event Failed(const std::string& name, const std::string& destination, int scanTime) {
    return {Warning, "Failed to move file \"" + name + "\" to destination path \"" + destination +
                         "\". Will try again in " + std::to_string(scanTime) + " second(s)"};
}

Event Count(int count) {
    return {Information, std::to_string(count) + " file(s) moved"};
}

Event SourceMissing(const std::string& source, int scanTime) {
    return {Warning, "The source path \"" + source + "\" is not accessible! I will try again in " +
                         std::to_string(scanTime) + " seconds."};
}

Event DestinationMissing(const std::string& destination, int scanTime) {
    return {Warning, "The destination path \"" + destination +
                         "\" is not accessible! I will try again in " + std::to_string(scanTime) +
                         " seconds."};
}

std::vector<Event> CycleEvents(const TestSettings& settings,
                               const std::vector<std::pair<std::string, bool>>& outcomes) {
    const std::string destination = settings.GetDestinationPath();
    const int scanTime = int(settings.GetScanTime());
    std::vector<Event> events{LookingFor(settings.GetWildCard(), settings.GetSourcePath())};
    int count = 0;
    for (const auto& [name, moves] : outcomes) {
        events.push_back(Attempting(name, destination));
        events.push_back(moves ? Moved(name, destination) : Failed(name, destination, scanTime));
        // A bool adds 0 or 1, so only the names that move are counted.
        count += moves;
    }
    events.push_back(Count(count));
    return SortedByName(events);
}

// Each attempt and the outcome after it stay together; the pairs are ordered by their text,
// which begins with the name in the same way for every pair.
std::vector<Event> SortedByName(std::vector<Event> events) {
    // The first and last events stay in place, so three or fewer hold no pair to order.
    if (events.size() < 4) return events;
    std::vector<std::pair<Event, Event>> pairs;
    // Relies on exactly two events per file: six events give the pairs (1, 2) and (3, 4), and the
    // count at 5 is left alone. An extra event between them would shift the pairing.
    for (std::size_t i = 1; i + 1 < events.size(); i += 2)
        pairs.emplace_back(events[i], events[i + 1]);
    std::sort(pairs.begin(), pairs.end(),
              [](const auto& a, const auto& b) { return a.first.text < b.first.text; });
    for (std::size_t i = 0; i < pairs.size(); ++i) {
        events[1 + 2 * i] = pairs[i].first;
        events[2 + 2 * i] = pairs[i].second;
    }
    return events;
}

std::vector<Event> RunCycle(const TestSettings& settings) {
    RecordingReporter reporter;
    CScanCycle(settings, reporter).Run();
    return reporter.m_events;
}

std::vector<std::string> ListFolder(const std::string& path) {
    std::vector<std::string> names;
    DIR* dir = opendir(path.c_str());
    // A folder that cannot be opened gives the same result as an empty one.
    if (!dir) return names;
    while (const dirent* entry = readdir(dir)) {
        const std::string name = entry->d_name;
        if (name != "." && name != "..") names.push_back(name);
    }
    closedir(dir);
    std::sort(names.begin(), names.end());
    return names;
}

std::string MakeContent(std::size_t size, int seed) {
    std::string content(size, '\0');
    unsigned state = 2166136261u ^ unsigned(seed);
    for (char& c : content) {
        state = state * 1664525u + 1013904223u;
        // Takes the top byte because the low bits of such a generator repeat after short periods.
        // The same size and seed give the same bytes.
        c = char(state >> 24);
    }
    return content;
}

ForkedChild::ForkedChild(const std::function<void(const std::function<void()>& ready)>& body) {
    int ready[2];
    if (pipe2(ready, O_CLOEXEC) != 0) std::abort();
    m_pid = fork();
    if (m_pid == 0) {
        close(ready[0]);
        body([fd = ready[1]] {
            if (write(fd, "r", 1) != 1) _exit(2);
        });
        _exit(0);
    }
    // The child must hold the only write end: otherwise WaitReady would block forever when the
    // child ends without calling ready(), instead of reading end of file.
    close(ready[1]);
    m_ready = ready[0];
}

bool ForkedChild::WaitReady() {
    char byte;
    return read(m_ready, &byte, 1) == 1;
}

int ForkedChild::Wait() {
    int status = 0;
    if (m_pid > 0) waitpid(m_pid, &status, 0);
    // Forgetting the pid and the descriptor makes a second Wait, or the destructor's Kill, do
    // nothing and return 0. The status is waitpid's raw value, so _exit(2) shows as 512, not 2.
    m_pid = -1;
    if (m_ready >= 0) close(m_ready);
    m_ready = -1;
    return status;
}

void ForkedChild::Kill() {
    // The guard is vital: after Wait the pid is -1, and kill(-1, SIGKILL) would hit every process
    // the user may signal.
    if (m_pid > 0) kill(m_pid, SIGKILL);
    Wait();
}

void MakeFolder(const std::string& path, mode_t mode) {
    ASSERT_EQ(mkdir(path.c_str(), mode), 0) << path;
    // mkdir subtracts the umask, so 0777 under umask 022 would come out as 0755; chmod does not.
    ASSERT_EQ(chmod(path.c_str(), mode), 0) << path;
}

void PrintTo(const FileSystems& fileSystems, std::ostream* out) {
    *out << fileSystems.label;
}

std::string FileSystemsName(const ::testing::TestParamInfo<FileSystems>& info) {
    // GoogleTest builds the test's name from this, so labels must be unique and hold only letters,
    // digits and underscores.
    return info.param.label;
}

FolderPairTest::FolderPairTest()
    : m_sourceRoot(GetParam().sourceBase),
      m_destinationRoot(GetParam().destinationBase),
      m_source(m_sourceRoot / "in"),
      m_destination(m_destinationRoot / "out") {
    // ASSERT macros cannot stand in a constructor, hence the helper function; a fatal failure in
    // it still keeps the test body from running.
    MakeFolder(m_source);
    MakeFolder(m_destination);
}

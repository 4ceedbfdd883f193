#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <optional>
#include <regex>
#include <string>
#include <vector>

#include "headless/EventLine.h"
#include "support/ChildProcess.h"
#include "support/PrivateMount.h"
#include "support/TestSupport.h"
#include "support/TestUser.h"

namespace {

constexpr std::size_t kStartUpEvents = 6;

// The event line without its date and time, and the names of the big files as one, since the
// folder lists them in an order of its own.
std::string Event(const std::string& line) {
    static const std::regex bigFile("big-[0-9]\\.txt");
    return std::regex_replace(LabelAndText(line), bigFile, "big-N.txt");
}

// The folders of one case, on the file systems it needs, and whom the program runs as.
struct Scene {
    std::string source;
    std::string destination;
    std::optional<PrivateMount> mount;
    bool asUser = false;
    // The files the source must still hold, whole, after the failure.
    std::vector<std::pair<std::string, std::string>> kept;
    // Why the case cannot be set up here.
    std::string unavailable;
};

void MakeFolder(const std::string& path, mode_t mode) {
    ASSERT_EQ(mkdir(path.c_str(), mode), 0) << path;
    ASSERT_EQ(chmod(path.c_str(), mode), 0) << path;
}

void Put(Scene& scene, const std::string& name, const std::string& content) {
    WriteFile(scene.source + "/" + name, content);
    scene.kept.emplace_back(name, content);
}

void MountOnDestination(Scene& scene, const std::string& options) {
    scene.mount.emplace(PrivateMount::Tmpfs(scene.destination, options));
    if (!scene.mount->Mounted()) scene.unavailable = scene.mount->Reason();
}

const std::string kBig(2 << 20, 'x');

// A cycle that tries the one file, fails for that reason, and ends.
std::vector<std::string> FailedMove(const std::string& reason) {
    return {"Information Looking for \"*.txt\" in \"SRC\"",
            "Information Attempting to move file \"big-N.txt\" to \"DST\"",
            "Warning     Failed to move file \"big-N.txt\" to destination path \"DST\". Will try "
            "again in 3600 second(s)",
            "Warning     Reason: " + reason, "Information 0 file(s) moved"};
}

// A folder out of reach, for that reason; the cycle ends there.
std::vector<std::string> Unreachable(const std::string& folder, const std::string& reason) {
    return {"Warning     The " + folder + " is not accessible! I will try again in 3600 seconds.",
            "Warning     Reason: " + reason};
}

struct FailureCase {
    const char* what;
    void (*prepare)(Scene& scene);
    // The events after the start-up's; SRC and DST stand for the folders.
    std::vector<std::string> events;
};

const FailureCase kCases[] = {
    {"a full destination ends the cycle after its first file",
     [](Scene& scene) {
         MakeFolder(scene.source, 0755);
         MakeFolder(scene.destination, 0755);
         for (const char* name : {"big-1.txt", "big-2.txt", "big-3.txt"}) Put(scene, name, kBig);
         MountOnDestination(scene, "size=1m");
     },
     FailedMove("No space left on device (writing the copy)")},
    {"a read-only destination",
     [](Scene& scene) {
         MakeFolder(scene.source, 0755);
         MakeFolder(scene.destination, 0755);
         Put(scene, "big-1.txt", "small");
         MountOnDestination(scene, "ro");
     },
     FailedMove("Read-only file system (creating the copy)")},
    {"a missing source", [](Scene& scene) { MakeFolder(scene.destination, 0755); },
     Unreachable("source path \"SRC\"", "No such file or directory (opening the folder)")},
    {"a missing destination",
     [](Scene& scene) {
         MakeFolder(scene.source, 0755);
         Put(scene, "big-1.txt", "small");
     },
     Unreachable("destination path \"DST\"", "No such file or directory (opening the folder)")},
    {"a source that is a file",
     [](Scene& scene) {
         WriteFile(scene.source, "not a folder");
         MakeFolder(scene.destination, 0755);
     },
     Unreachable("source path \"SRC\"", "Not a directory (opening the folder)")},
    {"a source its user may not open",
     [](Scene& scene) {
         MakeFolder(scene.source, 0700);
         MakeFolder(scene.destination, 0777);
         Put(scene, "big-1.txt", "small");
         scene.asUser = true;
     },
     Unreachable("source path \"SRC\"", "Permission denied (opening the folder)")},
    {"a destination its user may not write in",
     [](Scene& scene) {
         MakeFolder(scene.source, 0777);
         MakeFolder(scene.destination, 0755);
         Put(scene, "big-1.txt", "small");
         scene.asUser = true;
     },
     FailedMove("Permission denied (renaming the file into the destination)")},
};

std::string Placed(std::string event, const Scene& scene) {
    event = std::regex_replace(event, std::regex("SRC"), scene.source);
    return std::regex_replace(event, std::regex("DST"), scene.destination);
}

}  // namespace

// On real file systems, each failure is told with its usual Warning and then the reason that
// names its cause; nothing else follows until shutdown, and the source keeps its files.
TEST(FailureReasonTest, EachFailureNamesItsCause) {
    if (geteuid() != 0) GTEST_SKIP() << "mounting and making users need root";
    TestUser user;
    for (const FailureCase& c : kCases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        ASSERT_EQ(chmod(dir.Path().c_str(), 0755), 0);
        Scene scene;
        scene.source = dir / "in";
        scene.destination = dir / "out";
        c.prepare(scene);
        if (scene.asUser && !user.Created()) scene.unavailable = user.Reason();
        ASSERT_EQ(scene.unavailable, "");
        WriteFile(dir / "move.ini", "[General]\nSourcePath=" + scene.source +
                                        "\nDestinationPath=" + scene.destination +
                                        "\nWildCard=*.txt\nScanTime=3600\nSettleTime=0\n");
        const std::vector<std::string> command = {SORVANE_BINARY, "move.ini"};
        // The user's own runtime folder keeps its lock files inside the test's folder.
        const std::string runtime = dir / "run";
        MakeFolder(runtime, 0700);
        ASSERT_EQ(chown(runtime.c_str(), user.Uid(), user.Gid()), 0);
        ChildProcess program(
            scene.asUser ? user.Command(command) : command, dir.Path(),
            {"DISPLAY=", "WAYLAND_DISPLAY=", "LC_ALL=C", "XDG_RUNTIME_DIR=" + runtime});
        program.WaitForLines(kStartUpEvents + c.events.size());
        program.Signal(SIGTERM);
        const int status = program.Wait();
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
        EXPECT_EQ(program.Errors(), "");

        std::vector<std::string> expected;
        for (const std::string& event : c.events) expected.push_back(Placed(event, scene));
        expected.push_back("Information Sorvane shutdown");
        std::vector<std::string> events;
        for (std::size_t i = kStartUpEvents; i < program.Lines().size(); ++i)
            events.push_back(Event(program.Lines()[i]));
        EXPECT_EQ(events, expected);
        for (const auto& [name, content] : scene.kept)
            EXPECT_EQ(ReadFile(scene.source + "/" + name), content) << name;
    }
}

// A configuration file that the user may not read, or a folder given for one, has no [General]
// section to the program; the refusal says so, and why.
TEST(FailureReasonTest, AnUnreadableConfigurationSaysWhy) {
    TestUser user;
    if (!user.Created()) GTEST_SKIP() << user.Reason();
    TempDir dir;
    ASSERT_EQ(chmod(dir.Path().c_str(), 0755), 0);
    WriteFile(dir / "root-only.ini", "[General]\nSourcePath=/in\nDestinationPath=/out\n");
    ASSERT_EQ(chmod((dir / "root-only.ini").c_str(), 0600), 0);
    MakeFolder(dir / "folder.ini", 0755);
    const std::string kMissing = "Sorvane: [General] Section is missing from configuration file";
    const struct {
        const char* file;
        std::string errors;
    } cases[] = {
        {"root-only.ini", kMissing + ". Reason: Permission denied (opening the file)\n"},
        {"folder.ini", kMissing + ". Reason: Is a directory (reading the file)\n"},
    };
    for (const auto& c : cases) {
        ChildProcess program(user.Command({SORVANE_BINARY, "--headless", c.file}), dir.Path(),
                             {"DISPLAY=", "WAYLAND_DISPLAY=", "LC_ALL=C"});
        const int status = program.Wait();
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << c.file << ": " << status;
        EXPECT_EQ(program.Errors(), c.errors) << c.file;
        EXPECT_TRUE(program.Lines().empty()) << c.file;
    }
}

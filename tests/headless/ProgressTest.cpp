#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <regex>
#include <string>
#include <vector>

#include "support/ChildProcess.h"
#include "support/NotifySocket.h"
#include "support/ReadThrottle.h"
#include "support/TestSupport.h"

namespace {

constexpr std::size_t kSize = std::size_t(1) << 30;
// Slow enough for a copy of several seconds, whatever the disk.
constexpr std::uint64_t kReadRate = 200 << 20;

// A file of kSize bytes of data (no holes, which the copy would pass over), written to disk and
// dropped from the page cache, so that the copy reads it from the disk.
bool WriteUncachedFile(const std::string& path) {
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return false;
    std::string chunk(std::size_t(1) << 20, '\0');
    for (std::size_t i = 0; i < chunk.size(); ++i) chunk[i] = char('a' + i % 26);
    bool written = true;
    for (std::size_t done = 0; written && done < kSize; done += chunk.size())
        written = write(fd, chunk.data(), chunk.size()) == ssize_t(chunk.size());
    written = written && fdatasync(fd) == 0 && posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED) == 0;
    close(fd);
    return written;
}

// The bytes done a progress status tells, "... 312.5 MB of 1.0 GB, ..."; -1 for another status.
double BytesDone(const std::string& message) {
    static const std::regex progress(
        "STATUS=progress: Moving \"big\\.bin\": ([0-9.]+) (bytes|KB|MB|GB) of 1\\.0 GB, .*/s.*");
    std::smatch match;
    if (!std::regex_match(message, match, progress)) return -1;
    const std::string unit = match[2];
    const double scale = unit == "bytes" ? 1
                         : unit == "KB"  ? 1 << 10
                         : unit == "MB"  ? 1 << 20
                                         : 1 << 30;
    return std::strtod(match[1].str().c_str(), nullptr) * scale;
}

}  // namespace

// A copy of 1 GiB from ext4 to tmpfs is told to the service manager as it goes, and once its
// cycle is done the status names the file moved and the next scan.
TEST(ProgressTest, ALongCopyIsToldToTheServiceManagerAsItGoes) {
    TempDir dir("/tmp");
    const ReadThrottle throttle(dir.Path(), kReadRate);
    if (!throttle.Applied()) GTEST_SKIP() << throttle.Reason();
    TempDir destination("/dev/shm");
    ASSERT_EQ(mkdir((dir / "in").c_str(), 0755), 0);
    ASSERT_TRUE(WriteUncachedFile(dir / "in/big.bin"));
    WriteFile(dir / "progress.ini",
              "[General]\nSourcePath=in\nDestinationPath=" + destination.Path() +
                  "\nWildCard=*.bin\nScanTime=3600\nSettleTime=0\n");
    NotifySocket manager(dir / "notify");
    ASSERT_TRUE(manager.IsBound());
    ChildProcess program(
        throttle.Command({SORVANE_BINARY, "--headless", "progress.ini"}), dir.Path(),
        {"DISPLAY=", "WAYLAND_DISPLAY=", "LC_ALL=C", "NOTIFY_SOCKET=" + dir / "notify"});

    std::vector<std::string> statuses;
    std::vector<double> progress;
    for (std::string message; (message = manager.Receive()) != "";) {
        statuses.push_back(message);
        if (const double done = BytesDone(message); done >= 0) progress.push_back(done);
        if (message.find("; next scan at") != std::string::npos) break;
    }
    program.Signal(SIGTERM);
    EXPECT_EQ(program.Wait(), 0);

    std::string told;
    for (const std::string& status : statuses) told += status + "\n";
    ASSERT_GE(progress.size(), 3u) << told;
    for (std::size_t i = 1; i < progress.size(); ++i)
        EXPECT_LT(progress[i - 1], progress[i]) << told;
    EXPECT_LE(progress.back(), double(kSize)) << told;
    EXPECT_TRUE(std::regex_match(statuses.back(),
                                 std::regex("STATUS=progress: 1 file\\(s\\) moved, the last at "
                                            ".* \\(\"big\\.bin\", 1\\.0 GB at .*/s\\); next "
                                            "scan at .*")))
        << told;
    EXPECT_EQ(FileExists(dir / "in/big.bin"), false);
    EXPECT_EQ(ReadFile(destination / "big.bin").size(), kSize);
}

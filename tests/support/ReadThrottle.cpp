/*
 * Makes a control group, writes a read limit for the disk behind a path into it, and wraps
 * commands so that they join the group before they run. m_group is set only after every step has
 * succeeded; Applied() and the clean-up rest on it.
 */
#include "support/ReadThrottle.h"

#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>

namespace {

const char kBlkio[] = "/sys/fs/cgroup/blkio";

bool WriteText(const std::string& path, const std::string& text) {
    std::ofstream out(path);
    out << text;
    out.flush();
    // The text sits in a buffer until flush, so a refusal by the kernel shows only after it.
    return bool(out);
}

}  // namespace

ReadThrottle::ReadThrottle(const std::string& path, std::uint64_t bytesPerSecond) {
    struct stat status {};
    if (stat(path.c_str(), &status) != 0) {
        m_reason = path + ": " + std::strerror(errno);
        return;
    }
    static int made = 0;
    // The process ID and a counter keep names apart: process 1234 makes "sorvane-test-1234-0",
    // then "sorvane-test-1234-1".
    const std::string group = std::string(kBlkio) + "/sorvane-test-" + std::to_string(getpid()) +
                              "-" + std::to_string(made++);
    if (mkdir(group.c_str(), 0755) != 0) {
        m_reason = "no blkio control group (" + group + "): " + std::strerror(errno);
        return;
    }
    // The kernel takes limits on whole disks only.
    const std::string device =
        std::to_string(major(status.st_dev)) + ":" + std::to_string(minor(status.st_dev));
    // For disk 8:0 and 1048576 bytes a second the line reads "8:0 1048576".
    if (!WriteText(group + "/blkio.throttle.read_bps_device",
                   device + " " + std::to_string(bytesPerSecond))) {
        m_reason = "the disk " + device + " of " + path + " takes no read limit";
        // The control files in the group do not count as contents, so rmdir works without deleting
        // them.
        rmdir(group.c_str());
        return;
    }
    m_group = group;
}

ReadThrottle::~ReadThrottle() {
    // The kernel refuses to remove a group that still has processes in it.
    if (Applied()) rmdir(m_group.c_str());
}

std::vector<std::string> ReadThrottle::Command(const std::vector<std::string>& argv) const {
    // The shell enters its own process ID, then exec puts the program in its place under the same
    // ID. With && the program does not start if joining failed. The last "sh" fills $0, so argv
    // begins at $1, and the quoted "$@" keeps an argument such as "a b" whole. Needs Applied(), as
    // the path is built from m_group.
    std::vector<std::string> command = {
        "/bin/sh", "-c", "echo $$ >\"" + m_group + "/cgroup.procs\" && exec \"$@\"", "sh"};
    command.insert(command.end(), argv.begin(), argv.end());
    return command;
}

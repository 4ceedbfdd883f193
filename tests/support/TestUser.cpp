#include "support/TestUser.h"

#include <grp.h>
#include <pwd.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "support/ChildProcess.h"

namespace {

// useradd and userdel exit with these when another process holds the user database's lock
// (tests run in parallel) or the name is taken; anything else is final.
constexpr int kCannotUpdatePasswd = 1;
constexpr int kNameInUse = 9;
constexpr int kInUseByProcess = 8;
constexpr int kCannotUpdateGroup = 10;
constexpr int kAttempts = 50;

std::string NextName() {
    static std::atomic<int> counter{0};
    return "sorvt" + std::to_string(getpid()) + "-" + std::to_string(counter++);
}

// Runs a user database tool; its exit status, or -1 when it did not exit.
int RunTool(const std::vector<std::string>& argv, std::string& errors) {
    ChildProcess tool(argv);
    const int status = tool.Wait();
    errors = tool.Errors();
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

bool Busy(int status) {
    return status == kCannotUpdatePasswd || status == kCannotUpdateGroup;
}

void Pause() {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
}

}  // namespace

TestUser::TestUser() {
    if (geteuid() != 0) {
        m_reason = "making users needs root";
        return;
    }
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        const std::string name = NextName();
        // No subordinate IDs: nothing here runs user namespaces, and it keeps /etc/subuid as it is.
        const int status =
            RunTool({"/usr/sbin/useradd", "-M", "-U", "-d", "/nonexistent", "-s",
                     "/usr/sbin/nologin", "-K", "SUB_UID_COUNT=0", "-K", "SUB_GID_COUNT=0", name},
                    m_reason);
        if (status == 0) {
            const passwd* entry = getpwnam(name.c_str());
            if (!entry) {
                m_reason = "useradd made " + name + " but it cannot be looked up";
                return;
            }
            m_name = name;
            m_uid = entry->pw_uid;
            m_gid = entry->pw_gid;
            m_reason.clear();
            return;
        }
        m_reason = "useradd failed (" + std::to_string(status) + "): " + m_reason;
        if (status != kNameInUse && !Busy(status)) return;
        if (Busy(status)) Pause();
    }
}

TestUser::~TestUser() {
    if (!Created()) return;
    std::string errors;
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        int status = RunTool({"/usr/sbin/userdel", m_name}, errors);
        // A process a test left behind as the user must not leave the user behind as well.
        if (status == kInUseByProcess)
            status = RunTool({"/usr/sbin/userdel", "-f", m_name}, errors);
        if (!Busy(status)) return;
        Pause();
    }
}

int TestUser::Run(const std::function<int()>& body, const std::vector<gid_t>& groups) const {
    const pid_t pid = fork();
    if (pid < 0) return -1;
    if (pid == 0) {
        if (setgroups(groups.size(), groups.data()) != 0 || setresgid(m_gid, m_gid, m_gid) != 0 ||
            setresuid(m_uid, m_uid, m_uid) != 0)
            _exit(kNotBecome);
        // The user's own runtime folder, as a user without a session has it: the test run's
        // belongs to the user running the tests.
        unsetenv("XDG_RUNTIME_DIR");
        _exit(body());
    }
    int status = -1;
    waitpid(pid, &status, 0);
    return status;
}

std::vector<std::string> TestUser::SetprivPrefix() const {
    return {"/usr/bin/setpriv", "--reuid=" + std::to_string(m_uid),
            "--regid=" + std::to_string(m_gid), "--clear-groups", "--"};
}

std::vector<std::string> TestUser::Command(const std::vector<std::string>& argv) const {
    std::vector<std::string> command = SetprivPrefix();
    command.insert(command.end(), argv.begin(), argv.end());
    return command;
}

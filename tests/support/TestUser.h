#pragma once

#include <sys/types.h>

#include <functional>
#include <string>
#include <vector>

// A real unprivileged user of this machine, made for one test with useradd and removed with
// userdel when the object goes away: a group of its own, no home folder, no login shell.
// Making users needs root; where that fails, Created() is false and Reason() says why.
// Processes the test ran as the user must have ended before the object goes away.
class TestUser {
public:
    TestUser();
    ~TestUser();
    TestUser(const TestUser&) = delete;
    TestUser& operator=(const TestUser&) = delete;

    bool Created() const { return !m_name.empty(); }
    const std::string& Reason() const { return m_reason; }
    const std::string& Name() const { return m_name; }
    uid_t Uid() const { return m_uid; }
    gid_t Gid() const { return m_gid; }

    // Runs body in a forked child that has become this user, with no capabilities and no
    // supplementary groups but the given ones, and ends with _exit(body()). Returns the child's
    // wait status: 0 when body returned 0, an exit status of kNotBecome when the child could not
    // become the user.
    // Test assertions inside body do not reach the test: report through the result.
    static constexpr int kNotBecome = 125;
    int Run(const std::function<int()>& body, const std::vector<gid_t>& groups = {}) const;

    // The start of a command line that runs the rest of it as this user:
    // {"/usr/bin/setpriv", "--reuid=U", "--regid=G", "--clear-groups", "--"}.
    std::vector<std::string> SetprivPrefix() const;
    // argv (argv[0] a path) behind that prefix, ready for ChildProcess.
    std::vector<std::string> Command(const std::vector<std::string>& argv) const;

private:
    std::string m_name;
    uid_t m_uid = 0;
    gid_t m_gid = 0;
    std::string m_reason;
};

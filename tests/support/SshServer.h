#pragma once

#include <memory>
#include <string>

#include "support/TestSupport.h"

class ChildProcess;

// An sshd of the test's own, a child process listening on 127.0.0.1 at a free port, with its
// configuration, host key and the one client key it lets in (as root) all in a private folder:
// nothing of the machine's own ssh set-up is read or touched. Stopped by its process ID and
// reaped when the object goes away. Where it cannot start, Running() is false and Reason() says
// why.
class SshServer {
public:
    SshServer();
    ~SshServer();
    SshServer(const SshServer&) = delete;
    SshServer& operator=(const SshServer&) = delete;

    bool Running() const { return m_server != nullptr; }
    const std::string& Reason() const { return m_reason; }
    int Port() const { return m_port; }
    // The private key a client logs in with.
    std::string ClientKey() const { return m_folder / "client"; }

private:
    bool MakeKeys();
    bool Listen();

    TempDir m_folder;
    int m_port = 0;
    std::unique_ptr<ChildProcess> m_server;
    std::string m_reason;
};

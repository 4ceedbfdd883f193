#include "support/SshServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <thread>

#include "support/ChildProcess.h"

namespace {

constexpr const char* kServer = "/usr/sbin/sshd";
constexpr const char* kKeygen = "/usr/bin/ssh-keygen";
// Far beyond what a start or the end of a session takes; only there so that a server that hangs
// cannot hang the test.
constexpr auto kGuard = std::chrono::seconds(30);
constexpr int kAttempts = 5;

sockaddr_in Loopback(int port) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return address;
}

// A port nobody listens on now, as the kernel picks one; 0 when there is none.
int FreePort() {
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return 0;
    sockaddr_in address = Loopback(0);
    socklen_t length = sizeof address;
    const bool bound = bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
                       getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0;
    close(fd);
    return bound ? ntohs(address.sin_port) : 0;
}

// Empty, or what ssh-keygen said.
std::string MakeKey(const std::string& path) {
    ChildProcess keygen({kKeygen, "-q", "-t", "ed25519", "-N", "", "-C", "", "-f", path});
    const int status = keygen.Wait();
    if (WIFEXITED(status) && WEXITSTATUS(status) == 0) return "";
    return "ssh-keygen failed: " + keygen.Errors();
}

}  // namespace

SshServer::SshServer() {
    if (geteuid() != 0) {
        m_reason = "the ssh server logs in as root only when run by root";
        return;
    }
    if (access(kServer, X_OK) != 0 || access(kKeygen, X_OK) != 0) {
        m_reason = "sshd or ssh-keygen is not installed (openssh-server, openssh-client)";
        return;
    }
    if (!MakeKeys()) return;
    // Another program may take the free port before the server binds it; the server then ends
    // and tries another.
    for (int attempt = 0; attempt < kAttempts && !Running(); ++attempt)
        if (!Listen()) m_server.reset();
}

// The server's session with a client ends soon after the client; it is left to the server to
// reap rather than orphaned.
SshServer::~SshServer() {
    if (!m_server) return;
    const std::string pid = std::to_string(m_server->Pid());
    const std::string sessions = "/proc/" + pid + "/task/" + pid + "/children";
    const auto end = std::chrono::steady_clock::now() + kGuard;
    while (!ReadFile(sessions).empty() && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    m_server->Signal(SIGTERM);
    m_server->Wait();
}

bool SshServer::MakeKeys() {
    // Where sshd separates its privileges; it refuses to start without the folder.
    if (mkdir("/run/sshd", 0755) != 0 && errno != EEXIST) {
        m_reason = std::string("mkdir /run/sshd: ") + std::strerror(errno);
        return false;
    }
    for (const char* key : {"host", "client"})
        if (m_reason = MakeKey(m_folder / key); !m_reason.empty()) return false;
    WriteFile(m_folder / "authorized_keys", ReadFile(m_folder / "client.pub"));
    return true;
}

// The server writes its process ID to its PidFile once it listens; another server that
// listens on the port already cannot be taken for it.
bool SshServer::Listen() {
    m_port = FreePort();
    if (m_port == 0) {
        m_reason = std::string("no free port on 127.0.0.1: ") + std::strerror(errno);
        return false;
    }
    const std::string pidFile = m_folder / "sshd.pid";
    unlink(pidFile.c_str());
    WriteFile(m_folder / "sshd_config",
              "Port " + std::to_string(m_port) + "\nListenAddress 127.0.0.1\nHostKey " +
                  (m_folder / "host") + "\nPidFile " + pidFile + "\nAuthorizedKeysFile " +
                  (m_folder / "authorized_keys") +
                  "\nPermitRootLogin prohibit-password\nStrictModes no\nUsePAM no\n"
                  "Subsystem sftp internal-sftp\n");
    m_server = std::make_unique<ChildProcess>(std::vector<std::string>{
        kServer, "-D", "-f", m_folder / "sshd_config", "-E", m_folder / "log"});
    const std::string listening = std::to_string(m_server->Pid()) + "\n";
    const auto end = std::chrono::steady_clock::now() + kGuard;
    while (ReadFile(pidFile) != listening) {
        if (m_server->HasEnded()) {
            m_reason = "sshd ended before listening: " + ReadFile(m_folder / "log");
            return false;
        }
        if (std::chrono::steady_clock::now() > end) {
            m_reason = "sshd does not listen on port " + std::to_string(m_port) + ": " +
                       ReadFile(m_folder / "log");
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

#include "app/CHeadlessFrontEnd.h"

#include <errno.h>
#include <poll.h>
#include <signal.h>

#include "app/CJob.h"
#include "app/Escaped.h"
#include "app/ServiceNotification.h"
#include "events/CEventHub.h"
#include "platform/CSignalPipe.h"
#include "platform/CSingleInstance.h"
#include "platform/MessageBox.h"

CHeadlessFrontEnd::CHeadlessFrontEnd() {
    SetMessageBoxHandler(nullptr);  // standard error
    CSignalPipe::Install();
    // A reader that goes away must not end the mover: its lines are then simply lost.
    signal(SIGPIPE, SIG_IGN);
}

bool CHeadlessFrontEnd::Start(CEventHub& events) {
    events.AddSink(&m_view);
    return true;
}

// The status is looked at a few times a second, and sent only when it changed: the worker never
// waits for systemd.
void CHeadlessFrontEnd::Run(const std::function<void()>& reload) {
    constexpr int kStatusLook = 250;
    const int wait = m_pJob && ServiceWantsStatus() ? kStatusLook : -1;
    pollfd watched[] = {{CSignalPipe::GetReadFd(), POLLIN, 0},
                        {m_pInstance ? m_pInstance->GetListenFd() : -1, POLLIN, 0}};
    for (;;) {
        if (wait >= 0) SendStatus();
        if (poll(watched, 2, wait) < 0 && errno != EINTR) return;
        if (watched[1].revents & POLLIN)
            m_pInstance->AnswerOne([&reload](InstanceRequest request) {
                if (request == InstanceRequest::kReload) reload();
                return request != InstanceRequest::kShow;
            });
        const int number = CSignalPipe::ReadSignal();
        if (number == SIGHUP)
            reload();
        else if (number != 0)
            return;
    }
}

void CHeadlessFrontEnd::SendStatus() {
    const CJobStatus& status = m_pJob->GetStatus();
    const std::uint64_t version = status.Version();
    if (version == m_sentStatus) return;
    m_sentStatus = version;
    NotifyServiceStatus(Escaped(m_pJob->GetJobName()) + ": " + status.Line());
}

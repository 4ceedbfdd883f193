#include "app/CHeadlessFrontEnd.h"

#include <errno.h>
#include <poll.h>
#include <signal.h>

#include "events/CEventHub.h"
#include "platform/CSignalPipe.h"
#include "platform/MessageBox.h"

CHeadlessFrontEnd::CHeadlessFrontEnd() {
    SetMessageBoxHandler(nullptr);  // standard error
    CSignalPipe::Install();
    // A reader that goes away must not end the mover: its lines are then simply lost.
    signal(SIGPIPE, SIG_IGN);
}

bool CHeadlessFrontEnd::CreateWindows(CEventHub& events) {
    events.AddSink(&m_view);
    return true;
}

void CHeadlessFrontEnd::RunMessageLoop(const std::function<void()>& reload) {
    pollfd watched{CSignalPipe::GetReadFd(), POLLIN, 0};
    for (;;) {
        if (poll(&watched, 1, -1) < 0 && errno != EINTR) return;
        const int number = CSignalPipe::ReadSignal();
        if (number == SIGHUP)
            reload();
        else if (number != 0)
            return;
    }
}

#include "app/CHeadlessFrontEnd.h"

#include <errno.h>
#include <poll.h>
#include <signal.h>

#include "app/CHeadlessView.h"
#include "platform/CSignalPipe.h"
#include "platform/MessageBox.h"

CHeadlessFrontEnd::CHeadlessFrontEnd() {
    SetMessageBoxHandler(nullptr);  // standard error
    CSignalPipe::Install();
    // A reader that goes away must not end the mover: its lines are then simply lost.
    signal(SIGPIPE, SIG_IGN);
}

CHeadlessFrontEnd::~CHeadlessFrontEnd() = default;

CEventListView* CHeadlessFrontEnd::CreateWindows(CSorvaneDoc& document) {
    m_pView = std::make_unique<CHeadlessView>(document);
    return m_pView.get();
}

void CHeadlessFrontEnd::RunMessageLoop() {
    pollfd watched{CSignalPipe::GetReadFd(), POLLIN, 0};
    for (;;) {
        if (poll(&watched, 1, -1) < 0 && errno != EINTR) return;
        if (CSignalPipe::ReadSignal() != 0) return;
    }
}

void CHeadlessFrontEnd::DestroyWindows() {
    m_pView.reset();
}

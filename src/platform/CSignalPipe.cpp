/*
 * Turns signals into bytes in a process-wide pipe, which the event loop reads outside the handler;
 * Install comes first.
 */
#include "platform/CSignalPipe.h"

#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <initializer_list>

namespace {

int g_pipe[2] = {-1, -1};

void OnSignal(int number) {
    // write may change errno, which the interrupted code may be about to check.
    const int saved = errno;
    const unsigned char byte = static_cast<unsigned char>(number);
    (void)!write(g_pipe[1], &byte, 1);
    errno = saved;
}

}  // namespace

bool CSignalPipe::Install() {
    if (g_pipe[0] >= 0) return true;
    // Without O_NONBLOCK a full pipe would block the handler, and an empty one ReadSignal.
    if (pipe2(g_pipe, O_CLOEXEC | O_NONBLOCK) != 0) return false;
    struct sigaction action {};
    action.sa_handler = &OnSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int number : {SIGTERM, SIGINT, SIGHUP}) sigaction(number, &action, nullptr);
    return true;
}

int CSignalPipe::GetReadFd() {
    return g_pipe[0];
}

int CSignalPipe::ReadSignal() {
    unsigned char byte = 0;
    return read(g_pipe[0], &byte, 1) == 1 ? byte : 0;
}

#pragma once

// SIGTERM and SIGINT (the session ending) and SIGHUP (a reload) through a self-pipe: the handler
// only writes the signal number to the pipe, and the event loop reads it from GetReadFd().
class CSignalPipe {
public:
    // Creates the pipe and installs the handlers once; false when the pipe cannot be made.
    static bool Install();

    // The end to watch for reading; -1 before Install.
    static int GetReadFd();

    // Takes one signal number from the pipe, or 0 when none is waiting.
    static int ReadSignal();
};

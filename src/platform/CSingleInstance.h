#pragma once

#include <sys/types.h>

#include <functional>
#include <string>

#include "platform/CFileDescriptor.h"

// What a start asks of the process that already runs its configuration file.
enum class InstanceRequest : char {
    kQuery = 'q',   // only whether it runs, and its process ID
    kShow = 's',    // show its window
    kReload = 'r',  // read the configuration file again
};

// One running process per configuration file and user. The file counts as the same through
// any path or link to it (its canonical path), also once it was saved anew. The process that runs
// it holds a lock in the folder "jobs" of the runtime folder, which only the user can change, and
// listens on a socket beside it, so that a later start, the chooser or the job's form can reach it;
// the socket answers only processes of the same user.
class CSingleInstance {
public:
    CSingleInstance() = default;
    // Takes the socket's name away before the lock goes, so that a name left never answers.
    ~CSingleInstance();
    CSingleInstance(const CSingleInstance&) = delete;
    CSingleInstance& operator=(const CSingleInstance&) = delete;

    enum Claimed {
        kUnknown,    // the file or the runtime folder cannot be used: nothing is claimed
        kOtherRuns,  // another process of the user runs the file
        kClaimed,    // this process runs it now, and listens when it could make its socket
    };
    // reason says why when kUnknown comes from a refused runtime folder.
    Claimed Claim(const std::string& path, std::string& reason);

    // The listening socket, for an event loop to watch for reading; -1 when there is none.
    int GetListenFd() const { return m_listen.Get(); }

    // Takes one waiting connection and answers its request with what answer returns; a
    // connection of another user, or one that sends nothing, is closed unanswered.
    void AnswerOne(const std::function<bool(InstanceRequest)>& answer);

private:
    CFileDescriptor m_folder;
    CFileDescriptor m_lock;
    CFileDescriptor m_listen;
    std::string m_strSocketName;
};

// The process that runs the configuration file at path, as a request reached it.
struct RunningInstance {
    pid_t pid = 0;
    // It answered that it did what was asked.
    bool done = false;
};

// Asks the process that runs the configuration file at path; false when none runs, or none of
// this user can be reached.
bool AskRunningInstance(const std::string& path, InstanceRequest request, RunningInstance& running);

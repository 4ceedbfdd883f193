#pragma once

#include <sys/types.h>

#include <string>

#include "platform/CFileDescriptor.h"

class ILockWait;

// A lock that the processes of one user share by name: flock on a file of that name in a folder
// that only the user can change. The kernel frees it when its holder ends, also when the holder
// is killed. flock locks are held per opened file, so a second object of the same name waits for
// the first even within one process.
class CNamedLock {
public:
    CNamedLock() = default;
    CNamedLock(const CNamedLock&) = delete;
    CNamedLock& operator=(const CNamedLock&) = delete;

    enum Acquired { kGivenUp = -1, kRefused = 0, kHeld = 1 };

    // Waits until this object holds the lock: without a time limit, or while wait says so.
    // kHeld; kRefused, with a sentence in reason that says why, when the name cannot name a lock
    // file ("", ".", "..", or one that holds "/"), OpenRuntimeFolder refuses the folder, or the
    // lock file cannot be opened or locked; kGivenUp when wait said to stop.
    Acquired Acquire(const std::string& name, std::string& reason, ILockWait* wait = nullptr);

    // Gives the lock up; does nothing when it is not held.
    void Release();

    bool IsHeld() const { return m_file.IsOpen(); }

    // The folder for this process, the runtime folder: FolderFor($XDG_RUNTIME_DIR, effective
    // user ID), unless that is the folder in /tmp and it is refused (another user made it first,
    // say): then OwnFolderFor($XDG_STATE_HOME, $HOME), when that can be used. Used only through
    // OpenRuntimeFolder.
    static std::string Folder();
    // runtime/sorvane when runtime is set and not empty, otherwise /run/sorvane for root and
    // /tmp/sorvane-<euid> for other users.
    static std::string FolderFor(const char* runtime, uid_t euid);
    // stateHome/sorvane, else home/.local/state/sorvane: a folder under the user's home; empty
    // when neither is an absolute path.
    static std::string OwnFolderFor(const char* stateHome, const char* home);

private:
    CFileDescriptor m_file;
};

// The runtime folder, CNamedLock::Folder(), opened when it is private to this user
// (OpenPrivateFolderAt), and made so when missing (the one under the home folder with its missing
// parents): the named locks and whatever else the processes of this user share live in it, and
// whoever else could change it could take them over. Otherwise
// a closed descriptor, and reason says why in a sentence that names the folder:
// The runtime folder "/tmp/sorvane-1000" belongs to another user.
CFileDescriptor OpenRuntimeFolder(std::string& reason);

// The folder name inside the runtime folder, both opened as OpenRuntimeFolder opens the one, and
// made when missing only when make is true. A closed descriptor with an empty reason when make is
// false and either is missing: nothing there was refused.
CFileDescriptor OpenRuntimeSubfolder(const std::string& name, bool make, std::string& reason);

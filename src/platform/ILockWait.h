#pragma once

// How a wait for a lock that another holder has goes on: told once that the lock is busy, then
// asked now and then whether to go on waiting.
class ILockWait {
public:
    virtual ~ILockWait() = default;
    virtual void OnBusy() = 0;
    virtual bool KeepWaiting() = 0;
};

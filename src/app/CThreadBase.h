#pragma once

#include <pthread.h>

#include <atomic>
#include <cstdint>

// A worker thread that calls Run over and over, pausing m_nInterval milliseconds after a cycle
// that returned 0. Stop cuts the pause short and waits for the cycle in progress. A derived
// worker may shorten a pause: before it begins, and whenever a descriptor of its own becomes
// readable during it (an arrival in a watched folder).
class CThreadBase {
public:
    CThreadBase(const CThreadBase&) = delete;
    CThreadBase& operator=(const CThreadBase&) = delete;

    // 1 when the thread was created; 0 when one already exists or it cannot be created.
    int Start();

    // Ends the worker and waits for it; returns at once when there is none.
    void Stop();

    // One cycle. 0 asks for the pause before the next one; anything else for the next at once.
    virtual int Run() { return 0; }

protected:
    CThreadBase() = default;
    // Never destroyed through a base pointer; a last guard so that no thread outlives the object.
    ~CThreadBase() { Stop(); }

    // The longest the coming pause may last, in milliseconds; -1 for the whole interval.
    virtual std::int64_t GetPauseLimit() { return -1; }
    // A descriptor to wait on during the pause as well; -1 for none.
    virtual int GetPauseDescriptor() { return -1; }
    // That descriptor is readable: milliseconds after which the pause is to end, or -1 to leave
    // it as it is.
    virtual std::int64_t OnPauseDescriptorReadable() { return -1; }

    std::uint32_t m_nInterval = 100;
    std::atomic<std::int32_t> m_bRunning{0};

private:
    static void* ThreadProc(void* argument);
    void ThreadLoop();
    void Pause();

    pthread_t m_hThread{};
    bool m_bHasThread = false;
    int m_hStopEvent = -1;  // an eventfd that Stop signals
};

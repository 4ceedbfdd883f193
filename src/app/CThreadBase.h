#pragma once

#include <pthread.h>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>

// A worker thread that calls Run over and over, pausing m_nInterval milliseconds after a cycle
// that returned 0. Stop cuts the pause short and waits for the cycle in progress.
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

    std::uint32_t m_nInterval = 100;
    std::atomic<std::int32_t> m_bRunning{0};

private:
    static void* ThreadProc(void* argument);
    void ThreadLoop();
    void Pause();

    pthread_t m_hThread{};
    bool m_bHasThread = false;
    std::mutex m_pauseMutex;
    std::condition_variable m_pauseCondition;
};

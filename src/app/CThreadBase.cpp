#include "app/CThreadBase.h"

#include <chrono>

int CThreadBase::Start() {
    if (m_bHasThread) return 0;
    m_bRunning = 1;
    if (pthread_create(&m_hThread, nullptr, &CThreadBase::ThreadProc, this) != 0) {
        m_bRunning = 0;
        return 0;
    }
    m_bHasThread = true;
    return 1;
}

void CThreadBase::Stop() {
    if (!m_bHasThread) return;
    {
        // Cleared under the pause's mutex so that a worker about to wait cannot miss the wake-up.
        std::lock_guard<std::mutex> lock(m_pauseMutex);
        m_bRunning = 0;
    }
    m_pauseCondition.notify_all();
    pthread_join(m_hThread, nullptr);
    m_bHasThread = false;
}

void* CThreadBase::ThreadProc(void* argument) {
    static_cast<CThreadBase*>(argument)->ThreadLoop();
    return nullptr;
}

void CThreadBase::ThreadLoop() {
    while (m_bRunning) {
        if (Run() == 0 && m_bRunning) Pause();
    }
}

void CThreadBase::Pause() {
    std::unique_lock<std::mutex> lock(m_pauseMutex);
    m_pauseCondition.wait_for(lock, std::chrono::milliseconds(m_nInterval),
                              [this] { return m_bRunning == 0; });
}

#pragma once

#include <cstdint>

#include "app/CHeadlessView.h"
#include "app/IFrontEnd.h"

// The front end without a display: no window, events on standard output, messages on
// standard error, the job's status to systemd where it listens, SIGTERM or SIGINT for the end of
// the session and SIGHUP for a reload. Its event lines outlive the program's events, so that the
// last of them reaches standard output too.
class CHeadlessFrontEnd : public IFrontEnd {
public:
    CHeadlessFrontEnd();

    bool Start(CEventHub& events) override;
    bool HasWindows() const override { return false; }
    void AnswerStarts(CSingleInstance& instance) override { m_pInstance = &instance; }
    void SetJobTitle(const std::string&) override {}
    void SetJob(CJob& job) override { m_pJob = &job; }
    void HideMainWindow() override {}
    void Run(const std::function<void()>& reload) override;
    void HideWindows() override {}
    void Stop() override {}

private:
    void SendStatus();

    CHeadlessView m_view;
    CJob* m_pJob = nullptr;
    CSingleInstance* m_pInstance = nullptr;
    std::uint64_t m_sentStatus = 0;
};

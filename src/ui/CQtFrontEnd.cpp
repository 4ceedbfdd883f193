#include "ui/CQtFrontEnd.h"

#include <signal.h>

#include <QApplication>
#include <QSessionManager>

#include "app/CJob.h"
#include "events/CEventHub.h"
#include "platform/CSignalPipe.h"
#include "platform/CSingleInstance.h"
#include "platform/MessageBox.h"
#include "ui/CMainFrame.h"
#include "ui/CSorvaneView.h"
#include "ui/CTrayWatcher.h"
#include "ui/MessageBoxes.h"

namespace {

// Start-up messages: on standard error too, for a program started from a terminal or a script.
void ShowStartUpMessage(const std::string& text) {
    WriteMessageToStandardError(text);
    ShowWarningBox(nullptr, QString::fromStdString(text));
}

}  // namespace

CQtFrontEnd::CQtFrontEnd() {
    SetMessageBoxHandler(&ShowStartUpMessage);
    // The window hides to the tray: the program ends by its own shutdown only.
    QApplication::setQuitOnLastWindowClosed(false);
    if (CSignalPipe::Install()) {
        m_pSignalNotifier =
            new QSocketNotifier(CSignalPipe::GetReadFd(), QSocketNotifier::Read, this);
        connect(m_pSignalNotifier, &QSocketNotifier::activated, this, &CQtFrontEnd::OnSignal);
    }
    connect(qApp, &QGuiApplication::commitDataRequest, this, &CQtFrontEnd::OnCommitData);
}

CQtFrontEnd::~CQtFrontEnd() {
    SetMessageBoxHandler(nullptr);
}

bool CQtFrontEnd::Start(CEventHub& events) {
    m_pEvents = &events;
    // The frame's icon first: Qt chooses its kind with the first icon, and the watcher follows.
    m_pFrame = new CMainFrame(TrayKind::None);
    m_pTrayWatcher = new CTrayWatcher(m_pFrame);
    m_pFrame->SetTrayKind(m_pTrayWatcher->GetKind());
    connect(m_pTrayWatcher, &CTrayWatcher::KindChanged, m_pFrame, &CMainFrame::SetTrayKind);
    connect(m_pFrame, &CMainFrame::ShutdownRequested, qApp, &QCoreApplication::quit);
    connect(m_pFrame, &CMainFrame::ReloadRequested, this, &CQtFrontEnd::Reload);
    events.AddSink(m_pFrame->GetView());
    events.AddSink(&m_pFrame->GetTrayIcon());
    return true;
}

void CQtFrontEnd::AnswerStarts(CSingleInstance& instance) {
    if (instance.GetListenFd() < 0) return;
    m_pStartsNotifier = new QSocketNotifier(instance.GetListenFd(), QSocketNotifier::Read, this);
    connect(m_pStartsNotifier, &QSocketNotifier::activated, this, [this, &instance] {
        instance.AnswerOne([this](InstanceRequest request) {
            if (request == InstanceRequest::kReload) return Reload();
            if (request == InstanceRequest::kShow && m_pFrame) m_pFrame->ShowWindow();
            return m_pFrame != nullptr;
        });
    });
}

// Before the worker starts, so that the tray chooses the first events' balloons as configured.
void CQtFrontEnd::SetJob(CJob& job) {
    m_pFrame->SetJob(job);
}

void CQtFrontEnd::SetJobTitle(const std::string& title) {
    m_pFrame->SetJobTitle(QString::fromStdString(title));
}

void CQtFrontEnd::HideMainWindow() {
    m_pFrame->HideAfterStartUp();
}

void CQtFrontEnd::Run(const std::function<void()>& reload) {
    if (m_bEndedBeforeLoop) return;
    m_reload = reload;
    m_bInMessageLoop = true;
    QApplication::exec();
    m_bInMessageLoop = false;
    m_reload = nullptr;
}

void CQtFrontEnd::HideWindows() {
    m_pFrame->hide();
}

void CQtFrontEnd::Stop() {
    // The instance goes with the application, before this front end.
    delete m_pStartsNotifier;
    m_pStartsNotifier = nullptr;
    m_pEvents->RemoveSink(m_pFrame->GetView());
    m_pEvents->RemoveSink(&m_pFrame->GetTrayIcon());
    delete m_pFrame;
    m_pFrame = nullptr;
}

void CQtFrontEnd::OnSignal() {
    const int number = CSignalPipe::ReadSignal();
    if (number == 0) return;
    if (number == SIGHUP) {
        Reload();
        return;
    }
    if (m_bInMessageLoop) {
        m_pFrame->EndSession();
        return;
    }
    // Before the message loop, which a quit would not reach: the signal came while start-up
    // showed a box, its refusal. The box closes, and the program ends where start-up returns.
    m_bEndedBeforeLoop = true;
    if (QWidget* box = QApplication::activeModalWidget()) box->close();
}

bool CQtFrontEnd::Reload() {
    if (!m_reload) return false;
    m_reload();
    return true;
}

void CQtFrontEnd::OnCommitData(QSessionManager& manager) {
    // Nothing to save and nothing to ask: the close that ends the session goes without the
    // confirmation.
    manager.release();
    if (m_pFrame) m_pFrame->SetSessionEnding();
}

#include "ui/CMainFrame.h"

#include <QCloseEvent>
#include <QDesktopServices>
#include <QGuiApplication>
#include <QHideEvent>
#include <QMenuBar>
#include <QScreen>
#include <QSettings>
#include <QStatusBar>
#include <QUrl>

#include "app/CJob.h"
#include "app/CSorvaneApp.h"
#include "app/Escaped.h"
#include "platform/FullPath.h"
#include "ui/CAboutDlg.h"
#include "ui/CSorvaneView.h"
#include "ui/MessageBoxes.h"

namespace {

// ~/.config/sorvane/sorvane.conf: beside the users' configurations, but not named *.ini.
const QString kSettingsOrganization = QStringLiteral("sorvane");
const QString kSettingsApplication = QStringLiteral("sorvane");
const QString kGeometryKey = QStringLiteral("MainWindow/Geometry");

// Often enough for a copy's progress to read as moving, seldom enough to cost nothing.
constexpr int kStatusPollMilliseconds = 400;

}  // namespace

CMainFrame::CMainFrame(TrayKind trayKind, QWidget* parent)
    : QMainWindow(parent),
      m_trayKind(trayKind),
      m_trayIcon(trayKind),
      m_pView(new CSorvaneView(this)),
      m_pStatusLabel(new QLabel(this)) {
    m_pStatusLabel->setTextFormat(Qt::PlainText);
    setCentralWidget(m_pView);
    BuildMenuBar();
    statusBar()->addWidget(m_pStatusLabel, 1);
    const QIcon icon(QStringLiteral(":/icon128.png"));
    setWindowIcon(icon);
    setWindowTitle(GetTitle());
    m_trayIcon.SetIcon(icon, GetTitle());
    connect(&m_trayIcon, &CTrayIcon::ShowWindowCommand, this, &CMainFrame::OnShowWindowCommand);
    connect(&m_trayIcon, &CTrayIcon::ShutdownCommand, this, &QWidget::close);
    connect(&m_trayIcon, &CTrayIcon::ReloadCommand, this, &CMainFrame::ReloadRequested);
    connect(&m_trayIcon, &CTrayIcon::AboutCommand, this, &CMainFrame::OnAbout);
    connect(&m_trayIcon, &CTrayIcon::PauseCommand, this, &CMainFrame::OnPause);
    connect(&m_trayIcon, &CTrayIcon::ScanNowCommand, this, &CMainFrame::OnScanNow);
    connect(&m_trayIcon, &CTrayIcon::OpenSourceFolderCommand, this, [this] {
        if (m_pJob) Open(m_pJob->GetCurrentSettings().GetSourcePath());
    });
    connect(&m_trayIcon, &CTrayIcon::OpenDestinationFolderCommand, this, [this] {
        if (m_pJob) Open(m_pJob->GetCurrentSettings().GetDestinationPath());
    });
    connect(&m_trayIcon, &CTrayIcon::OpenLogFileCommand, this, [this] {
        if (m_pJob) Open(m_pJob->GetLogFilePath());
    });
    m_statusTimer.setInterval(kStatusPollMilliseconds);
    connect(&m_statusTimer, &QTimer::timeout, this, &CMainFrame::FollowJob);
    RestoreGeometry();
}

QString CMainFrame::GetTitle() {
    return QStringLiteral("Sorvane v") + QString::fromStdString(CSorvaneApp::GetVersionText());
}

void CMainFrame::BuildMenuBar() {
    QMenu* file = menuBar()->addMenu(QStringLiteral("&File"));
    connect(file->addAction(QStringLiteral("&Shutdown")), &QAction::triggered, this,
            &QWidget::close);
    QMenu* help = menuBar()->addMenu(QStringLiteral("&Help"));
    connect(help->addAction(QStringLiteral("&About Sorvane...")), &QAction::triggered, this,
            &CMainFrame::OnAbout);
}

void CMainFrame::SetJobTitle(const QString& jobTitle) {
    setWindowTitle(jobTitle + QStringLiteral(" - ") + GetTitle());
}

void CMainFrame::SetJob(CJob& job) {
    m_pJob = &job;
    // Escaped as the status line's file names are: a name is bytes, a newline among them.
    m_strJobName = QString::fromStdString(Escaped(job.GetJobName()));
    m_trayIcon.SetJobName(m_strJobName);
    m_trayIcon.SetPaused(job.IsPaused());
    m_nStatusVersion = job.GetStatus().Version() - 1;
    m_nSettingsVersion = job.GetSettingsVersion() - 1;
    FollowJob();
    m_statusTimer.start();
}

void CMainFrame::FollowJob() {
    ShowStatus();
    ShowSettings();
}

// The tooltip's first line stays the title; the second names the job beside its status.
void CMainFrame::ShowStatus() {
    const CJobStatus& status = m_pJob->GetStatus();
    const std::uint64_t version = status.Version();
    if (version == m_nStatusVersion) return;
    m_nStatusVersion = version;
    const QString line = QString::fromStdString(status.Line());
    m_pStatusLabel->setText(line);
    m_trayIcon.SetToolTip(GetTitle() + '\n' + m_strJobName + QStringLiteral(": ") + line);
}

// The log's item and the choice of balloons, as the settings in use say.
void CMainFrame::ShowSettings() {
    const std::uint64_t version = m_pJob->GetSettingsVersion();
    if (version == m_nSettingsVersion) return;
    m_nSettingsVersion = version;
    const CSettings settings = m_pJob->GetCurrentSettings();
    m_trayIcon.SetLogFileEnabled(settings.IsLogFileEnabled());
    m_trayIcon.SetNewsOnly(settings.GetNotify() == NotifyMode::kNews);
}

void CMainFrame::OnPause() {
    if (!m_pJob) return;
    m_pJob->SetPaused(!m_pJob->IsPaused());
    m_trayIcon.SetPaused(m_pJob->IsPaused());
}

void CMainFrame::OnScanNow() {
    if (!m_pJob) return;
    m_pJob->ScanNow();
    m_trayIcon.SetPaused(false);
}

// Through the desktop's default handler (xdg-open), with the path made absolute as the program
// opens it, since the handler runs elsewhere.
void CMainFrame::Open(const std::string& path) {
    std::string fullPath;
    if (!GetFullPath(path, fullPath)) fullPath = path;
    QDesktopServices::openUrl(QUrl::fromLocalFile(QString::fromStdString(fullPath)));
}

void CMainFrame::HideAfterStartUp() {
    m_bShownForWantOfTray = !HasTray();
    if (HasTray())
        hide();
    else
        show();
}

void CMainFrame::SetTrayKind(TrayKind trayKind) {
    const bool hadTray = HasTray();
    m_trayKind = trayKind;
    m_trayIcon.SetKind(trayKind);
    if (hadTray == HasTray()) return;
    if (!HasTray()) {
        if (isVisible()) return;
        m_bShownForWantOfTray = true;
        showNormal();
        return;
    }
    if (m_bShownForWantOfTray || isMinimized()) HideToTray();
}

QSize CMainFrame::GetFirstSize() const {
    const QSize wanted(m_pView->GetTypicalRowWidth(), 0);
    const QSize screen = QGuiApplication::primaryScreen()->availableGeometry().size();
    return wanted.expandedTo(kMinFirstSize).boundedTo(screen);
}

void CMainFrame::RestoreGeometry() {
    const QSettings settings(kSettingsOrganization, kSettingsApplication);
    if (!restoreGeometry(settings.value(kGeometryKey).toByteArray())) resize(GetFirstSize());
}

void CMainFrame::hideEvent(QHideEvent* event) {
    QMainWindow::hideEvent(event);
    QSettings(kSettingsOrganization, kSettingsApplication).setValue(kGeometryKey, saveGeometry());
}

void CMainFrame::HideToTray() {
    m_bShownForWantOfTray = false;
    setWindowState(windowState() & ~Qt::WindowMinimized);
    hide();
}

void CMainFrame::OnShowWindowCommand() {
    if (isVisible()) {
        m_bShownForWantOfTray = false;
        hide();
        return;
    }
    ShowWindow();
}

void CMainFrame::ShowWindow() {
    m_bShownForWantOfTray = false;
    showNormal();
    raise();
    activateWindow();
}

void CMainFrame::EndSession() {
    SetSessionEnding();
    emit ShutdownRequested();
}

void CMainFrame::OnAbout() {
    CAboutDlg(this).exec();
}

void CMainFrame::closeEvent(QCloseEvent* event) {
    // The window itself only hides: the shutdown destroys it in its turn.
    event->ignore();
    if (m_bEndingSession ||
        AskYesNo(this, QStringLiteral("Are you sure you want to shutdown? This will prevent files "
                                      "from being moved.")))
        EndSession();
}

void CMainFrame::changeEvent(QEvent* event) {
    QMainWindow::changeEvent(event);
    if (event->type() != QEvent::WindowStateChange || !isMinimized() || !HasTray()) return;
    // Hidden instead of minimised, and left in its normal state; after the state change has
    // been handled, so that the platform sees the window go away.
    QMetaObject::invokeMethod(
        this,
        [this] {
            // The platform may report the minimising again after the window went; a report
            // that is stale by now must not hide a window that was shown again since.
            if (!isMinimized()) return;
            HideToTray();
        },
        Qt::QueuedConnection);
}

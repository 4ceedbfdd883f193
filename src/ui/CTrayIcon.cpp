/*
 * Drives two tray icons, Qt's own and the StatusNotifierItem, as one: picture, tooltip and paused
 * state go to both, and ShowOnKind lets only the one for the current tray appear. Clicks on either
 * meet in OnTrayNotification, and menu choices leave as command signals. Balloons are cut on the
 * caller's thread and queued to this object's thread, where ShowBalloonNow gives them the form of
 * the tray. Nothing appears before the first SetIcon, as SetKind until then only notes the kind.
 */
#include "ui/CTrayIcon.h"

#include <QCursor>

#include "events/Balloons.h"
#include "ui/CutText.h"
#include "ui/PausedIcon.h"

namespace {

const QString kPauseText = QStringLiteral("&Pause");
const QString kResumeText = QStringLiteral("&Resume");

}  // namespace

CTrayIcon::CTrayIcon(TrayKind kind, QObject* parent) : QObject(parent), m_kind(kind) {
    BuildMenu();
    connect(&m_icon, &QSystemTrayIcon::activated, this, &CTrayIcon::OnTrayNotification);
    // An activation from the item carries no reason, so it is passed on as Trigger, which
    // OnTrayNotification acts on only for a StatusNotifierItem host.
    connect(&m_item, &CStatusNotifierItem::Activated, this,
            [this] { OnTrayNotification(QSystemTrayIcon::Trigger); });
    connect(&m_item, &CStatusNotifierItem::ContextMenuRequested, this,
            [this](int x, int y) { m_menu.popup(QPoint(x, y)); });
}

CTrayIcon::~CTrayIcon() {
    m_icon.hide();
    m_item.SetEnabled(false);
}

// Only the actions whose text or state changes later are kept as members; SetPaused and
// SetLogFileEnabled use them unchecked, so the constructor must build the menu before either can
// be called.
void CTrayIcon::BuildMenu() {
    QAction* showWindow = m_menu.addAction(QStringLiteral("Show &Window"));
    connect(showWindow, &QAction::triggered, this, &CTrayIcon::ShowWindowCommand);
    connect(m_menu.addAction(QStringLiteral("&Shutdown")), &QAction::triggered, this,
            &CTrayIcon::ShutdownCommand);
    m_menu.addSeparator();
    connect(m_menu.addAction(QStringLiteral("&About...")), &QAction::triggered, this,
            &CTrayIcon::AboutCommand);
    m_menu.setDefaultAction(showWindow);  // drawn bold
    m_menu.addSeparator();
    m_pPauseItem = m_menu.addAction(kPauseText);
    connect(m_pPauseItem, &QAction::triggered, this, &CTrayIcon::PauseCommand);
    connect(m_menu.addAction(QStringLiteral("Scan &Now")), &QAction::triggered, this,
            &CTrayIcon::ScanNowCommand);
    connect(m_menu.addAction(QStringLiteral("Open S&ource Folder")), &QAction::triggered, this,
            &CTrayIcon::OpenSourceFolderCommand);
    connect(m_menu.addAction(QStringLiteral("Open &Destination Folder")), &QAction::triggered, this,
            &CTrayIcon::OpenDestinationFolderCommand);
    m_pOpenLogFileItem = m_menu.addAction(QStringLiteral("Open &Log File"));
    connect(m_pOpenLogFileItem, &QAction::triggered, this, &CTrayIcon::OpenLogFileCommand);
    connect(m_menu.addAction(QStringLiteral("R&eload Settings")), &QAction::triggered, this,
            &CTrayIcon::ReloadCommand);
}

// The paused picture is made ahead, so that pausing only switches between two icons. Picture and
// tip are in place before ShowOnKind brings the icon up.
void CTrayIcon::SetIcon(const QIcon& icon, const QString& tip) {
    m_runningIcon = icon;
    m_pausedIcon = MakePausedIcon(icon);
    ShowIcon();
    SetToolTip(tip);
    m_bHasIcon = true;
    ShowOnKind();
}

void CTrayIcon::SetToolTip(const QString& tip) {
    // Both trays get the same cut text. The limit counts characters, not bytes: a tip of 130
    // characters loses its last 3.
    const QString cutTip =
        QString::fromStdString(CutToCharacters(tip.toStdString(), kMaxTipCharacters));
    m_icon.setToolTip(cutTip);
    m_item.SetToolTip(cutTip);
}

void CTrayIcon::ShowIcon() {
    const QIcon& icon = m_bPaused ? m_pausedIcon : m_runningIcon;
    m_icon.setIcon(icon);
    m_item.SetIcon(icon);
}

void CTrayIcon::SetJobName(const QString& name) {
    m_strJobName = name;
    m_notifier.SetApplicationName(name + QStringLiteral(" - Sorvane"));
}

// May come before SetIcon: the icons are then still empty, but the flag is kept, and SetIcon shows
// the paused picture at once.
void CTrayIcon::SetPaused(bool paused) {
    m_bPaused = paused;
    m_pPauseItem->setText(paused ? kResumeText : kPauseText);
    ShowIcon();
}

void CTrayIcon::SetLogFileEnabled(bool enabled) {
    m_pOpenLogFileItem->setEnabled(enabled);
}

void CTrayIcon::SetKind(TrayKind kind) {
    m_kind = kind;
    if (m_bHasIcon) ShowOnKind();
}

// Qt's own icon for an XEmbed tray, the item for a StatusNotifierItem host: never both, where a
// desktop has both kinds of tray.
void CTrayIcon::ShowOnKind() {
    // For TrayKind::None both lines switch off, so no icon is left anywhere.
    m_icon.setVisible(m_kind == TrayKind::Classic);
    m_item.SetEnabled(m_kind == TrayKind::StatusNotifier);
}

// The result is 1 as soon as the balloon is queued and doesn't tell whether the desktop showed it.
// It has no event behind it, hence no warning or information icon.
int CTrayIcon::ShowBalloon(const std::string& title, const std::string& text, unsigned timeout) {
    QueueBalloon(title, text, static_cast<int>(timeout), std::nullopt);
    return 1;
}

// m_bNewsOnly is read once for the whole batch, so a change made meanwhile counts from the next
// batch on. The timeout is the mark kDesktopExpiry, because the tray kind is known for certain
// only when the balloon is shown.
bool CTrayIcon::OnEvents(const std::vector<CEventRow>& rows) {
    for (const CBalloon& balloon : BalloonsOf(rows, m_bNewsOnly))
        QueueBalloon(balloon.title, balloon.text, kDesktopExpiry, balloon.warning);
    return false;
}

// Queued even on the user-interface thread, so that no caller waits for a balloon.
void CTrayIcon::QueueBalloon(const std::string& title, const std::string& text, int timeout,
                             std::optional<bool> warning) {
    const QString cutTitle =
        QString::fromStdString(CutToCharacters(title, kMaxBalloonTitleCharacters));
    const QString cutText =
        QString::fromStdString(CutToCharacters(text, kMaxBalloonTextCharacters));
    // The lambda holds copies of the cut strings, since the caller's may be gone when it runs.
    // With this object as context, a call still queued when the object is destroyed is dropped.
    // The tray kind and the job's name are read only in ShowBalloonNow, on the thread that sets
    // them.
    QMetaObject::invokeMethod(
        this, [=, this] { ShowBalloonNow(cutTitle, cutText, timeout, warning); },
        Qt::QueuedConnection);
}

// Qt's own balloon of a classic tray replaces the one before it; its desktop notifications would
// pile up, so they go through the notifier, which names the job as the application. Qt's balloon
// has no such place: the job's name leads its text.
void CTrayIcon::ShowBalloonNow(const QString& title, const QString& text, int timeout,
                               std::optional<bool> warning) {
    if (m_kind == TrayKind::StatusNotifier) {
        // Testing the optional asks whether it holds a value, not which: nullopt means no icon,
        // and only *warning tells a warning from an information.
        const QString iconName = !warning   ? QString()
                                 : *warning ? QStringLiteral("dialog-warning")
                                            : QStringLiteral("dialog-information");
        m_notifier.Notify(title, text, timeout, iconName);
        emit BalloonShown(title, text, timeout);
        return;
    }
    // The name is put on after the cut, so it doesn't count towards kMaxBalloonTextCharacters. Job
    // "Backup" with text "Disk full" shows "Backup" on the first line and "Disk full" on the
    // second.
    const QString shownText = m_strJobName.isEmpty() ? text : m_strJobName + '\n' + text;
    const QSystemTrayIcon::MessageIcon icon = !warning   ? QSystemTrayIcon::NoIcon
                                              : *warning ? QSystemTrayIcon::Warning
                                                         : QSystemTrayIcon::Information;
    // Qt's balloon knows no server default, so the mark -1 becomes 10000 milliseconds here; other
    // timeouts pass unchanged.
    const int shownTimeout = timeout == kDesktopExpiry ? kClassicEventTimeout : timeout;
    m_icon.showMessage(title, shownText, icon, shownTimeout);
    emit BalloonShown(title, shownText, shownTimeout);
}

int CTrayIcon::OnTrayNotification(QSystemTrayIcon::ActivationReason reason) {
    switch (reason) {
        case QSystemTrayIcon::Context:
            // The item asks for the menu itself, with a position, through ContextMenuRequested;
            // opening it here too would do so twice.
            if (m_kind == TrayKind::StatusNotifier) return 0;
            m_menu.popup(QCursor::pos());
            return 1;
        case QSystemTrayIcon::DoubleClick:
            emit ShowWindowCommand();
            return 1;
        case QSystemTrayIcon::Trigger:
            // On a classic tray a single click does nothing, as the window opens on a double-click
            // there.
            if (m_kind != TrayKind::StatusNotifier) return 0;
            emit ShowWindowCommand();
            return 1;
        default:
            return 0;
    }
}

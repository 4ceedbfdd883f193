#pragma once

#include <QDBusArgument>
#include <QDBusServiceWatcher>
#include <QIcon>
#include <QList>
#include <QObject>
#include <QString>

// One picture of an icon as a StatusNotifierItem host wants it: ARGB32 in network byte order.
struct CStatusNotifierPixmap {
    int width = 0;
    int height = 0;
    QByteArray data;
};
using CStatusNotifierPixmaps = QList<CStatusNotifierPixmap>;

// The tooltip: icon name, pictures, title and text.
struct CStatusNotifierToolTip {
    QString iconName;
    CStatusNotifierPixmaps pixmaps;
    QString title;
    QString text;
};

// The icon on a StatusNotifierItem host (KDE Plasma, GNOME's AppIndicator extension, ...),
// over the session bus. Qt puts its own icon there only when a host is registered at start;
// this item registers whenever it is switched on and a watcher is present, also with a watcher
// that comes later or comes back. The host's activation stands for a click; its request for a
// context menu opens the program's menu at the place the host gives.
class CStatusNotifierItem : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.kde.StatusNotifierItem")
    Q_PROPERTY(QString Category READ GetCategory)
    Q_PROPERTY(QString Id READ GetId)
    Q_PROPERTY(QString Title READ GetTitle)
    Q_PROPERTY(QString Status READ GetStatus)
    Q_PROPERTY(int WindowId READ GetWindowId)
    Q_PROPERTY(QString IconName READ GetIconName)
    Q_PROPERTY(CStatusNotifierPixmaps IconPixmap READ GetIconPixmap)
    Q_PROPERTY(CStatusNotifierToolTip ToolTip READ GetToolTip)
    Q_PROPERTY(bool ItemIsMenu READ IsItemMenu)

public:
    explicit CStatusNotifierItem(QObject* parent = nullptr);
    ~CStatusNotifierItem() override;

    void SetIcon(const QIcon& icon);
    // The tip's first line is the tooltip's title, the rest its text.
    void SetToolTip(const QString& tip);

    // On: the item is on the bus and registered with the watcher, now and whenever a watcher
    // appears. Off: it leaves the bus.
    void SetEnabled(bool enabled);
    bool IsRegistered() const { return m_bRegistered; }

    QString GetCategory() const { return QStringLiteral("ApplicationStatus"); }
    QString GetId() const { return QStringLiteral("sorvane"); }
    QString GetTitle() const { return QStringLiteral("Sorvane"); }
    QString GetStatus() const { return QStringLiteral("Active"); }
    int GetWindowId() const { return 0; }
    QString GetIconName() const { return QString(); }
    CStatusNotifierPixmaps GetIconPixmap() const { return m_pixmaps; }
    CStatusNotifierToolTip GetToolTip() const;
    bool IsItemMenu() const { return false; }

public slots:
    Q_SCRIPTABLE void Activate(int x, int y);
    Q_SCRIPTABLE void SecondaryActivate(int x, int y);
    Q_SCRIPTABLE void ContextMenu(int x, int y);
    Q_SCRIPTABLE void Scroll(int delta, const QString& orientation);

signals:
    Q_SCRIPTABLE void NewIcon();
    Q_SCRIPTABLE void NewToolTip();
    void Activated();
    void ContextMenuRequested(int x, int y);

private:
    void Register();
    void Unregister();

    QString m_strServiceName;
    QString m_strTipTitle;
    QString m_strTipText;
    CStatusNotifierPixmaps m_pixmaps;
    QDBusServiceWatcher m_watcherWatch;
    bool m_bEnabled = false;
    bool m_bRegistered = false;
};

QDBusArgument& operator<<(QDBusArgument& argument, const CStatusNotifierPixmap& pixmap);
const QDBusArgument& operator>>(const QDBusArgument& argument, CStatusNotifierPixmap& pixmap);
QDBusArgument& operator<<(QDBusArgument& argument, const CStatusNotifierToolTip& tip);
const QDBusArgument& operator>>(const QDBusArgument& argument, CStatusNotifierToolTip& tip);

Q_DECLARE_METATYPE(CStatusNotifierPixmap)
Q_DECLARE_METATYPE(CStatusNotifierToolTip)

/*
 * Puts the tray icon on the session bus as an object that a StatusNotifierItem host can read and
 * call. The setters store pictures and tooltip text and emit a change signal, which tells a host
 * to read the properties again; the host's calls arrive in the scriptable slots and leave as plain
 * Qt signals. Register and Unregister take the object and its service name on and off the bus,
 * driven by SetEnabled and by a watcher that appears.
 */
#include "ui/CStatusNotifierItem.h"

#include <unistd.h>

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QImage>
#include <QtEndian>

#include "ui/Markup.h"

namespace {

const QString kWatcher = QStringLiteral("org.kde.StatusNotifierWatcher");
const QString kItemPath = QStringLiteral("/StatusNotifierItem");

// Format_ARGB32 holds a pixel as one 32-bit number in the machine's byte order, so each is turned
// to big-endian to put its bytes out as A, R, G, B. Rows follow one another without gaps: 16 by 16
// pixels make 16 * 16 * 4 = 1024 bytes. A null picture gives sizes of 0 and no data.
CStatusNotifierPixmap ToPixmap(const QImage& picture) {
    const QImage image = picture.convertToFormat(QImage::Format_ARGB32);
    CStatusNotifierPixmap pixmap{image.width(), image.height(), {}};
    pixmap.data.resize(qsizetype(image.width()) * image.height() * 4);
    auto* out = reinterpret_cast<quint32*>(pixmap.data.data());
    for (int y = 0; y < image.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x) *out++ = qToBigEndian<quint32>(line[x]);
    }
    return pixmap;
}

}  // namespace

// The order of the fields is the D-Bus type (iiay), so it must stay the same here and in the
// reading operator.
QDBusArgument& operator<<(QDBusArgument& argument, const CStatusNotifierPixmap& pixmap) {
    argument.beginStructure();
    argument << pixmap.width << pixmap.height << pixmap.data;
    argument.endStructure();
    return argument;
}

const QDBusArgument& operator>>(const QDBusArgument& argument, CStatusNotifierPixmap& pixmap) {
    argument.beginStructure();
    argument >> pixmap.width >> pixmap.height >> pixmap.data;
    argument.endStructure();
    return argument;
}

// Makes the D-Bus type (sa(iiay)ss); the nested pictures go through the operator for
// CStatusNotifierPixmap.
QDBusArgument& operator<<(QDBusArgument& argument, const CStatusNotifierToolTip& tip) {
    argument.beginStructure();
    argument << tip.iconName << tip.pixmaps << tip.title << tip.text;
    argument.endStructure();
    return argument;
}

const QDBusArgument& operator>>(const QDBusArgument& argument, CStatusNotifierToolTip& tip) {
    argument.beginStructure();
    argument >> tip.iconName >> tip.pixmaps >> tip.title >> tip.text;
    argument.endStructure();
    return argument;
}

CStatusNotifierItem::CStatusNotifierItem(QObject* parent)
    : QObject(parent),
      m_strServiceName(QStringLiteral("org.kde.StatusNotifierItem-%1-1").arg(getpid())),
      m_watcherWatch(kWatcher, QDBusConnection::sessionBus(),
                     QDBusServiceWatcher::WatchForRegistration) {
    // QtDBus can marshal the IconPixmap and ToolTip properties only once their types are
    // registered, so this comes before any export of the object.
    qDBusRegisterMetaType<CStatusNotifierPixmap>();
    qDBusRegisterMetaType<CStatusNotifierPixmaps>();
    qDBusRegisterMetaType<CStatusNotifierToolTip>();
    // A watcher that starts (or starts again, with a panel) knows no item yet.
    connect(&m_watcherWatch, &QDBusServiceWatcher::serviceRegistered, this, [this] {
        if (m_bEnabled) Register();
    });
}

CStatusNotifierItem::~CStatusNotifierItem() {
    Unregister();
}

// Sends several sizes so that a host can take the one nearest its panel. Each carries its real
// size, as QIcon may return a smaller picture than asked for.
void CStatusNotifierItem::SetIcon(const QIcon& icon) {
    m_pixmaps.clear();
    for (const int side : {16, 22, 32, 48}) m_pixmaps << ToPixmap(icon.pixmap(side).toImage());
    emit NewIcon();
}

void CStatusNotifierItem::SetToolTip(const QString& tip) {
    // Without a line break indexOf gives -1, and left(-1) is the whole string: the tip is then all
    // title. "Job\nIdle" gives the title "Job" and the text "Idle".
    const qsizetype lineEnd = tip.indexOf('\n');
    m_strTipTitle = tip.left(lineEnd);
    m_strTipText = lineEnd < 0 ? QString() : tip.mid(lineEnd + 1);
    emit NewToolTip();
}

CStatusNotifierToolTip CStatusNotifierItem::GetToolTip() const {
    // Hosts read the text as markup.
    return {QString(), m_pixmaps, m_strTipTitle, EscapedMarkup(m_strTipText)};
}

void CStatusNotifierItem::SetEnabled(bool enabled) {
    // The wish is kept even if there is no bus or watcher now, so that a watcher appearing later
    // still gets the item.
    m_bEnabled = enabled;
    if (enabled)
        Register();
    else
        Unregister();
}

// The object and the name go on the bus once, but the watcher is told on each call, since a
// restarted one has lost its list. Without a bus m_bRegistered stays false, and the next call
// tries again.
void CStatusNotifierItem::Register() {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) return;
    if (!m_bRegistered) {
        // Exported before the name is claimed, so that whoever sees the name finds the object
        // behind it.
        bus.registerObject(kItemPath, this,
                           QDBusConnection::ExportAllProperties |
                               QDBusConnection::ExportScriptableSlots |
                               QDBusConnection::ExportScriptableSignals);
        bus.registerService(m_strServiceName);
        m_bRegistered = true;
    }
    QDBusMessage call =
        QDBusMessage::createMethodCall(kWatcher, QStringLiteral("/StatusNotifierWatcher"), kWatcher,
                                       QStringLiteral("RegisterStatusNotifierItem"));
    call << m_strServiceName;
    // Not waited for, so a slow or absent watcher can't hold up the user interface.
    bus.asyncCall(call);
}

void CStatusNotifierItem::Unregister() {
    if (!m_bRegistered) return;
    QDBusConnection bus = QDBusConnection::sessionBus();
    // Losing the name is how a watcher learns that the item is gone; the protocol has no call for
    // it.
    bus.unregisterService(m_strServiceName);
    bus.unregisterObject(kItemPath);
    m_bRegistered = false;
}

void CStatusNotifierItem::Activate(int, int) {
    emit Activated();
}

void CStatusNotifierItem::SecondaryActivate(int, int) {}

void CStatusNotifierItem::ContextMenu(int x, int y) {
    emit ContextMenuRequested(x, y);
}

void CStatusNotifierItem::Scroll(int, const QString&) {}

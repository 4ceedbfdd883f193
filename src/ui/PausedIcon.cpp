#include "ui/PausedIcon.h"

#include <QPainter>
#include <QPixmap>

namespace {

// The sizes a tray asks for, from a classic panel's 16 to a large StatusNotifierItem host's 128.
constexpr int kSides[] = {16, 22, 32, 48, 128};

QPixmap PausedPixmap(const QIcon& icon, int side) {
    QPixmap pixmap = icon.pixmap(side, QIcon::Disabled);
    if (pixmap.isNull()) return pixmap;
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    // The badge: a dark disc under two light bars, half the icon's side across.
    const qreal badge = pixmap.width() / 2.0;
    const QRectF disc(pixmap.width() - badge, pixmap.height() - badge, badge, badge);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(48, 48, 48));
    painter.drawEllipse(disc);
    painter.setBrush(Qt::white);
    const qreal bar = badge / 5.0;
    const qreal top = disc.top() + badge / 4.0;
    const qreal height = badge / 2.0;
    painter.drawRect(QRectF(disc.left() + 1.5 * bar, top, bar, height));
    painter.drawRect(QRectF(disc.left() + 2.5 * bar + bar / 2.0, top, bar, height));
    return pixmap;
}

}  // namespace

QIcon MakePausedIcon(const QIcon& icon) {
    QIcon paused;
    for (const int side : kSides) paused.addPixmap(PausedPixmap(icon, side));
    return paused;
}

/*
 * Loads the event type pictures from the Qt resources and clears their background pixel by pixel.
 */
#include "ui/EventImages.h"

#include <QColor>
#include <QImage>
#include <QString>

#include "ui/Resources.h"

namespace {

QPixmap LoadMasked(const QString& path) {
    QImage image = QImage(path).convertToFormat(QImage::Format_ARGB32);
    // qRgb sets alpha to 255, so only fully opaque magenta matches; a near shade stays visible.
    const QRgb magenta = qRgb(255, 0, 255);
    for (int y = 0; y < image.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x)
            if (line[x] == magenta) line[x] = qRgba(0, 0, 0, 0);
    }
    return QPixmap::fromImage(image);
}

}  // namespace

std::array<QPixmap, 3> LoadEventImages() {
    // Comes first, since the ":/" paths are resource paths.
    InitResources();
    return {LoadMasked(QStringLiteral(":/bitmap132.bmp")),
            LoadMasked(QStringLiteral(":/bitmap133.bmp")),
            LoadMasked(QStringLiteral(":/bitmap131.bmp"))};
}

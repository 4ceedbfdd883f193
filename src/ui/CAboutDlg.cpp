/*
 * Builds a fixed-size box whose children are placed by hand from rectangles in dialog units. The
 * constructor does all the work: it takes the units from the dialog's own font, sizes the box,
 * then converts each child's rectangle with the same units, so that the proportions hold whatever
 * the font. The children belong to the dialog and go with it.
 */
#include "ui/CAboutDlg.h"

#include <QFontMetrics>
#include <QIcon>
#include <QLabel>
#include <QPushButton>
#include <QRect>
#include <algorithm>

#include "app/CSorvaneApp.h"
#include "ui/Resources.h"

namespace {

// The template's layout in dialog units: x, y, width, height.
constexpr QRect kDialog(0, 0, 290, 54);
// Places are relative to the dialog's inner area and have to fit kDialog: the OK button ends at
// 233 + 50 = 283 of 290 across and 33 + 16 = 49 of 54 down.
constexpr QRect kPicture(11, 10, 21, 20);
constexpr QRect kVersionLine(40, 16, 119, 8);
constexpr QRect kNoticeLine(12, 37, 220, 9);
constexpr QRect kOkButton(233, 33, 50, 16);

const char* const kNotice = "Copyright (C) 2026 The Sorvane developers";

// Dialog units of a font: a horizontal unit is a quarter of the average width of the Latin
// letters, a vertical unit an eighth of the character height.
class DialogUnits {
public:
    // Dividing the width of the 52 letters by 26 gives twice the average, which the + 1 and the
    // halving round: a width of 364 gives 14, then 15 / 2 = 7.
    explicit DialogUnits(const QFontMetrics& metrics)
        : m_baseX((metrics.horizontalAdvance(
                       QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz")) /
                       26 +
                   1) /
                  2),
          m_baseY(metrics.height()) {}

    QRect ToPixels(const QRect& units) const {
        return QRect(X(units.x()), Y(units.y()), X(units.width()), Y(units.height()));
    }

private:
    // Adding half the divisor rounds to the nearest pixel. With a base of 7 by 16, the dialog's
    // 290 by 54 units become 2032 / 4 = 508 by 868 / 8 = 108 pixels.
    int X(int units) const { return (units * m_baseX + 2) / 4; }
    int Y(int units) const { return (units * m_baseY + 4) / 8; }

    int m_baseX;
    int m_baseY;
};

// The label keeps the given size however long its text is. Plain text keeps Qt from taking the
// text for markup.
QLabel* AddText(QWidget* parent, const QString& text, const QRect& place) {
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    label->setGeometry(place);
    return label;
}

}  // namespace

CAboutDlg::CAboutDlg(QWidget* parent) : QDialog(parent) {
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    setModal(true);
    setWindowTitle(QStringLiteral("About Sorvane"));
    const DialogUnits units(fontMetrics());
    setFixedSize(units.ToPixels(kDialog).size());

    auto* picture = new QLabel(this);
    picture->setObjectName(QStringLiteral("picture"));
    const QRect pictureRect = units.ToPixels(kPicture);
    // The icon is square but its place need not be: with a base of 7 by 16 the place is 37 by 40
    // pixels, so the icon gets 37.
    const int side = std::min(pictureRect.width(), pictureRect.height());
    InitResources();
    picture->setPixmap(QIcon(QStringLiteral(":/icon128.png")).pixmap(side, side));
    picture->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    picture->setGeometry(pictureRect);

    AddText(this,
            QStringLiteral("Sorvane v") + QString::fromStdString(CSorvaneApp::GetVersionText()),
            units.ToPixels(kVersionLine))
        ->setObjectName(QStringLiteral("versionLine"));
    AddText(this, QString::fromLatin1(kNotice), units.ToPixels(kNoticeLine))
        ->setObjectName(QStringLiteral("noticeLine"));

    auto* ok = new QPushButton(QStringLiteral("OK"), this);
    ok->setGeometry(units.ToPixels(kOkButton));
    ok->setDefault(true);
    ok->setFocus();
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
}

CAboutDlg::~CAboutDlg() = default;

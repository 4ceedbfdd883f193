/*
 * Checks the about box from outside, through its child widgets and the result of its modal loop.
 * Labels are found by object name and the button by its type, so a renamed label or a second
 * button breaks the lookups. The layout test measures each text against the room its widget gives
 * it, while the closing test runs the box modally and acts on it from a timer inside that loop.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QFontDatabase>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTest>
#include <QTimer>
#include <functional>
#include <vector>

#include "ui/CAboutDlg.h"

namespace {

QLabel* Line(const CAboutDlg& dialog, const char* name) {
    return dialog.findChild<QLabel*>(QString::fromLatin1(name));
}

QPushButton* OkButton(const CAboutDlg& dialog) {
    return dialog.findChild<QPushButton*>();
}

// Runs the box modally and ends it from inside its loop with the given action; returns what
// exec returned.
int ExecAndEnd(CAboutDlg& dialog, const std::function<void(QDialog&)>& end) {
    // exec blocks, so the action is queued first: a timer of 0 ms fires as soon as the dialog's
    // own loop handles events. The action is copied into the lambda, while the dialog is held by
    // reference and outlives the call.
    QTimer::singleShot(0, &dialog, [&dialog, end] {
        ASSERT_EQ(QApplication::activeModalWidget(), &dialog);
        end(dialog);
    });
    return dialog.exec();
}

// The label's whole line of text fits in it, every glyph from the top of the tallest to the
// bottom of the lowest: nothing of it is cut off.
void ExpectTextFits(const QLabel& label) {
    // The contents rectangle leaves out the label's frame and margins, which text cannot use.
    const QRect inside = label.contentsRect();
    EXPECT_LE(label.fontMetrics().horizontalAdvance(label.text()), inside.width())
        << label.text().toStdString();
    EXPECT_LE(label.fontMetrics().height(), inside.height()) << label.text().toStdString();
}

void ExpectTextFits(const QPushButton& button) {
    // A button has no text rectangle of its own to ask for: the style decides how much the border
    // and padding take. The option describes this button to the style, with its size, state and
    // font metrics.
    QStyleOptionButton option;
    option.initFrom(&button);
    option.text = button.text();
    const QRect inside =
        button.style()->subElementRect(QStyle::SE_PushButtonContents, &option, &button);
    EXPECT_LE(button.fontMetrics().horizontalAdvance(button.text()), inside.width());
    EXPECT_LE(button.fontMetrics().height(), inside.height());
}

// Every font family installed, each at a small, a usual and a large size.
std::vector<QFont> AvailableFonts() {
    std::vector<QFont> fonts;
    // The count is the number of families times three, so 40 families make 120 fonts and as many
    // dialogs in the layout test.
    for (const QString& family : QFontDatabase::families())
        for (const int points : {7, 10, 16}) fonts.emplace_back(family, points);
    return fonts;
}

}  // namespace

TEST(AboutDlg, ShowsTheTitleWithTheVersionTheNoticeAndTheIcon) {
    CAboutDlg dialog;
    EXPECT_EQ(dialog.windowTitle(), "About Sorvane");
    ASSERT_NE(Line(dialog, "versionLine"), nullptr);
    EXPECT_EQ(Line(dialog, "versionLine")->text(), "Sorvane v1.01");
    ASSERT_NE(Line(dialog, "noticeLine"), nullptr);
    const QString notice = Line(dialog, "noticeLine")->text();
    EXPECT_TRUE(notice.startsWith("Copyright")) << notice.toStdString();
    EXPECT_FALSE(notice.contains('\n'));
    ASSERT_NE(Line(dialog, "picture"), nullptr);
    EXPECT_FALSE(Line(dialog, "picture")->pixmap().isNull()) << "icon 128 is missing";
    // OkButton returns the first push button it finds, which is sure to be OK only while there is
    // just one.
    EXPECT_EQ(dialog.findChildren<QPushButton*>().size(), 1);
}

TEST(AboutDlg, OkIsTheDefaultButtonAndHasTheFocus) {
    CAboutDlg dialog;
    const QPushButton* ok = OkButton(dialog);
    ASSERT_NE(ok, nullptr);
    EXPECT_EQ(ok->text(), "OK");
    EXPECT_TRUE(ok->isDefault());
    dialog.show();
    // focusWidget is the window's own record of which child has the focus, so the check does not
    // need the window to be the active one.
    EXPECT_EQ(dialog.focusWidget(), ok);
}

// Whatever the font, the box shows all of its texts and its icon whole, inside it, none over
// another, and it keeps its size.
TEST(AboutDlg, EverythingFitsWithoutOverlapInEveryFont) {
    const QFont previous = QApplication::font();
    const std::vector<QFont> fonts = AvailableFonts();
    ASSERT_FALSE(fonts.empty());
    for (const QFont& font : fonts) {
        SCOPED_TRACE(font.toString().toStdString());
        // The font is set before the dialog is built, so that the constructor lays the box out
        // with it. The dialog is never shown here, so the sizes measured are those it has straight
        // after construction.
        QApplication::setFont(font);
        CAboutDlg dialog;
        EXPECT_EQ(dialog.minimumSize(), dialog.maximumSize()) << "the box is not resizable";
        const QLabel* picture = Line(dialog, "picture");
        const QLabel* version = Line(dialog, "versionLine");
        const QLabel* notice = Line(dialog, "noticeLine");
        const QPushButton* ok = OkButton(dialog);
        ASSERT_TRUE(picture && version && notice && ok);
        ExpectTextFits(*version);
        ExpectTextFits(*notice);
        ExpectTextFits(*ok);
        // The size is in the units of the layout: a pixmap of 256 pixels with a device pixel ratio
        // of 2 counts as 128.
        const QSizeF icon = picture->pixmap().deviceIndependentSize();
        EXPECT_LE(icon.width(), picture->width());
        EXPECT_LE(icon.height(), picture->height());
        const std::vector<const QWidget*> parts = {picture, version, notice, ok};
        for (std::size_t a = 0; a < parts.size(); ++a) {
            EXPECT_TRUE(dialog.rect().contains(parts[a]->geometry())) << a;
            // Starting at a + 1 compares each pair once and no part with itself: four parts give
            // six pairs.
            for (std::size_t b = a + 1; b < parts.size(); ++b)
                EXPECT_FALSE(parts[a]->geometry().intersects(parts[b]->geometry())) << a << b;
        }
    }
    // The font belongs to the whole application, so tests that run later would otherwise get the
    // last one tried.
    QApplication::setFont(previous);
}

TEST(AboutDlg, OkEscapeAndTheCloseButtonEndIt) {
    const struct {
        const char* how;
        std::function<void(QDialog&)> end;
        int result;
    } cases[] = {
        {"OK", [](QDialog& d) { QTest::mouseClick(d.findChild<QPushButton*>(), Qt::LeftButton); },
         QDialog::Accepted},
        {"Return", [](QDialog& d) { QTest::keyClick(&d, Qt::Key_Return); }, QDialog::Accepted},
        {"Escape", [](QDialog& d) { QTest::keyClick(&d, Qt::Key_Escape); }, QDialog::Rejected},
        {"close", [](QDialog& d) { d.close(); }, QDialog::Rejected},
    };
    // A fresh dialog for each case keeps the result of one ending from passing for the next.
    for (const auto& c : cases) {
        CAboutDlg dialog;
        EXPECT_EQ(ExecAndEnd(dialog, c.end), c.result) << c.how;
        EXPECT_FALSE(dialog.isVisible()) << c.how;
    }
}

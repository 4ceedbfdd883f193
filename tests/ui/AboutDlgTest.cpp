#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <functional>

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
    QTimer::singleShot(0, &dialog, [&dialog, end] {
        ASSERT_EQ(QApplication::activeModalWidget(), &dialog);
        end(dialog);
    });
    return dialog.exec();
}

// The template's dialog units in pixels of the box's font.
QRect FromDialogUnits(const QFontMetrics& metrics, int x, int y, int width, int height) {
    const int baseX =
        (metrics.horizontalAdvance("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz") / 26 +
         1) /
        2;
    const int baseY = metrics.height();
    const auto h = [baseX](int units) { return (units * baseX + 2) / 4; };
    const auto v = [baseY](int units) { return (units * baseY + 4) / 8; };
    return QRect(h(x), v(y), h(width), v(height));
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
    EXPECT_EQ(dialog.findChildren<QPushButton*>().size(), 1);
}

TEST(AboutDlg, OkIsTheDefaultButtonAndHasTheFocus) {
    CAboutDlg dialog;
    const QPushButton* ok = OkButton(dialog);
    ASSERT_NE(ok, nullptr);
    EXPECT_EQ(ok->text(), "OK");
    EXPECT_TRUE(ok->isDefault());
    dialog.show();
    EXPECT_EQ(dialog.focusWidget(), ok);
}

TEST(AboutDlg, SizesAndPlacesFollowTheTemplateInDialogUnits) {
    CAboutDlg dialog;
    const QFontMetrics metrics = dialog.fontMetrics();
    EXPECT_EQ(dialog.size(), FromDialogUnits(metrics, 0, 0, 290, 54).size());
    EXPECT_EQ(dialog.minimumSize(), dialog.maximumSize()) << "the box is not resizable";
    EXPECT_EQ(Line(dialog, "picture")->geometry(), FromDialogUnits(metrics, 11, 10, 21, 20));
    EXPECT_EQ(Line(dialog, "versionLine")->geometry(), FromDialogUnits(metrics, 40, 16, 119, 8));
    EXPECT_EQ(Line(dialog, "noticeLine")->geometry(), FromDialogUnits(metrics, 12, 37, 220, 9));
    EXPECT_EQ(OkButton(dialog)->geometry(), FromDialogUnits(metrics, 233, 33, 50, 16));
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
    for (const auto& c : cases) {
        CAboutDlg dialog;
        EXPECT_EQ(ExecAndEnd(dialog, c.end), c.result) << c.how;
        EXPECT_FALSE(dialog.isVisible()) << c.how;
    }
}

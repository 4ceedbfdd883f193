/*
 * Shows the message boxes through Exec, which sets what they share, and lets a handler answer
 * questions in place of a box.
 */
#include "ui/MessageBoxes.h"

#include <QMessageBox>
#include <utility>

namespace {

QuestionHandler g_questionHandler;

QMessageBox::StandardButton Exec(QWidget* parent, QMessageBox::Icon icon, const QString& text,
                                 QMessageBox::StandardButtons buttons,
                                 QMessageBox::StandardButton defaultButton) {
    QMessageBox box(icon, QStringLiteral("Sorvane"), text, buttons, parent);
    // A name or a path in the text is text, whatever it holds.
    box.setTextFormat(Qt::PlainText);
    box.setDefaultButton(defaultButton);
    box.setWindowModality(Qt::ApplicationModal);
    // exec runs its own event loop, so queued calls and timers still run while the caller waits.
    return static_cast<QMessageBox::StandardButton>(box.exec());
}

}  // namespace

void ShowWarningBox(QWidget* parent, const QString& text) {
    Exec(parent, QMessageBox::Warning, text, QMessageBox::Ok, QMessageBox::Ok);
}

int AskYesNo(QWidget* parent, const QString& text) {
    // The handler's number is returned as it is, and no window opens.
    if (g_questionHandler) return g_questionHandler(text);
    // Closing the box with Escape counts as No and gives 0.
    return Exec(parent, QMessageBox::Question, text, QMessageBox::Yes | QMessageBox::No,
                QMessageBox::Yes) == QMessageBox::Yes;
}

QuestionHandler SetQuestionHandler(QuestionHandler handler) {
    return std::exchange(g_questionHandler, std::move(handler));
}

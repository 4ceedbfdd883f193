/*
 * Two timers share the work of closing a modal window. A zero-interval timer looks for one on each
 * turn of the event loop and stops at the first it finds, which goes to the answer. A single-shot
 * watchdog runs on even after that, so a dialog that the answer failed to close is still rejected.
 */
#include "ui/ModalBoxAnswerer.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QTest>
#include <utility>

namespace {

// Far beyond any answer; only a window left open reaches it.
constexpr int kWatchdogMilliseconds = 30000;

}  // namespace

ModalBoxAnswerer::ModalBoxAnswerer(Answer answer) : m_answer(std::move(answer)) {
    QObject::connect(&m_poll, &QTimer::timeout, [this] { Poll(); });
    m_poll.start(0);
    m_watchdog.setSingleShot(true);
    QObject::connect(&m_watchdog, &QTimer::timeout, [this] { GiveUp(); });
    m_watchdog.start(kWatchdogMilliseconds);
}

void ModalBoxAnswerer::Poll() {
    QWidget* modal = QApplication::activeModalWidget();
    if (!modal) return;
    // Stopped before the answer runs, because the answer may process events itself and a further
    // poll would answer the same window twice.
    m_poll.stop();
    m_bAnswered = true;
    m_answer(*modal);
}

void ModalBoxAnswerer::GiveUp() {
    m_poll.stop();
    auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
    if (!dialog) return;
    ADD_FAILURE() << "a modal window was left open: " << dialog->windowTitle().toStdString();
    dialog->reject();
}

ModalBoxAnswerer::Answer ModalBoxAnswerer::Click(QMessageBox::StandardButton button) {
    return [button](QWidget& modal) {
        auto* box = qobject_cast<QMessageBox*>(&modal);
        ASSERT_NE(box, nullptr) << "not a message box";
        ASSERT_NE(box->button(button), nullptr) << "the box has no such button";
        QTest::mouseClick(box->button(button), Qt::LeftButton);
    };
}

ModalBoxAnswerer::Answer ModalBoxAnswerer::PressReturn() {
    return [](QWidget& modal) { QTest::keyClick(&modal, Qt::Key_Return); };
}

#pragma once

#include <QMessageBox>
#include <QTimer>
#include <functional>

class QWidget;

// Answers the next modal window from inside its own event loop: as soon as one is active, it
// is handed to the answer. A modal window that nobody closes would hang the test, so a
// watchdog fails the test and rejects it instead. The timers live as long as the object.
class ModalBoxAnswerer {
public:
    using Answer = std::function<void(QWidget& modal)>;

    explicit ModalBoxAnswerer(Answer answer);

    bool WasAnswered() const { return m_bAnswered; }

    // Answers that fit most message boxes.
    static Answer Click(QMessageBox::StandardButton button);
    static Answer PressReturn();

private:
    void Poll();
    void GiveUp();

    Answer m_answer;
    bool m_bAnswered = false;
    QTimer m_poll;
    QTimer m_watchdog;
};

#pragma once

#include <QMessageBox>
#include <QString>

class QWidget;

// How one of the program's message boxes must look; every one is captioned "Sorvane", is
// application modal and shows its text as plain text.
struct ExpectedMessageBox {
    QString text;
    QMessageBox::Icon icon;
    QMessageBox::StandardButtons buttons;
    QMessageBox::StandardButton defaultButton;
};

// Checks the active modal window against the expectation, without answering it.
void ExpectMessageBox(QWidget& modal, const ExpectedMessageBox& expected);

/*
 * Compares a message box with the expected one property by property, going on after a mismatch so
 * that one run reports them all; only another kind of window ends the check early.
 */
#include "ui/MessageBoxCheck.h"

#include <gtest/gtest.h>

#include <QPushButton>

void ExpectMessageBox(QWidget& modal, const ExpectedMessageBox& expected) {
    auto* box = qobject_cast<QMessageBox*>(&modal);
    ASSERT_NE(box, nullptr) << "not a message box";
    EXPECT_EQ(box->windowTitle(), "Sorvane");
    EXPECT_EQ(box->text(), expected.text);
    // Tags in a name or a path show as they are.
    EXPECT_EQ(box->textFormat(), Qt::PlainText);
    EXPECT_EQ(box->icon(), expected.icon);
    EXPECT_EQ(box->standardButtons(), expected.buttons);
    // The cast gives both pointers the same type.
    EXPECT_EQ(static_cast<QAbstractButton*>(box->defaultButton()),
              box->button(expected.defaultButton));
    EXPECT_EQ(box->windowModality(), Qt::ApplicationModal);
}

#pragma once

#include <functional>

class QString;
class QWidget;

// The program's message boxes: modal, captioned "Sorvane", their text plain text.

// OK only, with the warning icon.
void ShowWarningBox(QWidget* parent, const QString& text);

// Yes and No, with the question icon, Yes the default. Nonzero for Yes.
int AskYesNo(QWidget* parent, const QString& text);

// Answers AskYesNo instead of the box: tests preset the answer and see the question. An empty
// handler brings the box back. Returns the previous handler.
using QuestionHandler = std::function<int(const QString& text)>;
QuestionHandler SetQuestionHandler(QuestionHandler handler);

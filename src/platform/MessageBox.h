#pragma once

#include <functional>
#include <string>

// The program's "OK, warning icon" message box. The front end decides where it goes (a modal
// box, standard error); tests replace it to capture the text.
using MessageBoxHandler = std::function<void(const std::string& text)>;

void ShowMessageBox(const std::string& text);

// Writes "Sorvane: " and the text to standard error, at once, with the journal's error level
// before it when standard error is the journal.
void WriteMessageToStandardError(const std::string& text);

// Installs a handler and returns the previous one. An empty handler restores the default,
// which writes "Sorvane: " and the text to standard error. The handler is called only on the
// thread that installed it: a message shown on another thread takes the default.
MessageBoxHandler SetMessageBoxHandler(MessageBoxHandler handler);

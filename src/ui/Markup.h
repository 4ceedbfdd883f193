#pragma once

#include <QString>

// The text as markup that shows it as it is, for the places of the desktop that read markup
// (a notification's body and application name, a StatusNotifierItem's tooltip): a file's or a
// job's name is always text, never tags or links.
QString EscapedMarkup(const QString& text);

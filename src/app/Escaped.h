#pragma once

#include <string>

// Text from a file name or the configuration as part of one output line: each control
// character escaped (\n, \r, \t, \x1b...), C1 controls, the line and paragraph separators and
// the right-to-left override byte by byte (\xe2\x80\xa8...), so that no text can end the line
// early, steer a terminal or show the rest of the line reversed, and the backslash itself
// doubled, so that every line reads back as one text.
void AppendEscaped(std::string& line, const std::string& text);

std::string Escaped(const std::string& text);

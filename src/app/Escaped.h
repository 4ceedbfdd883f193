#pragma once

#include <string>

// Text from a file name or the configuration as part of one output line: each control
// character escaped (\n, \r, \t, \x1b...) so that no text can end the line early or steer a
// terminal, and the backslash itself doubled, so that every line reads back as one text.
void AppendEscaped(std::string& line, const std::string& text);

std::string Escaped(const std::string& text);

#pragma once

#include <cstddef>
#include <string>
#include <vector>

// An event line as the program writes it, without its date and time: the padded label, then the
// text. Dates and times of the C locale hold no blank.
std::string LabelAndText(const std::string& line);

// Runs the program in the folder home on its configuration file ini, without a display, until it
// has written count lines, and stops it with SIGTERM. Returns the label and text of every line it
// wrote; an exit but 0, a line missing or a message on standard error fails the test.
std::vector<std::string> EventsUntil(const std::string& home, const std::string& ini,
                                     std::size_t count);

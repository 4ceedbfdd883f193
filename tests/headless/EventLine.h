#pragma once

#include <string>

// An event line as the program writes it, without its date and time: the padded label, then the
// text. Dates and times of the C locale hold no blank.
std::string LabelAndText(const std::string& line);

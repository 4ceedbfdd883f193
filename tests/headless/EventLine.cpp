#include "headless/EventLine.h"

std::string LabelAndText(const std::string& line) {
    const std::size_t date = line.find(' ', 12);
    const std::size_t text = line.find(' ', date + 1);
    return line.substr(0, 12) + line.substr(text + 1);
}

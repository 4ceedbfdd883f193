/*
 * Runs the program without a display and reduces its lines to label and text, which tests can
 * compare exactly.
 */
#include "headless/EventLine.h"

#include <gtest/gtest.h>
#include <signal.h>

#include "support/ChildProcess.h"

std::string LabelAndText(const std::string& line) {
    // The label fills columns 0 to 11, so the search from 12 skips its padding and finds the blank
    // after the date.
    const std::size_t date = line.find(' ', 12);
    const std::size_t text = line.find(' ', date + 1);
    return line.substr(0, 12) + line.substr(text + 1);
}

std::vector<std::string> EventsUntil(const std::string& home, const std::string& ini,
                                     std::size_t count) {
    ChildProcess program({SORVANE_BINARY, ini}, home, {"DISPLAY=", "WAYLAND_DISPLAY=", "LC_ALL=C"});
    EXPECT_EQ(program.WaitForLines(count).size(), count) << program.Errors();
    program.Signal(SIGTERM);
    EXPECT_EQ(program.Wait(), 0);
    EXPECT_EQ(program.Errors(), "");
    std::vector<std::string> lines;
    for (const std::string& line : program.Lines()) lines.push_back(LabelAndText(line));
    return lines;
}

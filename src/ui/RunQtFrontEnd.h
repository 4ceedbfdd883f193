#pragma once

// Runs the program with its windows: the Qt application first, which takes its own options
// (such as -platform) off the command line, then start-up, the message loop and the shutdown.
// Returns the process's exit status.
int RunQtFrontEnd(int& argc, char** argv);

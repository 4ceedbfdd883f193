#pragma once

#include "app/CCommandLineInfo.h"

// Runs the program with its windows: the Qt application first, which takes its own options
// (such as -platform) off the command line, then start-up, the message loop and the shutdown.
// Returns the process's exit status.
int RunQtFrontEnd(int& argc, char** argv);

// The same after the Qt application exists: with --choose, the chooser first, and the chosen
// job started as if its file were on the command line; Cancel ends with 0.
int RunWithWindows(CCommandLineInfo commandLine);

#pragma once

// Runs the program with the windows of its front end, argc and argv as given to it.
using WindowsFrontEnd = int (*)(int& argc, char** argv);

// The whole program as main() runs it: the command line, --help, --version, --check, the
// autostart entries, then the windows where there is a display and runWindows is given, else
// the headless mover. runWindows is null in the binary built without the windows, which then
// always runs headless. Returns the process's exit status.
int ProgramMain(int argc, char** argv, WindowsFrontEnd runWindows);

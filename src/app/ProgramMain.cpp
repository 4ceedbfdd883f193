/*
 * Turns the command line into one run of the program and returns its exit status. The tests go
 * from top to bottom and the first that applies returns, so refusals of unknown options and
 * clashing modes come before --help and --version, and those before the modes that work on a
 * configuration. What is left starts the windows or, failing that, the headless front end.
 */
#include "app/ProgramMain.h"

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/Autostart.h"
#include "app/CCommandLineInfo.h"
#include "app/CHeadlessFrontEnd.h"
#include "app/CSorvaneApp.h"
#include "app/ConfigurationCheck.h"
#include "platform/MessageBox.h"
#include "platform/StandardDescriptors.h"

namespace {

const char kUsage[] =
    "Usage: sorvane [--headless | --check | --install-autostart | --remove-autostart] "
    "CONFIG.ini | sorvane-desktop --choose";

// The exit status of a command line that is refused before anything is read.
constexpr int kUsageError = 2;

void PrintUsage() {
    std::printf(
        "%s\n"
        "Moves the files that match the configured wildcard from the source folder into the\n"
        "destination folder, over and over.\n\n"
        "  --headless           run without windows: events on standard output, stop with "
        "SIGTERM\n"
        "  --check              check the configuration, show the settings and the files the\n"
        "                       next scan would move; moves nothing\n"
        "  --install-autostart  start with this configuration at every login to the desktop\n"
        "  --remove-autostart   no longer start with this configuration at login\n"
        "  --choose             pick, make or change a configuration of ~/.config/sorvane in a\n"
        "                       dialog and start with it (sorvane-desktop, on a desktop)\n"
        "  --help               show this text\n"
        "  --version            show the version\n",
        kUsage);
}

// One line on standard error: an ignored option could change what the user meant to happen.
int RefuseCommandLine(const std::string& why) {
    WriteMessageToStandardError(why + ". " + kUsage);
    return kUsageError;
}

bool HasDisplay() {
    // A variable that is set but empty counts as no display.
    const char* x11 = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    return (x11 && *x11) || (wayland && *wayland);
}

}  // namespace

int ProgramMain(int argc, char** argv, WindowsFrontEnd runWindows) {
    // Comes before any other work because a newly opened file gets the lowest free descriptor:
    // were 2 closed, a file opened later could take it and receive the messages meant for standard
    // error.
    OpenMissingStandardDescriptors();
    std::setlocale(LC_ALL, "");
    // The range leaves out argv[0], so argc must be at least 1.
    const CCommandLineInfo commandLine =
        CCommandLineInfo::Parse(std::vector<std::string>(argv + 1, argv + argc));
    if (!commandLine.unknownOption.empty())
        return RefuseCommandLine("unknown option \"" + commandLine.unknownOption + "\"");
    if (commandLine.HasConflictingModes())
        return RefuseCommandLine(
            "--check, --install-autostart, --remove-autostart and --choose exclude each other");
    if (commandLine.choose && (commandLine.hasPath || commandLine.headless))
        return RefuseCommandLine("--choose takes neither a configuration file nor --headless");
    if (commandLine.help) {
        PrintUsage();
        return 0;
    }
    if (commandLine.version) {
        std::printf("Sorvane v%s\n", CSorvaneApp::GetVersionText().c_str());
        return 0;
    }
    if (commandLine.check) return CheckConfiguration(commandLine);
    if (commandLine.installAutostart) return InstallAutostart(commandLine);
    if (commandLine.removeAutostart) return RemoveAutostart(commandLine);
    // Tested before the display, so that the binary without windows names the program to use even
    // where there is no desktop.
    if (commandLine.choose && !runWindows)
        return RefuseCommandLine("--choose needs the desktop program, sorvane-desktop");
    if (commandLine.choose && !HasDisplay())
        return RefuseCommandLine(
            "--choose needs a desktop: neither DISPLAY nor WAYLAND_DISPLAY is set");
    // By the checks above, --choose gets here only with windows, a display and no --headless, so
    // it never falls through to the headless run.
    if (runWindows && HasDisplay() && !commandLine.headless) return runWindows(argc, argv);
    // Declared first so that it outlives the application object, which lasts only for the next
    // statement.
    CHeadlessFrontEnd frontEnd;
    return CSorvaneApp(frontEnd).Main(commandLine);
}

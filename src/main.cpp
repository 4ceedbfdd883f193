#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/CCommandLineInfo.h"
#include "app/CHeadlessFrontEnd.h"
#include "app/CSorvaneApp.h"
#include "platform/StandardDescriptors.h"
#include "ui/RunQtFrontEnd.h"

namespace {

void PrintUsage() {
    std::printf(
        "Usage: sorvane [--headless] CONFIG.ini\n"
        "Moves the files that match the configured wildcard from the source folder into the\n"
        "destination folder, over and over.\n\n"
        "  --headless  run without windows: events on standard output, stop with SIGTERM\n"
        "  --help      show this text\n"
        "  --version   show the version\n");
}

bool HasDisplay() {
    const char* x11 = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    return (x11 && *x11) || (wayland && *wayland);
}

}  // namespace

int main(int argc, char** argv) {
    OpenMissingStandardDescriptors();
    std::setlocale(LC_ALL, "");
    const CCommandLineInfo commandLine =
        CCommandLineInfo::Parse(std::vector<std::string>(argv + 1, argv + argc));
    if (commandLine.help) {
        PrintUsage();
        return 0;
    }
    if (commandLine.version) {
        std::printf("Sorvane v%s\n", CSorvaneApp::GetVersionText().c_str());
        return 0;
    }
    if (HasDisplay() && !commandLine.headless) return RunQtFrontEnd(argc, argv);
    CHeadlessFrontEnd frontEnd;
    return CSorvaneApp(frontEnd).Main(commandLine);
}

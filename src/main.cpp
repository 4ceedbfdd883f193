#include "app/ProgramMain.h"
#include "ui/RunQtFrontEnd.h"

// sorvane-desktop: the mover with its window and tray icon, or headless with --headless.
int main(int argc, char** argv) {
    return ProgramMain(argc, argv, RunQtFrontEnd);
}

#include "app/ProgramMain.h"

// sorvane: the mover without windows, linked without Qt, for servers and services.
int main(int argc, char** argv) {
    return ProgramMain(argc, argv, nullptr);
}

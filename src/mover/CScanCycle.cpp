#include "mover/CScanCycle.h"

// Placeholder until the cycle is written: nothing is scanned.
int CScanCycle::Run() { return 0; }

int CScanCycle::MoveOneFile(const std::string&) { return 0; }

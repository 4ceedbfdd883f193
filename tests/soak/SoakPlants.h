#pragma once

#include <string>

class SoakFiles;
class SoakInstance;

// Files planted under names of the form the movers give their temporary copies and parked
// sources, ".sorvane-PID-N.tmp": anyone may make one, and no mover may take or delete it as
// its own. With ".dat" behind it the wildcard takes it, and it has to go round like any file.
std::string PrivateForm(unsigned long long pid, unsigned long long counter, bool taken);

// Plants names of that form in the folders the soak starts with, before any mover runs; false
// when one could not be made.
bool PlantAtStart(SoakFiles& files, const std::string& ext4Side, const std::string& tmpfsSide,
                  const std::string& aside);

// Plants, in the source folder of a running mover, the names it is about to give the sources
// it parks there, guessed from its process and the moves it has told of.
bool PlantNextNames(SoakFiles& files, const SoakInstance& mover, const std::string& source);

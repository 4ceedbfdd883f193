#include "SoakPlants.h"

#include <utility>

#include "SoakFiles.h"
#include "SoakInstance.h"

namespace {

// How far ahead of its moves so far a mover's counter of private names may be: each move
// across file systems takes one name, and the moves are told of late.
constexpr unsigned kNameGuesses[] = {0, 1, 3, 10, 30, 100, 300, 1000};

}  // namespace

std::string PrivateForm(unsigned long long pid, unsigned long long counter, bool taken) {
    return ".sorvane-" + std::to_string(pid) + "-" + std::to_string(counter) +
           (taken ? ".tmp.dat" : ".tmp");
}

bool PlantAtStart(SoakFiles& files, const std::string& ext4Side, const std::string& tmpfsSide,
                  const std::string& aside) {
    bool ok = true;
    for (const auto& [folder, name] : {std::pair{ext4Side, PrivateForm(4242, 1, false)},
                                       {ext4Side, PrivateForm(7, 7, true)},
                                       {tmpfsSide, PrivateForm(999, 3, false)},
                                       {tmpfsSide, PrivateForm(8, 8, true)},
                                       {aside, PrivateForm(1, 1, false)}})
        ok = files.Plant(folder, name) && ok;
    return ok;
}

bool PlantNextNames(SoakFiles& files, const SoakInstance& mover, const std::string& source) {
    bool ok = true;
    for (const unsigned ahead : kNameGuesses)
        ok = files.Plant(source, PrivateForm(mover.Pid(), mover.MovesThisRun() + ahead, false)) &&
             ok;
    return ok;
}

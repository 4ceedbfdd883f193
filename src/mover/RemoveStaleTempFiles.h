#pragma once

#include <string>

// Removes from folder the temporary copies that a mover killed in the middle of a copy left
// behind: temporary files that nobody holds locked. A copy still being written is locked by
// its mover and stays, and so do temporary links, which cannot be told apart that way.
void RemoveStaleTempFiles(const std::string& folder);

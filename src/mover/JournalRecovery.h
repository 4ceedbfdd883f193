#pragma once

#include <string>
#include <utility>
#include <vector>

class CClaimedSource;
class CFolderPair;
class CMoveJournal;

// Sources put back under another name than their own, as (name, new name).
using PutBackList = std::vector<std::pair<std::string, std::string>>;

// Finishes or undoes what killed movers left in the journal for the source folder of folders:
// a copy under a private name is removed; a copy given its name is proven to be the copy, and
// its source, unchanged, deleted; a source parked under a private name goes back to a visible
// name. Records of other source folders are left to their own movers.
void RecoverJournal(const CMoveJournal& journal, const CFolderPair& folders, PutBackList& putBack);

// The same for the record that source holds, left by a mover killed while moving that very
// source, as the first step of moving it again; true when the source is gone, delivered by the
// mover that was killed.
bool RecoverLeft(CClaimedSource& source, PutBackList& putBack);

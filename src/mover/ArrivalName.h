#pragma once

#include <sys/stat.h>

#include <functional>
#include <string>
#include <system_error>

#include "config/OnConflict.h"

// The name a file arrives under at the given attempt: its own name first, then, when the
// destination already has it and OnConflict=rename, "name (1).ext", "name (2).ext"... The
// extension is what follows the last dot that does not begin the name. A numbered name is kept
// within NAME_MAX bytes by shortening the stem, never within a UTF-8 character; an extension
// too long to leave room for the stem is shortened with it.
std::string ArrivalName(const std::string& name, int attempt);

// The name a file goes back under in its own folder at the given attempt, when it was moved
// aside by mistake: its own name first, then "name (recovered).ext", "name (recovered 2).ext"...,
// kept within NAME_MAX bytes as an arrival name is.
std::string RecoveredName(const std::string& name, int attempt);

// The first of the arrival names of name that nothing in the folder open at destinationFd has
// (an entry of any kind, a dangling link too), so that a copy can be made for a name that is
// free. false with the reason in error when the folder cannot be looked at, or with EEXIST when
// every name is taken.
bool FindFreeArrivalName(int destinationFd, const std::string& name, std::string& freeName,
                         std::error_code& error);

// Whether the destination keeps the entry it has under name, the file described by source staying
// where it is: under OnConflict=skip when there is one, under newer when it is at least as recent.
bool DestinationKeepsItsFile(OnConflict onConflict, const std::string& name,
                             const struct stat& source, int destinationFd);

// Gives the file its name in the destination through place(name, replace, error), which
// returns true on success and, when the name is taken and may not be replaced, false with error
// EEXIST. Under OnConflict=rename the next name is tried then; otherwise the first answer is
// final. True with the name given in arrivedAs, or false with place's last reason in error.
using PlaceFunction =
    std::function<bool(const std::string& name, bool replace, std::error_code& error)>;
bool PlaceUnderArrivalName(const std::string& name, OnConflict onConflict,
                           const PlaceFunction& place, std::string& arrivedAs,
                           std::error_code& error);

#pragma once

#include <string>
#include <string_view>

// Names of the entries this program makes for a moment in the folders it works in: a copy
// before it gets its final name, a source parked before it is deleted. Hidden, unlike any name
// another process of this program uses at the same time, and not to be guessed by others; they
// are made only where no entry of that name exists, so that nothing of someone else's is ever
// replaced.
std::string NextPrivateName();

// Whether name has the form of those names. A name of this form proves nothing about who made
// the entry: anyone may create one.
bool IsPrivateName(std::string_view name);

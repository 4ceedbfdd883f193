#pragma once

#include <ctime>
#include <string>

// DestinationSubfolder: a relative folder under the destination, whose %Y, %m and %d stand for
// the year, month and day of a file's modification time, and %% for a "%".

// The pattern names a folder under the destination: not empty, no leading "/", no empty, "."
// or ".." part, and no "%" but those of %Y, %m, %d and %%.
bool IsSubfolderPattern(const std::string& pattern);

// The folder pattern gives for a file modified at the local time when; the pattern is one that
// IsSubfolderPattern accepts.
std::string ExpandSubfolderPattern(const std::string& pattern, const std::tm& when);

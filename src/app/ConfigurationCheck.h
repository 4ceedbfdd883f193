#pragma once

struct CCommandLineInfo;

// --check: reads and checks the configuration as a start would, then prints each setting and
// the warnings a start would report, whether the destination and the log folder can be reached,
// the names OnConflict would keep in the source and the names the next scan would take up, at
// most kMaxListedNames of each list and then their count, each value and name escaped by
// AppendEscaped.
// Creates, locks and moves nothing. The exit status: 0 when the configuration is accepted, 1
// when it is refused (its message on standard error), kCheckedWithWarnings when it is accepted
// with warnings.
int CheckConfiguration(const CCommandLineInfo& commandLine);

constexpr long kMaxListedNames = 50;
constexpr int kCheckedWithWarnings = 3;

#pragma once

struct CCommandLineInfo;

// --check: reads and checks the configuration as a start would, then prints each setting and
// the warnings a start would report, whether a scan run by this user could use the folders (list
// the source and remove its files, write in the destination and the log folder), each one it
// could not with the reason, the names OnConflict would keep in the source and, when the scan
// could use the source, the names it would take up, at most kMaxListedNames of each list and
// then their count, each value and name escaped by AppendEscaped.
// Creates, locks and moves nothing. The exit status: 0 when the configuration is accepted and
// all is well, 1 when it is refused (its message on standard error), kCheckedWithProblems when
// it is accepted with warnings or with a folder that a scan could not use.
int CheckConfiguration(const CCommandLineInfo& commandLine);

constexpr long kMaxListedNames = 50;
constexpr int kCheckedWithProblems = 3;

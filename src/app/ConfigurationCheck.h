#pragma once

struct CCommandLineInfo;

// --check: reads and checks the configuration as a start would, then prints each setting and
// the names the next scan would take up, at most kMaxListedNames of them and then their count,
// each value and name escaped by AppendEscaped.
// Creates, locks and moves nothing. The exit status: 0 when the configuration is accepted, 1
// when it is refused (its message on standard error).
int CheckConfiguration(const CCommandLineInfo& commandLine);

constexpr long kMaxListedNames = 50;

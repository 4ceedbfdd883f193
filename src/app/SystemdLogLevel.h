#pragma once

// systemd's journal (the system log, not the move journal) reads a "<n>" at the start of a line as
// the line's syslog level.

// "<6>" for Information, "<4>" for Warning, "<3>" for Error and any other type.
const char* SystemdLogLevelPrefix(int type);

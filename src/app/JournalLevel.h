#pragma once

// systemd's journal reads a "<n>" at the start of a line as the line's syslog level.

// "<6>" for Information, "<4>" for Warning, "<3>" for Error and any other type.
const char* GetJournalPrefix(int type);

#pragma once

// systemd's journal reads a "<n>" at the start of a line as the line's syslog level.

// "<6>" for Information, "<4>" for Warning, "<3>" for Error and any other type.
const char* GetJournalPrefix(int type);

// Whether the descriptor is the stream the journal gave the service: $JOURNAL_STREAM holds
// the device and inode ("dev:ino") of that stream, and a redirected descriptor is no longer it.
bool IsJournalStream(int fd);

#pragma once

// Opens /dev/null onto whichever of descriptors 0, 1 and 2 the process was started without, so
// that no file the program opens later lands there and is taken for standard input or output.
void OpenMissingStandardDescriptors();

// Whether the descriptor is the stream the journal gave the service: $JOURNAL_STREAM holds
// the device and inode ("dev:ino") of that stream, and a redirected descriptor is no longer it.
bool IsJournalStream(int fd);

#pragma once

#include <string>

// Makes the entries of a folder durable: the names created, renamed or removed in it survive a
// power cut. Nonzero on success.
int SyncFolder(const std::string& path);

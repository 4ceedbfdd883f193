#pragma once

#include <cstddef>
#include <string>

// A folder of this fuzzing process on tmpfs, made on first use and removed with its files when
// the process ends, so that runs side by side never share a file.
const std::string& PrivateFolder();

// Replaces the file at path with exactly these bytes; false when it cannot.
bool WriteWholeFile(const std::string& path, const unsigned char* data, std::size_t size);

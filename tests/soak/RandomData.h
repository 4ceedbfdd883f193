#pragma once

#include <cstddef>
#include <random>

#include "Checksum.h"

// Writes size bytes drawn from random to fd and adds them to checksum; false when a write
// fails.
bool WriteRandom(int fd, std::size_t size, std::mt19937_64& random, Checksum& checksum);

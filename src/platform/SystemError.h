#pragma once

#include <errno.h>

#include <system_error>

// Records the reason errno holds now, or the error given, in error and returns false, so that a
// failing step reads `return Fail(error)`.
inline bool Fail(std::error_code& error, int code = errno) {
    error.assign(code, std::generic_category());
    return false;
}

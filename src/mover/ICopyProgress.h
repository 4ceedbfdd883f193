#pragma once

#include <cstdint>
#include <string>

// Told how far a copy across file systems has got, on the worker's thread, as often as once a
// chunk: it must return at once.
class ICopyProgress {
public:
    virtual ~ICopyProgress() = default;

    // The copy of the file of that name, size bytes long, begins.
    virtual void CopyBegun(const std::string& name, std::uint64_t size) = 0;
    // done bytes of it are copied.
    virtual void CopyAdvanced(std::uint64_t done) = 0;
    // It ended: delivered, or abandoned with the source left where it was.
    virtual void CopyEnded(bool delivered) = 0;
};

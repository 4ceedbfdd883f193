// The cyclic log opened on an existing file of arbitrary bytes, then written a few times.
// The first input byte picks the width, count and reset flag; the rest is the file. A file that
// the log does not take must stay as it was; in one it takes, after every write the header on
// disk must be well formed and point just past the record written, and that record must hold
// the text, cut or filled to the width.
#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "PrivateFolder.h"
#include "events/CCyclicLog.h"

namespace {

struct Shape {
    int width;
    int count;
};
const Shape kShapes[] = {{10, 3}, {1000, 5000}, {1, 1}, {5, 9998}};

const char* const kTexts[] = {"alpha", "bravo charlie delta", "x\r\ny", ""};

std::string ReadAt(int fd, std::size_t size, off_t offset) {
    std::string bytes(size, '\0');
    if (pread(fd, bytes.data(), size, offset) != ssize_t(size)) std::abort();
    return bytes;
}

// The record index that the header says the next write fills.
int NextIndex(int fd, const Shape& shape) {
    char expected[32];
    const std::string header = ReadAt(fd, 23, 0);
    int next = 0, state = 0;
    if (std::sscanf(header.c_str(), "%*4d %*4d %4d 0000 %1d", &next, &state) != 2) std::abort();
    std::snprintf(expected, sizeof expected, "%04d %04d %04d 0000 %1d\r\n", shape.width,
                  shape.count, next, state);
    if (header != expected || next < 2 || next > shape.count + 1 || state > 2) std::abort();
    return next - 2;
}

std::string ExpectedRecord(std::string text, int width) {
    std::erase_if(text, [](char c) { return c == '\r' || c == '\n'; });
    text.resize(std::size_t(width), ' ');
    return text + "\r\n";
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // The named lock lives in a folder of this process alone.
    setenv("XDG_RUNTIME_DIR", PrivateFolder().c_str(), 1);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const Shape shape = kShapes[data[0] % 4];
    const int reset = data[0] >> 7;
    const std::string path = PrivateFolder() + "/fuzz.log";
    if (!WriteWholeFile(path, data + 1, size - 1)) std::abort();

    CCyclicLog log(PrivateFolder(), "fuzz.log", reset, shape.width, shape.count);
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) std::abort();
    if (!log.IsOpen()) {
        const std::string content(reinterpret_cast<const char*>(data) + 1, size - 1);
        if (log.Write("%s", kTexts[0]) != 0 || lseek(fd, 0, SEEK_END) != off_t(size - 1) ||
            ReadAt(fd, size - 1, 0) != content)
            std::abort();
        close(fd);
        return 0;
    }
    for (const char* text : kTexts) {
        if (log.Write("%s", text) != 1) std::abort();
        const int written = (NextIndex(fd, shape) + shape.count - 1) % shape.count;
        const off_t at = 23 + off_t(written) * (shape.width + 2);
        if (ReadAt(fd, std::size_t(shape.width) + 2, at) != ExpectedRecord(text, shape.width))
            std::abort();
    }
    log.Close();
    close(fd);
    return 0;
}

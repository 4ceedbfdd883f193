// Writes files as a user other than the movers', the way a scanner or an exporter does: each
// file in two to six pieces with pauses of 0.2 to 0.5 s between them, shorter than the movers'
// settle time, and closed before the next one begins. Half of the files stay open from the
// first piece to the last; the others are opened again for every piece, which no lease would
// guard even where one could be had. For every file it prints "NAME SIZE CHECKSUM" (the checksum
// in hexadecimal) on standard output once it is closed; a file gone between two pieces, and any
// other failure, is told on standard error.
//
// Usage: sorvane_soak_writer SECONDS SEED FOLDER...   (no file is begun after SECONDS)
#include <errno.h>
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "Checksum.h"
#include "RandomData.h"

namespace {

constexpr std::size_t kKiB = 1024;

void PauseMs(std::mt19937_64& random, unsigned from, unsigned to) {
    usleep(useconds_t(1000 * (from + random() % (to - from + 1))));
}

// Mostly a few KiB a piece, now and then half a MiB.
std::size_t PieceSize(std::mt19937_64& random) {
    return random() % 5 == 0 ? random() % (512 * kKiB) : random() % (32 * kKiB);
}

bool Fail(const std::string& what) {
    std::fprintf(stderr, "%s: %s\n", what.c_str(), std::strerror(errno));
    return false;
}

// Writes the file just created at path and open at fd. False, told on standard error, when it
// could not be written to the end; checksum then holds what was written.
bool WriteInPieces(int fd, const std::string& path, std::mt19937_64& random, Checksum& checksum) {
    const bool keepOpen = random() % 2 == 0;
    const int pieces = 2 + int(random() % 5);
    for (int piece = 0; piece < pieces; ++piece) {
        if (piece > 0) {
            PauseMs(random, 200, 500);
            // Without O_CREAT: a file moved away before it was whole must not begin anew.
            if (!keepOpen && (fd = open(path.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC)) < 0)
                return Fail(path + " gone after " + std::to_string(piece) + " of " +
                            std::to_string(pieces) + " pieces");
        }
        const bool written = WriteRandom(fd, PieceSize(random), random, checksum);
        if ((!keepOpen || piece == pieces - 1) && close(fd) != 0)
            return Fail("cannot close " + path);
        if (!written) return Fail("cannot write " + path);
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 4) {
        std::fprintf(stderr, "usage: sorvane_soak_writer SECONDS SEED FOLDER...\n");
        return 2;
    }
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(std::atoi(argv[1]));
    std::mt19937_64 random(std::strtoull(argv[2], nullptr, 10));
    const std::vector<std::string> folders(argv + 3, argv + argc);
    bool ok = true;
    for (unsigned next = 0; std::chrono::steady_clock::now() < end; ++next) {
        char name[32];
        std::snprintf(name, sizeof name, "user-%06u.dat", next);
        const std::string path = folders[random() % folders.size()] + "/" + name;
        const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        if (fd < 0) {
            ok = Fail("cannot create " + path);
            break;
        }
        Checksum checksum;
        ok = WriteInPieces(fd, path, random, checksum) && ok;
        std::printf("%s %" PRIu64 " %016" PRIx64 "\n", name, checksum.Size(), checksum.Value());
        std::fflush(stdout);
        PauseMs(random, 0, 300);
    }
    return ok ? 0 : 1;
}

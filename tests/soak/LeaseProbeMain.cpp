// Tries to take a read lease on a file as a mover does, to show whether a process started the
// way the soak starts its movers could: prints "granted" or the error, and exits 0 when the
// lease was granted, 1 when it was refused for want of ownership or capability (EACCES), 2
// otherwise.
//
// Usage: sorvane_soak_lease_probe FILE
#include <errno.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: sorvane_soak_lease_probe FILE\n");
        return 2;
    }
    const int fd = open(argv[1], O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        std::printf("open: %s\n", std::strerror(errno));
        return 2;
    }
    if (fcntl(fd, F_SETLEASE, F_RDLCK) != 0) {
        const int error = errno;
        std::printf("%s\n", strerrorname_np(error));
        return error == EACCES ? 1 : 2;
    }
    fcntl(fd, F_SETLEASE, F_UNLCK);
    std::printf("granted\n");
    return 0;
}

#include "platform/StandardDescriptors.h"

#include <fcntl.h>

#include "platform/SysCalls.h"

void OpenMissingStandardDescriptors() {
    for (int fd = 0; fd <= 2; ++fd) {
        if (Sys().fcntl(fd, F_GETFD, 0) != -1) continue;
        // The lowest free descriptor is the missing one, each lower one being open by now.
        const int opened = Sys().open("/dev/null", O_RDWR, 0);
        if (opened != fd && opened >= 0) Sys().close(opened);
    }
}

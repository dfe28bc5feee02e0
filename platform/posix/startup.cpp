#include "platform/posix/startup.h"

#include <fcntl.h>
#include <unistd.h>

void OpenStandardDescriptors()
{
    constexpr int kModes[] = {O_RDONLY, O_RDONLY, O_WRONLY};
    for (int fd = 0; fd <= 2; ++fd) {
        if (fcntl(fd, F_GETFD) != -1)
            continue;
        // open() returns the lowest free number, which is fd itself, since
        // every lower one is open by now.  Should it fail there is nothing
        // better to do than to carry on.
        const int got = open("/dev/null", kModes[fd]);
        if (got >= 0 && got != fd)
            close(got);
    }
}

// Guarding the standard streams at a program's start.
#include "support/console.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>

namespace support {
namespace {

constexpr int STANDARD_STREAMS = 3; // standard input, output and error

} // namespace

void guard_standard_streams()
{
    std::signal(SIGPIPE, SIG_IGN);
    for (int fd = 0; fd < STANDARD_STREAMS; ++fd) {
        if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF)
            continue;
        // The lowest free descriptor is this one, the ones below being open.
        const int taken = ::open("/dev/null", O_RDONLY);
        if (taken != -1 && taken != fd)
            ::close(taken);
    }
}

} // namespace support

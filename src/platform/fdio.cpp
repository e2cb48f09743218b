/*
 * Writes a buffer in full, resuming after short or interrupted writes, and gives the system's text
 * for an errno value.
 */
#include "platform/fdio.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace st {

int writeFully(int fd, const void* data, std::size_t n) noexcept {
    auto* p = static_cast<const char*>(data);
    while (n > 0) {
        ssize_t w = ::write(fd, p, n);
        if (w < 0) {
            if (errno == EINTR) continue;
            return errno;
        }
        p += w;
        n -= static_cast<std::size_t>(w);
    }
    return 0;
}

std::string errnoText(int err) { return std::strerror(err); }

}  // namespace st

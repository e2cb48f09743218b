// The one loop that writes a buffer to a file descriptor in full, and the
// wording of a system error number in messages.
#pragma once
#include <cstddef>
#include <string>

namespace st {

// Writes all `n` bytes of `data` to `fd`, again after a short or interrupted
// write.  0 when everything was written, else the errno of the write that
// failed (the caller words the message).  Async-signal-safe: only write().
int writeFully(int fd, const void* data, std::size_t n) noexcept;

// The system's text for an errno value ("No space left on device").
std::string errnoText(int err);

}  // namespace st

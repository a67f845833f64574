/*
 * Loops over write, read and pread until a whole count has moved, retrying calls that EINTR
 * interrupted and continuing after short transfers.
 */
#include "base/fd_io.h"

#include <unistd.h>

std::size_t WriteFully(int fd, const void* data, std::size_t count) {
    const auto* bytes = static_cast<const char*>(data);
    std::size_t done = 0;
    while (done < count) {
        const ssize_t put =
            RetryInterrupted([&] { return ::write(fd, bytes + done, count - done); });
        if (put <= 0) {
            if (put == 0) {
                // A write that took nothing sets no errno, so ENOSPC gives the caller a reason to
                // read.
                errno = ENOSPC;
            }
            break;
        }
        done += static_cast<std::size_t>(put);
    }
    return done;
}

bool ReadFully(int fd, void* buffer, std::size_t count, std::size_t& got, off_t offset) {
    auto* bytes = static_cast<char*>(buffer);
    got = 0;
    while (got < count) {
        const ssize_t n = RetryInterrupted([&] {
            return offset < 0
                       ? ::read(fd, bytes + got, count - got)
                       : ::pread(fd, bytes + got, count - got, offset + static_cast<off_t>(got));
        });
        if (n < 0) {
            return false;
        }
        if (n == 0) {
            // End of data: true, with got below count.
            break;
        }
        got += static_cast<std::size_t>(n);
    }
    return true;
}

#pragma once

#include <sys/types.h>

#include <cerrno>
#include <cstddef>

// Reads and writes on a descriptor that a signal may interrupt: every loop
// that retries on EINTR and goes on after a short transfer is one of these.

// Calls `call` again for as long as it fails with EINTR; its last result.
template <typename Call>
auto RetryInterrupted(Call&& call) {
    auto result = call();
    while (result < 0 && errno == EINTR) {
        result = call();
    }
    return result;
}

// Writes `count` bytes; how many reached the descriptor. Fewer only when a
// write failed: errno says why (ENOSPC when a write took nothing).
std::size_t WriteFully(int fd, const void* data, std::size_t count);

// Reads until `count` bytes came or the data ended, from the descriptor's
// position, or from `offset` on when it is not negative (pread). False when a
// read failed (errno says why); `got` holds what came before the failure.
bool ReadFully(int fd, void* buffer, std::size_t count, std::size_t& got, off_t offset = -1);

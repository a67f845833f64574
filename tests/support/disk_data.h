#pragma once

#include <cstddef>
#include <random>
#include <vector>

using Bytes = std::vector<unsigned char>;

// Disk-like content: runs of zeros, text, binary-looking and random bytes, the
// same for the same seed. It comes in pieces of any size, so that an image of
// any size is written without being held whole: the first n bytes are the same
// however they were asked for.
class DiskData {
public:
    explicit DiskData(unsigned seed = 1) : random_(seed) {}
    // Appends the next `size` bytes to `out`.
    void Append(std::size_t size, Bytes& out);

private:
    std::mt19937 random_;
    std::size_t made_ = 0;  // bytes appended so far
    std::size_t left_ = 0;  // of the current run
    unsigned kind_ = 0;
};

// The first `size` bytes of DiskData(seed).
Bytes MakeDiskData(std::size_t size, unsigned seed = 1);

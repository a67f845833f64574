#pragma once

#include <cstddef>
#include <random>
#include <vector>

using Bytes = std::vector<unsigned char>;

// Disk-like content: runs of zeros, text (words of a vocabulary, the common
// ones far more common, in lines), binary bytes (small values the more
// common, as in programs and tables) and random (already compressed) bytes,
// the same for the same seed. It comes in pieces of any size, so that an
// image of any size is written without being held whole: the first n bytes
// are the same however they were asked for.
class DiskData {
public:
    // Short runs (512 bytes to 70 KB, anywhere) put every kind into a few
    // MiB, for tests; long runs (64 KiB to 8 MiB of 4 KiB blocks, a third of
    // them zeros) are what a disk holds, for the benchmark and the sample.
    enum class Runs { Short, Long };
    explicit DiskData(unsigned seed = 1, Runs runs = Runs::Short) : random_(seed), runs_(runs) {}
    // Appends the next `size` bytes to `out`.
    void Append(std::size_t size, Bytes& out);

private:
    enum class Kind { Zeros, Text, Binary, Random };
    void StartRun();
    void Fill(unsigned char* bytes, std::size_t count);

    std::mt19937 random_;
    Runs runs_;
    std::size_t left_ = 0;  // of the current run
    Kind kind_ = Kind::Zeros;
    std::vector<unsigned char> word_;  // the rest of a word begun in the last piece
};

// The first `size` bytes of DiskData(seed).
Bytes MakeDiskData(std::size_t size, unsigned seed = 1);

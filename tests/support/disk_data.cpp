#include "disk_data.h"

#include <algorithm>
#include <string>

void DiskData::Append(std::size_t size, Bytes& out) {
    static const std::string text =
        "The quick brown fox jumps over the lazy dog. Partition table, boot sector, inode. ";
    std::size_t at = out.size();
    out.resize(at + size, 0);
    while (at < out.size()) {
        if (left_ == 0) {
            left_ = 512 + random_() % 70000;
            kind_ = random_() % 6;  // zeros, text, random, zeros, text, binary
        }
        const std::size_t run = std::min(left_, out.size() - at);
        unsigned char* bytes = out.data() + at;
        if (kind_ % 3 == 1) {
            for (std::size_t i = 0; i < run; ++i) {
                bytes[i] = static_cast<unsigned char>(text[(made_ + i) % text.size()]);
            }
        } else if (kind_ % 3 == 2) {
            // Binary bytes are the more common the smaller, as in programs and tables.
            const bool binary = kind_ == 5;
            for (std::size_t i = 0; i < run; ++i) {
                const auto value = random_();
                bytes[i] = static_cast<unsigned char>(binary ? (value & 0xFF) >> ((value >> 8) & 7)
                                                             : value);
            }
        }
        at += run;
        made_ += run;
        left_ -= run;
    }
}

Bytes MakeDiskData(std::size_t size, unsigned seed) {
    Bytes data;
    DiskData(seed).Append(size, data);
    return data;
}

// Writes disk-like data to a file, a mebibyte at a time: the sample disk of
// scripts/run-main-job and the image that bench/run times. An image of
// 64 MiB and more has a disk's long runs; a smaller one short runs, so that it
// holds every kind.
//   brevel_make_disk_data SIZE_MIB OUT [SEED]
#include <cstdlib>
#include <fstream>
#include <iostream>

#include "disk_data.h"

int main(int argc, char** argv) {
    bool fine = argc == 3 || argc == 4;
    const auto number = [&fine](const char* text) {
        char* end = nullptr;
        const unsigned long value = std::strtoul(text, &end, 10);
        fine = fine && *text != '\0' && *end == '\0';
        return value;
    };
    const unsigned long mib = fine ? number(argv[1]) : 0;
    const unsigned long seed = argc == 4 ? number(argv[3]) : 1;
    if (!fine || mib == 0) {
        std::cerr << "usage: brevel_make_disk_data SIZE_MIB OUT [SEED]\n";
        return 2;
    }
    DiskData data(static_cast<unsigned>(seed),
                  mib < 64 ? DiskData::Runs::Short : DiskData::Runs::Long);
    std::ofstream out(argv[2], std::ios::binary | std::ios::trunc);
    Bytes block;
    for (unsigned long i = 0; i < mib && out; ++i) {
        block.clear();
        data.Append(1 << 20, block);
        out.write(reinterpret_cast<const char*>(block.data()),
                  static_cast<std::streamsize>(block.size()));
    }
    out.close();
    if (!out) {
        std::cerr << "brevel_make_disk_data: cannot write " << argv[2] << "\n";
        return 1;
    }
}

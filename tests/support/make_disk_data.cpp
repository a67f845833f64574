// Writes disk-like data to a file, a mebibyte at a time: the sample disk of
// scripts/run-main-job and the image that bench/run times. An image of
// 64 MiB and more has a disk's long runs; a smaller one short runs, so that it
// holds every kind.
//   brevel_make_disk_data SIZE_MIB OUT
#include <fstream>
#include <iostream>
#include <string>

#include "disk_data.h"

int main(int argc, char** argv) {
    const std::string size = argc == 3 ? argv[1] : "";
    if (size.empty() || size.size() > 7 || size.find_first_not_of("0123456789") != size.npos ||
        std::stoul(size) == 0) {
        std::cerr << "usage: brevel_make_disk_data SIZE_MIB OUT\n";
        return 2;
    }
    const unsigned long mib = std::stoul(size);
    DiskData data(1, mib < 64 ? DiskData::Runs::Short : DiskData::Runs::Long);
    std::ofstream out(argv[2], std::ios::binary | std::ios::trunc);
    for (unsigned long i = 0; i < mib && out; ++i) {
        Bytes block;
        data.Append(1 << 20, block);
        out.write(reinterpret_cast<const char*>(block.data()),
                  static_cast<std::streamsize>(block.size()));
    }
    out.close();
    if (!out) {
        std::cerr << "brevel_make_disk_data: cannot write " << argv[2] << "\n";
    }
    return out ? 0 : 1;
}

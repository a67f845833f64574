/*
 * Checks that disk numbers turn into \\.\PhysicalDriveN names and back, with the prefix read in
 * any case, and that malformed or foreign names parse to nothing.
 */
#include <gtest/gtest.h>

#include "base/path_text.h"
#include "disks/disk_access.h"
#include "disks/disk_enumeration.h"

namespace {

TEST(DiskPath, MakesAndParsesTheDeviceName) {
    EXPECT_EQ(MakeDiskPath(0), L"\\\\.\\PhysicalDrive0");
    EXPECT_EQ(MakeDiskPath(12), L"\\\\.\\PhysicalDrive12");
    EXPECT_EQ(ParseDiskPath(L"\\\\.\\PhysicalDrive12"), 12);
    EXPECT_EQ(ParseDiskPath(L"\\\\.\\PHYSICALDRIVE3"), 3);
    // 99999999999 does not fit an int, so it is rejected rather than wrapped.
    for (const wchar_t* other :
         {L"\\\\.\\PhysicalDrive", L"\\\\.\\PhysicalDrive-1", L"\\\\.\\PhysicalDrive1a",
          L"\\\\?\\PhysicalDrive1", L"\\\\.\\PhysicalDrive99999999999", L"/dev/sda"}) {
        EXPECT_EQ(ParseDiskPath(other), std::nullopt) << WideToUtf8(other);
    }
}

}  // namespace

/*
 * Turns the outcome of opening a disk into the message shown to the user. Success gives an empty
 * string, and a changed list gives kDiskListChanged. A missing disk gives its number, and a write
 * refused because the disk is busy names who holds it. Anything else gives the caller's couldNot
 * text followed by the system's reason.
 */
#include "engine/disk_open_text.h"

#include <cerrno>
#include <cstring>

#include "base/path_text.h"
#include "disks/disk_usage.h"

std::wstring DiskOpenFailureText(const DiskOpening& opening, const DiskIdentity& disk, DiskUse use,
                                 const wchar_t* couldNot) {
    switch (opening.error) {
        case DiskOpenError::None:
            return L"";
        case DiskOpenError::Changed:
            return kDiskListChanged;
        case DiskOpenError::NoSuchDisk:
            // A NoSuchDisk error for a disk that Known() accepts is reported as a changed list,
            // not as a wrong number.
            if (disk.Known()) {
                return kDiskListChanged;
            }
            return std::wstring(couldNot) + L": there is no disk " + std::to_wstring(disk.number) +
                   L" (see the disk list)";
        case DiskOpenError::System:
            break;
    }
    // Only a write refused with EBUSY names the disk's users; when none are found, the usual kinds
    // of holder are listed instead.
    if (opening.systemError == EBUSY && use == DiskUse::Write) {
        const std::string users = DescribeUsers(UsersOfDisk(disk));
        return Utf8ToWide(disk.node) + L" is in use and cannot be written" +
               (users.empty() ? std::wstring(L" (by a mount, swap, a RAID or device-mapper "
                                             L"holder, or another program)")
                              : L": " + Utf8ToWide(users)) +
               L". Unmount it first.";
    }
    return WithSystemReason(couldNot, opening.systemError);
}

std::wstring WithSystemReason(const wchar_t* message, int error) {
    // Zero means there is no system reason, so the message is returned as it is.
    if (error == 0) {
        return message;
    }
    return std::wstring(message) + L": " + Utf8ToWide(std::strerror(error));
}

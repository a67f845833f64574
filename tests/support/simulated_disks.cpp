/*
 * Stands in for the disk layer for its lifetime, serving in-memory disks keyed by number. A disk's
 * fields script faults: failing opens, sizes, reads at given offsets, limited writes and failing
 * flushes. They also record the opens, closes and read offsets the disk saw. Each open handle maps
 * to an OpenDisk with its disk, its position and whether it wrote. Every method that touches the
 * maps takes `mutex_` first.
 */
#include "simulated_disks.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "disks/disk_enumeration.h"

// Installs itself as the disk layer on construction and keeps the layer it replaced so the
// destructor can put it back.
SimulatedDisks::SimulatedDisks() : previous_(ReplaceDiskDevices(this)) {}

SimulatedDisks::~SimulatedDisks() {
    ReplaceDiskDevices(previous_);
}

// Replaces any disk already under that number. The minor number copies the disk number, which
// gives the node name `/dev/simN`.
SimulatedDisk& SimulatedDisks::Add(int number, std::vector<unsigned char> data) {
    std::lock_guard<std::mutex> lock(mutex_);
    auto& disk = disks_[number];
    disk = std::make_unique<SimulatedDisk>();
    disk->data = std::move(data);
    disk->minor = static_cast<unsigned>(number);
    return *disk;
}

void SimulatedDisks::Renumber(int from, int to) {
    std::lock_guard<std::mutex> lock(mutex_);
    // The same disk object moves to the new key, so open handles still reach it, and its minor
    // number and node name stay those of the old number.
    auto node = disks_.extract(from);
    node.key() = to;
    disks_.insert(std::move(node));
}

std::optional<DiskIdentity> SimulatedDisks::Describe(int number) {
    std::lock_guard<std::mutex> lock(mutex_);
    const auto found = disks_.find(number);
    if (found == disks_.end()) {
        return std::nullopt;
    }
    const SimulatedDisk& disk = *found->second;
    return DiskIdentity{number,       disk.major,
                        disk.minor,   static_cast<std::int64_t>(disk.data.size()),
                        disk.model,   "/dev/sim" + std::to_string(disk.minor),
                        disk.sequence};
}

// The disk number is given as 0. `at` throws for a handle that is not open.
std::optional<DiskIdentity> SimulatedDisks::Identify(DiskHandle handle) {
    std::lock_guard<std::mutex> lock(mutex_);
    const SimulatedDisk& disk = *handles_.at(handle).disk;
    return DiskIdentity{0,
                        disk.major,
                        disk.minor,
                        static_cast<std::int64_t>(disk.data.size()),
                        disk.model,
                        "/dev/sim" + std::to_string(disk.minor),
                        disk.sequence};
}

int SimulatedDisks::OpenHandles() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return static_cast<int>(handles_.size());
}

DiskHandle SimulatedDisks::Open(int number, DiskUse use, DiskOpenError& error, int& systemError) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!disks_.count(number)) {
        error = DiskOpenError::NoSuchDisk;
        return kInvalidDiskHandle;
    }
    SimulatedDisk* disk = disks_[number].get();
    // `openFails` fails every open with EIO and is checked first. `busy` stops only write opens,
    // with EBUSY.
    if (disk->openFails || (use == DiskUse::Write && disk->busy)) {
        error = DiskOpenError::System;
        systemError = disk->openFails ? EIO : EBUSY;
        return kInvalidDiskHandle;
    }
    ++disk->opens;
    // Handles are numbered in sequence and never reused.
    const DiskHandle handle = nextHandle_++;
    handles_[handle] = OpenDisk{disk, 0, false};
    return handle;
}

bool SimulatedDisks::Size(DiskHandle handle, std::int64_t& size) {
    std::lock_guard<std::mutex> lock(mutex_);
    const OpenDisk& open = handles_.at(handle);
    if (open.disk->sizeFails) {
        return false;
    }
    size = static_cast<std::int64_t>(open.disk->data.size());
    return true;
}

bool SimulatedDisks::LogicalBlockSize(DiskHandle handle, std::int32_t& size) {
    std::lock_guard<std::mutex> lock(mutex_);
    size = handles_.at(handle).disk->logicalBlockSize;
    // A block size of zero or less is reported as a failure.
    return size > 0;
}

bool SimulatedDisks::Seek(DiskHandle handle, std::int64_t offset) {
    std::lock_guard<std::mutex> lock(mutex_);
    // Any offset is accepted, even one past the end. Read and Write clamp it.
    handles_.at(handle).position = offset;
    return true;
}

bool SimulatedDisks::Read(DiskHandle handle, void* buffer, std::int32_t count, std::int32_t& got) {
    std::lock_guard<std::mutex> lock(mutex_);
    OpenDisk& open = handles_.at(handle);
    SimulatedDisk& disk = *open.disk;
    // The offset is recorded even when the read then fails.
    disk.readOffsets.push_back(open.position);
    got = 0;
    // A read fails when its range covers a listed offset. A positive count is used up one failure
    // at a time, a negative count fails forever, and zero is spent. On failure the position does
    // not move.
    for (auto& [offset, times] : disk.readFailures) {
        if (times != 0 && offset >= open.position && offset < open.position + count) {
            if (times > 0) {
                --times;
            }
            return false;
        }
    }
    const auto size = static_cast<std::int64_t>(disk.data.size());
    // With size 1000, position 900 and count 512, the read returns 100 bytes. Past the end it
    // returns 0, and the `min` below keeps the pointer within the data.
    std::int64_t length = std::clamp<std::int64_t>(size - open.position, 0, count);
    // A non-negative `firstSectorLength` shortens any read at offset 0 to that length.
    if (open.position == 0 && disk.firstSectorLength >= 0) {
        length = std::min<std::int64_t>(length, disk.firstSectorLength);
    }
    std::memcpy(buffer, disk.data.data() + std::min(open.position, size), length);
    open.position += length;
    got = static_cast<std::int32_t>(length);
    return true;
}

std::int32_t SimulatedDisks::Write(DiskHandle handle, const void* buffer, std::int32_t count) {
    std::lock_guard<std::mutex> lock(mutex_);
    OpenDisk& open = handles_.at(handle);
    SimulatedDisk& disk = *open.disk;
    std::int64_t end = static_cast<std::int64_t>(disk.data.size());
    // The limit clips writes: with limit 4096, position 4000 and count 512, the write returns 96.
    // The short count is the only sign of the clip.
    if (disk.writeLimit >= 0) {
        end = std::min(end, disk.writeLimit);
    }
    const std::int64_t length = std::clamp<std::int64_t>(end - open.position, 0, count);
    std::memcpy(disk.data.data() + std::min(open.position, end), buffer, length);
    open.position += length;
    // Marks both the handle and the disk as written, even when no byte fit.
    open.written = disk.written = true;
    return static_cast<std::int32_t>(length);
}

bool SimulatedDisks::Flush(DiskHandle handle) {
    std::lock_guard<std::mutex> lock(mutex_);
    const OpenDisk& open = handles_.at(handle);
    // A scripted flush failure shows only on a handle that wrote.
    return !(open.written && open.disk->flushFails);
}

bool SimulatedDisks::RereadPartitions(DiskHandle, int&) {
    return true;
}

bool SimulatedDisks::Close(DiskHandle handle) {
    std::lock_guard<std::mutex> lock(mutex_);
    // The entry is copied before it is erased so its disk pointer is still usable. Close reports
    // the same flush failure that Flush does.
    const OpenDisk open = handles_.at(handle);
    handles_.erase(handle);
    ++open.disk->closes;
    return !(open.written && open.disk->flushFails);
}

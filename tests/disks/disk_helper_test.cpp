// The disk helper run directly (as root, without pkexec), handing real loop
// devices to its caller, and what it refuses. Needs root and loop devices;
// those cases skip without them.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <functional>

#include "disks/disk_opener.h"
#include "loop_device.h"
#include "sysfs_tree.h"
#include "test_files.h"

namespace {

// The image behind each loop device is one MiB, so every read and write in these tests stays
// inside it.
constexpr std::size_t kDiskSize = 1 << 20;

// Built once on first call by a function-local static and shared by every test; the launcher list
// is empty and the helper path comes from the build definition.
const HelperDiskOpener& Helper() {
    static const HelperDiskOpener helper({}, BREVEL_DISK_HELPER_PATH);
    return helper;
}

// Uses pread at offset zero, so the descriptor's own position never matters, as after the pwrite
// in the first test; a short read fails through EXPECT, but the buffer is still returned for the
// comparison.
Bytes ReadThrough(int fd, std::size_t count) {
    Bytes bytes(count);
    EXPECT_EQ(::pread(fd, bytes.data(), count, 0), static_cast<ssize_t>(count));
    return bytes;
}

// A file system on the device, mounted for as long as the object lives.
class Mounted {
public:
    // Success is mount's exit status alone; its error output is discarded because a failed mount
    // only makes the caller skip.
    explicit Mounted(const std::string& node) {
        mounted_ = Shell("mount " + node + " " + Quoted(dir_.Path()) + " 2>/dev/null") == 0;
    }
    // Unmounts only what this object mounted; dir_ is destroyed after this body runs, so the
    // folder still exists for umount.
    ~Mounted() {
        if (mounted_) {
            Shell("umount " + Quoted(dir_.Path()));
        }
    }
    bool Ok() const { return mounted_; }

private:
    TempDir dir_;
    bool mounted_ = false;
};

// Each test starts from a fresh image file of kDiskSize bytes with known content, written before
// any loop device is set up over it.
class DiskHelper : public ::testing::Test {
protected:
    void SetUp() override { WriteFile(file_, data_); }

    TempDir dir_;
    // Initialised after dir_ because it is declared after it; swapping the two declarations would
    // build the path from an unconstructed folder.
    const std::filesystem::path file_ = dir_ / "disk.img";
    const Bytes data_ = MakeDiskData(kDiskSize, 5);
};

TEST_F(DiskHelper, HandsOverAWorkingDescriptorForEachAccess) {
    LoopDevice loop(file_);
    SKIP_UNLESS_READY(loop);
    {
        // Held only inside this block, so the read descriptor is closed before the write openings
        // below.
        HandedOverDisk disk = Helper().Open(loop.Node(), DiskUse::Read);
        ASSERT_EQ(disk.refusal, DiskOpenRefusal::None) << RefusalText(disk.refusal);
        EXPECT_EQ(ReadThrough(disk.fd.Get(), 4096), Prefix(data_, 4096));
        EXPECT_EQ(::write(disk.fd.Get(), "x", 1), -1) << "read access must not write";
        // Close-on-exec, so that it never leaks into programs the window starts.
        EXPECT_NE(::fcntl(disk.fd.Get(), F_GETFD) & FD_CLOEXEC, 0);
    }
    HandedOverDisk disk = Helper().Open(loop.Node(), DiskUse::Write);
    ASSERT_EQ(disk.refusal, DiskOpenRefusal::None) << RefusalText(disk.refusal);
    // One sector of a fixed byte pattern, written at offset zero and flushed before it is read
    // back through the same descriptor.
    const Bytes sector(512, 0xA5);
    ASSERT_EQ(::pwrite(disk.fd.Get(), sector.data(), sector.size(), 0), 512);
    ASSERT_EQ(::fsync(disk.fd.Get()), 0);
    EXPECT_EQ(ReadThrough(disk.fd.Get(), 512), sector);
    // While the window holds it for writing, nobody else opens it exclusively.
    EXPECT_EQ(Helper().Open(loop.Node(), DiskUse::Write).refusal, DiskOpenRefusal::InUse);
}

TEST_F(DiskHelper, RefusesWhatIsNotAWholeDisk) {
    LoopDevice loop(file_);
    SKIP_UNLESS_READY(loop);
    // A symbolic link to the real loop node: a name that leads to a disk must still be refused.
    const std::filesystem::path link = dir_ / "link";
    std::filesystem::create_symlink(loop.Node(), link);
    const struct {
        std::string path;
        DiskOpenRefusal refusal;
    } cases[] = {
        {file_.string(), DiskOpenRefusal::NotADisk},  // the image file itself
        {link.string(), DiskOpenRefusal::NotADisk},   // a link to the disk
        {"/dev/null", DiskOpenRefusal::NotADisk},     // a character device
        {(dir_ / "missing").string(), DiskOpenRefusal::NotADisk},
        {dir_.Path().string(), DiskOpenRefusal::NotADisk},  // a folder
    };
    // Each row is tried for reading and for writing; each must give its refusal and no descriptor,
    // so a missing path is not told apart from a folder or a wrong kind of device.
    for (const auto& row : cases) {
        for (DiskUse access : {DiskUse::Read, DiskUse::Write}) {
            SCOPED_TRACE(row.path);
            const HandedOverDisk disk = Helper().Open(row.path, access);
            EXPECT_EQ(disk.refusal, row.refusal) << RefusalText(disk.refusal);
            EXPECT_FALSE(disk.fd.IsOpen());
        }
    }
}

TEST_F(DiskHelper, RefusesToWriteAMountedDiskButReadsIt) {
    if (FindProgram("mkfs.ext2").empty()) {
        GTEST_SKIP() << "mkfs.ext2 (e2fsprogs) is not installed";
    }
    // Formats the image file itself before the loop device exists; -F lets mkfs work on a regular
    // file, and -q with the redirect keeps its output out of the log.
    ASSERT_EQ(Shell("mkfs.ext2 -q -F " + Quoted(file_) + " >/dev/null 2>&1"), 0);
    LoopDevice loop(file_);
    SKIP_UNLESS_READY(loop);
    // Declared after the loop device, so it is destroyed first: the file system is unmounted
    // before the loop device goes away.
    const Mounted mount(loop.Node());
    if (!mount.Ok()) {
        GTEST_SKIP() << "cannot mount " << loop.Node() << " here";
    }
    EXPECT_EQ(Helper().Open(loop.Node(), DiskUse::Write).refusal, DiskOpenRefusal::InUse);
    const HandedOverDisk disk = Helper().Open(loop.Node(), DiskUse::Read);
    ASSERT_EQ(disk.refusal, DiskOpenRefusal::None);
    // The read opening must be read-only on the descriptor itself, checked through the access-mode
    // bits of its status flags.
    EXPECT_EQ(::fcntl(disk.fd.Get(), F_GETFL) & O_ACCMODE, O_RDONLY);
}

TEST_F(DiskHelper, AWriteProtectedDiskIsOpenedForReading) {
    // The loop device itself is made read-only, so the refusal below comes from the device, not
    // from the image file.
    LoopDevice loop(file_, LoopDevice::Access::ReadOnly);
    SKIP_UNLESS_READY(loop);
    EXPECT_EQ(Helper().Open(loop.Node(), DiskUse::Write).refusal, DiskOpenRefusal::ReadOnly);
    const HandedOverDisk disk = Helper().Open(loop.Node(), DiskUse::Read);
    ASSERT_EQ(disk.refusal, DiskOpenRefusal::None);
    EXPECT_EQ(ReadThrough(disk.fd.Get(), 512), Prefix(data_, 512));
}

// The whole-disk rule by device number, against canned sysfs trees: the same
// real device is a disk, a partition, or neither, as the tree says.
TEST_F(DiskHelper, TheEnumerationDecidesWhatAWholeDiskIs) {
    LoopDevice loop(file_);
    SKIP_UNLESS_READY(loop);
    // The trees below are keyed on the real node's major and minor numbers, because matching goes
    // by device number.
    struct stat status {};
    ASSERT_EQ(::stat(loop.Node().c_str(), &status), 0);
    // Joined as major:minor, with a newline added below, the form a sysfs dev file holds.
    const std::string number =
        std::to_string(::major(status.st_rdev)) + ":" + std::to_string(::minor(status.st_rdev));
    const std::string name = std::filesystem::path(loop.Node()).filename();

    SysfsTree disk;
    // 2048 sectors of 512 bytes make the entry's size equal kDiskSize; the backing-file entry
    // marks a bound loop device.
    disk.Add({.name = name, .dev = number + "\n", .sectors = "2048\n", .backingFile = "/x\n"});
    SysfsTree partition;
    partition.Add({.name = "sdz1", .dev = number + "\n", .sectors = "2048\n", .isPartition = true});
    // sysfs reaches a device by number through dev/block/major:minor, a link into the devices
    // tree; here the link leads to sdz1, so a lookup by the real node's number lands on the
    // partition.
    std::filesystem::create_directories(std::filesystem::path(partition.Root()) / "dev/block");
    std::filesystem::create_directory_symlink(
        "../../devices/virtual/block/sdz1",
        std::filesystem::path(partition.Root()) / "dev/block" / number);
    SysfsTree unbound;  // a loop device without a file is no disk
    unbound.Add({.name = name, .dev = number + "\n"});

    const struct {
        const SysfsTree& tree;
        DiskOpenRefusal refusal;
    } cases[] = {
        {disk, DiskOpenRefusal::None},
        {partition, DiskOpenRefusal::Partition},
        {unbound, DiskOpenRefusal::NotADisk},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(RefusalText(row.refusal));
        // Called in this process with the tree's root in place of the real sysfs, so only the tree
        // differs between rows while the same real node is opened each time.
        const HandedOverDisk opened = OpenWholeDisk(loop.Node(), DiskUse::Read, row.tree.Root());
        EXPECT_EQ(opened.refusal, row.refusal);
        // A descriptor comes back exactly when nothing was refused.
        EXPECT_EQ(opened.fd.IsOpen(), row.refusal == DiskOpenRefusal::None);
    }
}

// What the caller makes of a launcher that never gets to the helper.
TEST(DiskHelperLauncher, NoAnswerIsNoHelperAndPkexecsRefusalIsNotAuthorised) {
    // No launcher here reaches a helper: one cannot be started, exits 126 and 127 both count as
    // not authorised, and a clean exit that sends nothing still counts as no helper.
    const struct {
        std::vector<std::string> launcher;
        DiskOpenRefusal refusal;
    } cases[] = {
        {{"/nonexistent/pkexec"}, DiskOpenRefusal::NoHelper},
        {{"/bin/sh", "-c", "exit 126"}, DiskOpenRefusal::NotAuthorised},  // dialog dismissed
        {{"/bin/sh", "-c", "exit 127"}, DiskOpenRefusal::NotAuthorised},  // not authorised
        {{"/bin/sh", "-c", "exit 0"}, DiskOpenRefusal::NoHelper},
    };
    for (const auto& row : cases) {
        // The last launcher argument tells the rows apart in the trace.
        SCOPED_TRACE(row.launcher.back());
        // The path does not matter, since no helper ever runs to look at it.
        const HandedOverDisk disk = HelperDiskOpener(row.launcher, BREVEL_DISK_HELPER_PATH)
                                        .Open("/dev/null", DiskUse::Read);
        EXPECT_EQ(disk.refusal, row.refusal);
    }
}

// The hand-over itself: a malformed message is never taken for a disk.
TEST(DiskHandover, OnlyAWholeMessageCounts) {
    // One hand-over: the lambda writes into one end of a socket pair, that end is closed, and the
    // answer is read from the other end.
    const auto exchange = [](const std::function<void(int)>& send) {
        int ends[2];
        EXPECT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends), 0);
        UniqueFd ours(ends[0]);
        {
            // Closed at the end of this block, before the receive, so the reader meets the end of
            // the stream instead of waiting for more bytes.
            UniqueFd theirs(ends[1]);
            send(theirs.Get());
        }
        return ReceiveOpenedDisk(ours.Get()).refusal;
    };
    // Nothing sent at all reads as no helper.
    EXPECT_EQ(exchange([](int) {}), DiskOpenRefusal::NoHelper);
    EXPECT_EQ(exchange([](int s) { EXPECT_EQ(::write(s, "\x09", 1), 1); }),
              DiskOpenRefusal::NoHelper);  // no such answer
    // "Open" without a descriptor.
    EXPECT_EQ(exchange([](int s) { EXPECT_EQ(::write(s, "\0", 1), 1); }),
              DiskOpenRefusal::NoHelper);
    // A refusal sent through SendOpenedDisk arrives intact with no descriptor attached.
    EXPECT_EQ(exchange([](int s) {
                  EXPECT_TRUE(SendOpenedDisk(s, {UniqueFd(), DiskOpenRefusal::Partition}));
              }),
              DiskOpenRefusal::Partition);
}

// Advice is empty as root, or with both pkexec and the helper; otherwise it names what is missing,
// mentions root, and keeps every line within 45 characters.
TEST(DiskAccessAdvice, SaysWhatIsMissingOnlyWhenDisksCannotBeReached) {
    const struct {
        DiskAccessWays ways;
        const char* mentions;  // nullptr: no advice
    } cases[] = {
        {{.root = true}, nullptr},
        {{.pkexec = true, .helper = true}, nullptr},
        {{.helper = true}, "package pkexec"},
        {{}, "package pkexec"},
        {{.pkexec = true}, "brevel-disk-helper is not\ninstalled"},
    };
    for (const auto& row : cases) {
        const std::string advice = DiskAccessAdvice(row.ways);
        if (row.mentions == nullptr) {
            EXPECT_EQ(advice, "");
        } else {
            EXPECT_NE(advice.find(row.mentions), std::string::npos) << advice;
            EXPECT_NE(advice.find("root"), std::string::npos) << advice;
            // The log pane does not wrap: short lines.
            for (std::size_t start = 0, end = 0; start < advice.size(); start = end + 1) {
                // end is the next newline or the text's end, and the loop header moves start past
                // it; for "ab\ncd" the lines are [0,2) and [3,5).
                end = std::min(advice.find('\n', start), advice.size());
                EXPECT_LE(end - start, 45u) << advice.substr(start, end - start);
            }
        }
    }
}
}  // namespace

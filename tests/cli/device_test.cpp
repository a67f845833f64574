// brevel-cli on real block devices: loop devices over files, and a loop
// device over our FUSE file system for unreadable sectors. The questions are
// answered through a pseudo-terminal as a user would, or by the options
// without one. Needs root, loop devices and FUSE; skips without.
#include <memory>

#include "base/path_text.h"
#include "cli_fixture.h"
#include "faulty_disk.h"
#include "loop_device.h"

namespace {

using Disks = CliTest;

// A loop device over a 2 MiB + 512 byte image must appear in --list-disks. Its row is found by the
// device path and checked for the disk number at its start and for the size, path and node in that
// order.
TEST_F(Disks, ListDisksShowsALoopDevice) {
    WriteFile(In("disk.img"), MakeDiskData(2 * kMiB + 512, 2));
    LoopDevice loop(In("disk.img"));
    SKIP_UNLESS_READY(loop);
    const CliResult run = Run({"--list-disks"});
    EXPECT_EQ(run.status, 0) << run.err;
    // rfind at position 0 works as a starts-with test: the output must open with the header.
    EXPECT_EQ(run.out.rfind("Disk ", 0), 0u) << run.out;  // the header
    const std::string path = WideToUtf8(loop.DiskPath());
    const std::size_t at = run.out.find(path);
    ASSERT_NE(at, std::string::npos) << run.out;
    // Cuts out the one row that holds the path; on the first line rfind gives npos, and npos + 1
    // wraps to 0.
    const std::size_t begin = run.out.rfind('\n', at) + 1;
    const std::string row = run.out.substr(begin, run.out.find('\n', at) - begin);
    EXPECT_EQ(row.rfind("Disk " + std::to_string(loop.Number()) + " ", 0), 0u) << row;
    // 2 * kMiB + 512 is 2097664, the size in bytes, followed by the path and the node, each after
    // two spaces.
    EXPECT_NE(row.find(" 2097664  " + path + "  " + loop.Node()), std::string::npos) << row;
}

// Saves one disk twice: named by its node and compressed with gzip, then as disk:N in raw form.
// Both copies and the untouched source are checked, and then two other names for that same disk
// must be refused as a target.
TEST_F(Disks, ADeviceNodeAndADiskNumberNameTheSameDisk) {
    const Bytes data = MakeDiskData(2 * kMiB + 512, 3);
    WriteFile(In("disk.img"), data);
    LoopDevice loop(In("disk.img"));
    SKIP_UNLESS_READY(loop);
    const std::string path = WideToUtf8(loop.DiskPath());

    const CliResult saved = Run({"--level", "6", loop.Node(), "saved.dsk.gz"});
    EXPECT_EQ(saved.status, 0) << saved.err;
    EXPECT_EQ(saved.out.rfind("Source: " + loop.Node() + "\nTarget: saved.dsk.gz\n", 0), 0u)
        << saved.out;
    // 26 is the length of the last line together with the newline before it, so the output must
    // end with exactly that line.
    EXPECT_EQ(saved.out.substr(saved.out.size() - 26), "\nImage creation finished.\n");
    // gzip unpacks the saved image so that it can be compared with the data byte for byte.
    ASSERT_EQ(Shell("gzip -dc " + InShell("saved.dsk.gz") + " > " + InShell("unpacked")), 0);
    EXPECT_EQ(DescribeDifference(ReadFile(In("unpacked")), data), "");

    const CliResult raw = Run({"disk:" + std::to_string(loop.Number()), "saved.dsk"});
    EXPECT_EQ(raw.status, 0) << raw.err;
    EXPECT_EQ(DescribeDifference(ReadFile(In("saved.dsk")), data), "");
    EXPECT_EQ(DescribeDifference(ReadFile(In("disk.img")), data), "") << "source changed";

    // The same disk under two names is one disk; a link to the node names it too.
    std::filesystem::create_symlink(loop.Node(), In("link"));
    // The disk number with a leading zero, in the \\.\PhysicalDriveN form, must resolve to the
    // same disk as disk:N.
    const std::string zeroPadded = "\\\\.\\PhysicalDrive0" + std::to_string(loop.Number());
    for (const std::string& other : {zeroPadded, In("link").string()}) {
        const CliResult same = Run({"--yes", "disk:" + std::to_string(loop.Number()), other});
        // Each name is refused with status 1 and this exact error; the check after the loop
        // confirms that the source file was not written.
        EXPECT_EQ(same.status, 1);
        EXPECT_EQ(same.err, "Error: Specified source and target are the same\n");
    }
    EXPECT_EQ(DescribeDifference(ReadFile(In("disk.img")), data), "");
}

// An image is written only onto a target whose first sector is empty. The first write goes onto an
// all-zero loop device, and the second must then be refused.
TEST_F(Disks, WritesAnImageOntoAnEmptyDiskOnly) {
    Bytes data = MakeDiskData(2 * kMiB + 512, 4);
    // Setting byte 510 to a nonzero value makes the image's first sector non-empty, so after the
    // first write the target's first sector is no longer empty.
    data[510] = 0x55;  // a first sector that is not empty
    WriteFile(In("image.dsk"), data);
    WriteFile(In("target.img"), Bytes(3 * kMiB, 0));
    LoopDevice target(In("target.img"));
    SKIP_UNLESS_READY(target);

    // The 3 * kMiB target prints as 3.00 MB in the confirmation.
    const std::string question = "Confirm: All data on Disk " + std::to_string(target.Number()) +
                                 " (" + target.Node() + ", 3.00 MB) will be destroyed. Continue? " +
                                 "[y/N] ";
    // Without --yes and without a terminal the question is answered n: status 1, and the target
    // stays all zeros.
    const CliResult refused = Run({"image.dsk", target.Node()});
    EXPECT_EQ(refused.status, 1);
    EXPECT_EQ(refused.err, question + "n (no terminal to ask; --yes answers y)\n");
    EXPECT_EQ(DescribeDifference(ReadFile(In("target.img")), Bytes(3 * kMiB, 0)), "");

    const CliResult written = Run({"--yes", "image.dsk", target.Node()});
    EXPECT_EQ(written.status, 0) << written.err;
    EXPECT_NE(written.out.find("\nImage writing finished. The drive may now be removed.\n"),
              std::string::npos)
        << written.out;
    // The 2 MiB + 512 byte image covers only the start of the 3 MiB target; the rest keeps its
    // zeros.
    Bytes expected = data;
    expected.resize(3 * kMiB, 0);
    EXPECT_EQ(DescribeDifference(ReadFile(In("target.img")), expected), "");

    // Now its first sector holds data.
    const CliResult again = Run({"--yes", "image.dsk", target.Node()});
    EXPECT_EQ(again.status, 1);
    // The refusal names the commands that clear the disk, with the node quoted in each.
    EXPECT_EQ(again.err, "Error: First sector of the target drive " + target.Node() +
                             " must be empty. To erase the disk, run 'wipefs --all " +
                             target.Node() + "' and then 'dd if=/dev/zero of=" + target.Node() +
                             " bs=1M count=1' (both destroy its data).\n");
}

// A fresh ext4 file system on the loop device is mounted. Writing to it must be refused with the
// mount point named, and e2fsck must then find the file system intact.
TEST_F(Disks, AMountedDiskIsRefusedWithItsMountPointAndStaysIntact) {
    WriteFile(In("image.dsk"), MakeDiskData(kMiB, 4));
    WriteFile(In("target.img"), Bytes(16 * kMiB, 0));
    if (Shell("mkfs.ext4 -q -F " + InShell("target.img") + " >/dev/null 2>&1") != 0) {
        GTEST_SKIP() << "mkfs.ext4 is not installed";
    }
    LoopDevice target(In("target.img"));
    SKIP_UNLESS_READY(target);
    std::filesystem::create_directory(In("mnt"));
    ASSERT_EQ(Shell("mount " + Quoted(target.Node()) + " " + InShell("mnt")), 0);
    const CliResult refused = Run({"--yes", "image.dsk", target.Node()});
    // The unmount comes right after the run, so that e2fsck below checks an unmounted file system.
    EXPECT_EQ(Shell("umount " + InShell("mnt")), 0);
    EXPECT_EQ(refused.status, 1);
    EXPECT_EQ(refused.err, "Error: " + target.Node() +
                               " is in use and cannot be written: " + target.Node() +
                               " is mounted on " + In("mnt").string() + ". Unmount it first.\n");
    // -n opens the file system read-only and answers no to every repair; status 0 means no errors
    // were found.
    EXPECT_EQ(Shell("e2fsck -n -f " + InShell("target.img") + " >/dev/null 2>&1"), 0);
}

// The chosen device is detached while the confirmation waits, and another is attached that may
// take its node and number. The yes must then be refused because the disk list changed, and
// neither backing file may be written.
TEST_F(Disks, ADiskReplacedWhileTheQuestionWaitsIsNotWritten) {
    WriteFile(In("image.dsk"), MakeDiskData(kMiB, 4));
    WriteFile(In("chosen.img"), Bytes(2 * kMiB, 0));
    WriteFile(In("other.img"), Bytes(3 * kMiB, 0));
    // It is held by unique_ptr so that reset can detach it in the middle of the test.
    auto chosen = std::make_unique<LoopDevice>(In("chosen.img"));
    SKIP_UNLESS_READY(*chosen);
    const std::string node = chosen->Node();
    PtySession session(env, {"image.dsk", node});
    ASSERT_TRUE(session.WaitFor("will be destroyed. Continue? [y/N] ")) << session.Output();
    // The device goes and another takes its place, and its number.
    chosen.reset();
    LoopDevice other(In("other.img"));
    SKIP_UNLESS_READY(other);
    session.Type("y");
    EXPECT_EQ(session.Finish(), 1);
    EXPECT_NE(session.Output().find("The disk list has changed; choose the disk again."),
              std::string::npos)
        << session.Output() << " (the new device is " << other.Node() << ", was " << node << ")";
    EXPECT_EQ(DescribeDifference(ReadFile(In("other.img")), Bytes(3 * kMiB, 0)), "");
    EXPECT_EQ(DescribeDifference(ReadFile(In("chosen.img")), Bytes(2 * kMiB, 0)), "");
}

// A source image a mebibyte larger than the empty target disk.
class Truncate : public CliTest {
protected:
    // Writes the 3 MiB image and attaches an all-zero 2 MiB target; every test of the suite is
    // skipped when the loop device is not ready.
    void SetUp() override {
        WriteFile(In("image.dsk"), data);
        WriteFile(In("target.img"), Bytes(2 * kMiB, 0));
        target = std::make_unique<LoopDevice>(In("target.img"));
        SKIP_UNLESS_READY(*target);
    }
    // Detaches the device before the temporary folder holding its backing file is removed.
    void TearDown() override { target.reset(); }

    std::string TargetChange() const {
        return DescribeDifference(ReadFile(In("target.img")), Bytes(2 * kMiB, 0));
    }

    // 3 * kMiB against the 2 MiB target leaves 1 MiB over: the 1.00 MB in the question and the
    // 1048576 bytes in done.
    const Bytes data = MakeDiskData(3 * kMiB, 5);
    std::unique_ptr<LoopDevice> target;
    const std::string question =
        "Truncate: Source is 1.00 MB larger than the target drive. Do you want to continue "
        "anyway? [y/N] ";
    std::string Confirmation() const {
        return "Confirm: All data on Disk " + std::to_string(target->Number()) + " (" +
               target->Node() + ", 2.00 MB) will be destroyed. Continue? [y/N] ";
    }
    // Agreed to: the copy completes with what fits.
    const std::string done =
        "\nImage writing finished. The drive may now be removed. The last 1048576 bytes of the "
        "source did not fit on the target and were not copied.\n";
};

TEST_F(Truncate, NoOrEnterOnTheTerminalLeavesTheDiskAlone) {
    // n and a bare Enter both refuse, since the default is N. No copy starts, so no Start Time
    // line appears.
    for (const std::string answer : {"n", ""}) {
        SCOPED_TRACE("answer '" + answer + "'");
        PtySession session(env, {"image.dsk", target->Node()});
        ASSERT_TRUE(session.WaitFor(question)) << session.Output();
        session.Type(answer);
        EXPECT_EQ(session.Finish(), 1);
        EXPECT_EQ(session.Output().find("Start Time"), std::string::npos) << session.Output();
        EXPECT_EQ(TargetChange(), "");
    }
}

TEST_F(Truncate, YesOnTheTerminalCopiesWhatFitsAndSaysWhatWasLeftOut) {
    PtySession session(env, {"image.dsk", target->Node()});
    ASSERT_TRUE(session.WaitFor(question)) << session.Output();
    // An answer that is neither y nor n makes the same question come again.
    session.Type("maybe");  // asked again
    ASSERT_TRUE(session.WaitFor(question)) << session.Output();
    session.Type("y");
    // After the truncate question, the usual confirmation still follows and needs its own y.
    ASSERT_TRUE(session.WaitFor(Confirmation())) << session.Output();
    session.Type("y");
    EXPECT_EQ(session.Finish(), 0);
    EXPECT_NE(session.Output().find(done), std::string::npos) << session.Output();
    // 2097152 is 2 * kMiB, all that the target holds.
    EXPECT_NE(session.Output().find("\nCopied Bytes: 2097152\n"), std::string::npos);
    EXPECT_EQ(DescribeDifference(ReadFile(In("target.img")), Prefix(data, 2 * kMiB)), "");
}

TEST_F(Truncate, WithoutATerminalOnlyYesContinues) {
    const CliResult refused = Run({"image.dsk", target->Node()});
    EXPECT_EQ(refused.status, 1);
    EXPECT_EQ(refused.err, question + "n (no terminal to ask; --yes answers y)\n");
    EXPECT_EQ(TargetChange(), "");

    const CliResult forced = Run({"--yes", "image.dsk", target->Node()});
    EXPECT_EQ(forced.status, 0);
    // --yes answers both questions, and each answer is echoed on standard error after the question
    // as y (--yes).
    EXPECT_EQ(forced.err, question + "y (--yes)\n" + Confirmation() + "y (--yes)\n");
    EXPECT_NE(forced.out.find(done), std::string::npos) << forced.out;
    EXPECT_NE(forced.out.find("Start Time: "), std::string::npos) << forced.out;
    EXPECT_EQ(DescribeDifference(ReadFile(In("target.img")), Prefix(data, 2 * kMiB)), "");
}

// A disk whose second mebibyte starts with an unreadable page.
class ReadError : public CliTest {
protected:
    void SetUp() override {
        WriteFile(In("disk.img"), data);
        // The page of 4096 bytes at offset kMiB is the one that cannot be read.
        disk = std::make_unique<FaultyDisk>(In("disk.img"), kMiB, 4096);
        SKIP_UNLESS_READY(*disk);
        path = WideToUtf8(disk->DiskPath());
    }
    void TearDown() override { disk.reset(); }

    // Only the unreadable page becomes zeros.
    Bytes WithZeroedPage() const {
        Bytes expected = data;
        std::fill_n(expected.begin() + kMiB, 4096, 0);
        return expected;
    }

    // 3 MiB + 7 * 512, or 3584 bytes, so the size is not a whole number of mebibytes.
    const Bytes data = MakeDiskData(3 * kMiB + 512 * 7, 6);
    std::unique_ptr<FaultyDisk> disk;
    std::string path;
    const std::string question = "Error: A read error occured. Abort, retry or ignore? [a/R/i] ";
};

TEST_F(ReadError, EnterRetriesAndIgnoreWritesZerosInItsPlace) {
    PtySession session(env, {path, "saved.dsk"});
    ASSERT_TRUE(session.WaitFor(question)) << session.Output();
    // An empty answer takes the default R: the read is tried again, fails again, and the question
    // comes back.
    session.Type("");
    ASSERT_TRUE(session.WaitFor(question)) << session.Output();
    session.Type("i");
    EXPECT_EQ(session.Finish(), 0);
    const std::string output = session.Output();
    EXPECT_NE(output.find("\nRetry at position 1048576\n"), std::string::npos) << output;
    // Ignore skips exactly the 4096-byte page at 1048576, and zeros take its place in the image.
    EXPECT_NE(output.find("Skipped 4096 bytes at position 1048576\n"), std::string::npos) << output;
    EXPECT_NE(output.find("\nImage creation finished. But 4.00 KB (4096 bytes) of the source "
                          "could not be read and were written as zeros, the first at position "
                          "1048576.\n"),
              std::string::npos)
        << output;
    EXPECT_EQ(DescribeDifference(ReadFile(In("saved.dsk")), WithZeroedPage()), "");
}

TEST_F(ReadError, AbortOnTheTerminalEndsWithStatusThree) {
    PtySession session(env, {path, "saved.dsk"});
    ASSERT_TRUE(session.WaitFor(question)) << session.Output();
    // The word abort is accepted. The job ends with status 3, and the image holds only the first
    // mebibyte, which was read before the bad page.
    session.Type("abort");
    EXPECT_EQ(session.Finish(), 3);
    EXPECT_NE(session.Output().find("\nCancelled due to read error\n"), std::string::npos)
        << session.Output();
    EXPECT_EQ(DescribeDifference(ReadFile(In("saved.dsk")), Prefix(data, kMiB)), "");
}

// Without a terminal --on-read-error gives the answer, and without the option that answer is
// abort.
TEST_F(ReadError, WithoutATerminalThePolicyAnswers) {
    const CliResult aborted = Run({path, "a.dsk"});
    EXPECT_EQ(aborted.status, 3);
    EXPECT_EQ(aborted.err, question + "abort (no terminal to ask; see --on-read-error)\n");
    EXPECT_NE(aborted.out.find("\nCancelled due to read error\n"), std::string::npos);

    const CliResult ignored = Run({"--on-read-error", "ignore", path, "b.dsk"});
    EXPECT_EQ(ignored.status, 0);
    EXPECT_EQ(ignored.err, question + "ignore (--on-read-error ignore)\n");
    EXPECT_EQ(DescribeDifference(ReadFile(In("b.dsk")), WithZeroedPage()), "");
}

// retry answers the question three times; the fourth time the job gives up with abort and status
// 3.
TEST_F(ReadError, RetryWithoutATerminalGivesUpAfterThreeRetries) {
    const CliResult run = Run({"--on-read-error", "retry", path, "c.dsk"});
    EXPECT_EQ(run.status, 3);
    const std::string retry = question + "retry (--on-read-error retry)\n";
    EXPECT_EQ(run.err, retry + retry + retry + question +
                           "abort (--on-read-error retry: 3 retries of this block failed)\n");
    // Only the mebibyte read before the bad page reached the image.
    EXPECT_EQ(DescribeDifference(ReadFile(In("c.dsk")), Prefix(data, kMiB)), "");
}

}  // namespace

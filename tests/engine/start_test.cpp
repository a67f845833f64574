// Opening a job: Start's messages, their order, the target's folder, and what
// a task that did not start still holds.
#include <gtest/gtest.h>

#include "simulated_disks.h"
#include "task_runner.h"
#include "test_files.h"

namespace {

// Builds a job whose source is always a physical disk. Only a PhysicalDisk target goes through
// DiskEndpoint; any other kind is built directly with the given kind, the compressed flag off and
// CompressionMethod::None. Level 6 differs from the default of 10 checked in StartsEmpty.
CloneJob DiskJob(const std::wstring& source, const std::wstring& target, EndpointKind targetKind) {
    CloneJob job;
    job.source = DiskEndpoint(source);
    job.target = targetKind == EndpointKind::PhysicalDisk
                     ? DiskEndpoint(target)
                     : Endpoint{target, targetKind, false, CompressionMethod::None};
    job.level = 6;
    return job;
}

// A fresh task holds no open disks, no copy thread, no hashes and no read-error answer. A default
// job reads from an image file, and both sizes start at -1.
TEST(Task, StartsEmpty) {
    CCloneTask task;
    EXPECT_FALSE(task.finished);
    EXPECT_EQ(task.position, 0);
    EXPECT_FALSE(task.sourceDisk.IsOpen());
    EXPECT_FALSE(task.targetDisk.IsOpen());
    EXPECT_EQ(task.copyThread, nullptr);
    EXPECT_TRUE(task.blockHashes.empty());
    EXPECT_EQ(task.readErrorAnswer, ReadErrorAnswer::None);

    const CloneJob job;
    EXPECT_EQ(job.source.kind, EndpointKind::ImageFile);
    EXPECT_EQ(job.target.method, CompressionMethod::None);
    EXPECT_EQ(job.level, 10);
    EXPECT_EQ(job.sourceSize, -1);
    EXPECT_EQ(job.targetSize, -1);
}

// The result is finishTime minus startTime in whole seconds: equal stamps give 0, and 4723 - 1000
// gives 3723.
TEST(Task, ElapsedSecondsTruncates) {
    CCloneTask task;
    task.startTime = 1000;
    task.finishTime = 1000;
    EXPECT_EQ(task.ElapsedSeconds(), 0);
    task.finishTime = 4723;
    EXPECT_EQ(task.ElapsedSeconds(), 3723);
}

// No disk was added, so disk 0 and disk 1 are both missing, yet the message names only the source.
// The image case shows the same order.
TEST(Start, NamesTheSourceFirstWhenBothFail) {
    SimulatedDisks disks;
    TempDir dir;
    CCloneTask a;
    EXPECT_EQ(a.Start(DiskJob(MakeDiskPath(0), MakeDiskPath(1), EndpointKind::PhysicalDisk)),
              L"Could not open source drive: there is no disk 0 (see the disk list)");
    CCloneTask b;
    EXPECT_EQ(b.Start(ImageJob(Wide(dir / "missing.dsk"), CompressionMethod::None,
                               Wide(dir / "no" / "such"), CompressionMethod::Gzip)),
              L"Could not open source image: No such file or directory");
    // The source failed first, so the nonexistent target folders were never created.
    EXPECT_FALSE(std::filesystem::exists(dir / "no"));  // the target was not touched
}

// Every source here opens, so each message comes from the target step.
TEST(Start, TargetMessages) {
    SimulatedDisks disks;
    disks.Add(0, Bytes(4096, 1));
    TempDir dir;
    WriteFile(dir / "in.dsk", Bytes(10, 1));
    WriteFile(dir / "file", Bytes(1, 0));

    CCloneTask disk;
    EXPECT_EQ(disk.Start(DiskJob(MakeDiskPath(0), MakeDiskPath(7), EndpointKind::PhysicalDisk)),
              L"Could not open target drive: there is no disk 7 (see the disk list)");
    // The source that opened before the target failed stays open in the task after Start returns
    // its error.
    EXPECT_TRUE(disk.sourceDisk.IsOpen());  // held until the task goes

    CCloneTask folder;
    // "file" is a regular file, so creating a folder beneath it fails with the system's "Not a
    // directory" text.
    EXPECT_EQ(folder.Start(ImageJob(Wide(dir / "in.dsk"), CompressionMethod::None,
                                    Wide(dir / "file" / "x.dsk"), CompressionMethod::None)),
              L"Could not create target directory: Not a directory");

    // A folder where the file should be cannot be created or truncated.
    std::filesystem::create_directory(dir / "taken.dsk");
    CCloneTask image;
    EXPECT_EQ(image.Start(ImageJob(Wide(dir / "in.dsk"), CompressionMethod::None,
                                   Wide(dir / "taken.dsk"), CompressionMethod::None)),
              L"Could not create target image: Is a directory");
    // When the target image cannot be made, the source image stays open and no copy thread is
    // started.
    EXPECT_TRUE(image.sourceImage.IsOpen());
    EXPECT_EQ(image.copyThread, nullptr);
}

// The failed task holds one handle, on source disk 0. Leaving the scope destroys the task, which
// closes that handle exactly once.
TEST(Start, FailedTaskReleasesWhatItOpened) {
    SimulatedDisks disks;
    disks.Add(0, Bytes(4096, 1));
    {
        CCloneTask task;
        task.Start(DiskJob(MakeDiskPath(0), MakeDiskPath(9), EndpointKind::PhysicalDisk));
        EXPECT_EQ(disks.OpenHandles(), 1);
    }
    EXPECT_EQ(disks.OpenHandles(), 0);
    EXPECT_EQ(disks.Disk(0).closes, 1);
}

// Both missing folders, one and two, are created. This image job uses a 1048576-byte (1 MiB)
// block, and its gzip output passes gzip -t.
TEST(Start, CreatesMissingFoldersOfTheTarget) {
    TempDir dir;
    WriteFile(dir / "in.dsk", MakeDiskData(5000));
    const auto target = dir / "one" / "two" / "out.dsk.gz";
    RunResult run = RunJob(ImageJob(Wide(dir / "in.dsk"), CompressionMethod::None, Wide(target),
                                    CompressionMethod::Gzip));
    ASSERT_EQ(run.startMessage, L"");
    EXPECT_EQ(run.task->blockSize, 1048576);
    EXPECT_TRUE(std::filesystem::is_regular_file(target));
    EXPECT_EQ(Shell("gzip -t " + Quoted(target)), 0);
}

TEST(Start, TargetWithoutFolderLandsInTheWorkingDirectory) {
    TempDir dir;
    WriteFile(dir / "in.dsk", MakeDiskData(3000));
    const auto previous = std::filesystem::current_path();
    // A bare file name resolves against the working directory. It is switched back straight after
    // RunJob, so a failing assertion cannot leave later tests inside dir.
    std::filesystem::current_path(dir.Path());
    RunResult run =
        RunJob(ImageJob(L"in.dsk", CompressionMethod::None, L"out.dsk", CompressionMethod::None));
    std::filesystem::current_path(previous);
    ASSERT_EQ(run.startMessage, L"");
    EXPECT_EQ(DescribeDifference(ReadFile(dir / "out.dsk"), ReadFile(dir / "in.dsk")), "");
}

// The old 200000-byte target is longer than the 70000 bytes copied, so an exact match proves its
// tail was cut off. It also shows the non-ASCII names survive Wide.
TEST(Start, NonAsciiPathsAndAnExistingTargetIsTruncated) {
    TempDir dir;
    const Bytes data = MakeDiskData(70000, 3);
    WriteFile(dir / "Bänder-日本.dsk", data);
    WriteFile(dir / "Ziel-ß.dsk", Bytes(200000, 0xEE));
    RunResult run = RunJob(ImageJob(Wide(dir / "Bänder-日本.dsk"), CompressionMethod::None,
                                    Wide(dir / "Ziel-ß.dsk"), CompressionMethod::None));
    ASSERT_EQ(run.startMessage, L"");
    EXPECT_EQ(DescribeDifference(ReadFile(dir / "Ziel-ß.dsk"), data), "");
}

TEST(Start, CompressedWithoutMethodIsReadRaw) {
    TempDir dir;
    const Bytes data = MakeDiskData(100000, 4);
    WriteFile(dir / "in.dsk", data);
    CloneJob job = ImageJob(Wide(dir / "in.dsk"), CompressionMethod::None, Wide(dir / "out.dsk"),
                            CompressionMethod::None);
    // With the compressed flag set but method None on both ends, the data is still copied byte for
    // byte.
    job.source.compressed = true;
    job.target.compressed = true;
    RunResult run = RunJob(job);
    ASSERT_EQ(run.startMessage, L"");
    EXPECT_EQ(DescribeDifference(ReadFile(dir / "out.dsk"), data), "");
}

TEST(Start, EndpointOfUnknownKindOpensNothingAndMovesNoData) {
    TempDir dir;
    WriteFile(dir / "in.dsk", MakeDiskData(100000, 4));
    CloneJob job = ImageJob(Wide(dir / "in.dsk"), CompressionMethod::None, Wide(dir / "out.dsk"),
                            CompressionMethod::None);
    // Kind 7 is outside the named kinds. Start still returns no message, but no file is made and
    // the copy ends as WriteFailed.
    job.target.kind = static_cast<EndpointKind>(7);
    RunResult run = RunJob(job);
    ASSERT_EQ(run.startMessage, L"");
    EXPECT_FALSE(std::filesystem::exists(dir / "out.dsk"));
    EXPECT_EQ(run.task->ending, CopyEnding::WriteFailed);  // it accepted none of the data
}

}  // namespace

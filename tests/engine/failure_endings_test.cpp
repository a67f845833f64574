// Copies that cannot complete end with `finished` set, everything closed, and
// the right ending recorded.
#include <gtest/gtest.h>

#include <thread>

#include "task_runner.h"
#include "test_files.h"

namespace {

// The five compressed formats. The full-target test adds CompressionMethod::None to them so that
// raw output is covered as well.
constexpr CompressionMethod kCompressed[] = {CompressionMethod::Gzip, CompressionMethod::Bzip2,
                                             CompressionMethod::Zlib, CompressionMethod::Xz,
                                             CompressionMethod::Zstd};

// Each test starts from one raw source, in.dsk. Damaged streams are made from it with Packed and
// decoded with Unpack.
class Failures : public ::testing::Test {
protected:
    void SetUp() override {
        // 3 * 1048576 + 999 = 3146727 bytes, so the image ends part way into its fourth mebibyte.
        data_ = MakeDiskData(3 * 1048576 + 999, 21);
        WriteFile(dir_ / "in.dsk", data_);
    }

    // Compresses in.dsk into "packed" with the engine and returns the stream. The copy must
    // complete, so any later failure comes from the damage the test makes and not from packing.
    // Each call overwrites the same file.
    Bytes Packed(CompressionMethod method) {
        const auto path = dir_ / "packed";
        RunResult run =
            RunJob(ImageJob(Wide(dir_ / "in.dsk"), CompressionMethod::None, Wide(path), method));
        EXPECT_EQ(run.task->ending, CopyEnding::Completed);
        return ReadFile(path);
    }

    // Writes the stream to "broken" and decodes it as `method` into out.dsk as a raw image. The
    // run is returned so the caller can check its ending and position.
    RunResult Unpack(const Bytes& stream, CompressionMethod method) {
        WriteFile(dir_ / "broken", stream);
        return RunJob(ImageJob(Wide(dir_ / "broken"), method, Wide(dir_ / "out.dsk"),
                               CompressionMethod::None));
    }

    TempDir dir_;
    Bytes data_;
};

TEST_F(Failures, TruncatedCompressedSourceIsUnreadable) {
    for (CompressionMethod method : kCompressed) {
        SCOPED_TRACE(static_cast<int>(method));
        const Bytes whole = Packed(method);
        // Cutting 1 or 4 bytes removes only the very end of the stream. Cutting half leaves the
        // decoder in the middle of the data.
        for (std::size_t cut : {std::size_t{1}, std::size_t{4}, whole.size() / 2}) {
            SCOPED_TRACE(cut);
            RunResult run = Unpack(Bytes(whole.begin(), whole.end() - cut), method);
            // An empty start message means the job was accepted, so the failure must come during
            // the copy and not when it starts.
            ASSERT_EQ(run.startMessage, L"");
            EXPECT_TRUE(run.task->finished);
            EXPECT_EQ(run.task->ending, CopyEnding::SourceUnreadable);
            // The failure is recorded at the same position the copy reached.
            EXPECT_EQ(run.task->failurePosition, run.task->position);
            // Everything decoded before the cut was written.
            const Bytes out = ReadFile(dir_ / "out.dsk");
            // The output holds exactly `position` bytes, and they match the start of the source.
            // So every byte decoded before the cut was written, and nothing past it was.
            // std::equal relies on out being no longer than data_.
            EXPECT_EQ(static_cast<std::int64_t>(out.size()), run.task->position);
            EXPECT_TRUE(std::equal(out.begin(), out.end(), data_.begin()));
        }
    }
}

TEST_F(Failures, CorruptCompressedSourceIsUnreadable) {
    for (CompressionMethod method : kCompressed) {
        SCOPED_TRACE(static_cast<int>(method));
        Bytes stream = Packed(method);
        // XOR with 0x5A changes each of the 64 bytes that start one third into the stream.
        for (std::size_t i = stream.size() / 3; i < stream.size() / 3 + 64; ++i) {
            stream[i] ^= 0x5A;
        }
        RunResult run = Unpack(stream, method);
        EXPECT_EQ(run.task->ending, CopyEnding::SourceUnreadable);
    }
    // Not compressed at all.
    RunResult run = Unpack(data_, CompressionMethod::Gzip);
    EXPECT_EQ(run.task->ending, CopyEnding::SourceUnreadable);
    EXPECT_EQ(run.task->position, 0);
}

TEST_F(Failures, FullTargetFileEndsTheCopyInEveryFormat) {
    // Writes to /dev/full always fail, so every format must end with WriteFailed. The test is
    // skipped where the device does not exist.
    if (!std::filesystem::exists("/dev/full")) {
        GTEST_SKIP() << "/dev/full is missing";
    }
    std::vector<CompressionMethod> methods{CompressionMethod::None};
    methods.insert(methods.end(), std::begin(kCompressed), std::end(kCompressed));
    for (CompressionMethod method : methods) {
        SCOPED_TRACE(static_cast<int>(method));
        RunResult run =
            RunJob(ImageJob(Wide(dir_ / "in.dsk"), CompressionMethod::None, L"/dev/full", method),
                   nullptr, std::chrono::seconds(60));
        ASSERT_EQ(run.startMessage, L"");
        EXPECT_TRUE(run.task->finished);
        EXPECT_EQ(run.task->ending, CopyEnding::WriteFailed);
    }
}

TEST_F(Failures, CancelKeepsEveryHandedOverBlockAndACompleteTrailer) {
    // Large enough that bzip2 at level 9 is still busy when the cancel comes.
    const Bytes big = MakeDiskData(48 * 1048576, 22);
    WriteFile(dir_ / "big.dsk", big);
    const struct {
        CompressionMethod method;
        const char* unpack;  // from the file named last to standard output
    } formats[] = {
        {CompressionMethod::Gzip, "gzip -dc"},           {CompressionMethod::Bzip2, "bzip2 -dc"},
        {CompressionMethod::Zlib, kUnpackOneZlibStream}, {CompressionMethod::Xz, "xz -dc"},
        {CompressionMethod::Zstd, "zstd -dc"},
    };
    // Runs a CCloneTask directly instead of RunJob, so the test can cancel it while it is still
    // copying.
    for (const auto& [method, unpack] : formats) {
        SCOPED_TRACE(static_cast<int>(method));
        const auto target = dir_ / "cancelled";
        CCloneTask task;
        ASSERT_EQ(task.Start(ImageJob(Wide(dir_ / "big.dsk"), CompressionMethod::None, Wide(target),
                                      method, 9)),
                  L"");
        // Polls every millisecond until 3 MiB have been copied. The `finished` check keeps the
        // loop from spinning forever if the copy ends first; in that case the EXPECT_LT below
        // fails.
        while (task.position < 3 * 1048576 && !task.finished) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        task.Cancel();
        // `finished` must be set as soon as Cancel returns, since nothing waits between the two.
        ASSERT_TRUE(task.finished);
        EXPECT_EQ(task.ending, CopyEnding::Cancelled);
        // The stream written so far must decode to exactly the first `copied` bytes. That needs
        // every handed-over block to have been compressed and a complete trailer to have been
        // written.
        const std::int64_t copied = task.position;
        EXPECT_LT(copied, static_cast<std::int64_t>(big.size()));
        // The external tool exits with 0 only when it decodes the whole file without error.
        ASSERT_EQ(
            Shell(std::string(unpack) + " " + Quoted(target) + " > " + Quoted(dir_ / "back.dsk")),
            0);
        EXPECT_EQ(DescribeDifference(ReadFile(dir_ / "back.dsk"), Prefix(big, copied)), "");
    }
}

}  // namespace

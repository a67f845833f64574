// Image to image copies through every format, compared byte for byte, and the
// formats as other tools see them.
#include <gtest/gtest.h>

#include "base/path_text.h"
#include "engine/image_formats.h"
#include "task_runner.h"
#include "test_files.h"

namespace {

// Gives the file extension of the format. When FindFormat finds no format, ".dsk" is used.
std::string Extension(CompressionMethod method) {
    const ImageFormat* format = FindFormat(method);
    return format ? WideToUtf8(format->extension) : ".dsk";
}

// Parameterized over CompressionMethod::None and every format TargetFormats lists.
class ImageFormats : public ::testing::TestWithParam<CompressionMethod> {
protected:
    // Copies raw -> method -> raw and returns what came back.
    Bytes RoundTrip(const Bytes& data, int level = 6) {
        WriteFile(dir_ / "in.dsk", data);
        const auto packed = dir_ / ("packed" + Extension(GetParam()));
        // Packs with the format, then unpacks back to raw, both at the same level.
        Copy(dir_ / "in.dsk", CompressionMethod::None, packed, GetParam(), level);
        Copy(packed, GetParam(), dir_ / "out.dsk", CompressionMethod::None, level);
        return ReadFile(dir_ / "out.dsk");
    }

    // Because Copy returns void, a failing ASSERT here leaves only Copy. RoundTrip still runs, and
    // the difference check then reports the bad output.
    static void Copy(const std::filesystem::path& from, CompressionMethod fromMethod,
                     const std::filesystem::path& to, CompressionMethod toMethod, int level) {
        RunResult run = RunJob(ImageJob(Wide(from), fromMethod, Wide(to), toMethod, level));
        ASSERT_EQ(run.startMessage, L"");
        EXPECT_EQ(run.task->ending, CopyEnding::Completed);
        // The copy must have run on a thread of its own.
        EXPECT_FALSE(run.task->copyThread == nullptr);
    }

    TempDir dir_;
};

TEST_P(ImageFormats, SizesAroundTheBlockBoundaryComeBackIdentical) {
    // Sizes 0, 1, one below, exactly and one above 1048576, and 2621440 (2.5 * 1048576), so
    // streams end at and around that boundary.
    for (std::size_t size : {std::size_t{0}, std::size_t{1}, std::size_t{1048575},
                             std::size_t{1048576}, std::size_t{1048577}, std::size_t{2621440}}) {
        SCOPED_TRACE(size);
        const Bytes data = MakeDiskData(size, static_cast<unsigned>(size));
        EXPECT_EQ(DescribeDifference(RoundTrip(data), data), "");
    }
}

TEST_P(ImageFormats, SeveralMebibytesOfMixedDataAtEveryLevelExtreme) {
    const Bytes data = MakeDiskData(5 * 1048576 + 12345, 7);
    const ImageFormat* format = FindFormat(GetParam());
    // Uses the format's lowest and highest levels. When no format is found (FindFormat gives
    // null), it uses 1 and 9.
    for (int level : {format ? format->minLevel : 1, format ? format->maxLevel : 9}) {
        SCOPED_TRACE(level);
        EXPECT_EQ(DescribeDifference(RoundTrip(data, level), data), "");
    }
}

std::string FormatName(const ::testing::TestParamInfo<CompressionMethod>& info) {
    return WideToUtf8(FormatLabel(info.param));
}

std::vector<CompressionMethod> EveryTargetFormat() {
    // Raw first, then one entry per target format, so the raw-to-raw copy is also run through both
    // test cases.
    std::vector<CompressionMethod> methods{CompressionMethod::None};
    for (const ImageFormat& format : TargetFormats()) {
        methods.push_back(format.method);
    }
    return methods;
}

// Test names come from FormatLabel through FormatName.
INSTANTIATE_TEST_SUITE_P(Engine, ImageFormats, ::testing::ValuesIn(EveryTargetFormat()),
                         FormatName);

}  // namespace

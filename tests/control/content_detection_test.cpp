// Sources whose names say nothing (or the wrong thing) about their
// compression, made by the real tools: found by content, read in full
// through the engine, or refused with what they really are.
#include <sys/stat.h>

#include "dialog_fixture.h"

namespace {

// One MiB in bytes; every image size in these tests is built from it.
constexpr std::int64_t kMiB = 1048576;

// One way of packing the test image with a real tool, and what detection must report for the
// result.
struct Packer {
    const char* name;
    // Shell runs this after setting IN and OUT on the same line, so both are already quoted paths;
    // the zip commands change into the folder first so the archive holds a single member named
    // disk.img with no folder in its name.
    const char* command;  // packs $IN into $OUT
    CompressionMethod method;
    // Shown in the log as "Compress: <label> (detected)".
    const wchar_t* label;
};

// Several entries share a method and differ only in threads, block size or zip storage mode, so
// each layout a tool can write must map to the same method; tests below pick entries by index (2
// is xz, 4 zstd, 5 zstdT2, 7 zipDeflated), so reordering this table changes what they test.
const Packer kPackers[] = {
    {"gzip", "gzip -c \"$IN\" > \"$OUT\"", CompressionMethod::Gzip, L"Gzip"},
    {"bzip2", "bzip2 -c \"$IN\" > \"$OUT\"", CompressionMethod::Bzip2, L"Bzip2"},
    {"xz", "xz -c \"$IN\" > \"$OUT\"", CompressionMethod::Xz, L"Xz"},
    {"xzT2", "xz -T2 --block-size=1MiB -c \"$IN\" > \"$OUT\"", CompressionMethod::Xz, L"Xz"},
    {"zstd", "zstd -q -c \"$IN\" > \"$OUT\"", CompressionMethod::Zstd, L"Zstd"},
    {"zstdT2", "zstd -q -T2 -c \"$IN\" > \"$OUT\"", CompressionMethod::Zstd, L"Zstd"},
    {"pzstd", "pzstd -q -p 2 -c \"$IN\" > \"$OUT\"", CompressionMethod::Zstd, L"Zstd"},
    {"zipDeflated", "cd \"$(dirname \"$IN\")\" && zip -q \"$OUT\" disk.img", CompressionMethod::Zip,
     L"Zip"},
    {"zipStored", "cd \"$(dirname \"$IN\")\" && zip -q -0 \"$OUT\" disk.img",
     CompressionMethod::Zip, L"Zip"},
    {"zip64", "cd \"$(dirname \"$IN\")\" && zip -q -fz \"$OUT\" disk.img", CompressionMethod::Zip,
     L"Zip"},
};

class ContentDetection : public DialogTest {
protected:
    void SetUp() override {
        // 3 MiB plus 99 bytes, so the image is not a whole number of MiB.
        data_ = MakeDiskData(3 * kMiB + 99, 61);
        WriteFile(dir / "disk.img", data_);
    }

    // Packs disk.img into `name` with the packer's tool.
    void Pack(const Packer& packer, const std::string& name) {
        // A nonzero exit from the tool fails the test; ASSERT in this helper only returns from
        // Pack, so the caller carries on.
        ASSERT_EQ(Shell("IN=" + Quoted(dir / "disk.img") + " OUT=" + Quoted(dir / name) + "; " +
                        packer.command),
                  0);
    }

    // Runs the job the window holds; the error boxes it showed.
    std::vector<std::wstring> Start() {
        dialog.OnStart();
        TickUntilIdle();
        // Only boxes captioned "Error" are returned; boxes accumulate in the window, so loops
        // clear them before each Start.
        return Boxes(L"Error");
    }

    // The bytes every packed source must decode back to.
    Bytes data_;
};

TEST_F(ContentDetection, EveryToolsOutputIsFoundAndReadInFullWhateverItsName) {
    for (const Packer& packer : kPackers) {
        SCOPED_TRACE(packer.name);
        // Without this, an earlier iteration's boxes would show up in this iteration's Start
        // result.
        window.boxes.clear();
        // The ".img" ending alone would mean raw, so only the content can name the method.
        const std::string name = std::string(packer.name) + ".img";  // says "raw"
        Pack(packer, name);
        dialog.SetSource(InDir(name), L"");
        dialog.SetTarget(InDir("out.dsk"));
        // Detection has already run in SetSource, before the job starts.
        EXPECT_EQ(dialog.job.source.method, packer.method);
        EXPECT_TRUE(dialog.job.source.compressed);
        EXPECT_EQ(window.Log(), L"Source: " + InDir(name) + L"\r\nCompress: " + packer.label +
                                    L" (detected)\r\nTarget: " + InDir("out.dsk") + L"\r\n");
        EXPECT_EQ(Start(), std::vector<std::wstring>{});
        // An empty description means the decoded output equals the original image byte for byte.
        EXPECT_EQ(DescribeDifference(ReadFile(dir / "out.dsk"), data_), "");
    }
}

TEST_F(ContentDetection, ACompressedDownloadIsNeverWrittenRawOntoADisk) {
    Pack(kPackers[2], "download.img.xz");
    // The 4 MiB disk is larger than the image, so only its first data_.size() bytes are compared,
    // and they must be the unpacked data, not the xz bytes.
    disks.Add(1, Bytes(4 * kMiB, 0));
    dialog.SetSource(InDir("download.img.xz"), L"");
    dialog.SetTarget(Disk(1));
    EXPECT_EQ(Start(), std::vector<std::wstring>{});
    EXPECT_TRUE(std::equal(data_.begin(), data_.end(), disks.Disk(1).data.begin()));
}

TEST_F(ContentDetection, ANameThatSaysAnotherFormatIsRefusedWithWhatTheFileIs) {
    const struct {
        const char* name;
        // A reference into kPackers, which outlives the loop.
        const Packer& packer;
        const wchar_t* says;
    } cases[] = {
        {"x.dsk.gz", kPackers[4], L"a Gzip image, but it holds Zstd data."},
        {"x.dsk", kPackers[2], L"a raw image, but it holds Xz data."},
        {"x.dsk.zst", kPackers[7], L"a Zstd image, but it holds Zip data."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        window.boxes.clear();
        Pack(c.packer, c.name);
        dialog.SetSource(InDir(c.name), L"");
        dialog.SetTarget(InDir("out.dsk"));
        EXPECT_EQ(Start(), std::vector<std::wstring>{InDir(c.name) + L" is named as " + c.says});
        // The refusal comes before any target file is created.
        EXPECT_FALSE(std::filesystem::exists(dir / "out.dsk"));
    }
}

TEST_F(ContentDetection, ASourceIsLookedAtAgainWhenTheJobStarts) {
    // The file does not exist at this point, so it is taken as raw.
    dialog.SetSource(InDir("later.img"), L"");  // not there yet: raw
    dialog.SetTarget(InDir("out.dsk"));
    EXPECT_FALSE(dialog.job.source.compressed);
    Pack(kPackers[5], "later.img");
    EXPECT_EQ(Start(), std::vector<std::wstring>{});
    // The method changed from raw to Zstd only because Start detected the file's content again.
    EXPECT_EQ(dialog.job.source.method, CompressionMethod::Zstd);
    EXPECT_EQ(DescribeDifference(ReadFile(dir / "out.dsk"), data_), "");
}

TEST_F(ContentDetection, AZipWithSeveralFilesIsRefusedListingThem) {
    WriteFile(dir / "readme.txt", Bytes(10, 'a'));
    // zip stores the members in the order given, which is the order the refusal lists them.
    ASSERT_EQ(Shell("cd " + Quoted(dir.Path()) + " && zip -q two.zip disk.img readme.txt"), 0);
    dialog.SetSource(InDir("two.zip"), L"");
    dialog.SetTarget(InDir("out.dsk"));
    EXPECT_EQ(Start(), std::vector<std::wstring>{InDir("two.zip") +
                                                 L" holds 2 files, but a zip image holds one "
                                                 L"disk image: disk.img, readme.txt"});
    EXPECT_FALSE(std::filesystem::exists(dir / "out.dsk"));
}

TEST_F(ContentDetection, RawDataAndFifosStayRawAndNothingWaits) {
    dialog.SetSource(InDir("disk.img"), L"");
    EXPECT_FALSE(dialog.job.source.compressed);
    // A raw file is neither compressed nor marked as detected.
    EXPECT_FALSE(dialog.sourceFormat.detected);
    // Nobody writes into the FIFO: opening it to look would never return.
    ASSERT_EQ(mkfifo((dir / "pipe.img").c_str(), 0600), 0);
    dialog.SetSource(InDir("pipe.img"), L"");
    EXPECT_FALSE(dialog.job.source.compressed);
}

}  // namespace

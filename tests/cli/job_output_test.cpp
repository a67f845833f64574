// Image-to-image jobs through brevel-cli: the exact log on standard output,
// and images that the standard tools test and unpack to the same bytes.
#include "base/path_text.h"
#include "cli_fixture.h"
#include "control/text_format.h"

namespace {

// One output format: how brevel-cli names it and logs it, plus the standard tool's command lines
// used to check its images and to produce them.
struct Format {
    const char* extension;
    const char* compress;     // the --compress name
    const char* type;         // its name in the log
    const char* testCommand;  // the real tool's integrity test, "" for none
    const char* unpack;       // the real tool, file to stdout
    const char* pack;         // the real tool, stdin to stdout
};

// The format tests run once for each row. The raw row uses cat in both directions, and its empty
// testCommand skips the integrity test.
const Format kFormats[] = {
    {".dsk", "none", "", "", "cat", "cat"},
    {".dsk.gz", "gzip", "Gzip", "gzip -t", "gzip -dc", "gzip -6 -c"},
    {".dsk.bz2", "bzip2", "Bzip2", "bzip2 -t", "bzip2 -dc", "bzip2 -6 -c"},
    {".dsk.zz", "zlib", "Zlib", "pigz -dzc >/dev/null", "pigz -dzc", "pigz -z -6 -c"},
    {".dsk.xz", "xz", "Xz", "xz -t", "xz -dc", "xz -T2 -6 -c"},
    {".dsk.zst", "zstd", "Zstd", "zstd -q -t", "zstd -q -dc", "zstd -q -T2 -6 -c"},
};

// gtest prints a parameter through PrintTo, so failure messages name the format by its extension.
void PrintTo(const Format& format, std::ostream* out) {
    *out << format.extension;
}

bool Compressed(const Format& format) {
    return std::string(format.compress) != "none";
}

class FormatJobs : public CliTest, public ::testing::WithParamInterface<Format> {
protected:
    void SetUp() override { WriteFile(In("disk.dsk"), data); }

    // --level is passed only for compressed formats; the raw format gets no level option.
    std::vector<std::string> LevelOption() const {
        return Compressed(GetParam()) ? std::vector<std::string>{"--level", "6"}
                                      : std::vector<std::string>{};
    }

    // A disk-like source of five and a bit blocks, as expected/image-job.log counts them.
    const Bytes data = MakeDiskData(5 * kMiB + 4321, 7);
};

TEST_P(FormatJobs, SavesTheImageWithTheWholeLogOnStandardOutput) {
    const std::string target = std::string("out") + GetParam().extension;
    std::vector<std::string> arguments = LevelOption();
    // The options come first, then the source and the target.
    arguments.insert(arguments.end(), {"disk.dsk", target});
    const CliResult run = Run(arguments);

    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "");  // no terminal: no progress line
    // The values for the placeholders of expected/image-job.log. For the raw format there is no
    // type, compressed size or ratio key, so the lines using them drop out.
    std::map<std::string, std::string> values{
        {"source", "disk.dsk"}, {"target", target}, {"source bytes", std::to_string(data.size())}};
    if (Compressed(GetParam())) {
        const auto packed = static_cast<std::int64_t>(std::filesystem::file_size(In(target)));
        // ratio is the compressed size as a whole percentage of the source, cut down: 1 MiB packed
        // from 4 MiB gives 25.
        values.insert({{"type", GetParam().type},
                       {"compressed size", WideToUtf8(FormatByteSize(packed))},
                       {"ratio", std::to_string(packed * 100 / std::ssize(data))}});
    }
    EXPECT_EQ(Masked(run.out), Expected("image-job.log", values));
    // The hashes are sha256sum's: of the data, and of the file in NAME.sha256.
    std::string sum;
    // sha256sum prints the 64 hex digits first, so the first 64 characters of its output are the
    // digest that the log must show.
    ASSERT_EQ(Capture("sha256sum < " + InShell("disk.dsk"), sum), 0);
    EXPECT_NE(run.out.find("\nSHA-256: " + sum.substr(0, 64) + "\n"), std::string::npos);
    // The .sha256 file beside the target must pass sha256sum -c when run inside the folder;
    // --quiet prints only the failures.
    EXPECT_EQ(Shell("cd " + Quoted(In("")) + " && sha256sum --quiet -c " + target + ".sha256"), 0);
}

TEST_P(FormatJobs, ImagesPassTheStandardToolsBothWays) {
    const Format& format = GetParam();
    const std::string saved = std::string("saved") + format.extension;
    std::vector<std::string> arguments = LevelOption();
    arguments.insert(arguments.end(), {"disk.dsk", saved});
    ASSERT_EQ(Run(arguments).status, 0);
    // An empty testCommand means the format has no integrity test.
    if (*format.testCommand != '\0') {
        EXPECT_EQ(Shell(std::string(format.testCommand) + " " + InShell(saved)), 0);
    }
    ASSERT_EQ(
        Shell(std::string(format.unpack) + " " + InShell(saved) + " > " + InShell("unpacked.img")),
        0);
    EXPECT_EQ(DescribeDifference(ReadFile(In("unpacked.img")), data), "");

    // An image the standard tool wrote, back to a raw image.
    const std::string packed = std::string("tool") + format.extension;
    // The standard tool packs the source, and brevel-cli must read that image back to the same raw
    // bytes.
    ASSERT_EQ(
        Shell(std::string(format.pack) + " < " + InShell("disk.dsk") + " > " + InShell(packed)), 0);
    const CliResult back = Run({packed, "back.dsk"});
    EXPECT_EQ(back.status, 0) << back.err;
    EXPECT_EQ(DescribeDifference(ReadFile(In("back.dsk")), data), "");
    // A compressed source has no size before the copy.
    const std::string sourceBytes = Compressed(format) ? "Unknown" : std::to_string(data.size());
    // Without the compressed keys, the type and ratio lines drop out of the expected log here as
    // well.
    EXPECT_EQ(Masked(back.out), Expected("image-job.log", {{"source", packed},
                                                           {"target", "back.dsk"},
                                                           {"source bytes", sourceBytes}}));
}

// The fourth argument names each instance after its --compress value instead of an index.
INSTANTIATE_TEST_SUITE_P(Cli, FormatJobs, ::testing::ValuesIn(kFormats),
                         [](const ::testing::TestParamInfo<Format>& info) {
                             return std::string(info.param.compress);
                         });

using Jobs = CliTest;

// A gzip source converted straight to bzip2 at level 9 must pass bzip2 -t, unpack to the original
// bytes, and log the type and level.
TEST_F(Jobs, OneCompressedImageBecomesAnother) {
    const Bytes data = MakeDiskData(3 * kMiB + 17, 9);
    WriteFile(In("disk.dsk"), data);
    ASSERT_EQ(Shell("gzip -c " + InShell("disk.dsk") + " > " + InShell("a.dsk.gz")), 0);
    const CliResult run = Run({"--level", "9", "a.dsk.gz", "b.dsk.bz2"});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(Shell("bzip2 -t " + InShell("b.dsk.bz2")), 0);
    ASSERT_EQ(Shell("bzip2 -dc " + InShell("b.dsk.bz2") + " > " + InShell("b.img")), 0);
    EXPECT_EQ(DescribeDifference(ReadFile(In("b.img")), data), "");
    EXPECT_NE(run.out.find("Compress: Bzip2, Level=9\n"), std::string::npos) << run.out;
}

TEST_F(Jobs, ADamagedSourceImageIsAFailureNotASuccess) {
    WriteFile(In("disk.dsk"), MakeDiskData(3 * kMiB, 3));
    // The gzip stream is cut after 400000 bytes, so reading the source must fail before its end.
    ASSERT_EQ(
        Shell("gzip -c " + InShell("disk.dsk") + " | head -c 400000 > " + InShell("cut.dsk.gz")),
        0);
    const CliResult run = Run({"cut.dsk.gz", "out.dsk"});
    EXPECT_EQ(run.status, 1);
    // The error appears in the log on standard output and also opens standard error.
    EXPECT_NE(run.out.find("\nError: Reading the source image failed at position "),
              std::string::npos)
        << run.out;
    EXPECT_EQ(run.err.rfind("Error: Reading the source image failed at position ", 0), 0u)
        << run.err;
    EXPECT_EQ(run.out.find("Image conversion finished."), std::string::npos)
        << "a failure reads as a success";
}

TEST_F(Jobs, PaddingIsLoggedAndTrailingBytesArePlacedAfterTheData) {
    const Bytes data = MakeDiskData(2 * kMiB + 5, 4);
    WriteFile(In("disk.dsk"), data);
    // 4096 zero bytes after the gzip stream are tolerated and logged; the text appended after the
    // second stream is not.
    ASSERT_EQ(Shell("gzip -c " + InShell("disk.dsk") + " > " + InShell("p.dsk.gz") +
                    " && head -c 4096 /dev/zero >> " + InShell("p.dsk.gz")),
              0);
    const CliResult padded = Run({"p.dsk.gz", "p.dsk"});
    EXPECT_EQ(padded.status, 0) << padded.err;
    EXPECT_NE(padded.out.find("\nIgnored 4096 zero bytes after the end of the compressed data\n"),
              std::string::npos)
        << padded.out;
    EXPECT_EQ(DescribeDifference(ReadFile(In("p.dsk")), data), "");

    ASSERT_EQ(Shell("gzip -c " + InShell("disk.dsk") + " > " + InShell("g.dsk.gz") +
                    " && printf junk >> " + InShell("g.dsk.gz")),
              0);
    const CliResult junk = Run({"g.dsk.gz", "g.dsk"});
    EXPECT_EQ(junk.status, 1);
    // 2097157 is 2 * kMiB + 5, the whole data: the failure is reported where the appended text
    // begins, and the target still holds all of the data.
    EXPECT_EQ(junk.err,
              "Error: Reading the source image failed at position 2097157. The target "
              "is incomplete.\n");
    EXPECT_EQ(DescribeDifference(ReadFile(In("g.dsk")), data), "");
}

TEST_F(Jobs, NamesThatAreNotUtf8ReachTheFileSystemAsTheyAre) {
    const Bytes data = MakeDiskData(kMiB + 3, 5);
    // Source and target names each hold a byte that is not valid UTF-8. Both must reach the file
    // system byte for byte, and the log shows the target name as those same bytes.
    WriteFile(In("caf\xe9.dsk"), data);  // Latin-1
    const CliResult run = Run({"caf\xe9.dsk", "bad\xff.dsk"});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(DescribeDifference(ReadFile(In("bad\xff.dsk")), data), "");
    EXPECT_NE(run.out.find("Target: bad\xff.dsk\n"), std::string::npos) << run.out;
}

TEST_F(Jobs, AFileSizeLimitIsAFailedWriteWhereTheFileEnds) {
    const Bytes data = MakeDiskData(3 * kMiB, 6);
    WriteFile(In("disk.dsk"), data);
    std::string out;
    // The shell counts the limit in its own units; the file's size is the truth.
    const int status =
        Capture("cd " + Quoted(dir.Path()) + " && HOME=" + Quoted(env.home) +
                    " && ulimit -f 1536 && " BREVEL_CLI_PATH " disk.dsk lim.dsk 2>&1",
                out);
    EXPECT_EQ(status, 1) << out;
    const auto size = static_cast<std::int64_t>(std::filesystem::file_size(In("lim.dsk")));
    ASSERT_GT(size, 0);
    ASSERT_LT(size, 3 * kMiB);  // the limit falls inside the data
    const std::string at = std::to_string(size);
    // Copied Bytes and the failure position both equal the size the file reached, and the file
    // holds exactly that prefix of the data.
    EXPECT_NE(out.find("\nCopied Bytes: " + at + "\n"), std::string::npos) << out;
    EXPECT_NE(out.find("Error: Writing to the target failed at position " + at +
                       ". The target is incomplete.\n"),
              std::string::npos)
        << out;
    EXPECT_EQ(DescribeDifference(ReadFile(In("lim.dsk")), Prefix(data, size)), "");
}

}  // namespace

// --verify reads the target back after the copy. A later run without the option verifies too, and
// --no-verify turns verification off.
TEST_F(Jobs, VerifyReadsAnImageBackAndIsRemembered) {
    WriteFile(In("disk.dsk"), MakeDiskData(2 * kMiB + 5, 4));
    CliResult run = Run({"--verify", "disk.dsk", "v.dsk.gz"});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.out.find("\nVerified: the target reads back as written.\n"), std::string::npos)
        << run.out;
    run = Run({"disk.dsk", "w.dsk"});  // the choice for image targets stays
    EXPECT_NE(run.out.find("\nVerified: "), std::string::npos) << run.out;
    run = Run({"--no-verify", "disk.dsk", "x.dsk"});
    // No text containing Verif means that no verification was run or reported.
    EXPECT_EQ(run.out.find("Verif"), std::string::npos) << run.out;
}

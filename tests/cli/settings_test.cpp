// The compression choice that brevel-cli remembers, in the window's own
// settings store.
#include <sys/stat.h>

#include "cli_fixture.h"

#include <functional>

namespace {

// This fixture gives every test a source image named disk.dsk in the test folder. Settings() reads
// back the file at the fixture's SettingsFile path.
class Remembered : public CliTest {
protected:
    // The size is kMiB + 99 bytes, so the image is not a whole number of mebibytes.
    void SetUp() override { WriteFile(In("disk.dsk"), MakeDiskData(kMiB + 99, 5)); }

    // The whole settings file is returned as text, so tests compare key order, section headers and
    // line ends exactly.
    std::string Settings() const {
        const Bytes text = ReadFile(SettingsFile());
        return std::string(text.begin(), text.end());
    }
};

// The levels of the five types, as stored after the type's own.
std::string Levels(const std::string& gzip, const std::string& bzip2 = "1",
                   const std::string& xz = "1", const std::string& zstd = "1") {
    // Keys are listed alphabetically, the order the store is expected to write them in, and Zlib's
    // level is fixed at 1. For example, Levels("1", "9") gives Bzip2=9, Gzip=1, Xz=1, Zlib=1 and
    // Zstd=1.
    return "CompressionLevelBzip2=" + bzip2 + "\nCompressionLevelGzip=" + gzip +
           "\nCompressionLevelXz=" + xz + "\nCompressionLevelZlib=1\nCompressionLevelZstd=" + zstd +
           "\n";
}

// Passing --level 9 with a .bz2 target stores both the shared CompressionLevel and the Bzip2 level
// as 9. It also stores CompressionType=1, the position that the .bz2 extension maps to.
TEST_F(Remembered, LevelAndTypeAsTheWindowStoresThem) {
    ASSERT_EQ(Run({"--level", "9", "disk.dsk", "a.dsk.bz2"}).status, 0);
    EXPECT_EQ(Settings(), "[General]\nCompressImage=1\nCompressionLevel=9\n" + Levels("1", "9") +
                              "CompressionType=1\n");
    // Each type keeps its own level; a target's extension still sets the type.
    ASSERT_EQ(Run({"--level", "17", "disk.dsk", "z.dsk.zst"}).status, 0);
    // This gzip run gives no --level, so it takes gzip's own stored level of 1. It does not take
    // the 17 that was last given for zstd. The shared CompressionLevel follows it to 1, and
    // CompressionType becomes 0.
    const CliResult next = Run({"disk.dsk", "b.dsk.gz"});
    EXPECT_EQ(next.status, 0) << next.err;
    EXPECT_NE(next.out.find("Compress: Gzip, Level=1\n"), std::string::npos) << next.out;
    EXPECT_EQ(Settings(), "[General]\nCompressImage=1\nCompressionLevel=1\n" +
                              Levels("1", "9", "1", "17") + "CompressionType=0\n");
    // Going back to a .bz2 target restores the 9 kept under CompressionLevelBzip2, even though the
    // shared CompressionLevel now holds 1.
    const CliResult again = Run({"disk.dsk", "c.dsk.bz2"});
    EXPECT_NE(again.out.find("Compress: Bzip2, Level=9\n"), std::string::npos) << again.out;
}

// The store here has only the shared CompressionLevel and no per-type keys. Its value 8 is then
// used for xz, and xz -t confirms that the output is a valid xz stream.
TEST_F(Remembered, AStoreWithOneLevelLendsItToEveryType) {
    std::filesystem::create_directories(SettingsFile().parent_path());
    const std::string before = "[General]\nCompressionType=0\nCompressionLevel=8\n";
    WriteFile(SettingsFile(), Bytes(before.begin(), before.end()));
    const CliResult run = Run({"disk.dsk", "a.dsk.xz"});
    EXPECT_NE(run.out.find("Compress: Xz, Level=8\n"), std::string::npos) << run.out;
    EXPECT_EQ(Shell("xz -t " + InShell("a.dsk.xz")), 0);
}

// With --compress bzip2, the extensionless target "plain" becomes plain.dsk.bz2, and no file named
// plain is created.
TEST_F(Remembered, CompressRewritesTheTargetNameAsTheCheckBoxDoes) {
    const CliResult packed = Run({"--compress", "bzip2", "disk.dsk", "plain"});
    EXPECT_EQ(packed.status, 0) << packed.err;
    // Calling rfind with position 0 and comparing to 0 is a starts-with check. The output must
    // begin with these lines in this order.
    EXPECT_EQ(packed.out.rfind("Source: disk.dsk\nTarget: plain.dsk.bz2\nCompress: Bzip2, ", 0), 0u)
        << packed.out;
    EXPECT_EQ(Shell("bzip2 -t " + InShell("plain.dsk.bz2")), 0);
    EXPECT_FALSE(std::filesystem::exists(In("plain")));

    // --compress=none strips .gz from the target, so the raw copy goes to again.dsk. An empty
    // DescribeDifference means it matches the source byte for byte.
    const CliResult unpacked = Run({"--compress=none", "disk.dsk", "again.dsk.gz"});
    EXPECT_EQ(unpacked.status, 0) << unpacked.err;
    EXPECT_EQ(unpacked.out.rfind("Source: disk.dsk\nTarget: again.dsk\nStart Time: ", 0), 0u)
        << unpacked.out;
    EXPECT_EQ(DescribeDifference(ReadFile(In("again.dsk")), ReadFile(In("disk.dsk"))), "");
    // The type that the target's extension chose stays while compression is off.
    EXPECT_EQ(Settings(), "[General]\nCompressImage=0\nCompressionLevel=1\n" + Levels("1") +
                              "CompressionType=0\n");
}

// Once configHome is set, the store is written under config/Brevel/Brevel.conf, and the default
// SettingsFile location stays absent.
TEST_F(Remembered, XdgConfigHomeComesFirst) {
    env.configHome = dir / "config";
    ASSERT_EQ(Run({"disk.dsk", "a.dsk.zz"}).status, 0);
    EXPECT_TRUE(std::filesystem::exists(dir / "config" / "Brevel" / "Brevel.conf"));
    EXPECT_FALSE(std::filesystem::exists(SettingsFile()));
}

// CompressionType=7 and CompressionLevel=x4 cannot be used, so the run falls back to gzip at level
// 1. The unknown Theme key, the blank line and the whole [MainWindow] section are written back
// unchanged after the keys the run owns.
TEST_F(Remembered, OtherEntriesStayAndUnfitValuesGiveTheDefaults) {
    std::filesystem::create_directories(SettingsFile().parent_path());
    const std::string before =
        "[General]\nCompressionType=7\nCompressionLevel=x4\nTheme=dark\n\n"
        "[MainWindow]\ngeometry=@ByteArray(\\x1\\xd9)\n";
    WriteFile(SettingsFile(), Bytes(before.begin(), before.end()));
    const CliResult run = Run({"disk.dsk", "a.dsk.gz"});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.out.find("Compress: Gzip, Level=1\n"), std::string::npos) << run.out;
    EXPECT_EQ(Settings(), "[General]\nCompressImage=1\nCompressionLevel=1\n" + Levels("1") +
                              "CompressionType=0\nTheme=dark\n\n"
                              "[MainWindow]\ngeometry=@ByteArray(\\x1\\xd9)\n");
}

// Each case replaces the settings file with a symlink, a directory or a FIFO instead of a regular
// file. The job must still exit 0 and warn on stderr that settings last for this run only. The
// file that the symlink points at must keep its single byte 's'.
TEST_F(Remembered, PlantedSettingsAreNeitherFollowedNorWrittenAndNeverStopTheJob) {
    const std::filesystem::path secret = In("secret");
    struct Case {
        const char* name;
        std::function<void()> plant;
    };
    const Case cases[] = {
        {"link", [&] { std::filesystem::create_symlink(secret, SettingsFile()); }},
        {"folder", [&] { std::filesystem::create_directory(SettingsFile()); }},
        {"fifo", [&] { ASSERT_EQ(mkfifo(SettingsFile().c_str(), 0600), 0); }},
        {"device", [&] { std::filesystem::create_symlink("/dev/zero", SettingsFile()); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Removing and recreating the settings folder gives each case a fresh place to plant into,
        // free of what the previous case left.
        std::filesystem::remove_all(SettingsFile().parent_path());
        std::filesystem::create_directories(SettingsFile().parent_path());
        WriteFile(secret, Bytes{'s'});
        c.plant();
        // The --yes flag answers the replace question, because a.dsk.gz already exists from the
        // previous case's successful run.
        const CliResult run = Run({"--level", "9", "disk.dsk", "a.dsk.gz", "--yes"});
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_NE(run.err.find("brevel-cli: warning: settings are kept for this run only"),
                  std::string::npos)
            << run.err;
        EXPECT_EQ(ReadFile(secret), Bytes{'s'});
    }
}

}  // namespace

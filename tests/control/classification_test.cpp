// What a typed or chosen path denotes, the target's extension following the
// compression controls, and the controls and summary following the job.
#include "dialog_fixture.h"

namespace {

using Classification = DialogTest;

// The path must be \\.\PhysicalDrive followed by one or more digits and nothing else. The prefix
// may be in any case, and leading zeros such as 03 are accepted.
TEST_F(Classification, PhysicalDrivePathsInAnyCaseWithDigitsOnly) {
    for (const wchar_t* disk : {L"\\\\.\\physicaldrive3", L"\\\\.\\PHYSICALDRIVE3",
                                L"\\\\.\\PhysicalDrive03", L"\\\\.\\PhysicalDrive0"}) {
        EXPECT_TRUE(dialog.IsPhysicalDrivePath(disk));
    }
    for (const wchar_t* file :
         {L"\\\\.\\PhysicalDrive", L"\\\\?\\PhysicalDrive3", L"\\\\.\\PhysicalDrive3\\",
          L" \\\\.\\PhysicalDrive3", L"x\\\\.\\PhysicalDrive3", L"\\\\.\\PhysicalDrive3\n", L""}) {
        EXPECT_FALSE(dialog.IsPhysicalDrivePath(file));
    }
}

// Compression is read only from a final .dsk.<type> pair, in any case. "Backup.DSK.GZ" gives Gzip,
// and the edit field shows the path exactly as given.
TEST_F(Classification, SourceCompressionComesFromTheWholeExtension) {
    dialog.SetSource(L"D:\\img\\Backup.DSK.GZ", L"");
    EXPECT_EQ(dialog.job.source.kind, EndpointKind::ImageFile);
    EXPECT_TRUE(dialog.job.source.compressed);
    EXPECT_EQ(dialog.job.source.method, CompressionMethod::Gzip);
    EXPECT_EQ(window.At(ControlId::SourceEdit).text, L"D:\\img\\Backup.DSK.GZ");

    dialog.SetSource(L"img.dsk.bz2", L"");
    EXPECT_EQ(dialog.job.source.method, CompressionMethod::Bzip2);
    dialog.SetSource(L"img.dsk.zz", L"");
    EXPECT_EQ(dialog.job.source.method, CompressionMethod::Zlib);

    // These are all raw images: .gz without .dsk before it, .gz that is not last, and "dskgz"
    // without a dot. The label passed in is stored even for files.
    for (const wchar_t* raw : {L"D:\\img\\backup.gz", L"a.dsk", L"a.dsk.gz.bak", L"a.dskgz"}) {
        dialog.SetSource(raw, L"label");
        EXPECT_EQ(dialog.job.source.kind, EndpointKind::ImageFile);
        EXPECT_FALSE(dialog.job.source.compressed);
        EXPECT_EQ(dialog.job.source.method, CompressionMethod::None);
        EXPECT_EQ(dialog.job.sourceLabel, L"label");
    }
}

// Switching from a .zz image to a disk changes only the kind and the label. The method and
// compressed flag stay Zlib and true from the earlier image.
TEST_F(Classification, DiskSourceKeepsTheEarlierCompressionFields) {
    dialog.SetSource(L"a.dsk.zz", L"");
    dialog.SetSource(L"\\\\.\\PhysicalDrive2", L"SSD 500");
    EXPECT_EQ(dialog.job.source.kind, EndpointKind::PhysicalDisk);
    EXPECT_EQ(dialog.job.source.method, CompressionMethod::Zlib);
    EXPECT_TRUE(dialog.job.source.compressed);
    EXPECT_EQ(dialog.job.sourceLabel, L"SSD 500");
}

// A .zz target sets Zlib, ticks the check box and selects list row 2. In these tests, row 0 is
// gzip, row 1 bzip2 and row 2 zlib.
TEST_F(Classification, CompressedTargetSetsTheCheckBoxAndTypeList) {
    dialog.SetTarget(L"D:\\img\\b.dsk.zz");
    EXPECT_EQ(dialog.job.target.method, CompressionMethod::Zlib);
    EXPECT_TRUE(dialog.job.target.compressed);
    EXPECT_EQ(window.At(ControlId::CompressCheck).check, CheckState::Checked);
    EXPECT_EQ(window.At(ControlId::TypeCombo).selection, 2);
    EXPECT_EQ(window.At(ControlId::TargetEdit).text, L"D:\\img\\b.dsk.zz");
}

// A raw extension clears compressed and the check box, but the last type stays as Bzip2 in the job
// and as row 1 in the list.
TEST_F(Classification, RawTargetUnchecksButKeepsTheLastType) {
    dialog.SetTarget(L"b.dsk.bz2");
    dialog.SetTarget(L"D:\\img\\b.iso");
    EXPECT_FALSE(dialog.job.target.compressed);
    EXPECT_EQ(dialog.job.target.method, CompressionMethod::Bzip2);
    EXPECT_EQ(window.At(ControlId::CompressCheck).check, CheckState::Unchecked);
    EXPECT_EQ(window.At(ControlId::TypeCombo).selection, 1);
}

// A disk target leaves compressed and the check box as the earlier .gz target set them.
TEST_F(Classification, DiskTargetChangesNothingButPathAndKind) {
    dialog.SetTarget(L"b.dsk.gz");
    dialog.SetTarget(L"\\\\.\\PhysicalDrive1");
    EXPECT_EQ(dialog.job.target.kind, EndpointKind::PhysicalDisk);
    EXPECT_TRUE(dialog.job.target.compressed);
    EXPECT_EQ(window.At(ControlId::CompressCheck).check, CheckState::Checked);
}

// A trailing .dsk, or .dsk with a known compression extension, is dropped in any case, and then
// .dsk plus the chosen extension is added. Trace: "a.DSK.BZ2" becomes "a", then "a.dsk.gz". A name
// made only of the extension gives "". When not compressed, only .dsk is added, and method None
// adds nothing.
TEST_F(Classification, ApplyImageExtensionReplacesOnlyTheLastImageExtension) {
    dialog.job.target.compressed = true;
    dialog.job.target.method = CompressionMethod::Gzip;
    EXPECT_EQ(dialog.ApplyImageExtension(L"a.dsk.gz"), L"a.dsk.gz");
    EXPECT_EQ(dialog.ApplyImageExtension(L"a.DSK.BZ2"), L"a.dsk.gz");
    // Only the last .dsk is removed, so the first .dsk stays as part of the stem.
    EXPECT_EQ(dialog.ApplyImageExtension(L"a.dsk.dsk"), L"a.dsk.dsk.gz");
    // The .dsk in the folder name is not an extension, and .iso is not removed, so .dsk.gz is
    // appended to "b.iso".
    EXPECT_EQ(dialog.ApplyImageExtension(L"dir.dsk/b.iso"), L"dir.dsk/b.iso.dsk.gz");
    EXPECT_EQ(dialog.ApplyImageExtension(L".dsk.gz"), L"");
    EXPECT_EQ(dialog.ApplyImageExtension(L""), L"");
    dialog.job.target.compressed = false;
    EXPECT_EQ(dialog.ApplyImageExtension(L"a.dsk.zz"), L"a.dsk");
    dialog.job.target.compressed = true;
    dialog.job.target.method = CompressionMethod::None;
    EXPECT_EQ(dialog.ApplyImageExtension(L"a.dsk.zz"), L"a");
}

// The rewritten name goes to both job.target.path and the edit field. Unticking then drops .gz but
// keeps .dsk.
TEST_F(Classification, TargetExtensionFollowsTheCompressionControls) {
    dialog.SetTarget(L"D:\\img\\b.iso");
    dialog.job.target.compressed = true;
    dialog.job.target.method = CompressionMethod::Gzip;
    dialog.UpdateTargetExtension();
    EXPECT_EQ(dialog.job.target.path, L"D:\\img\\b.iso.dsk.gz");
    EXPECT_EQ(window.At(ControlId::TargetEdit).text, L"D:\\img\\b.iso.dsk.gz");
    dialog.job.target.compressed = false;
    dialog.UpdateTargetExtension();
    EXPECT_EQ(dialog.job.target.path, L"D:\\img\\b.iso.dsk");

    dialog.SetTarget(L"D:\\img\\b.dsk.bz2");
    dialog.job.target.compressed = false;
    dialog.UpdateTargetExtension();
    EXPECT_EQ(dialog.job.target.path, L"D:\\img\\b.dsk");
}

// The rewrite starts from what the edit field shows, not from the stored path. So "typed" becomes
// "typed.dsk.zz", and "stored.dsk" is ignored.
TEST_F(Classification, TargetExtensionWorksOnTheFieldsTextNotTheStoredPath) {
    dialog.SetTarget(L"stored.dsk");
    window.At(ControlId::TargetEdit).text = L"typed";
    dialog.job.target.compressed = true;
    dialog.job.target.method = CompressionMethod::Zlib;
    dialog.UpdateTargetExtension();
    EXPECT_EQ(dialog.job.target.path, L"typed.dsk.zz");
}

// An empty field, or one holding only an extension, leaves the path empty instead of producing a
// bare extension.
TEST_F(Classification, EmptyTargetStaysEmpty) {
    dialog.job.target.compressed = true;
    dialog.job.target.method = CompressionMethod::Gzip;
    dialog.UpdateTargetExtension();
    EXPECT_EQ(dialog.job.target.path, L"");
    window.At(ControlId::TargetEdit).text = L".dsk.gz";
    dialog.UpdateTargetExtension();
    EXPECT_EQ(dialog.job.target.path, L"");
}

// With only the source set, Start and Cancel stay disabled. The old log text is cleared and
// nothing is written to the settings.
TEST_F(Classification, OnePathLeavesStartDisabledAndSavesNothing) {
    window.At(ControlId::LogEdit).text = L"old report\r\n";
    dialog.SetSource(L"in.dsk", L"");
    EXPECT_FALSE(Enabled(ControlId::StartButton));
    EXPECT_FALSE(Enabled(ControlId::CancelButton));
    EXPECT_EQ(window.Log(), L"");
    EXPECT_TRUE(settings.writes.empty());
}

// Once both paths are set, Start is enabled and the log gets CRLF-terminated Source, Target and
// Compress lines. The status text is cleared, and the check box, type row and job.level are saved.
TEST_F(Classification, BothPathsWriteTheSummaryAndSaveTheChoice) {
    window.statusText = L"Saving Image: 100%";
    dialog.job.level = 6;
    dialog.SetSource(L"\\\\.\\PhysicalDrive0", L"");
    dialog.SetTarget(L"out.dsk.gz");
    EXPECT_TRUE(Enabled(ControlId::StartButton));
    EXPECT_EQ(
        window.Log(),
        L"Source: \\\\.\\PhysicalDrive0\r\nTarget: out.dsk.gz\r\nCompress: Gzip, Level=6\r\n");
    EXPECT_EQ(window.statusText, L"");
    EXPECT_EQ(settings.Value(L"CompressImage"), 1);
    EXPECT_EQ(settings.Value(L"CompressionType"), 0);
    EXPECT_EQ(settings.Value(L"CompressionLevel"), 6);

    // A raw target drops the Compress line and saves CompressImage 0. A disk target also omits the
    // line, even with compressed forced to true.
    dialog.SetTarget(L"out.dsk");
    EXPECT_EQ(window.Log(), L"Source: \\\\.\\PhysicalDrive0\r\nTarget: out.dsk\r\n");
    EXPECT_EQ(settings.Value(L"CompressImage"), 0);
    dialog.SetTarget(L"\\\\.\\PhysicalDrive1");
    dialog.job.target.compressed = true;
    dialog.UpdateControls(true);
    EXPECT_EQ(window.Log(), L"Source: \\\\.\\PhysicalDrive0\r\nTarget: \\\\.\\PhysicalDrive1\r\n");
}

// The bar stays shown for compressed images, disks and raw images. Choosing a disk resets the
// position from 77 to 0 and the range top to 10000.
TEST_F(Classification, ProgressBarForEverySource) {
    dialog.SetTarget(L"out.dsk");
    dialog.SetSource(L"in.dsk.gz", L"");
    EXPECT_TRUE(Shown(ControlId::ProgressBar));
    window.progressPosition = 77;
    dialog.SetSource(L"\\\\.\\PhysicalDrive0", L"");
    EXPECT_TRUE(Shown(ControlId::ProgressBar));
    EXPECT_EQ(window.progressPosition, 0);
    EXPECT_EQ(window.progressHigh, 10000);
    dialog.SetSource(L"in.dsk.gz", L"");
    dialog.SetSource(L"in.dsk", L"");
    EXPECT_TRUE(Shown(ControlId::ProgressBar));
}

// A disk target hides all five compression controls and disables the check box. A raw image shows
// them, but with type and level disabled. A compressed image enables both.
TEST_F(Classification, CompressionRowFollowsTheTargetWhileIdle) {
    const ControlId row[] = {ControlId::CompressCheck, ControlId::TypeLabel, ControlId::TypeCombo,
                             ControlId::LevelLabel, ControlId::LevelCombo};
    dialog.SetTarget(L"\\\\.\\PhysicalDrive1");
    for (ControlId id : row) {
        // NumberOf(id) in the message identifies which control failed.
        EXPECT_FALSE(Shown(id)) << NumberOf(id);
    }
    EXPECT_FALSE(Enabled(ControlId::CompressCheck));
    dialog.SetTarget(L"out.dsk");
    for (ControlId id : row) {
        EXPECT_TRUE(Shown(id)) << NumberOf(id);
    }
    EXPECT_TRUE(Enabled(ControlId::CompressCheck));
    EXPECT_FALSE(Enabled(ControlId::TypeCombo));
    EXPECT_FALSE(Enabled(ControlId::LevelCombo));
    dialog.SetTarget(L"out.dsk.bz2");
    EXPECT_TRUE(Enabled(ControlId::TypeCombo));
    EXPECT_TRUE(Enabled(ControlId::LevelCombo));
}

// An existing task, even one never started, counts as running. UpdateControls(false) then disables
// every path, compression and Start control and enables Cancel. The compression row is hidden for
// a raw target and shown once compressed, and the log is kept.
TEST_F(Classification, RunningLocksTheControlsAndShowsTheRowOnlyForCompressedImages) {
    dialog.SetSource(L"in.dsk", L"");
    dialog.SetTarget(L"out.dsk");
    dialog.task = std::make_unique<CCloneTask>();  // never started
    dialog.UpdateControls(false);
    for (ControlId id :
         {ControlId::SourceEdit, ControlId::OpenImageButton, ControlId::SourceDiskButton,
          ControlId::TargetEdit, ControlId::SaveImageButton, ControlId::TargetDiskButton,
          ControlId::CompressCheck, ControlId::TypeCombo, ControlId::LevelCombo,
          ControlId::StartButton}) {
        EXPECT_FALSE(Enabled(id)) << NumberOf(id);
    }
    EXPECT_TRUE(Enabled(ControlId::CancelButton));
    EXPECT_FALSE(Shown(ControlId::CompressCheck));
    dialog.job.target.compressed = true;
    dialog.UpdateControls(false);
    EXPECT_TRUE(Shown(ControlId::LevelCombo));
    EXPECT_EQ(window.Log(), L"Source: in.dsk\r\nTarget: out.dsk\r\n");  // kept
    dialog.task.reset();
}

}  // namespace

// The commands of the path and compression controls and More Info.
#include <boost/filesystem.hpp>
#include <boost/format.hpp>
#include <string_view>

#include "base/path_text.h"
#include "control/brevel_dialog.h"
#include "control/control_ids.h"
#include "control/site.h"
#include "control/text_format.h"
#include "engine/disk_open_text.h"

namespace fs = boost::filesystem;

namespace {

// Characters that cannot stand in a file name here.
bool Unfit(wchar_t c) {
#ifdef _WIN32
    // On Windows, control characters below 32 and the nine reserved marks are unfit, so a label
    // like "USB:1/2" becomes "USB_1_2".
    return c < 32 || std::wstring_view(L"<>:\"/\\|?*").find(c) != std::wstring_view::npos;
#else
    // Elsewhere only the separator and the null character are refused, so a label with ':' or '*'
    // is kept as it is.
    return c == L'/' || c == L'\0';
#endif
}

// A disk label as part of a file name.
std::wstring FileNamePart(std::wstring label) {
    // Each unfit character is replaced in place. The label arrives by value, so the caller's text
    // is untouched.
    for (wchar_t& c : label) {
        if (Unfit(c)) {
            c = L'_';
        }
    }
    return label;
}

// The list showed a disk by its number; a device plugged in or removed while
// it was open may have given that number to another disk by now.
void RefuseUnlessListed(Endpoint& endpoint, const DiskChoice& choice) {
    // Only a disk endpoint is checked. A refusal already set by classification is kept, not
    // overwritten.
    if (endpoint.kind != EndpointKind::PhysicalDisk || !endpoint.refusal.empty()) {
        return;
    }
    // Each part is compared only when the chooser reported it: a negative size or an empty device
    // name means unknown and cannot refuse. For example, a listed size of 500107862016 against a
    // disk now of 250059350016 bytes sets the refusal.
    const bool otherSize = choice.selectedSize >= 0 && endpoint.disk.size != choice.selectedSize;
    const bool otherDevice =
        !choice.selectedDevice.empty() && Utf8ToWide(endpoint.disk.node) != choice.selectedDevice;
    if (otherSize || otherDevice) {
        endpoint.refusal = kDiskListChanged;
    }
}

}  // namespace

void CBrevelDialog::OnOpenImage() {
    // The current source text seeds the file dialog. A disk path names no file, so in that case
    // the dialog starts with an empty name.
    const std::wstring source = window_.GetControlText(ControlId::SourceEdit);
    const std::optional<std::wstring> path =
        window_.OpenFileDialog(IsPhysicalDrivePath(source) ? L"" : source, OpenImageFilter(),
                               FileDialogFlag::FileMustExist);
    // A cancelled dialog returns nothing, and the source stays as it was.
    if (path) {
        // An image file has no disk label, so the label is cleared.
        SetSource(*path, L"");
    }
}

void CBrevelDialog::OnSourceDisk() {
    const DiskChoice choice = window_.SelectDisk();
    if (choice.result == BoxResult::Ok) {
        // SetSource reclassifies the endpoint and overwrites its refusal, so the listing check
        // must run afterwards or its refusal would be wiped.
        SetSource(choice.selectedPath, choice.selectedLabel);
        RefuseUnlessListed(job.source, choice);
    }
}

void CBrevelDialog::OnTargetDisk() {
    const DiskChoice choice = window_.SelectDisk();
    if (choice.result == BoxResult::Ok) {
        // As for the source: the check follows SetTarget so that its refusal survives the
        // reclassification.
        SetTarget(choice.selectedPath);
        RefuseUnlessListed(job.target, choice);
    }
}

// Returns an empty name whenever the source cannot be examined; the save dialog then opens with no
// proposal.
std::wstring CBrevelDialog::DefaultImageName() const {
    switch (job.source.kind) {
        case EndpointKind::PhysicalDisk: {
            // The disk is opened for reading only to be measured.
            const DiskOpening opening = OpenDisk(job.source.disk, DiskUse::Read);
            std::int64_t size = 0;
            if (!opening.disk.IsOpen() || !QueryDiskSize(opening.disk.Handle(), size)) {
                return L"";
            }
            // A label "My Disk" and a size of 8000000000 bytes give "My Disk-8000000000".
            return (boost::wformat(L"%s-%lld") % FileNamePart(job.sourceLabel) % size).str();
        }
        case EndpointKind::ImageFile: {
            // The error code keeps a missing or unreadable path from throwing; it simply yields no
            // proposal.
            const fs::path path(WideToUtf8(job.source.path));
            boost::system::error_code error;
            if (!fs::is_regular_file(fs::status(path, error))) {
                return L"";
            }
            boost::wsmatch match;
            const std::wstring name = Utf8ToWide(path.filename().string());
            // The pattern's first group is the same base name that ApplyImageExtension keeps, so
            // an existing image proposes its name without the extension.
            if (boost::regex_match(name, match, patterns.anyImage)) {
                return match[1].str();
            }
            return L"";
        }
    }
    // Reached only for a kind outside the two cases above.
    return L"";
}

void CBrevelDialog::OnSaveImage() {
    // A name already typed in the target field wins over the name built from the source.
    std::wstring proposal = window_.GetControlText(ControlId::TargetEdit);
    if (proposal.empty()) {
        proposal = DefaultImageName();
    }
    std::optional<std::wstring> path =
        window_.SaveFileDialog(proposal, SaveImageFilter(), FileDialogFlag::OverwritePrompt);
    if (!path) {
        return;
    }
    // The dialog has asked before choosing a file that exists, but not about
    // the name with an extension added.
    const std::wstring chosen = *path;
    // A chosen image extension stays, even if it disagrees with the controls.
    if (!MatchesWhole(*path, patterns.anyImage)) {
        *path = ApplyImageExtension(*path);
    }
    // SetTarget reclassifies the name and switches the compress check on or off from its
    // extension.
    SetTarget(*path);
    // A name counts as confirmed only when the dialog returned it unchanged. Once an extension is
    // appended, the names differ, the record is cleared, and ConfirmTarget asks about replacing
    // the file.
    confirmedTarget_ = *path == chosen ? *path : L"";
}

void CBrevelDialog::OnSourceKillFocus() {
    // Leaving the field commits the trimmed text. A typed path carries no disk label.
    SetSource(TrimmedPath(window_.GetControlText(ControlId::SourceEdit)), L"");
}

void CBrevelDialog::OnTargetKillFocus() {
    // Leaving the field commits the trimmed text as the target and reclassifies it.
    SetTarget(TrimmedPath(window_.GetControlText(ControlId::TargetEdit)));
}

void CBrevelDialog::OnCompressImage() {
    // Any state other than unchecked, such as an indeterminate one, counts as compressing.
    job.target.compressed = window_.GetCheck(ControlId::CompressCheck) != CheckState::Unchecked;
    // The target field's extension is rewritten to match the choice, and the name is reclassified.
    UpdateTargetExtension();
}

void CBrevelDialog::OnTypeChange() {
    const int selection = window_.GetSelection(ControlId::TypeCombo);
    const auto types = TargetFormats();
    // List indexes follow the order of TargetFormats.
    if (selection >= 0 && selection < static_cast<int>(types.size())) {  // -1: nothing selected
        // SelectType stores the old type's level and loads the new type's level.
        SelectType(types[selection].method);
    }
    UpdateTargetExtension();
}

void CBrevelDialog::OnLevelChange() {
    const int selection = window_.GetSelection(ControlId::LevelCombo);
    const ImageFormat& format = ListedType();
    // The list starts at minLevel, so index i means level minLevel + i. With levels 1 to 9,
    // indexes run 0 to 8, and selection 4 gives level 5.
    if (selection >= 0 && selection <= format.maxLevel - format.minLevel) {
        job.level = format.minLevel + selection;
        // The level is remembered per type only when the listed type is the job's own. When
        // ListedType fell back to the first format, the level is not stored for that format.
        if (format.method == job.target.method) {
            typeLevels_[static_cast<std::size_t>(format.method)] = job.level;
        }
    }
    UpdateTargetExtension();
}

void CBrevelDialog::OnMoreInfo() {
    window_.OpenUrl(DownloadPageUrl());
}

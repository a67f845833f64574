/*
 * Lays out the main window as a fixed table of 27 control templates. Each template gives an id,
 * kind, text, style bits, a rectangle in dialog units and a resize rule, plus an optional image,
 * tooltip and hand cursor. The type and level drop-down entries are taken from the target image
 * formats.
 */
#include "qt/main_window_template.h"

#include <array>

#include "engine/image_formats.h"

namespace {

using namespace control_style;
using K = ControlKind;
using Id = ControlId;

// Each rule holds four percentages of the window's growth; going by these names, the first two
// move a control right and down, and the last two make it wider and taller.
constexpr ResizeRule kFixed{0, 0, 0, 0};
constexpr ResizeRule kWiden{0, 0, 100, 0};
constexpr ResizeRule kRight{100, 0, 0, 0};
constexpr ResizeRule kBottom{0, 100, 0, 0};
constexpr ResizeRule kCorner{100, 100, 0, 0};
constexpr ResizeRule kGrowBoth{0, 0, 100, 100};
constexpr ResizeRule kWidenAtBottom{0, 100, 100, 0};

// Path edits have a border, are tab stops and scroll sideways, so long paths are not cut off.
constexpr std::uint32_t kPathEdit = kBorder | kTabStop | kAutoHScroll;
// Drop-down lists are sorted, have a vertical bar and are tab stops.
constexpr std::uint32_t kList = kSort | kVScroll | kTabStop;
// The log is a read-only multiline pane; kAutoHScroll makes CreateEdit turn wrapping off, and
// kVScroll keeps its vertical bar always shown.
constexpr std::uint32_t kLogPane =
    kMultiline | kReadOnly | kWantReturn | kAutoHScroll | kVScroll | kTabStop;

// clang-format off
constexpr std::array<ControlTemplate, 27> kControls{{
    {Id::None, K::GroupBox, "Source", 0, {8, 36, 336, 36}, kWiden},
    {Id::SourceEdit, K::Edit, "", kPathEdit, {16, 48, 280, 16}, kWiden},
    {Id::OpenImageButton, K::ImageButton, "", kTabStop, {296, 48, 20, 16}, kRight,
     kOpenImagePath, "Open Image"},
    {Id::SourceDiskButton, K::ImageButton, "", kTabStop, {316, 48, 20, 16}, kRight,
     kDiskDrivePath, "Source Disk"},
    {Id::None, K::GroupBox, "Target", 0, {8, 76, 336, 52}, kWiden},
    {Id::TargetEdit, K::Edit, "", kPathEdit, {16, 88, 280, 16}, kWiden},
    {Id::SaveImageButton, K::ImageButton, "", kTabStop, {296, 88, 20, 16}, kRight,
     kBinaryFileSavePath, "Save Image"},
    {Id::TargetDiskButton, K::ImageButton, "", kTabStop, {316, 88, 20, 16}, kRight,
     kDiskDrivePath, "Target Disk"},
    {Id::CompressCheck, K::CheckBox, "Compress Image", kAutoCheckBox | kTabStop,
     {20, 110, 69, 10}, kFixed},
    {Id::TypeLabel, K::Label, "Type:", kGroup, {108, 111, 20, 8}, kFixed},
    {Id::TypeCombo, K::DropDownList, "", kList, {132, 108, 56, 30}, kFixed},
    {Id::LevelLabel, K::Label, "Level:", kGroup, {200, 111, 20, 8}, kFixed},
    {Id::LevelCombo, K::DropDownList, "", kList, {224, 108, 56, 30}, kFixed},
    // In the free end of the compression row, under the target's buttons,
    // moving with them when the window widens.
    {Id::VerifyCheck, K::CheckBox, "Verify", kAutoCheckBox | kTabStop, {296, 110, 40, 10}, kRight},
    {Id::ProgressBar, K::ProgressBar, "", kBorder, {8, 212, 232, 12}, kWidenAtBottom},
    {Id::StartButton, K::PushButton, "Start", kDisabled | kTabStop, {248, 208, 48, 18}, kCorner},
    {Id::CancelButton, K::PushButton, "Cancel", kDisabled | kTabStop, {300, 208, 44, 18}, kCorner},
    {Id::None, K::GroupBox, "", 0, {8, 132, 232, 68}, kGrowBoth},
    {Id::LogEdit, K::Edit, "", kLogPane, {12, 140, 224, 56}, kGrowBoth},
    {Id::None, K::GroupBox, "Copied", 0, {248, 132, 96, 32}, kRight},
    {Id::CopiedText, K::Label, "", kCenter | kGroup, {252, 144, 88, 16}, kRight},
    {Id::None, K::GroupBox, "Speed", 0, {248, 168, 96, 32}, kRight},
    {Id::SpeedText, K::Label, "", kCenter | kGroup, {252, 180, 88, 16}, kRight},
    {Id::None, K::WhiteRect, "", 0, {0, 0, 352, 28}, kWiden},
    {Id::None, K::Picture, "", 0, {8, 4, 107, 10}, kFixed, kLogoPath},
    {Id::MoreInfoButton, K::TextButton, "More Info", kTabStop, {292, 8, 50, 14}, kRight,
     nullptr, nullptr, true},
    {Id::None, K::EtchedLine, "", 0, {0, 28, 352, 1}, kWiden},
}};
// clang-format on

}  // namespace

std::span<const ControlTemplate> MainWindowControls() {
    // The view points into a static table, so it stays valid for the whole run.
    return kControls;
}

// One name per target format, in the order TargetFormats gives them.
std::vector<std::wstring> CompressionTypeNames() {
    std::vector<std::wstring> names;
    for (const ImageFormat& format : TargetFormats()) {
        names.emplace_back(format.label);
    }
    return names;
}

// The levels come from the first format alone, so TargetFormats must not be empty; for example,
// levels 1 to 9 give "1" through "9", and a minimum above the maximum gives an empty list.
std::vector<std::wstring> CompressionLevelNames() {
    std::vector<std::wstring> names;
    const ImageFormat& first = TargetFormats().front();
    for (int level = first.minLevel; level <= first.maxLevel; ++level) {
        names.push_back(std::to_wstring(level));
    }
    return names;
}

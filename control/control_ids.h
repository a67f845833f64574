#pragma once

#include <cstdint>
#include <type_traits>

// The numbers through which the main window's logic speaks to its window: the
// controls' ids, and the style, result and flag values of the platform's
// message boxes, file dialogs, show commands and keep-awake requests. A face
// that is not Win32 maps them onto its own toolkit.

enum class ControlId : int {
    None = -1,  // group boxes, the banner and other controls nobody addresses
    StatusBar = 111,
    SourceEdit = 1002,
    TargetEdit = 1003,
    StartButton = 1004,
    TargetDiskButton = 1005,
    LevelCombo = 1016,
    ProgressBar = 1030,
    CancelButton = 1034,
    TypeCombo = 1036,
    LogEdit = 1050,
    SpeedText = 1051,
    CopiedText = 1052,
    CompressCheck = 1062,
    TypeLabel = 1063,
    LevelLabel = 1064,
    VerifyCheck = 1065,
    MoreInfoButton = 1070,
    OpenImageButton = 1071,
    SourceDiskButton = 1072,
    SaveImageButton = 1073,
};

// Message box styles: one set of buttons, one icon and the default button,
// combined with |.
enum class BoxStyle : unsigned {
    Ok = 0x0,
    OkCancel = 0x1,
    AbortRetryIgnore = 0x2,
    YesNo = 0x4,
    RetryCancel = 0x5,
    IconError = 0x10,
    IconQuestion = 0x20,
    IconWarning = 0x30,
    IconInformation = 0x40,
    DefaultButton2 = 0x100,
    DefaultButton3 = 0x200,
};

// What a message box or a dialog returns: the button pressed. A box that went
// away without a button answers BoxResult{}, which names none.
enum class BoxResult : int {
    Ok = 1,
    Cancel = 2,
    Abort = 3,
    Retry = 4,
    Ignore = 5,
    Yes = 6,
    No = 7,
};

// The number behind an id, a style or a result, where one must be a number:
// an object name, a property, a line of text.
template <class Enum>
constexpr std::underlying_type_t<Enum> NumberOf(Enum value) {
    return static_cast<std::underlying_type_t<Enum>>(value);
}

constexpr BoxStyle operator|(BoxStyle a, BoxStyle b) {
    return BoxStyle{NumberOf(a) | NumberOf(b)};
}
constexpr BoxStyle operator&(BoxStyle a, BoxStyle b) {
    return BoxStyle{NumberOf(a) & NumberOf(b)};
}

// The fields of a style: its buttons (BoxStyle::Ok to RetryCancel), its icon
// (none, or IconError to IconInformation) and which button is the default,
// counted from 0 for the first.
constexpr BoxStyle ButtonsOf(BoxStyle style) {
    return style & BoxStyle{0xF};
}
constexpr BoxStyle IconOf(BoxStyle style) {
    return style & BoxStyle{0xF0};
}
constexpr int DefaultButtonIndexOf(BoxStyle style) {
    return static_cast<int>(NumberOf(style & BoxStyle{0xF00}) >> 8);
}

// Show commands for ShowControl.
namespace ShowCommand {
inline constexpr int Hide = 0;
inline constexpr int Show = 5;
}  // namespace ShowCommand

// Check box states.
namespace CheckState {
inline constexpr int Unchecked = 0;
inline constexpr int Checked = 1;
}  // namespace CheckState

// File dialog flags.
namespace FileDialogFlag {
inline constexpr unsigned OverwritePrompt = 0x2;
inline constexpr unsigned FileMustExist = 0x1000;
}  // namespace FileDialogFlag

// Keep-awake requests (combined with |); Continuous alone lifts a request.
namespace ExecutionState {
inline constexpr std::uint32_t Continuous = 0x80000000u;
inline constexpr std::uint32_t SystemRequired = 0x1u;
inline constexpr std::uint32_t AwayModeRequired = 0x40u;
}  // namespace ExecutionState

// The progress timer's id.
inline constexpr int kProgressTimer = 0;

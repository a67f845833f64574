// The window logic speaks in the platform's own numbers: every name keeps its
// number, and the styles the logic shows combine to the platform's values.
#include <gtest/gtest.h>

#include <utility>

#include "control/control_ids.h"

// Each name must map through NumberOf to the platform's fixed number, so a renumbering in the
// header fails here.
TEST(ControlIds, NamesKeepThePlatformsNumbers) {
    using Id = ControlId;
    using S = BoxStyle;
    using R = BoxResult;
    // clang-format off
    const std::pair<ControlId, int> ids[] = {
        {Id::None, -1}, {Id::StatusBar, 111}, {Id::SourceEdit, 1002}, {Id::TargetEdit, 1003},
        {Id::StartButton, 1004}, {Id::TargetDiskButton, 1005}, {Id::LevelCombo, 1016},
        {Id::ProgressBar, 1030}, {Id::CancelButton, 1034}, {Id::TypeCombo, 1036},
        {Id::LogEdit, 1050}, {Id::SpeedText, 1051}, {Id::CopiedText, 1052},
        {Id::CompressCheck, 1062}, {Id::TypeLabel, 1063}, {Id::LevelLabel, 1064},
        {Id::VerifyCheck, 1065}, {Id::MoreInfoButton, 1070}, {Id::OpenImageButton, 1071},
        {Id::SourceDiskButton, 1072}, {Id::SaveImageButton, 1073}};
    // Styles are combined with |, and the result must equal the numbers ORed together; for example
    // OkCancel | IconWarning | DefaultButton2 must give 0x131, and Ok alone is 0.
    const std::pair<BoxStyle, unsigned> styles[] = {
        {S::Ok, 0x0}, {S::RetryCancel, 0x5}, {S::IconQuestion, 0x20}, {S::Ok | S::IconError, 0x10},
        {S::Ok | S::IconWarning, 0x30}, {S::Ok | S::IconInformation, 0x40},
        {S::OkCancel | S::IconInformation, 0x41},
        {S::OkCancel | S::IconWarning | S::DefaultButton2, 0x131},
        {S::YesNo | S::IconWarning | S::DefaultButton2, 0x134},
        {S::AbortRetryIgnore | S::IconInformation | S::DefaultButton2, 0x142},
        {S::AbortRetryIgnore | S::DefaultButton3, 0x202}};
    // The answers a box can return, from Ok at 1 through No at 7.
    const std::pair<BoxResult, int> results[] = {
        {R::Ok, 1}, {R::Cancel, 2}, {R::Abort, 3}, {R::Retry, 4}, {R::Ignore, 5}, {R::Yes, 6},
        {R::No, 7}};
    // clang-format on
    for (const auto& [id, number] : ids) {
        EXPECT_EQ(NumberOf(id), number);
    }
    for (const auto& [style, number] : styles) {
        EXPECT_EQ(NumberOf(style), number);
    }
    for (const auto& [result, number] : results) {
        EXPECT_EQ(NumberOf(result), number);
    }
    // These flags are compared without NumberOf, so they must compare directly with unsigned
    // values.
    EXPECT_EQ(FileDialogFlag::OverwritePrompt, 0x2u);
    EXPECT_EQ(FileDialogFlag::FileMustExist, 0x1000u);
}

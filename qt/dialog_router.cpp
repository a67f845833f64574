/*
 * Sends window events, by control id, to the handler on CBrevelDialog that answers them. Button
 * and check-box commands go through the kCommands table; focus loss and selection changes are
 * checked against two fixed ids each. Edit changes, Enter, Escape and close requests are passed
 * straight on. Ids with no handler are ignored.
 */
#include "qt/dialog_router.h"

#include <utility>

#include "control/brevel_dialog.h"
#include "control/control_ids.h"

namespace {

// The handler of each button and check box.
const std::pair<ControlId, void (CBrevelDialog::*)()> kCommands[] = {
    {ControlId::StartButton, &CBrevelDialog::OnStart},
    {ControlId::CancelButton, &CBrevelDialog::OnCancelTask},
    {ControlId::OpenImageButton, &CBrevelDialog::OnOpenImage},
    {ControlId::SourceDiskButton, &CBrevelDialog::OnSourceDisk},
    {ControlId::SaveImageButton, &CBrevelDialog::OnSaveImage},
    {ControlId::TargetDiskButton, &CBrevelDialog::OnTargetDisk},
    {ControlId::CompressCheck, &CBrevelDialog::OnCompressImage},
    {ControlId::VerifyCheck, &CBrevelDialog::OnVerify},
    {ControlId::MoreInfoButton, &CBrevelDialog::OnMoreInfo},
};

}  // namespace

void DialogRouter::OnCommand(ControlId controlId) {
    // The whole table is always scanned, so an id listed twice would run each of its handlers in
    // table order.
    for (const auto& [id, handler] : kCommands) {
        if (id == controlId) {
            (dialog_.*handler)();
        }
    }
}

// Only the two path edits react to losing focus.
void DialogRouter::OnKillFocus(ControlId controlId) {
    if (controlId == ControlId::SourceEdit) {
        dialog_.OnSourceKillFocus();
    } else if (controlId == ControlId::TargetEdit) {
        dialog_.OnTargetKillFocus();
    }
}

void DialogRouter::OnSelChange(ControlId controlId) {
    if (controlId == ControlId::TypeCombo) {
        dialog_.OnTypeChange();
    } else if (controlId == ControlId::LevelCombo) {
        dialog_.OnLevelChange();
    }
}

void DialogRouter::OnEditChange(ControlId) {
    // Every edit change ends up in OnPathEdit, whichever control sent it.
    dialog_.OnPathEdit();
}

void DialogRouter::OnEnterKey(ControlId controlId) {
    dialog_.OnEnterKey(controlId);
}

void DialogRouter::OnEscapeKey() {
    dialog_.OnEscapeKey();
}

void DialogRouter::OnCloseRequest() {
    dialog_.OnCloseRequest();
}

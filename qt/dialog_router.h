#pragma once

#include "qt/window_events.h"

class CBrevelDialog;

// The main window's message map: every user action goes to the handler of
// CBrevelDialog that answers it.
class DialogRouter final : public WindowEvents {
public:
    explicit DialogRouter(CBrevelDialog& dialog) : dialog_(dialog) {}

    void OnCommand(ControlId controlId) override;
    void OnKillFocus(ControlId controlId) override;
    void OnSelChange(ControlId controlId) override;
    void OnEditChange(ControlId controlId) override;
    void OnEnterKey(ControlId controlId) override;
    void OnEscapeKey() override;
    void OnCloseRequest() override;

private:
    CBrevelDialog& dialog_;
};

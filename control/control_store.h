#pragma once

#include <map>
#include <string>
#include <vector>

#include "control/control_ids.h"
#include "control/window_port.h"

// The control methods of WindowPort for a face without native controls (the
// terminal, the tests' recorder): each control's values live in memory, set
// and read by control id. The rest of the port is the face's own.
class ControlStore : public WindowPort {
public:
    struct Control {
        std::wstring text;
        bool enabled = true;
        int show = ShowCommand::Show;
        int check = CheckState::Unchecked;
        int selection = -1;
        std::vector<std::wstring> items;  // a drop-down list's entries
    };

    Control& At(ControlId id) { return controls_[id]; }

    std::wstring GetControlText(ControlId id) override { return controls_[id].text; }
    void SetControlText(ControlId id, const std::wstring& text) override {
        controls_[id].text = text;
    }
    void EnableControl(ControlId id, bool enable) override { controls_[id].enabled = enable; }
    void ShowControl(ControlId id, int showCommand) override { controls_[id].show = showCommand; }
    int GetCheck(ControlId id) override { return controls_[id].check; }
    void SetCheck(ControlId id, int state) override { controls_[id].check = state; }
    int GetSelection(ControlId id) override { return controls_[id].selection; }
    void SetSelection(ControlId id, int index) override { controls_[id].selection = index; }
    void SetListItems(ControlId id, const std::vector<std::wstring>& items) override {
        controls_[id].items = items;
        controls_[id].selection = -1;
    }

private:
    std::map<ControlId, Control> controls_;
};

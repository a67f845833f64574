#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>
#include <ostream>
#include <string>
#include <vector>

#include "qt/main_window_widget.h"
#include "qt/window_events.h"

using Id = ControlId;

// Control ids in test messages, by number.
inline std::ostream& operator<<(std::ostream& out, ControlId id) {
    return out << NumberOf(id);
}

// An action on a control as RecordingEvents writes it down: "command 1004".
inline std::string Call(const std::string& action, ControlId id) {
    return action + " " + std::to_string(NumberOf(id));
}

// Writes down every action the window reports, as Call gives it ("command",
// "killfocus", "selchange", "edit", "enter"), "escape" or "close".
class RecordingEvents : public WindowEvents {
public:
    void OnCommand(ControlId id) override { calls.push_back(Call("command", id)); }
    void OnKillFocus(ControlId id) override { calls.push_back(Call("killfocus", id)); }
    void OnSelChange(ControlId id) override { calls.push_back(Call("selchange", id)); }
    void OnEditChange(ControlId id) override { calls.push_back(Call("edit", id)); }
    void OnEnterKey(ControlId id) override { calls.push_back(Call("enter", id)); }
    void OnEscapeKey() override { calls.push_back("escape"); }
    void OnCloseRequest() override { calls.push_back("close"); }

    // The calls without the lost focus reports, which every move of the focus
    // away from a path edit adds (the Source edit has the focus at the start).
    std::vector<std::string> Actions() const {
        std::vector<std::string> actions;
        for (const std::string& call : calls) {
            if (!call.starts_with("killfocus ")) {
                actions.push_back(call);
            }
        }
        return actions;
    }

    std::vector<std::string> calls;
};

// A main window, shown and active, reporting to `events`.
class MainWindowTest : public testing::Test {
protected:
    void SetUp() override {
        window.SetEvents(&events);
        window.show();
        window.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    }

    QWidget* Control(ControlId id) { return window.Control(id); }

    MainWindowWidget window;
    RecordingEvents events;
};

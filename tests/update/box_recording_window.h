#pragma once

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "control/control_ids.h"
#include "control/window_port.h"

// A window for the update check: it has a caption, records the boxes it shows
// (with the thread that showed them) and the pages it opens, and answers every
// box with `answer`. The check has no business with anything else, so every
// other call fails the test.
class BoxRecordingWindow final : public WindowPort {
public:
    // One message box as it was shown; thread lets a test see which thread showed it.
    struct Box {
        std::wstring text;
        std::wstring caption;
        BoxStyle style = BoxStyle::Ok;
        std::thread::id thread;
    };

    explicit BoxRecordingWindow(std::wstring windowCaption) : caption(std::move(windowCaption)) {}

    std::wstring caption;
    // Returned for every box; it starts as Cancel, so a test has to set it to see what an
    // accepting answer does.
    BoxResult answer = BoxResult::Cancel;
    std::vector<Box> boxes;
    std::vector<std::wstring> openedUrls;

    std::wstring GetCaption() override { return caption; }
    BoxResult ShowMessageBox(const std::wstring& text, const std::wstring& boxCaption,
                             BoxStyle style) override {
        // Boxes are appended in the order they were shown, each with the id of the calling thread.
        boxes.push_back(Box{text, boxCaption, style, std::this_thread::get_id()});
        return answer;
    }
    void OpenUrl(const std::wstring& url) override { openedUrls.push_back(url); }

    // These overrides use the comma operator: Unexpected runs for its failure, then the value
    // after the comma is returned, here an empty text.
    std::wstring GetControlText(ControlId) override { return Unexpected("GetControlText"), L""; }
    void SetControlText(ControlId, const std::wstring&) override { Unexpected("SetControlText"); }
    void EnableControl(ControlId, bool) override { Unexpected("EnableControl"); }
    void ShowControl(ControlId, int) override { Unexpected("ShowControl"); }
    int GetCheck(ControlId) override { return Unexpected("GetCheck"), 0; }
    void SetCheck(ControlId, int) override { Unexpected("SetCheck"); }
    int GetSelection(ControlId) override { return Unexpected("GetSelection"), -1; }
    void SetSelection(ControlId, int) override { Unexpected("SetSelection"); }
    void SetListItems(ControlId, const std::vector<std::wstring>&) override {
        Unexpected("SetListItems");
    }
    void SetProgressRange(int, int) override { Unexpected("SetProgressRange"); }
    void SetProgressPosition(int) override { Unexpected("SetProgressPosition"); }
    void SetStatusText(const std::wstring&) override { Unexpected("SetStatusText"); }
    void AppendToLog(const std::wstring&) override { Unexpected("AppendToLog"); }
    std::optional<std::wstring> OpenFileDialog(const std::wstring&, const std::wstring&,
                                               unsigned) override {
        return Unexpected("OpenFileDialog"), std::nullopt;
    }
    std::optional<std::wstring> SaveFileDialog(const std::wstring&, const std::wstring&,
                                               unsigned) override {
        return Unexpected("SaveFileDialog"), std::nullopt;
    }
    DiskChoice SelectDisk() override { return Unexpected("SelectDisk"), DiskChoice{}; }
    void StartTimer(int, int) override { Unexpected("StartTimer"); }
    void StopTimer(int) override { Unexpected("StopTimer"); }
    void SetFocus(ControlId) override { Unexpected("SetFocus"); }
    void EndDialog(int) override { Unexpected("EndDialog"); }
    void SetExecutionState(std::uint32_t) override { Unexpected("SetExecutionState"); }
    void RequestUpdateCheck() override { Unexpected("RequestUpdateCheck"); }

private:
    // ADD_FAILURE marks the test failed but lets it go on, so the check continues with the neutral
    // value it was given.
    static void Unexpected(const char* call) {
        ADD_FAILURE() << "the update check called " << call;
    }
};

#pragma once

#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "control/control_ids.h"
#include "control/control_store.h"
#include "control/window_port.h"

// A window that records everything done to it and answers boxes and dialogs
// from scripts the test sets up.
class RecordingWindow final : public ControlStore {
public:
    struct Box {
        std::wstring text;
        std::wstring caption;
        BoxStyle style = BoxStyle::Ok;
    };
    struct FileDialogCall {
        bool open = false;
        std::wstring initialName;
        std::wstring filter;
        unsigned flags = 0;
    };
    // Decides a box's answer; may act meanwhile, as a nested message loop
    // would (ticks, say).
    using BoxAnswer = std::function<BoxResult(const Box&)>;

    // Boxes with a question are answered from here in order; an unscripted
    // question fails the test and is answered Cancel. Plain OK boxes need no
    // script unless one is queued.
    void Answer(BoxResult result) {
        answers_.push_back([result](const Box&) { return result; });
    }
    void Answer(BoxAnswer answer) { answers_.push_back(std::move(answer)); }
    // Answers every question captioned "Confirm" (before destroying a
    // target) with this, without taking a scripted answer; nothing: such
    // questions are scripted like any other.
    std::optional<BoxResult> confirmAnswer;
    // The next file dialog's result (nothing: cancelled).
    void ChooseFile(std::optional<std::wstring> path) { files_.push_back(std::move(path)); }
    void ChooseDisk(DiskChoice choice) { disks_.push_back(std::move(choice)); }

    std::wstring Log() { return At(ControlId::LogEdit).text; }
    std::vector<std::wstring> LogLines();

    std::wstring caption;
    int progressHigh = 100;
    int progressPosition = 0;
    std::vector<int> progressPositions;
    std::wstring statusText;
    std::vector<std::wstring> statusTexts;
    std::vector<Box> boxes;
    std::vector<FileDialogCall> fileDialogs;
    bool timerRunning = false;
    int timerId = -1;
    int timerPeriod = 0;
    ControlId focus = ControlId::None;
    std::optional<int> endResult;
    std::vector<std::wstring> openedUrls;
    std::vector<std::uint32_t> executionStates;
    int updateChecks = 0;

    std::wstring GetCaption() override { return caption; }
    void SetProgressRange(int, int high) override { progressHigh = high; }
    void SetProgressPosition(int position) override {
        progressPosition = position;
        progressPositions.push_back(position);
    }
    void SetStatusText(const std::wstring& text) override {
        statusText = text;
        statusTexts.push_back(text);
    }
    void AppendToLog(const std::wstring& text) override { At(ControlId::LogEdit).text += text; }
    BoxResult ShowMessageBox(const std::wstring& text, const std::wstring& caption,
                             BoxStyle style) override;
    std::optional<std::wstring> OpenFileDialog(const std::wstring& initialName,
                                               const std::wstring& filter,
                                               unsigned flags) override {
        return FileDialog(true, initialName, filter, flags);
    }
    std::optional<std::wstring> SaveFileDialog(const std::wstring& initialName,
                                               const std::wstring& filter,
                                               unsigned flags) override {
        return FileDialog(false, initialName, filter, flags);
    }
    DiskChoice SelectDisk() override;
    void StartTimer(int id, int periodMilliseconds) override {
        timerRunning = true;
        timerId = id;
        timerPeriod = periodMilliseconds;
    }
    void StopTimer(int id) override;
    void SetFocus(ControlId id) override { focus = id; }
    void EndDialog(int result) override { endResult = result; }
    void OpenUrl(const std::wstring& url) override { openedUrls.push_back(url); }
    void SetExecutionState(std::uint32_t flags) override { executionStates.push_back(flags); }
    void RequestUpdateCheck() override { ++updateChecks; }

private:
    std::optional<std::wstring> FileDialog(bool open, const std::wstring& initialName,
                                           const std::wstring& filter, unsigned flags);

    std::deque<BoxAnswer> answers_;
    std::deque<std::optional<std::wstring>> files_;
    std::deque<DiskChoice> disks_;
};

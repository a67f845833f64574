#pragma once

#include <QTimer>
#include <functional>
#include <map>
#include <memory>

#include "control/window_port.h"
#include "qt/keep_awake.h"
#include "qt/main_window_widget.h"
#include "qt/qt_text.h"

// The window port on the Qt widgets: the main window's controls by id, the
// message boxes, file dialogs and "Select Disk" over it, timer 0 as a QTimer,
// the browser and the keep-awake request. It decides nothing; timer ticks and
// the update-check request go to the handlers it is given.
class QtWindowPort final : public WindowPort {
public:
    explicit QtWindowPort(MainWindowWidget& window);
    ~QtWindowPort() override;

    // Called on every tick of a running timer, with the timer's id.
    void SetTimerHandler(std::function<void(int)> handler) { timerHandler_ = std::move(handler); }
    // Called from the event loop once the window is up, after a request.
    void SetUpdateCheckHandler(std::function<void()> handler) {
        updateCheckHandler_ = std::move(handler);
    }

    std::wstring GetControlText(ControlId id) override {
        return FromQString(window_.ControlText(id));
    }
    void SetControlText(ControlId id, const std::wstring& text) override {
        window_.SetControlText(id, ToQString(text));
    }
    std::wstring GetCaption() override { return FromQString(window_.Caption()); }
    void EnableControl(ControlId id, bool enable) override { window_.EnableControl(id, enable); }
    void ShowControl(ControlId id, int showCommand) override {
        window_.ShowControl(id, showCommand != ShowCommand::Hide);
    }
    int GetCheck(ControlId id) override {
        return window_.IsChecked(id) ? CheckState::Checked : CheckState::Unchecked;
    }
    void SetCheck(ControlId id, int state) override {
        window_.SetCheck(id, state == CheckState::Checked);
    }
    int GetSelection(ControlId id) override { return window_.Selection(id); }
    void SetSelection(ControlId id, int index) override { window_.SetSelection(id, index); }
    void SetListItems(ControlId id, const std::vector<std::wstring>& items) override {
        window_.SetListItems(id, items);
    }
    void SetProgressRange(int low, int high) override {
        window_.SetProgressRange(ControlId::ProgressBar, low, high);
    }
    void SetProgressPosition(int position) override {
        window_.SetProgressPosition(ControlId::ProgressBar, position);
    }
    void SetStatusText(const std::wstring& text) override {
        window_.SetStatusText(ToQString(text));
    }
    void AppendToLog(const std::wstring& text) override {
        window_.AppendText(ControlId::LogEdit, ToQString(text));
    }
    BoxResult ShowMessageBox(const std::wstring& text, const std::wstring& caption,
                             BoxStyle style) override;
    std::optional<std::wstring> OpenFileDialog(const std::wstring& initialName,
                                               const std::wstring& filter, unsigned flags) override;
    std::optional<std::wstring> SaveFileDialog(const std::wstring& initialName,
                                               const std::wstring& filter, unsigned flags) override;
    DiskChoice SelectDisk() override;
    void StartTimer(int id, int periodMilliseconds) override;
    void StopTimer(int id) override;
    void SetFocus(ControlId id) override { window_.FocusControl(id); }
    void EndDialog(int result) override;
    void OpenUrl(const std::wstring& url) override;
    void SetExecutionState(std::uint32_t flags) override;
    void RequestUpdateCheck() override;

private:
    MainWindowWidget& window_;
    std::map<int, std::unique_ptr<QTimer>> timers_;
    std::function<void(int)> timerHandler_;
    std::function<void()> updateCheckHandler_;
    std::unique_ptr<KeepAwake> keepAwake_;
};

/*
 * Carries out the window port's requests on a MainWindowWidget. Dialogs open with the window as
 * parent, timers are QTimers kept per id in timers_ and reported to timerHandler_, EndDialog stops
 * them and closes the window, and keep-awake requests go to a platform object when one exists.
 */
#include "qt/qt_window_port.h"

#include <QDesktopServices>
#include <QUrl>

#include "control/control_ids.h"
#include "qt/disk_dialog.h"
#include "qt/file_dialogs.h"
#include "qt/message_box.h"

QtWindowPort::QtWindowPort(MainWindowWidget& window)
    : window_(window), keepAwake_(MakePlatformKeepAwake()) {}

QtWindowPort::~QtWindowPort() = default;

BoxResult QtWindowPort::ShowMessageBox(const std::wstring& text, const std::wstring& caption,
                                       BoxStyle style) {
    return ::ShowMessageBox(&window_, text, caption, style);
}

std::optional<std::wstring> QtWindowPort::OpenFileDialog(const std::wstring& initialName,
                                                         const std::wstring& filter,
                                                         unsigned flags) {
    return ::OpenFileDialog(&window_, initialName, filter, flags);
}

std::optional<std::wstring> QtWindowPort::SaveFileDialog(const std::wstring& initialName,
                                                         const std::wstring& filter,
                                                         unsigned flags) {
    return ::SaveFileDialog(&window_, initialName, filter, flags);
}

DiskChoice QtWindowPort::SelectDisk() {
    return ::SelectDisk(&window_);
}

void QtWindowPort::StartTimer(int id, int periodMilliseconds) {
    // A timer is made on the first use of an id and reused after; start on a running timer
    // restarts it with the new period. Each tick checks timerHandler_ at that moment.
    std::unique_ptr<QTimer>& timer = timers_[id];
    if (!timer) {
        timer = std::make_unique<QTimer>();
        QObject::connect(timer.get(), &QTimer::timeout, [this, id] {
            if (timerHandler_) {
                timerHandler_(id);
            }
        });
    }
    timer->start(periodMilliseconds);
}

void QtWindowPort::StopTimer(int id) {
    // An id never started is ignored.
    if (auto found = timers_.find(id); found != timers_.end()) {
        found->second->stop();
    }
}

void QtWindowPort::EndDialog(int) {
    // Stopped before the window closes, so no tick reaches timerHandler_ afterwards; CloseWindow
    // closes without asking the listener.
    for (auto& [id, timer] : timers_) {
        timer->stop();
    }
    window_.CloseWindow();
}

void QtWindowPort::OpenUrl(const std::wstring& url) {
    QDesktopServices::openUrl(QUrl(ToQString(url)));
}

void QtWindowPort::SetExecutionState(std::uint32_t flags) {
    if (keepAwake_) {
        keepAwake_->SetExecutionState(flags);
    }
}

void QtWindowPort::RequestUpdateCheck() {
    // Runs once the event loop takes it, after the window's initialisation.
    QTimer::singleShot(0, &window_, [this] {
        if (updateCheckHandler_) {
            updateCheckHandler_();
        }
    });
}

/*
 * Implements the RecordingWindow members that need more than a line: splitting the log into lines,
 * answering message boxes from the scripted queue, and handing out scripted file and disk choices.
 * Each call is recorded before it is answered, each scripted answer is used once and in order, and
 * an unscripted question or dialog fails the test and is answered as a cancel.
 */
#include "recording_window.h"

#include <gtest/gtest.h>

#include "base/path_text.h"

// Text after the last CRLF is kept with a "<no line end>" marker, so a line missing its end fails
// any comparison; an empty log gives no lines.
std::vector<std::wstring> RecordingWindow::LogLines() {
    std::vector<std::wstring> lines;
    const std::wstring log = Log();
    std::size_t begin = 0;
    for (std::size_t end; (end = log.find(L"\r\n", begin)) != std::wstring::npos; begin = end + 2) {
        lines.push_back(log.substr(begin, end - begin));
    }
    if (begin < log.size()) {
        lines.push_back(log.substr(begin) + L"<no line end>");
    }
    return lines;
}

BoxResult RecordingWindow::ShowMessageBox(const std::wstring& text, const std::wstring& boxCaption,
                                          BoxStyle style) {
    boxes.push_back(Box{text, boxCaption, style});
    // A copy, since the answer may show further boxes and push_back could then move the stored
    // one.
    const Box box = boxes.back();
    // Confirm boxes take confirmAnswer without consuming a script.
    if (confirmAnswer && boxCaption == L"Confirm") {
        return *confirmAnswer;
    }
    if (answers_.empty()) {
        if (ButtonsOf(style) == BoxStyle::Ok) {
            return BoxResult::Ok;
        }
        ADD_FAILURE() << "unscripted question: " << WideToUtf8(text);
        return BoxResult::Cancel;
    }
    BoxAnswer answer = std::move(answers_.front());
    answers_.pop_front();
    return answer(box);
}

std::optional<std::wstring> RecordingWindow::FileDialog(bool open, const std::wstring& initialName,
                                                        const std::wstring& filter,
                                                        unsigned flags) {
    fileDialogs.push_back(FileDialogCall{open, initialName, filter, flags});
    if (files_.empty()) {
        ADD_FAILURE() << "unscripted file dialog";
        return std::nullopt;
    }
    std::optional<std::wstring> path = std::move(files_.front());
    files_.pop_front();
    return path;
}

DiskChoice RecordingWindow::SelectDisk() {
    if (disks_.empty()) {
        ADD_FAILURE() << "unscripted disk dialog";
        return DiskChoice{BoxResult::Cancel, L"", L""};
    }
    DiskChoice choice = std::move(disks_.front());
    disks_.pop_front();
    return choice;
}

void RecordingWindow::StopTimer(int id) {
    EXPECT_EQ(id, timerId);
    timerRunning = false;
}

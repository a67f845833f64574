#pragma once

#include <QMessageBox>
#include <memory>
#include <string>
#include <vector>

#include "control/control_ids.h"

class QAbstractButton;
class QWidget;

// Message boxes for the styles of control_ids.h, answering with the BoxResult
// of the button pressed.

// What a style asks for.
struct BoxLayout {
    std::vector<BoxResult> buttons;  // in the order shown
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    BoxResult defaultButton = BoxResult::Ok;  // what Enter gives
    // What Escape and the close box give; BoxResult{} when the box can be
    // left only through one of its buttons.
    BoxResult escapeButton{};
};

// Buttons: OK; OK, Cancel; Abort, Retry, Ignore; Yes, No; Retry, Cancel;
// anything else is OK alone. Icon: error, question, warning, information or
// none. Default: counted from the first button, falling back to it.
BoxLayout BoxLayoutOf(BoxStyle style);

// An unshown box over parent as layout says, each button carrying its
// BoxResult (see BoxResultOf).
std::unique_ptr<QMessageBox> MakeMessageBox(QWidget* parent, const std::wstring& text,
                                            const std::wstring& caption, BoxStyle style);

// The BoxResult a button of such a box stands for; BoxResult{} for any other.
BoxResult BoxResultOf(const QAbstractButton* button);

// Runs the box modally; the BoxResult of the button pressed, BoxResult{} when
// the box went away without one.
BoxResult ShowMessageBox(QWidget* parent, const std::wstring& text, const std::wstring& caption,
                         BoxStyle style);

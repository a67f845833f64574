/*
 * Turns a BoxStyle into a Qt message box and back into a BoxResult. BoxLayoutOf decides the
 * buttons, icon, default and escape button from the style's parts. MakeMessageBox builds the box
 * and tags each button with its BoxResult number in a dynamic property. BoxResultOf reads that
 * property back, and ShowMessageBox runs the box modally and returns the result of the button
 * clicked.
 */
#include "qt/message_box.h"

#include <QPushButton>
#include <QString>
#include <QVariant>

namespace {

// Property name written by MakeMessageBox and read by BoxResultOf; the two must agree.
constexpr char kResultProperty[] = "boxResult";

// Any button style not listed gives OK alone.
std::vector<BoxResult> ButtonsFor(BoxStyle buttons) {
    switch (buttons) {
        case BoxStyle::OkCancel:
            return {BoxResult::Ok, BoxResult::Cancel};
        case BoxStyle::AbortRetryIgnore:
            return {BoxResult::Abort, BoxResult::Retry, BoxResult::Ignore};
        case BoxStyle::YesNo:
            return {BoxResult::Yes, BoxResult::No};
        case BoxStyle::RetryCancel:
            return {BoxResult::Retry, BoxResult::Cancel};
        default:
            return {BoxResult::Ok};
    }
}

QMessageBox::Icon QtIconFor(BoxStyle icon) {
    switch (icon) {
        case BoxStyle::IconError:
            return QMessageBox::Critical;
        case BoxStyle::IconQuestion:
            return QMessageBox::Question;
        case BoxStyle::IconWarning:
            return QMessageBox::Warning;
        case BoxStyle::IconInformation:
            return QMessageBox::Information;
        default:
            return QMessageBox::NoIcon;
    }
}

// Each button's text and role. Only OK, Cancel and No carry the roles Qt gives
// Escape to: Abort (or Yes to destroying a disk) must never be chosen by a
// stray Escape.
struct ButtonLook {
    BoxResult result;
    const char* text;
    QMessageBox::ButtonRole role;
};

// A leading ampersand gives the button an Alt mnemonic; OK and Cancel have none.
constexpr ButtonLook kButtonLooks[] = {
    {BoxResult::Ok, "OK", QMessageBox::AcceptRole},
    {BoxResult::Cancel, "Cancel", QMessageBox::RejectRole},
    {BoxResult::Abort, "&Abort", QMessageBox::ActionRole},
    {BoxResult::Retry, "&Retry", QMessageBox::ActionRole},
    {BoxResult::Ignore, "&Ignore", QMessageBox::ActionRole},
    {BoxResult::Yes, "&Yes", QMessageBox::ActionRole},
    {BoxResult::No, "&No", QMessageBox::NoRole},
};

// Every result ButtonsFor produces has an entry here; anything else would take OK's look.
const ButtonLook& LookOf(BoxResult result) {
    for (const ButtonLook& look : kButtonLooks) {
        if (look.result == result) {
            return look;
        }
    }
    return kButtonLooks[0];
}

}  // namespace

BoxLayout BoxLayoutOf(BoxStyle style) {
    BoxLayout layout;
    layout.buttons = ButtonsFor(ButtonsOf(style));
    layout.icon = QtIconFor(IconOf(style));
    const std::size_t defaultIndex = DefaultButtonIndexOf(style);
    // A default index past the end falls back to the first button: YesNo with index 2 gives Yes.
    layout.defaultButton = layout.buttons[defaultIndex < layout.buttons.size() ? defaultIndex : 0];
    // Cancel or No, when present, becomes the escape button; Abort, Retry, Ignore has neither, so
    // its escape button stays BoxResult{} and Escape chooses nothing.
    for (BoxResult result : layout.buttons) {
        if (result == BoxResult::Cancel || result == BoxResult::No) {
            layout.escapeButton = result;
        }
    }
    // OK alone has no Cancel or No, so Escape and the close box give OK.
    if (layout.buttons == std::vector<BoxResult>{BoxResult::Ok}) {
        layout.escapeButton = BoxResult::Ok;
    }
    return layout;
}

std::unique_ptr<QMessageBox> MakeMessageBox(QWidget* parent, const std::wstring& text,
                                            const std::wstring& caption, BoxStyle style) {
    const BoxLayout layout = BoxLayoutOf(style);
    auto box = std::make_unique<QMessageBox>(parent);
    box->setWindowTitle(QString::fromStdWString(caption));
    box->setText(QString::fromStdWString(text));
    box->setTextFormat(Qt::PlainText);
    box->setIcon(layout.icon);
    for (BoxResult result : layout.buttons) {
        const ButtonLook& look = LookOf(result);
        QPushButton* button = box->addButton(QString::fromLatin1(look.text), look.role);
        // The number stored here is what BoxResultOf turns back into a BoxResult.
        button->setProperty(kResultProperty, NumberOf(result));
        if (result == layout.defaultButton) {
            box->setDefaultButton(button);
        }
        if (result == layout.escapeButton) {
            box->setEscapeButton(button);
        }
    }
    return box;
}

BoxResult BoxResultOf(const QAbstractButton* button) {
    // A null button, or one without the property, reads as 0.
    return BoxResult{button ? button->property(kResultProperty).toInt() : 0};
}

BoxResult ShowMessageBox(QWidget* parent, const std::wstring& text, const std::wstring& caption,
                         BoxStyle style) {
    const std::unique_ptr<QMessageBox> box = MakeMessageBox(parent, text, caption, style);
    box->exec();
    // If the box closes without a button, clickedButton is null and the answer is BoxResult{}.
    return BoxResultOf(box->clickedButton());
}

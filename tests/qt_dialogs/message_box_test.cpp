// Message boxes for the style values the window logic uses: the buttons, icon
// and default a style asks for, and the real box answering with the ids.
#include <gtest/gtest.h>

#include <QPushButton>
#include <QTest>
#include <cstdlib>

#include "control/control_ids.h"
#include "modal.h"
#include "qt/message_box.h"

namespace {

using Buttons = std::vector<BoxResult>;
using S = BoxStyle;
constexpr BoxResult kOk = BoxResult::Ok;
constexpr BoxResult kCancel = BoxResult::Cancel;
constexpr BoxResult kAbort = BoxResult::Abort;
constexpr BoxResult kRetry = BoxResult::Retry;
constexpr BoxResult kIgnore = BoxResult::Ignore;

// Every style the window logic shows, as the logic builds them.
constexpr BoxStyle kError = S::Ok | S::IconError;
// The second button of OK/Cancel is Cancel, so Enter on this warning does not confirm.
constexpr BoxStyle kCancelTask = S::OkCancel | S::IconWarning | S::DefaultButton2;
// The second of Abort, Retry, Ignore is Retry, the answer the window test relies on.
constexpr BoxStyle kReadError = S::AbortRetryIgnore | S::IconInformation | S::DefaultButton2;
constexpr BoxStyle kDone = S::Ok | S::IconInformation;
constexpr BoxStyle kUpdate = S::OkCancel | S::IconInformation;

// The expected outcome of one style: its button ids, icon, default and escape button.
struct StyleCase {
    BoxStyle style;
    Buttons buttons;
    QMessageBox::Icon icon;
    BoxResult defaultButton;
    BoxResult escapeButton;
};

const StyleCase kUsedStyles[] = {
    {kError, {kOk}, QMessageBox::Critical, kOk, kOk},
    {kCancelTask, {kOk, kCancel}, QMessageBox::Warning, kCancel, kCancel},
    {kReadError, {kAbort, kRetry, kIgnore}, QMessageBox::Information, kRetry, BoxResult{}},
    {kDone, {kOk}, QMessageBox::Information, kOk, kOk},
    {kUpdate, {kOk, kCancel}, QMessageBox::Information, kOk, kCancel},
};

TEST(BoxLayout, TheStylesInUse) {
    for (const StyleCase& expected : kUsedStyles) {
        const BoxLayout layout = BoxLayoutOf(expected.style);
        // Failures name the style as a hex number.
        SCOPED_TRACE(testing::Message() << std::hex << NumberOf(expected.style));
        EXPECT_EQ(layout.buttons, expected.buttons);
        EXPECT_EQ(layout.icon, expected.icon);
        EXPECT_EQ(layout.defaultButton, expected.defaultButton);
        EXPECT_EQ(layout.escapeButton, expected.escapeButton);
    }
}

TEST(BoxLayout, OtherStyleBits) {
    EXPECT_EQ(BoxLayoutOf(S::IconQuestion).icon, QMessageBox::Question);
    EXPECT_EQ(BoxLayoutOf(S::Ok).icon, QMessageBox::NoIcon);
    EXPECT_EQ(BoxLayoutOf(S::RetryCancel).buttons, (Buttons{kRetry, kCancel}));
    EXPECT_EQ(BoxLayoutOf(S::RetryCancel).escapeButton, kCancel);
    EXPECT_EQ(BoxLayoutOf(S::YesNo).buttons, (Buttons{BoxResult::Yes, BoxResult::No}));
    const BoxStyle destroy = S::YesNo | S::IconWarning | S::DefaultButton2;
    EXPECT_EQ(BoxLayoutOf(destroy).defaultButton, BoxResult::No);
    EXPECT_EQ(BoxLayoutOf(destroy).escapeButton, BoxResult::No);
    // Buttons we have no ids for fall back to OK alone.
    EXPECT_EQ(BoxLayoutOf(BoxStyle{0x3}).buttons, Buttons{kOk});
    // The third button as default; a default past the last button is the first.
    EXPECT_EQ(BoxLayoutOf(S::AbortRetryIgnore | S::DefaultButton3).defaultButton, kIgnore);
    // OK/Cancel has no third button, so the default falls back to the first, OK.
    EXPECT_EQ(BoxLayoutOf(S::OkCancel | S::DefaultButton3).defaultButton, kOk);
    // A style with no button bits shows OK alone, so DefaultButton2 also falls back to OK.
    EXPECT_EQ(BoxLayoutOf(S::DefaultButton2).defaultButton, kOk);
}

TEST(MessageBox, BuiltAsTheStyleSays) {
    for (const StyleCase& expected : kUsedStyles) {
        // The parent is null, so the box stands alone; the returned pointer owns it.
        const auto box = MakeMessageBox(nullptr, L"Some text", L"Caption", expected.style);
        EXPECT_EQ(box->windowTitle(), QStringLiteral("Caption"));
        EXPECT_EQ(box->text(), QStringLiteral("Some text"));
        EXPECT_EQ(box->icon(), expected.icon);
        Buttons shown;
        for (QAbstractButton* button : box->buttons()) {
            shown.push_back(BoxResultOf(button));
        }
        // Sorted so the order buttons() gives does not matter; the expected lists are written in
        // ascending id order so that they can match.
        std::sort(shown.begin(), shown.end());
        EXPECT_EQ(shown, expected.buttons) << std::hex << NumberOf(expected.style);
        EXPECT_EQ(BoxResultOf(box->defaultButton()), expected.defaultButton);
        EXPECT_EQ(BoxResultOf(box->escapeButton()), expected.escapeButton);
    }
    const auto box = MakeMessageBox(nullptr, L"", L"", kReadError);
    EXPECT_EQ(ButtonFor(box.get(), kAbort)->text(), QStringLiteral("&Abort"));
    EXPECT_EQ(ButtonFor(box.get(), kRetry)->text(), QStringLiteral("&Retry"));
    EXPECT_EQ(ButtonFor(box.get(), kIgnore)->text(), QStringLiteral("&Ignore"));
    const auto okCancel = MakeMessageBox(nullptr, L"", L"", kCancelTask);
    EXPECT_EQ(ButtonFor(okCancel.get(), kOk)->text(), QStringLiteral("OK"));
    EXPECT_EQ(ButtonFor(okCancel.get(), kCancel)->text(), QStringLiteral("Cancel"));
}

TEST(MessageBox, TextIsShownAsWritten) {
    const auto box = MakeMessageBox(nullptr, L"<b>C:\\x</b> \u00e9", L"Error", kError);
    // As plain text the tags and the backslash are shown as typed, not rendered.
    EXPECT_EQ(box->textFormat(), Qt::PlainText);
    EXPECT_EQ(box->text(), QString::fromStdWString(L"<b>C:\\x</b> \u00e9"));
}

// Shows a box of style, lets act do to it what a user would, and returns its answer.
BoxResult Answer(BoxStyle style, std::function<void(QMessageBox*)> act) {
    // The action is registered before ShowMessageBox blocks, so it runs while the box is open and
    // its clicks decide the returned answer.
    WhenShown<QMessageBox>(std::move(act));
    return ShowMessageBox(nullptr, L"Question", L"Caption", style);
}

TEST(MessageBox, EachButtonAnswersWithItsId) {
    for (BoxResult button : {kAbort, kRetry, kIgnore}) {
        EXPECT_EQ(
            Answer(kReadError, [button](QMessageBox* box) { ButtonFor(box, button)->click(); }),
            button);
    }
    for (BoxResult button : {kOk, kCancel}) {
        EXPECT_EQ(
            Answer(kCancelTask, [button](QMessageBox* box) { ButtonFor(box, button)->click(); }),
            button);
        EXPECT_EQ(Answer(kUpdate, [button](QMessageBox* box) { ButtonFor(box, button)->click(); }),
                  button);
    }
    EXPECT_EQ(Answer(kError, [](QMessageBox* box) { ButtonFor(box, kOk)->click(); }), kOk);
    EXPECT_EQ(Answer(kDone, [](QMessageBox* box) { ButtonFor(box, kOk)->click(); }), kOk);
}

// Enter goes to the button that has the focus when the box opens.
void PressEnter(QMessageBox*) {
    // The key goes to whichever widget has the focus when the box opens; a null focus ends this
    // helper through the ASSERT.
    QWidget* focus = QApplication::focusWidget();
    ASSERT_NE(focus, nullptr);
    QTest::keyClick(focus, Qt::Key_Return);
}

TEST(MessageBox, EnterTakesTheDefaultButton) {
    // Enter gives Cancel here because Cancel is this style's default.
    EXPECT_EQ(Answer(kCancelTask, PressEnter), kCancel);
    EXPECT_EQ(Answer(kReadError, PressEnter), kRetry);
    EXPECT_EQ(Answer(kUpdate, PressEnter), kOk);
    EXPECT_EQ(Answer(kError, PressEnter), kOk);
}

TEST(MessageBox, EscapeAndTheCloseBoxCancel) {
    const auto escape = [](QMessageBox* box) { QTest::keyClick(box, Qt::Key_Escape); };
    const auto close = [](QMessageBox* box) { box->close(); };
    EXPECT_EQ(Answer(kCancelTask, escape), kCancel);
    EXPECT_EQ(Answer(kUpdate, close), kCancel);
    // A box with OK alone takes them as OK.
    EXPECT_EQ(Answer(kError, escape), kOk);
    EXPECT_EQ(Answer(kDone, close), kOk);
}

TEST(MessageBox, AbortRetryIgnoreIgnoresEscapeAndTheCloseBox) {
    bool stayedOpen = false;
    const BoxResult answer = Answer(kReadError, [&stayedOpen](QMessageBox* box) {
        QTest::keyClick(box, Qt::Key_Escape);
        box->close();
        // Read after both Escape and close, so it is true only if neither one closed the box.
        stayedOpen = box->isVisible();
        // Ignore is clicked so the box closes and Answer returns.
        ButtonFor(box, kIgnore)->click();
    });
    EXPECT_TRUE(stayedOpen);
    EXPECT_EQ(answer, kIgnore);
}

}  // namespace

// What the user sees: the read-error question and the truncate warning, written
// to $BREVEL_SCREENSHOT_DIR when that is set.
TEST(MessageBox, Screenshots) {
    const char* folder = std::getenv("BREVEL_SCREENSHOT_DIR");
    for (BoxStyle style : {kReadError, kCancelTask}) {
        QImage image;
        Answer(style, [&image](QMessageBox* box) {
            image = box->grab().toImage();
            // The default click closes the box, Retry for the read error and Cancel for the
            // warning.
            box->defaultButton()->click();
        });
        EXPECT_FALSE(image.isNull());
        if (folder) {
            // The file name is the style number in base 16 without padding, "/box-" plus those
            // digits plus ".png".
            const QString name = QStringLiteral("/box-%1.png").arg(NumberOf(style), 0, 16);
            EXPECT_TRUE(image.save(QString::fromLocal8Bit(folder) + name));
        }
    }
}

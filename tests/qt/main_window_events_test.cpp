/*
 * Simulates clicks and key presses with QTest and compares what the window reports through the
 * fixture's events with an expected list, each entry built by Call from a kind and a control ID,
 * or a bare string such as close or escape. The tests cover button and check-box commands, list
 * selection changes, typing and focus loss in the path edits, Return and Escape, and the close
 * box. The last test builds a window without the fixture, so a click and a close request have no
 * receiver and the window must still stay open.
 */
#include <QComboBox>

#include "window_fixture.h"

using Calls = std::vector<std::string>;

TEST_F(MainWindowTest, ClickingAButtonOrTheCheckBoxReportsItsCommand) {
    Calls clicked;
    for (const ControlId id : {Id::OpenImageButton, Id::SourceDiskButton, Id::SaveImageButton,
                               Id::TargetDiskButton, Id::MoreInfoButton}) {
        QTest::mouseClick(Control(id), Qt::LeftButton);
        // The expected list is built in the same order as the clicks.
        clicked.push_back(Call("command", id));
    }
    EXPECT_EQ(events.Actions(), clicked);
    events.calls.clear();

    QTest::mouseClick(Control(Id::CompressCheck), Qt::LeftButton);
    EXPECT_TRUE(window.IsChecked(Id::CompressCheck));
    EXPECT_EQ(events.Actions(), (Calls{Call("command", Id::CompressCheck)}));
    events.calls.clear();

    // A disabled button reports nothing.
    QTest::mouseClick(Control(Id::StartButton), Qt::LeftButton);
    EXPECT_TRUE(events.Actions().empty());
    window.EnableControl(Id::StartButton, true);
    QTest::mouseClick(Control(Id::StartButton), Qt::LeftButton);
    EXPECT_EQ(events.Actions(), (Calls{Call("command", Id::StartButton)}));
}

TEST_F(MainWindowTest, ChoosingAListEntryReportsASelectionChange) {
    window.SetSelection(Id::TypeCombo, 0);
    window.FocusControl(Id::TypeCombo);
    QTest::keyClick(Control(Id::TypeCombo), Qt::Key_Down);
    // SetSelection itself reports nothing, so the only two selchange entries come from the arrow
    // keys, 0 to 1 and 4 to 3.
    EXPECT_EQ(window.Selection(Id::TypeCombo), 1);
    window.SetSelection(Id::LevelCombo, 4);
    window.FocusControl(Id::LevelCombo);
    QTest::keyClick(Control(Id::LevelCombo), Qt::Key_Up);
    EXPECT_EQ(window.Selection(Id::LevelCombo), 3);
    EXPECT_EQ(events.Actions(),
              (Calls{Call("selchange", Id::TypeCombo), Call("selchange", Id::LevelCombo)}));
}

TEST_F(MainWindowTest, LeavingAPathEditReportsTheLostFocus) {
    // The Source edit, the first tab stop, has the focus when the window opens.
    EXPECT_EQ(window.FocusedControlId(), Id::SourceEdit);
    EXPECT_TRUE(events.calls.empty());
    QTest::keyClicks(Control(Id::SourceEdit), "/tmp/a.dsk");
    QTest::keyClick(Control(Id::SourceEdit), Qt::Key_Tab);
    // Every key typed is reported, so that Start can follow the text.
    Calls typed(10, Call("edit", Id::SourceEdit));
    typed.push_back(Call("killfocus", Id::SourceEdit));
    EXPECT_EQ(events.calls, typed);
    events.calls.clear();
    window.FocusControl(Id::TargetEdit);
    // FocusControl reports nothing when it gives TargetEdit the focus; the click then takes the
    // focus away, so killfocus comes before the check box's command.
    QTest::mouseClick(Control(Id::CompressCheck), Qt::LeftButton);
    EXPECT_EQ(events.calls,
              (Calls{Call("killfocus", Id::TargetEdit), Call("command", Id::CompressCheck)}));
    EXPECT_EQ(window.ControlText(Id::SourceEdit), "/tmp/a.dsk");
}

TEST_F(MainWindowTest, OnlyTheCloseBoxAsksToCloseEnterAndEscapeAreReported) {
    window.close();
    // The close request is reported as close and the window stays open.
    EXPECT_TRUE(window.isVisible());
    window.FocusControl(Id::SourceEdit);
    QTest::keyClicks(Control(Id::SourceEdit), "ab");
    QTest::keyClick(Control(Id::SourceEdit), Qt::Key_Return);
    QTest::keyClick(Control(Id::SourceEdit), Qt::Key_Escape);
    window.FocusControl(Id::CompressCheck);
    QTest::keyClick(Control(Id::CompressCheck), Qt::Key_Enter);
    window.FocusControl(Id::LevelCombo);
    QTest::keyClick(Control(Id::LevelCombo), Qt::Key_Escape);
    EXPECT_TRUE(window.isVisible());
    // Enter on the check box is reported as enter and does not toggle it.
    EXPECT_FALSE(window.IsChecked(Id::CompressCheck));
    EXPECT_EQ(events.Actions(), (Calls{"close", Call("edit", Id::SourceEdit),
                                       Call("edit", Id::SourceEdit), Call("enter", Id::SourceEdit),
                                       "escape", Call("enter", Id::CompressCheck), "escape"}));
}

TEST_F(MainWindowTest, EnterClicksAFocusedButtonAndTheLogPaneKeepsIt) {
    window.EnableControl(Id::StartButton, true);
    window.FocusControl(Id::StartButton);
    QTest::keyClick(Control(Id::StartButton), Qt::Key_Return);
    window.FocusControl(Id::LogEdit);
    // In the log pane Return reports nothing, while Escape is still reported.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    EXPECT_EQ(events.Actions(), (Calls{Call("command", Id::StartButton)}));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    EXPECT_EQ(events.Actions(), (Calls{Call("command", Id::StartButton), "escape"}));
}

TEST_F(MainWindowTest, CloseWindowClosesWithoutAsking) {
    window.CloseWindow();
    EXPECT_FALSE(window.isVisible());
    EXPECT_TRUE(events.Actions().empty());
    // Shown again, it is back to asking.
    window.show();
    window.close();
    EXPECT_TRUE(window.isVisible());
    EXPECT_EQ(events.Actions(), (Calls{"close"}));
}

TEST(MainWindowWithoutEvents, ActionsWithNobodyListeningAreDropped) {
    MainWindowWidget window;
    window.show();
    QTest::mouseClick(window.Control(Id::MoreInfoButton), Qt::LeftButton);
    window.close();
    // With no receiver the click and the close request go nowhere, and the window still refuses to
    // close.
    EXPECT_TRUE(window.isVisible());
}

/*
 * Drives the main window's control-ID interface through the MainWindowTest fixture and reads each
 * change back, both through the window's own getters and through the Qt widgets underneath. The
 * cases cover texts and the caption, the log pane's CRLF handling and scrolling, enabling, showing
 * and checking, list selections, progress clamping, the status bar and focus. Several tests also
 * require that changes made in code report nothing through the fixture's events.
 */
#include <QPlainTextEdit>
#include <QScrollBar>

#include "window_fixture.h"

namespace {

// qobject_cast gives null if the LogEdit control is not a QPlainTextEdit.
QPlainTextEdit* LogPane(MainWindowWidget& window) {
    return qobject_cast<QPlainTextEdit*>(window.Control(Id::LogEdit));
}

}  // namespace

TEST_F(MainWindowTest, TextsAreSetAndReadByControlId) {
    window.SetControlText(Id::SourceEdit, "/tmp/a.dsk");
    window.SetControlText(Id::CopiedText, "1.5 GB");
    window.SetControlText(Id::StartButton, "Go");
    EXPECT_EQ(window.ControlText(Id::SourceEdit), "/tmp/a.dsk");
    EXPECT_EQ(window.ControlText(Id::CopiedText), "1.5 GB");
    EXPECT_EQ(window.ControlText(Id::StartButton), "Go");
    window.SetSelection(Id::TypeCombo, 1);
    // For a list, ControlText gives the selected entry's text; index 1 of the type list is Bzip2.
    EXPECT_EQ(window.ControlText(Id::TypeCombo), "Bzip2");
    window.SetCaption("Other");
    EXPECT_EQ(window.Caption(), "Other");
    EXPECT_EQ(window.windowTitle(), "Other");
    // Unknown identifiers are ignored.
    window.SetControlText(ControlId{4242}, "x");
    // 4242 names no control, so setting it does nothing and reading it gives an empty string, as
    // Id::None does.
    EXPECT_EQ(window.ControlText(ControlId{4242}), "");
    EXPECT_EQ(window.ControlText(Id::None), "");
    EXPECT_TRUE(events.calls.empty());
}

TEST_F(MainWindowTest, TheLogPaneShowsCrLfLinesAsLinesAndHandsThemBack) {
    window.SetControlText(Id::LogEdit, "Mode: Saving Image\r\nSource: disk\r\n");
    // The pane holds \n line ends; the trailing one leaves an empty last block, hence 3 blocks for
    // two lines, while ControlText hands \r\n back.
    EXPECT_EQ(LogPane(window)->toPlainText(), "Mode: Saving Image\nSource: disk\n");
    EXPECT_EQ(LogPane(window)->document()->blockCount(), 3);
    window.AppendText(Id::LogEdit, "Start Time: now\r\n");
    EXPECT_EQ(window.ControlText(Id::LogEdit),
              "Mode: Saving Image\r\nSource: disk\r\nStart Time: now\r\n");
    window.SetControlText(Id::LogEdit, "");
    EXPECT_EQ(window.ControlText(Id::LogEdit), "");
}

TEST_F(MainWindowTest, AppendingToTheLogScrollsToItsEnd) {
    // The caret may be anywhere; appended text still goes at the end.
    window.SetControlText(Id::LogEdit, "first\r\n");
    QTextCursor cursor = LogPane(window)->textCursor();
    cursor.movePosition(QTextCursor::Start);
    // The caret is moved to the start first, so the checks below show AppendText ignores it.
    LogPane(window)->setTextCursor(cursor);
    for (int line = 0; line < 200; ++line) {
        window.AppendText(Id::LogEdit, QString("line %1\r\n").arg(line));
    }
    EXPECT_TRUE(window.ControlText(Id::LogEdit).startsWith("first\r\nline 0\r\n"));
    EXPECT_TRUE(window.ControlText(Id::LogEdit).endsWith("line 199\r\n"));
    QScrollBar* bar = LogPane(window)->verticalScrollBar();
    // 200 lines overflow the pane, so the maximum is above 0, and a value at the maximum means it
    // scrolled to the bottom.
    EXPECT_GT(bar->maximum(), 0);
    EXPECT_EQ(bar->value(), bar->maximum());
}

TEST_F(MainWindowTest, EnableShowAndCheckChangeTheControlsWithoutReportingActions) {
    window.EnableControl(Id::StartButton, true);
    EXPECT_TRUE(window.IsControlEnabled(Id::StartButton));
    window.EnableControl(Id::SourceEdit, false);
    EXPECT_FALSE(window.IsControlEnabled(Id::SourceEdit));
    window.ShowControl(Id::TypeCombo, false);
    window.ShowControl(Id::TypeLabel, false);
    EXPECT_FALSE(window.IsControlShown(Id::TypeCombo));
    EXPECT_FALSE(Control(Id::TypeLabel)->isVisible());
    window.ShowControl(Id::TypeCombo, true);
    EXPECT_TRUE(window.IsControlShown(Id::TypeCombo));
    EXPECT_TRUE(Control(Id::TypeCombo)->isVisible());
    window.SetCheck(Id::CompressCheck, true);
    EXPECT_TRUE(window.IsChecked(Id::CompressCheck));
    window.SetCheck(Id::CompressCheck, false);
    EXPECT_FALSE(window.IsChecked(Id::CompressCheck));
    EXPECT_TRUE(events.Actions().empty());
}

TEST_F(MainWindowTest, SelectionsOutsideAListSelectNothing) {
    window.SetSelection(Id::LevelCombo, 8);
    EXPECT_EQ(window.Selection(Id::LevelCombo), 8);
    // The level list holds 1 to 9, so index 8 is its last entry; 9 is one past it and reads back
    // as -1, no selection.
    EXPECT_EQ(window.ControlText(Id::LevelCombo), "9");
    window.SetSelection(Id::LevelCombo, 9);
    EXPECT_EQ(window.Selection(Id::LevelCombo), -1);
    window.SetSelection(Id::TypeCombo, 2);
    window.SetSelection(Id::TypeCombo, -1);
    EXPECT_EQ(window.Selection(Id::TypeCombo), -1);
    EXPECT_TRUE(events.calls.empty());
}

TEST_F(MainWindowTest, ProgressPositionsAreClampedToTheRange) {
    window.SetProgressRange(Id::ProgressBar, 0, 10000);
    window.SetProgressPosition(Id::ProgressBar, 9990);
    EXPECT_EQ(window.ProgressPosition(Id::ProgressBar), 9990);
    window.SetProgressPosition(Id::ProgressBar, 20000);
    // With the range 0 to 10000, 20000 reads back as 10000 and -5 as 0.
    EXPECT_EQ(window.ProgressPosition(Id::ProgressBar), 10000);
    window.SetProgressPosition(Id::ProgressBar, -5);
    EXPECT_EQ(window.ProgressPosition(Id::ProgressBar), 0);
}

TEST_F(MainWindowTest, TheStatusBarShowsOneText) {
    EXPECT_EQ(window.StatusText(), "");
    window.SetStatusText("Saving Image: 42%");
    EXPECT_EQ(window.StatusText(), "Saving Image: 42%");
    // The status bar is reached both through StatusText and as Id::StatusBar, and setting either
    // to an empty string clears it.
    EXPECT_EQ(window.ControlText(Id::StatusBar), "Saving Image: 42%");
    window.SetControlText(Id::StatusBar, "");
    EXPECT_EQ(window.StatusText(), "");
}

TEST_F(MainWindowTest, FocusIsMovedAndReadByControlId) {
    window.FocusControl(Id::MoreInfoButton);
    EXPECT_EQ(window.FocusedControlId(), Id::MoreInfoButton);
    window.FocusControl(Id::LogEdit);
    EXPECT_EQ(window.FocusedControlId(), Id::LogEdit);
}

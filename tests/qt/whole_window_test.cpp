// The whole window as a user drives it: the Qt widgets, the port, the router
// and the window's job logic together, with a real copy on real files.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <chrono>
#include <cstdlib>

#include "control/brevel_dialog.h"
#include "control/control_ids.h"
#include "qt/brevel_app.h"
#include "qt/dialog_router.h"
#include "qt/main_window_widget.h"
#include "qt/qt_window_port.h"
#include "recording_settings.h"
#include "simulated_disks.h"
#include "test_files.h"

namespace {

class WholeWindow : public testing::Test {
protected:
    void SetUp() override {
        // Each timer tick the port reports is passed to the dialog's OnTimer; the timer's id is
        // ignored, so every timer the logic starts drives the same handler.
        port.SetTimerHandler([this](int) { dialog.OnTimer(); });
        // Window events go to the router, which was built over the dialog, so clicks and edits in
        // the widgets reach the job logic.
        window.SetEvents(&router);
        dialog.OnInitDialog({});
        window.show();
        // ASSERT in SetUp stops the test before its body runs if the window never becomes exposed.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        // Every box that opens is written down and answered with its default.
        QObject::connect(&boxWatcher, &QTimer::timeout, [this] {
            // A modal box runs its own event loop, and the timer still fires inside it, so this
            // poll reaches boxes opened in the middle of a click or a copy; non-message modal
            // widgets are left alone.
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                // Entries read "title: text", the form the tests compare against, such as "Done:
                // Image conversion finished.".
                boxes.push_back(box->windowTitle().toStdString() + ": " +
                                box->text().toStdString());
                // A box titled "Done" is saved as "box-done".
                Screenshot(box, "box-" + box->windowTitle().toLower().toStdString());
                // Answering with the default is what lets a read-error box go on, since its
                // default is Retry; a box without a default is closed instead.
                if (box->defaultButton() != nullptr) {
                    box->defaultButton()->click();
                } else {
                    box->close();
                }
            }
        });
        boxWatcher.start(20);
    }

    // Members are destroyed in reverse order, so the router goes before the window; clearing the
    // window's events first keeps it from reporting to a destroyed router.
    void TearDown() override { window.SetEvents(nullptr); }

    // What the user sees: $BREVEL_SCREENSHOT_DIR/<name>.png when that is set.
    static void Screenshot(QWidget* widget, const std::string& name) {
        // With the variable unset, getenv gives null and nothing is written.
        if (const char* folder = std::getenv("BREVEL_SCREENSHOT_DIR")) {
            widget->grab().save(QString::fromLocal8Bit(folder) + '/' +
                                QString::fromStdString(name) + QStringLiteral(".png"));
        }
    }

    // A failed ASSERT here only returns from Type, and the test body carries on after it.
    void Type(ControlId id, const std::filesystem::path& path) {
        auto* edit = qobject_cast<QLineEdit*>(window.Control(id));
        ASSERT_NE(edit, nullptr);
        edit->setFocus();
        edit->setText(QString::fromStdString(path.string()));
        window.Control(ControlId::LogEdit)->setFocus();  // leaving the field applies it
        // Delivers the focus change right away, so the field's value is applied before Type
        // returns.
        QApplication::processEvents();
    }

    void WaitUntilIdle() {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        // Waits while a task runs or no box has opened yet; a run that ends without any box
        // therefore waits out the whole 60 seconds.
        while ((dialog.task || boxes.empty()) && std::chrono::steady_clock::now() < deadline) {
            QTest::qWait(20);
        }
    }

    // Declaration order is construction order: the port wraps the window, the dialog uses the port
    // and settings, and the router uses the dialog, so each is built after what it takes.
    MainWindowWidget window;
    QtWindowPort port{window};
    RecordingSettings settings;
    CBrevelDialog dialog{port, settings};
    DialogRouter router{dialog};
    QTimer boxWatcher;
    std::vector<std::string> boxes;
    // Each test gets its own temporary folder for its files.
    TempDir dir;
};

TEST_F(WholeWindow, ConvertsAnImageFromTypedPathsAndReports) {
    // 3 * 1048576 + 17 = 3145745 bytes, so the copy does not end on a whole mebibyte.
    const Bytes data = MakeDiskData(3 * 1048576 + 17, 9);
    WriteFile(dir / "in.dsk", data);
    Type(ControlId::SourceEdit, dir / "in.dsk");
    Type(ControlId::TargetEdit, dir / "out.dsk.gz");
    EXPECT_TRUE(window.IsChecked(ControlId::CompressCheck));  // the extension ticked it
    ASSERT_TRUE(window.IsControlEnabled(ControlId::StartButton));

    // The click is handled by the dialog through the router; the copy then runs on timer ticks
    // while WaitUntilIdle spins the event loop.
    qobject_cast<QPushButton*>(window.Control(ControlId::StartButton))->click();
    WaitUntilIdle();

    // Exactly one box, the finish report, means no error or question was asked on the way.
    ASSERT_EQ(boxes, std::vector<std::string>{"Done: Image conversion finished."});
    const QString log = window.ControlText(ControlId::LogEdit);
    // For this image the log must hold "Copied Bytes: 3145745".
    EXPECT_TRUE(log.contains("Copied Bytes: " + QString::number(data.size()))) << log.toStdString();
    EXPECT_EQ(window.StatusText(), "Converting Image: 100%");
    // cmp -s exits 0 only when the decompressed stream and the source are byte for byte the same.
    EXPECT_EQ(
        Shell("gzip -dc " + Quoted(dir / "out.dsk.gz") + " | cmp -s - " + Quoted(dir / "in.dsk")),
        0);
    EXPECT_EQ(settings.Value(L"CompressImage"), 1);
}

TEST_F(WholeWindow, TheLevelListHoldsTheChosenTypesLevelsAndEachTypeKeepsItsLevel) {
    auto* types = qobject_cast<QComboBox*>(window.Control(ControlId::TypeCombo));
    auto* levels = qobject_cast<QComboBox*>(window.Control(ControlId::LevelCombo));
    // setCurrentIndex alone does not emit activated, which Qt sends only for user choices;
    // emitting it makes the logic see the change as a click.
    const auto choose = [](QComboBox* list, int index) {
        list->setCurrentIndex(index);
        emit list->activated(index);  // as a click on the entry reports it
        QApplication::processEvents();
    };
    WriteFile(dir / "in.dsk", Bytes(4096, 1));
    Type(ControlId::SourceEdit, dir / "in.dsk");
    Type(ControlId::TargetEdit, dir / "out.dsk.zst");
    EXPECT_EQ(types->currentText(), "Zstd");
    ASSERT_EQ(levels->count(), 19);
    // Entry i holds level i + 1, so index 18 is "19" and index 16 below picks level 17.
    EXPECT_EQ(levels->itemText(18), "19");
    choose(levels, 16);
    EXPECT_EQ(dialog.job.level, 17);
    EXPECT_TRUE(window.ControlText(ControlId::LogEdit).contains("Compress: Zstd, Level=17"));

    // Index 0 is the type whose level list has 9 entries and whose target extension is .gz; the
    // target name is rewritten to match the type.
    choose(types, 0);
    EXPECT_EQ(levels->count(), 9);
    EXPECT_EQ(levels->currentText(), "1");  // gzip's own level
    EXPECT_TRUE(window.ControlText(ControlId::TargetEdit).endsWith("out.dsk.gz"));
    // Back to index 4: the list returns to 19 entries and shows 17 again, the level chosen for
    // this type before.
    choose(types, 4);
    EXPECT_EQ(levels->count(), 19);
    EXPECT_EQ(levels->currentText(), "17");
    EXPECT_EQ(settings.Value(L"CompressionLevelZstd"), 17);
    EXPECT_EQ(settings.Value(L"CompressionType"), 4);
}

TEST_F(WholeWindow, ReadErrorIsAskedInTheRealBoxAndRetried) {
    SimulatedDisks disks;
    const Bytes data = MakeDiskData(3 * 1048576, 12);
    SimulatedDisk& disk = disks.Add(0, data);
    // 1048576 + 99 = 1048675 is inside the mebibyte that starts at 1048576, the position the log
    // names for the retry.
    disk.readFailures[1048576 + 99] = 1;  // unreadable once; the box's default is Retry
    // The C++ literal is \\.\PhysicalDrive0, the device path of the disk added with number 0.
    Type(ControlId::SourceEdit, "\\\\.\\PhysicalDrive0");
    Type(ControlId::TargetEdit, dir / "saved.dsk");
    qobject_cast<QPushButton*>(window.Control(ControlId::StartButton))->click();
    WaitUntilIdle();

    // One error box answered with Retry, then the finish report; after the retry the saved image
    // must equal the disk.
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[0], "Error: A read error occured.");
    EXPECT_EQ(boxes[1], "Done: Image creation finished.");
    EXPECT_TRUE(window.ControlText(ControlId::LogEdit).contains("Retry at position 1048576"));
    EXPECT_EQ(DescribeDifference(ReadFile(dir / "saved.dsk"), data), "");
}

TEST_F(WholeWindow, NamesThatAreNotUtf8KeepTheirBytesFromTheCommandLineOn) {
    const Bytes data = MakeDiskData(1048576 + 5, 13);
    // Byte 0xE9 alone and byte 0xFF are not valid UTF-8, so these names cannot pass through a
    // UTF-8 decode unchanged.
    const std::string source = (dir / "caf\xe9.dsk").string();
    const std::string target = (dir / "bad\xff.dsk").string();
    WriteFile(source, data);
    char* argv[] = {const_cast<char*>("brevel"), const_cast<char*>(source.c_str()),
                    const_cast<char*>(target.c_str())};
    // argv[0] is the program name, so three entries give two positional arguments.
    const std::vector<std::wstring> arguments = PositionalArguments(3, argv);
    ASSERT_EQ(arguments.size(), 2u);
    dialog.SetSource(arguments[0], L"");
    dialog.SetTarget(arguments[1]);
    // Through the line edits and back, byte for byte.
    EXPECT_EQ(port.GetControlText(ControlId::TargetEdit), arguments[1]);
    qobject_cast<QPushButton*>(window.Control(ControlId::StartButton))->click();
    WaitUntilIdle();

    ASSERT_EQ(boxes, std::vector<std::string>{"Done: Image conversion finished."});
    EXPECT_EQ(DescribeDifference(ReadFile(target), data), "");
}

TEST_F(WholeWindow, RefusesAMissingSourceInAnErrorBox) {
    Type(ControlId::SourceEdit, dir / "missing.dsk");
    Type(ControlId::TargetEdit, dir / "out.dsk");
    qobject_cast<QPushButton*>(window.Control(ControlId::StartButton))->click();
    // A fixed short wait instead of WaitUntilIdle, since no task starts and the error box opens at
    // once.
    QTest::qWait(100);
    ASSERT_EQ(boxes.size(), 1u);
    // "Error: " is 7 characters, so only the title is checked, not the message.
    EXPECT_EQ(boxes[0].substr(0, 7), "Error: ");
    EXPECT_FALSE(std::filesystem::exists(dir / "out.dsk"));
}

TEST_F(WholeWindow, ACompressedSourceShowsItsProgressAndACancelSaysWhatTheTargetHolds) {
    WriteFile(dir / "in.dsk", MakeDiskData(48 * 1048576, 14));
    // bzip2 replaces in.dsk with in.dsk.bz2, so the source is the compressed file alone.
    ASSERT_EQ(Shell("bzip2 -1 " + Quoted(dir / "in.dsk")), 0);
    Type(ControlId::SourceEdit, dir / "in.dsk.bz2");
    Type(ControlId::TargetEdit, dir / "out.dsk");
    dialog.ticksPerUpdate = 1;  // read-outs every tick, so that a short copy shows some
    qobject_cast<QPushButton*>(window.Control(ControlId::StartButton))->click();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    // Polls until the bar moves off 0 or the task ends, whichever comes first.
    while (dialog.task && window.ProgressPosition(ControlId::ProgressBar) == 0 &&
           std::chrono::steady_clock::now() < deadline) {
        QTest::qWait(20);
    }
    ASSERT_NE(dialog.task, nullptr) << "the copy ended before it showed its progress";
    EXPECT_TRUE(window.IsControlShown(ControlId::ProgressBar));
    EXPECT_TRUE(window.StatusText().startsWith("Converting Image: "))
        << window.StatusText().toStdString();
    Screenshot(&window, "window-mid-copy");
    // Cancelling the task directly skips the confirmation box, so the only box expected is the
    // cancel report.
    dialog.task->Cancel();  // as a confirmed Cancel does
    WaitUntilIdle();
    ASSERT_EQ(boxes.size(), 1u);
    // rfind with position 0 returns 0 only when the text starts with the prefix.
    EXPECT_EQ(boxes[0].rfind("Cancelled: Cancelled at ", 0), 0u) << boxes[0];
    EXPECT_EQ(dialog.lastOutcome.ending, JobEnding::Cancelled);
}

TEST_F(WholeWindow, EnterCommitsATypedPathAndEscapeClosesNothing) {
    auto* target = qobject_cast<QLineEdit*>(window.Control(ControlId::TargetEdit));
    auto* source = qobject_cast<QLineEdit*>(window.Control(ControlId::SourceEdit));
    source->setFocus();
    QTest::keyClicks(source, "in.dsk");
    // Escape in the source edit must neither close the window nor clear the typed text.
    QTest::keyClick(source, Qt::Key_Escape);
    target->setFocus();
    QTest::keyClicks(target, "out.dsk.gz");
    // Start follows the text, before the field is left.
    EXPECT_TRUE(window.IsControlEnabled(ControlId::StartButton));
    QTest::keyClick(target, Qt::Key_Return);
    QApplication::processEvents();
    EXPECT_TRUE(window.isVisible());
    // The typed name is relative and kept as typed, with no folder added.
    EXPECT_EQ(dialog.job.target.path, L"out.dsk.gz");
    EXPECT_TRUE(window.IsChecked(ControlId::CompressCheck));
    EXPECT_EQ(source->text(), QStringLiteral("in.dsk"));
    // Neither key opened any box.
    EXPECT_TRUE(boxes.empty());
}

TEST_F(WholeWindow, ClosingWhileIdleClosesTheWindow) {
    window.close();  // the close box
    QApplication::processEvents();
    EXPECT_FALSE(window.isVisible());
}

}  // namespace

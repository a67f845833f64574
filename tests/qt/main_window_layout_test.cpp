/*
 * Checks how the main window is built from the control template MainWindowControls(): which
 * widgets exist and in what order, their texts, icons, fonts and enabled states, the tab order,
 * and where each one sits. Positions come from the template's dialog-unit rectangles converted
 * with the window's BaseUnits(), and after a resize each control must move and grow by its
 * template ResizeRule percentages. Some tests grab the window as an image and count dark pixels to
 * show something was drawn, and SaveScreenshot keeps pictures when an environment variable names a
 * folder. Template index and Controls() index are the same throughout, which the first test checks
 * for each entry that has an identifier.
 */
#include <QCheckBox>
#include <QComboBox>
#include <QFontMetrics>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QStatusBar>
#include <cstdlib>

#include "qt/dialog_units.h"
#include "qt/main_window_template.h"
#include "window_fixture.h"

namespace {

// Copies the four fields in QRect's own order: x, y, width, height.
QRect ToQRect(const Rect& rect) {
    return {rect.x, rect.y, rect.width, rect.height};
}

// The control's pixel rectangle at the window's first size.
QRect InitialPixels(const MainWindowWidget& window, int index) {
    // index is a template index, which is also the index into Controls().
    return ToQRect(DialogUnitsToPixels(MainWindowControls()[index].rect, window.BaseUnits()));
}

// Saves a picture of the window when BREVEL_SCREENSHOT_DIR names a folder.
void SaveScreenshot(QWidget& window, const char* name) {
    // Unset, nothing is saved; otherwise the picture goes into that folder under the given file
    // name.
    if (const char* folder = std::getenv("BREVEL_SCREENSHOT_DIR")) {
        window.grab().save(QString::fromUtf8(folder) + '/' + name);
    }
}

void ExpectStatusBarAlongTheBottom(const MainWindowWidget& window) {
    const QWidget* bar = window.Control(Id::StatusBar);
    // ASSERT inside a void helper ends only the helper, not the calling test.
    ASSERT_NE(bar, nullptr);
    EXPECT_TRUE(bar->isVisible());
    EXPECT_EQ(bar->x(), 0);
    EXPECT_EQ(bar->width(), window.width());
    // QRect::bottom() is top plus height minus 1, so a bar flush with the bottom edge has its
    // bottom at height - 1.
    EXPECT_EQ(bar->geometry().bottom(), window.height() - 1);
    EXPECT_GT(bar->height(), 0);
}

}  // namespace

TEST_F(MainWindowTest, BuildsTheTemplatesControlsInOrderWithTheirTexts) {
    const auto templates = MainWindowControls();
    // 27 entries, one widget each; entries with Id::None are skipped in the lookup but must still
    // be visible.
    ASSERT_EQ(templates.size(), 27u);
    ASSERT_EQ(window.Controls().size(), 27u);
    for (std::size_t index = 0; index < templates.size(); ++index) {
        if (templates[index].id != Id::None) {
            EXPECT_EQ(Control(templates[index].id), window.Controls()[index]) << index;
        }
        EXPECT_TRUE(window.Controls()[index]->isVisible()) << index;
    }
    const auto& controls = window.Controls();
    // Template indices 0, 4, 17, 19 and 21 are group boxes reached by index rather than by ID; 17
    // has no title.
    EXPECT_EQ(qobject_cast<QGroupBox*>(controls[0])->title(), "Source");
    EXPECT_EQ(qobject_cast<QGroupBox*>(controls[4])->title(), "Target");
    EXPECT_EQ(qobject_cast<QGroupBox*>(controls[17])->title(), "");
    EXPECT_EQ(qobject_cast<QGroupBox*>(controls[19])->title(), "Copied");
    EXPECT_EQ(qobject_cast<QGroupBox*>(controls[21])->title(), "Speed");
    EXPECT_NE(qobject_cast<QLineEdit*>(Control(Id::SourceEdit)), nullptr);
    EXPECT_NE(qobject_cast<QLineEdit*>(Control(Id::TargetEdit)), nullptr);
    EXPECT_TRUE(qobject_cast<QPlainTextEdit*>(Control(Id::LogEdit))->isReadOnly());
    EXPECT_EQ(qobject_cast<QCheckBox*>(Control(Id::CompressCheck))->text(), "Compress Image");
    EXPECT_EQ(qobject_cast<QCheckBox*>(Control(Id::VerifyCheck))->text(), "Verify");
    EXPECT_EQ(window.ControlText(Id::TypeLabel), "Type:");
    EXPECT_EQ(window.ControlText(Id::LevelLabel), "Level:");
    EXPECT_EQ(window.ControlText(Id::StartButton), "Start");
    EXPECT_EQ(window.ControlText(Id::CancelButton), "Cancel");
    EXPECT_EQ(window.ControlText(Id::MoreInfoButton), "More Info");
    EXPECT_EQ(window.ControlText(Id::CopiedText), "");
    EXPECT_EQ(window.ControlText(Id::SpeedText), "");
    EXPECT_NE(qobject_cast<QProgressBar*>(Control(Id::ProgressBar)), nullptr);
    // Index 24 is the logo: a label that must carry a pixmap.
    EXPECT_FALSE(qobject_cast<QLabel*>(controls[24])->pixmap().isNull());
    EXPECT_EQ(window.Caption(), "Brevel Free 2312 - " BREVEL_SITE);
    EXPECT_TRUE(window.Caption().startsWith("Brevel Free 2312 - "));
}

TEST_F(MainWindowTest, StartAndCancelBeginDisabledAndNoButtonIsTheDefault) {
    for (QWidget* control : window.Controls()) {
        const bool startOrCancel =
            control == Control(Id::StartButton) || control == Control(Id::CancelButton);
        // Every control is enabled except Start and Cancel; objectName labels any failure.
        EXPECT_EQ(control->isEnabled(), !startOrCancel) << control->objectName().toStdString();
        if (auto* button = qobject_cast<QPushButton*>(control)) {
            EXPECT_FALSE(button->isDefault());
            EXPECT_FALSE(button->autoDefault());
        }
    }
}

TEST_F(MainWindowTest, ImageButtonsHaveTheirImagesAndTooltipsAndMoreInfoAHand) {
    const struct {
        ControlId id;
        const char* tooltip;
    } buttons[] = {{Id::OpenImageButton, "Open Image"},
                   {Id::SourceDiskButton, "Source Disk"},
                   {Id::SaveImageButton, "Save Image"},
                   {Id::TargetDiskButton, "Target Disk"}};
    for (const auto& expected : buttons) {
        auto* button = qobject_cast<QPushButton*>(Control(expected.id));
        ASSERT_NE(button, nullptr);
        EXPECT_EQ(button->toolTip(), expected.tooltip);
        EXPECT_EQ(button->text(), "");
        // Each picker button has no text, so its icon must give a 16 by 16 pixmap and its tooltip
        // carries the name.
        EXPECT_FALSE(button->icon().pixmap(16, 16).isNull()) << expected.tooltip;
        EXPECT_EQ(button->cursor().shape(), Qt::ArrowCursor);
    }
    auto* moreInfo = qobject_cast<QPushButton*>(Control(Id::MoreInfoButton));
    EXPECT_TRUE(moreInfo->icon().isNull());
    EXPECT_EQ(moreInfo->toolTip(), "");
    // More Info is the reverse: text only, no icon or tooltip, and a pointing-hand cursor.
    EXPECT_EQ(moreInfo->cursor().shape(), Qt::PointingHandCursor);
}

TEST_F(MainWindowTest, TheWindowIconComesInEverySize) {
    const QList<QSize> sizes = window.windowIcon().availableSizes();
    for (const int size : {256, 48, 32, 24, 16}) {
        EXPECT_TRUE(sizes.contains(QSize(size, size))) << size;
    }
}

TEST_F(MainWindowTest, ListsHoldTheTypesInInsertionOrderAndTheLevels) {
    auto* types = qobject_cast<QComboBox*>(Control(Id::TypeCombo));
    auto* levels = qobject_cast<QComboBox*>(Control(Id::LevelCombo));
    ASSERT_EQ(types->count(), 5);
    EXPECT_EQ(types->itemText(0), "Gzip");
    EXPECT_EQ(types->itemText(1), "Bzip2");
    EXPECT_EQ(types->itemText(2), "Zlib");
    EXPECT_EQ(types->itemText(3), "Xz");
    EXPECT_EQ(types->itemText(4), "Zstd");
    ASSERT_EQ(levels->count(), 9);
    for (int index = 0; index < 9; ++index) {
        // Level entries are 1 to 9, so index i holds i + 1; neither list has a selection at first.
        EXPECT_EQ(levels->itemText(index), QString::number(index + 1));
    }
    EXPECT_FALSE(types->isEditable());
    EXPECT_EQ(window.Selection(Id::TypeCombo), -1);
    EXPECT_EQ(window.Selection(Id::LevelCombo), -1);
}

TEST_F(MainWindowTest, PathAndReadoutFontsHaveTheirCellHeightsAtNormalWeight) {
    const QString face = QApplication::font().family();
    for (const auto& [id, height] : {std::pair{Id::SourceEdit, 15}, std::pair{Id::TargetEdit, 15},
                                     std::pair{Id::CopiedText, 20}, std::pair{Id::SpeedText, 20}}) {
        const QFont font = Control(id)->font();
        EXPECT_EQ(font.family(), face) << id;
        EXPECT_EQ(font.weight(), QFont::Normal) << id;
        // The cell height must fit within 15 or 20 pixels while one pixel more would exceed it, so
        // the size is the largest that fits; pixelSize() is -1 for a font sized in points, so
        // these fonts must be sized in pixels.
        EXPECT_LE(QFontMetrics(font).height(), height) << id;
        QFont larger(font);
        larger.setPixelSize(font.pixelSize() + 1);
        EXPECT_GT(QFontMetrics(larger).height(), height) << id;
    }
    // The rest keep the window's font.
    EXPECT_EQ(Control(Id::LogEdit)->font(), window.font());
}

TEST_F(MainWindowTest, TabVisitsTheEnabledTabStopsInTemplateOrder) {
    const ControlId order[] = {Id::SourceEdit,    Id::OpenImageButton, Id::SourceDiskButton,
                               Id::TargetEdit,    Id::SaveImageButton, Id::TargetDiskButton,
                               Id::CompressCheck, Id::TypeCombo,       Id::LevelCombo,
                               Id::VerifyCheck,   Id::LogEdit,         Id::MoreInfoButton,
                               Id::SourceEdit};
    window.FocusControl(Id::SourceEdit);
    ASSERT_EQ(window.FocusedControlId(), Id::SourceEdit);
    // Starting from SourceEdit, 12 Tab presses must visit the 12 entries after it, ending back at
    // SourceEdit, with disabled Start and Cancel passed over.
    for (std::size_t step = 1; step < std::size(order); ++step) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        EXPECT_EQ(window.FocusedControlId(), order[step]) << step;
    }
    // Enabled, Start and Cancel take their places between Verify and the log.
    window.EnableControl(Id::StartButton, true);
    window.EnableControl(Id::CancelButton, true);
    window.FocusControl(Id::VerifyCheck);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    EXPECT_EQ(window.FocusedControlId(), Id::StartButton);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    EXPECT_EQ(window.FocusedControlId(), Id::CancelButton);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    EXPECT_EQ(window.FocusedControlId(), Id::LogEdit);
}

TEST_F(MainWindowTest, FirstSizeIsTheTemplatesAndTheSmallestSize) {
    // 352 by 247 dialog units, converted with the window's base units, must be the first size, the
    // tracked minimum and Qt's minimumSize alike.
    const Rect client = DialogUnitsToPixels({0, 0, 352, 247}, window.BaseUnits());
    const QSize first(client.width, client.height);
    EXPECT_EQ(window.size(), first);
    EXPECT_EQ(window.MinimumTrackSize(), first);
    EXPECT_EQ(window.minimumSize(), first);
    window.resize(first.width() - 100, first.height() - 50);
    // A resize below the minimum leaves the window at the minimum.
    EXPECT_EQ(window.size(), first);
    // Every control sits at its rectangle; the logo at its image's size and
    // the lists at the height of their closed field.
    for (std::size_t index = 0; index < window.Controls().size(); ++index) {
        const QRect expected = InitialPixels(window, static_cast<int>(index));
        const QRect actual = window.Controls()[index]->geometry();
        EXPECT_EQ(actual.topLeft(), expected.topLeft()) << index;
        const ControlKind kind = MainWindowControls()[index].kind;
        if (kind == ControlKind::Picture) {
            // The picture is sized to its 320 by 32 image, not to its template rectangle.
            EXPECT_EQ(actual.size(), QSize(320, 32));
        } else if (kind == ControlKind::DropDownList) {
            EXPECT_EQ(actual.width(), expected.width()) << index;
            // A drop-down list keeps its template width but takes its height from its own size
            // hint.
            EXPECT_EQ(actual.height(), window.Controls()[index]->sizeHint().height()) << index;
        } else {
            EXPECT_EQ(actual.size(), expected.size()) << index;
        }
    }
    ExpectStatusBarAlongTheBottom(window);
    SaveScreenshot(window, "main_window_first_size.png");
}

TEST_F(MainWindowTest, GrowingMovesAndWidensTheControlsByTheirRules) {
    std::vector<QRect> before;
    for (QWidget* control : window.Controls()) {
        before.push_back(control->geometry());
    }
    const int growX = 301;
    // Each control must change by growX and growY times its rule's percentages, truncated: a moveX
    // of 50 would move it 301 * 50 / 100 = 150 pixels.
    const int growY = 157;
    window.resize(window.width() + growX, window.height() + growY);

    // Finds the control's index in Controls() and returns its change in x, y, width and height
    // since before the resize.
    const auto delta = [&](ControlId id) {
        const auto& controls = window.Controls();
        const auto index =
            std::find(controls.begin(), controls.end(), Control(id)) - controls.begin();
        const QRect was = before[index];
        const QRect now = controls[index]->geometry();
        return std::array<int, 4>{now.x() - was.x(), now.y() - was.y(), now.width() - was.width(),
                                  now.height() - was.height()};
    };
    using D = std::array<int, 4>;
    // Path edits widen; the picker buttons, read-outs and More Info keep to the right edge.
    EXPECT_EQ(delta(Id::SourceEdit), (D{0, 0, growX, 0}));
    EXPECT_EQ(delta(Id::TargetEdit), (D{0, 0, growX, 0}));
    for (const ControlId id :
         {Id::OpenImageButton, Id::SourceDiskButton, Id::SaveImageButton, Id::TargetDiskButton,
          Id::CopiedText, Id::SpeedText, Id::MoreInfoButton}) {
        EXPECT_EQ(delta(id), (D{growX, 0, 0, 0})) << id;
    }
    // Start and Cancel keep to the bottom right; the progress bar to the bottom, widening.
    EXPECT_EQ(delta(Id::StartButton), (D{growX, growY, 0, 0}));
    EXPECT_EQ(delta(Id::CancelButton), (D{growX, growY, 0, 0}));
    EXPECT_EQ(delta(Id::ProgressBar), (D{0, growY, growX, 0}));
    // The log pane grows both ways; the compression row stays.
    EXPECT_EQ(delta(Id::LogEdit), (D{0, 0, growX, growY}));
    for (const ControlId id :
         {Id::CompressCheck, Id::TypeLabel, Id::TypeCombo, Id::LevelLabel, Id::LevelCombo}) {
        EXPECT_EQ(delta(id), (D{0, 0, 0, 0})) << id;
    }
    // The controls without identifiers follow their rules too.
    for (std::size_t index = 0; index < before.size(); ++index) {
        // Checks every control, those without IDs included, against its template rule with the
        // same integer arithmetic; a rule of 100 passes on the whole growth.
        const ResizeRule& rule = MainWindowControls()[index].resize;
        const QRect now = window.Controls()[index]->geometry();
        EXPECT_EQ(now, QRect(before[index].x() + growX * rule.moveX / 100,
                             before[index].y() + growY * rule.moveY / 100,
                             before[index].width() + growX * rule.sizeX / 100,
                             before[index].height() + growY * rule.sizeY / 100))
            << index;
    }
    ExpectStatusBarAlongTheBottom(window);
    SaveScreenshot(window, "main_window_enlarged.png");
}

TEST_F(MainWindowTest, TheStatusBarFollowsEveryResizeAndMaximising) {
    auto* bar = qobject_cast<QStatusBar*>(Control(Id::StatusBar));
    ASSERT_NE(bar, nullptr);
    EXPECT_TRUE(bar->isSizeGripEnabled());
    for (const QSize grow : {QSize(40, 0), QSize(0, 77), QSize(250, 190)}) {
        // Each size is measured from the minimum, not added to the previous one.
        window.resize(window.MinimumTrackSize() + grow);
        ExpectStatusBarAlongTheBottom(window);
    }
    window.showMaximized();
    // showMaximized may take effect only after events are processed, hence the 50 ms wait before
    // checking.
    QTest::qWait(50);
    EXPECT_TRUE(window.isMaximized());
    EXPECT_GT(window.width(), window.MinimumTrackSize().width());
    ExpectStatusBarAlongTheBottom(window);
    // The log pane still reaches down as far as its rule says.
    EXPECT_EQ(Control(Id::LogEdit)->height(), InitialPixels(window, 18).height() + window.height() -
                                                  window.MinimumTrackSize().height());
}

namespace {

// Pixels darker than mid grey inside a rectangle of the image.
int DarkPixels(const QImage& image, const QRect& area) {
    int dark = 0;
    // QRect's right() and bottom() are inclusive, hence <=; a pixel counts as dark when red, green
    // and blue are all below 100.
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            const QColor color = image.pixelColor(x, y);
            dark += color.red() < 100 && color.green() < 100 && color.blue() < 100 ? 1 : 0;
        }
    }
    return dark;
}

}  // namespace

TEST_F(MainWindowTest, TheBannerIsWhiteWithTheDarkLogoOnIt) {
    const QImage image = window.grab().toImage();
    const QRect logo = window.Controls()[24]->geometry();
    // The point (2, 2) and the point 3 pixels right of the logo's top edge must both be plain
    // white.
    EXPECT_EQ(image.pixelColor(2, 2), QColor(Qt::white));
    EXPECT_EQ(image.pixelColor(logo.right() + 3, logo.top()), QColor(Qt::white));
    // More than 300 dark pixels inside the logo's rectangle show the logo was drawn.
    EXPECT_GT(DarkPixels(image, logo), 300);
}

TEST_F(MainWindowTest, ABusyWindowShowsItsTexts) {
    window.SetControlText(Id::SourceEdit, "/dev/sdb");
    window.SetControlText(Id::TargetEdit, "/home/user/backup.dsk.gz");
    window.SetCheck(Id::CompressCheck, true);
    window.SetSelection(Id::TypeCombo, 0);
    window.SetSelection(Id::LevelCombo, 5);
    window.SetControlText(Id::LogEdit,
                          "Mode: Saving Image\r\nSource: \\\\.\\PhysicalDrive1\r\n"
                          "Target: /home/user/backup.dsk.gz\r\n");
    window.AppendText(Id::LogEdit, "Start Time: 2023-12-09 10:00:00\r\n");
    window.SetControlText(Id::CopiedText, "12.3 GB");
    window.SetControlText(Id::SpeedText, "105 MB/s");
    window.SetProgressRange(Id::ProgressBar, 0, 10000);
    window.SetProgressPosition(Id::ProgressBar, 4200);
    window.SetStatusText("Saving Image: 42%");
    // The grab comes after every setter, so it shows the texts as drawn; more than 20 dark pixels
    // in each read-out, the log and the status bar counts as text shown.
    const QImage image = window.grab().toImage();
    for (const ControlId id : {Id::CopiedText, Id::SpeedText, Id::LogEdit}) {
        EXPECT_GT(DarkPixels(image, Control(id)->geometry()), 20) << id;
    }
    const QWidget* bar = Control(Id::StatusBar);
    EXPECT_GT(DarkPixels(image, bar->geometry()), 20);
    SaveScreenshot(window, "main_window_busy.png");
}

/*
 * Builds the main window from its template and lets the rest of the program drive each control by
 * ControlId. The constructor runs CreateControls, which turns each template entry into a widget
 * with a pixel rect, then adds the status bar, sets fonts, fills the lists, connects signals and
 * lays everything out at the starting size. templates_, widgets_ and initialRects_ grow together,
 * so one index names the same control in all three. User actions reach events_ through signal
 * lambdas, the event filter and key handling, and each of these checks events_ for null first.
 * closeEvent and CloseWindow share closeAllowed_ and closingInEvent_, so the window closes only
 * when CloseWindow asks.
 */
#include "qt/main_window_widget.h"

#include <QAbstractButton>
#include <QCloseEvent>
#include <QComboBox>
#include <QFocusEvent>
#include <QGroupBox>
#include <QIcon>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QStatusBar>
#include <algorithm>

#include "control/site.h"
#include "qt/control_factory.h"
#include "qt/dialog_font.h"
#include "qt/qt_text.h"
#include "qt/window_events.h"

namespace {

// Cell heights handed to FontWithCellHeight: the source and target edits get the first, the copied
// and speed readouts the second.
constexpr int kPathFontHeight = 15;
constexpr int kReadoutFontHeight = 20;

// The log pane keeps line ends as LF; its users see CR LF.
QString FromWindowsLines(QString text) {
    // Works on a copy; "a\r\nb" becomes "a\nb" before it goes into the log pane.
    return text.replace(QStringLiteral("\r\n"), "\n");
}
QString ToWindowsLines(QString text) {
    // The reverse for text read back from the pane: "a\nb" becomes "a\r\nb".
    return text.replace('\n', QStringLiteral("\r\n"));
}

// HandleKey clicks a control of these kinds on Enter by casting its widget to QAbstractButton, so
// these kinds must be created as buttons.
bool IsPushButton(ControlKind kind) {
    return kind == ControlKind::PushButton || kind == ControlKind::ImageButton ||
           kind == ControlKind::TextButton;
}

// One icon with a file per size in kApplicationIcons, from 256 down to 16, so Qt can use the entry
// nearest to the size it draws.
QIcon ApplicationIcon() {
    QIcon icon;
    for (const IconFile& file : kApplicationIcons) {
        icon.addFile(QString::fromUtf8(file.path), QSize(file.size, file.size));
    }
    return icon;
}

}  // namespace

MainWindowWidget::MainWindowWidget(QWidget* parent) : QWidget(parent, Qt::Window) {
    setWindowTitle(ToQString(kMainWindowCaption));
    setWindowIcon(ApplicationIcon());
    // Measured from the window's font before any conversion: the client size here and every
    // control rect in CreateControls are turned into pixels with these units.
    baseUnits_ = MeasureBaseUnits(font());
    const Rect client =
        DialogUnitsToPixels({0, 0, kMainWindowWidthDlu, kMainWindowHeightDlu}, baseUnits_);
    // initialSize_ is at once the starting size, the minimum size and the baseline LayOut measures
    // growth from.
    initialSize_ = QSize(client.width, client.height);

    // Must come first: the status bar, fonts, lists and connections that follow all find controls
    // through the vectors it fills.
    CreateControls();
    statusBar_ = new QStatusBar(this);
    // The status bar is not in widgets_, so Control answers ControlId::StatusBar from statusBar_
    // directly.
    statusBar_->setObjectName(QStringLiteral("control%1").arg(NumberOf(ControlId::StatusBar)));
    statusBar_->setSizeGripEnabled(true);
    statusText_ = new QLabel(statusBar_);
    statusText_->setTextFormat(Qt::PlainText);
    // Stretch 1 lets the label take the bar's free width.
    statusBar_->addWidget(statusText_, 1);
    ApplyFonts();
    FillLists();
    ConnectEvents();

    // The window cannot be made smaller than its template size, so LayOut's growth stays at zero
    // or above.
    setMinimumSize(initialSize_);
    resize(initialSize_);
    // Places the controls now, without waiting for a resize event.
    LayOut();
}

MainWindowWidget::~MainWindowWidget() {
    // The widgets still send focus changes while they go; nobody hears them.
    events_ = nullptr;
}

// A positive natural width or height replaces the template's; for example, a natural size of (0,
// 23) keeps the width converted from dialog units and takes 23 pixels as the height.
void MainWindowWidget::CreateControls() {
    for (const ControlTemplate& control : MainWindowControls()) {
        QWidget* widget = CreateControl(control, this);
        Rect rect = DialogUnitsToPixels(control.rect, baseUnits_);
        const QSize natural = NaturalControlSize(control, *widget);
        if (natural.width() > 0) {
            rect.width = natural.width();
        }
        if (natural.height() > 0) {
            rect.height = natural.height();
        }
        // All three vectors are pushed in the same step, which keeps their indices aligned.
        templates_.push_back(&control);
        widgets_.push_back(widget);
        initialRects_.push_back(rect);
    }
    // Tab order is template order.
    QWidget* previous = nullptr;
    // Widgets that take no focus are skipped, so the chain links only focusable ones: for A, a
    // label, then B, the order set is A before B.
    for (QWidget* widget : widgets_) {
        if (widget->focusPolicy() == Qt::NoFocus) {
            continue;
        }
        if (previous != nullptr) {
            setTabOrder(previous, widget);
        }
        previous = widget;
    }
}

// Both fonts derive from the window's own font, so only the height differs from the rest of the
// window.
void MainWindowWidget::ApplyFonts() {
    const QFont pathFont = FontWithCellHeight(font(), kPathFontHeight);
    const QFont readoutFont = FontWithCellHeight(font(), kReadoutFontHeight);
    for (const ControlId id : {ControlId::SourceEdit, ControlId::TargetEdit}) {
        Control(id)->setFont(pathFont);
    }
    for (const ControlId id : {ControlId::CopiedText, ControlId::SpeedText}) {
        Control(id)->setFont(readoutFont);
    }
}

// SetListItems leaves both lists with nothing selected.
void MainWindowWidget::FillLists() {
    SetListItems(ControlId::TypeCombo, CompressionTypeNames());
    SetListItems(ControlId::LevelCombo, CompressionLevelNames());
}

// The filter goes only on focusable widgets, so key and focus-out handling covers just those.
// Buttons report clicks as OnCommand, line edits report textEdited as OnEditChange, and lists
// report activated as OnSelChange. textEdited and activated fire on user action only, not when
// SetControlText or SetSelection change a control. Other kinds connect no signal.
void MainWindowWidget::ConnectEvents() {
    for (std::size_t index = 0; index < widgets_.size(); ++index) {
        const ControlTemplate& control = *templates_[index];
        QWidget* widget = widgets_[index];
        const ControlId id = control.id;
        if (widget->focusPolicy() != Qt::NoFocus) {
            widget->installEventFilter(this);
        }
        // What reports the event to the listener, when there is one.
        const auto report = [this, id](void (WindowEvents::*event)(ControlId)) {
            return [this, id, event] {
                if (events_ != nullptr) {
                    (events_->*event)(id);
                }
            };
        };
        // Every QAbstractButton matches here, checkable ones included, so toggling one also
        // reports OnCommand.
        if (auto* button = qobject_cast<QAbstractButton*>(widget)) {
            connect(button, &QAbstractButton::clicked, this, report(&WindowEvents::OnCommand));
        } else if (auto* edit = qobject_cast<QLineEdit*>(widget)) {
            connect(edit, &QLineEdit::textEdited, this, report(&WindowEvents::OnEditChange));
        } else if (auto* list = qobject_cast<QComboBox*>(widget)) {
            connect(list, &QComboBox::activated, this, report(&WindowEvents::OnSelChange));
        }
    }
}

// Each rect is recomputed from its initial rect and the total growth, never from the current
// geometry, so repeated resizes do not add up errors. For example, widening the window by 40
// pixels gives growX 40, which each control's resize rule applies to its initial rect.
void MainWindowWidget::LayOut() {
    const int growX = width() - initialSize_.width();
    const int growY = height() - initialSize_.height();
    for (std::size_t index = 0; index < widgets_.size(); ++index) {
        const Rect rect =
            ApplyResizeRule(initialRects_[index], templates_[index]->resize, growX, growY);
        widgets_[index]->setGeometry(rect.x, rect.y, rect.width, rect.height);
    }
    // The status bar runs along the bottom edge, full width, over the rest.
    const int barHeight = statusBar_->sizeHint().height();
    statusBar_->setGeometry(0, height() - barHeight, width(), barHeight);
    statusBar_->raise();
}

void MainWindowWidget::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    LayOut();
}

// closeAllowed_ is already set when CloseWindow itself called close(), so the close goes through
// unasked.
void MainWindowWidget::closeEvent(QCloseEvent* event) {
    if (closeAllowed_) {
        QWidget::closeEvent(event);
        return;
    }
    // The close box only asks; whoever answers may close the window at once,
    // from inside this event, which then goes ahead.
    closingInEvent_ = true;
    RequestClose();
    closingInEvent_ = false;
    if (closeAllowed_) {
        // Cleared so the next press of the close box asks again.
        closeAllowed_ = false;
        QWidget::closeEvent(event);
        return;
    }
    // Nobody closed the window, so it stays open.
    event->ignore();
}

void MainWindowWidget::CloseWindow() {
    if (closingInEvent_) {
        closeAllowed_ = true;  // the close event under way completes it
        return;
    }
    // close() sends closeEvent at once, which sees the flag and accepts. The flag is cleared
    // afterwards so later close-box presses go back to asking.
    closeAllowed_ = true;
    close();
    closeAllowed_ = false;
}

void MainWindowWidget::RequestClose() {
    if (events_ != nullptr) {
        events_->OnCloseRequest();
    }
}

// Keys that reach the window itself, not a filtered control, use index -1: Escape still reports,
// and Enter reports OnEnterKey with ControlId::None.
void MainWindowWidget::keyPressEvent(QKeyEvent* event) {
    if (!HandleKey(-1, event->key())) {
        QWidget::keyPressEvent(event);
    }
}

// Returns whether the key is consumed: Escape always, even with no listener; Return and Enter
// always; any other key never, so it goes on to the widget or the base handler.
bool MainWindowWidget::HandleKey(int index, int key) {
    if (key == Qt::Key_Escape) {
        if (events_ != nullptr) {
            events_->OnEscapeKey();
        }
        return true;
    }
    if (key != Qt::Key_Return && key != Qt::Key_Enter) {
        return false;
    }
    if (index >= 0 && IsPushButton(templates_[index]->kind)) {
        // Clicking emits clicked, which ConnectEvents turned into OnCommand, so Enter on a button
        // reports the same way as a mouse click.
        static_cast<QAbstractButton*>(widgets_[index])->click();
    } else if (index >= 0 && (templates_[index]->styles & control_style::kWantReturn) != 0) {
        // A multi-line edit keeps Enter for itself.
    } else if (events_ != nullptr) {
        events_->OnEnterKey(index >= 0 ? templates_[index]->id : ControlId::None);
    }
    return true;
}

// A watched object that maps to no control goes to the base filter. Key presses go to HandleKey,
// whose answer decides whether the control still sees the key.
bool MainWindowWidget::eventFilter(QObject* watched, QEvent* event) {
    const int index = IndexOf(watched);
    if (index < 0) {
        return QWidget::eventFilter(watched, event);
    }
    if (event->type() == QEvent::KeyPress) {
        return HandleKey(index, static_cast<QKeyEvent*>(event)->key());
    }
    // Focus lost to a popup, such as a context menu, is not reported, because focus comes back to
    // the edit once the popup closes. Both the line edits and the log pane are of kind Edit.
    if (event->type() == QEvent::FocusOut && templates_[index]->kind == ControlKind::Edit &&
        static_cast<QFocusEvent*>(event)->reason() != Qt::PopupFocusReason && events_ != nullptr) {
        events_->OnKillFocus(templates_[index]->id);
    }
    // Returning false lets the control handle every other event as usual.
    return false;
}

// A linear search where the first match wins; None is refused up front, since several controls
// carry it.
int MainWindowWidget::IndexOf(ControlId id) const {
    if (id == ControlId::None) {
        return -1;
    }
    for (std::size_t index = 0; index < templates_.size(); ++index) {
        if (templates_[index]->id == id) {
            return static_cast<int>(index);
        }
    }
    return -1;
}

// Walks up the parents as far as the window, so a widget inside a control, such as a list's inner
// edit, maps to that control. Anything outside the controls gives -1.
int MainWindowWidget::IndexOf(const QObject* widget) const {
    for (; widget != nullptr && widget != this; widget = widget->parent()) {
        const auto found = std::find(widgets_.begin(), widgets_.end(), widget);
        if (found != widgets_.end()) {
            return static_cast<int>(found - widgets_.begin());
        }
    }
    return -1;
}

QWidget* MainWindowWidget::Control(ControlId id) const {
    if (id == ControlId::StatusBar) {
        return statusBar_;
    }
    const int index = IndexOf(id);
    return index < 0 ? nullptr : widgets_[index];
}

// An unknown id gives a null widget, every cast fails and the result is empty; progress bars and
// other kinds also give empty text.
QString MainWindowWidget::ControlText(ControlId id) const {
    QWidget* widget = Control(id);
    if (auto* edit = qobject_cast<QLineEdit*>(widget)) {
        return edit->text();
    }
    if (auto* pane = qobject_cast<QPlainTextEdit*>(widget)) {
        return ToWindowsLines(pane->toPlainText());
    }
    if (auto* button = qobject_cast<QAbstractButton*>(widget)) {
        return button->text();
    }
    if (auto* label = qobject_cast<QLabel*>(widget)) {
        return label->text();
    }
    if (auto* group = qobject_cast<QGroupBox*>(widget)) {
        return group->title();
    }
    if (auto* list = qobject_cast<QComboBox*>(widget)) {
        return list->currentText();
    }
    if (widget == statusBar_) {
        return StatusText();
    }
    return {};
}

// Lists, progress bars and unknown ids are left as they are.
void MainWindowWidget::SetControlText(ControlId id, const QString& text) {
    QWidget* widget = Control(id);
    if (auto* edit = qobject_cast<QLineEdit*>(widget)) {
        edit->setText(text);
    } else if (auto* pane = qobject_cast<QPlainTextEdit*>(widget)) {
        pane->setPlainText(FromWindowsLines(text));
    } else if (auto* button = qobject_cast<QAbstractButton*>(widget)) {
        button->setText(text);
    } else if (auto* label = qobject_cast<QLabel*>(widget)) {
        label->setText(text);
    } else if (auto* group = qobject_cast<QGroupBox*>(widget)) {
        group->setTitle(text);
    } else if (widget == statusBar_) {
        SetStatusText(text);
    }
}

void MainWindowWidget::AppendText(ControlId id, const QString& text) {
    if (auto* pane = qobject_cast<QPlainTextEdit*>(Control(id))) {
        // Moving to the end first makes the text land after the last line wherever the user's
        // caret was; the second move and ensureCursorVisible scroll the view to the new end.
        pane->moveCursor(QTextCursor::End);
        pane->insertPlainText(FromWindowsLines(text));
        pane->moveCursor(QTextCursor::End);
        pane->ensureCursorVisible();
    } else if (auto* edit = qobject_cast<QLineEdit*>(Control(id))) {
        // Line edits get the text unconverted, by replacing their whole content with old text plus
        // new.
        edit->setText(edit->text() + text);
    }
}

void MainWindowWidget::EnableControl(ControlId id, bool enabled) {
    if (QWidget* widget = Control(id)) {
        widget->setEnabled(enabled);
    }
}

bool MainWindowWidget::IsControlEnabled(ControlId id) const {
    const QWidget* widget = Control(id);
    return widget != nullptr && widget->isEnabled();
}

void MainWindowWidget::ShowControl(ControlId id, bool shown) {
    if (QWidget* widget = Control(id)) {
        widget->setVisible(shown);
    }
}

bool MainWindowWidget::IsControlShown(ControlId id) const {
    const QWidget* widget = Control(id);
    // isHidden gives the control's own state, so a shown control counts as shown even while the
    // window itself is hidden.
    return widget != nullptr && !widget->isHidden();
}

void MainWindowWidget::SetCheck(ControlId id, bool checked) {
    // Only checkable buttons change; a push button ignores the call.
    if (auto* button = qobject_cast<QAbstractButton*>(Control(id));
        button && button->isCheckable()) {
        button->setChecked(checked);
    }
}

bool MainWindowWidget::IsChecked(ControlId id) const {
    const auto* button = qobject_cast<QAbstractButton*>(Control(id));
    return button != nullptr && button->isChecked();
}

void MainWindowWidget::SetSelection(ControlId id, int index) {
    if (auto* list = qobject_cast<QComboBox*>(Control(id))) {
        // Any out-of-range index, -1 included, clears the selection; index 5 in a 3-entry list
        // selects nothing.
        list->setCurrentIndex(index >= 0 && index < list->count() ? index : -1);
    }
}

void MainWindowWidget::SetListItems(ControlId id, const std::vector<std::wstring>& items) {
    // Entries keep the places they are put in, whatever the list's style.
    if (auto* list = qobject_cast<QComboBox*>(Control(id))) {
        list->clear();
        for (const std::wstring& item : items) {
            list->addItem(ToQString(item));
        }
        // Needed because adding the first item to an empty combo box makes it current.
        list->setCurrentIndex(-1);
    }
}

int MainWindowWidget::Selection(ControlId id) const {
    const auto* list = qobject_cast<QComboBox*>(Control(id));
    return list == nullptr ? -1 : list->currentIndex();
}

void MainWindowWidget::SetProgressRange(ControlId id, int low, int high) {
    // A reversed range is ignored: (10, 5) keeps the old range.
    if (auto* bar = qobject_cast<QProgressBar*>(Control(id)); bar && low <= high) {
        bar->setRange(low, high);
    }
}

void MainWindowWidget::SetProgressPosition(ControlId id, int position) {
    if (auto* bar = qobject_cast<QProgressBar*>(Control(id))) {
        // With range 0..100, a position of 150 shows 100 and -5 shows 0.
        bar->setValue(std::clamp(position, bar->minimum(), bar->maximum()));
    }
}

int MainWindowWidget::ProgressPosition(ControlId id) const {
    const auto* bar = qobject_cast<QProgressBar*>(Control(id));
    // 0 when the id names no progress bar.
    return bar == nullptr ? 0 : bar->value();
}

void MainWindowWidget::SetStatusText(const QString& text) {
    statusText_->setText(text);
}

QString MainWindowWidget::StatusText() const {
    return statusText_->text();
}

void MainWindowWidget::FocusControl(ControlId id) {
    if (QWidget* widget = Control(id)) {
        widget->setFocus(Qt::OtherFocusReason);
    }
}

ControlId MainWindowWidget::FocusedControlId() const {
    // focusWidget may be null, giving ControlId::None, or a widget nested inside a control, which
    // IndexOf maps to that control.
    const int index = IndexOf(focusWidget());
    return index < 0 ? ControlId::None : templates_[index]->id;
}

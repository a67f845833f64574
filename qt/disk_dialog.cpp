/*
 * A modal dialog for picking a disk, with a four-column list, a note on disk access, and OK and
 * Cancel buttons. Each item is placed from a template in dialog units that is turned into pixels
 * for the dialog's font, and a resize rule moves it as the dialog grows. The constructor builds
 * the items, runs the disk query and fills the list. done() passes the selected row to the
 * DiskList before closing, so SelectedPath and the other getters report that choice after exec;
 * RunDiskDialog packs them into a DiskChoice. An error from the query is shown once, just after
 * the dialog first appears.
 */
#include "qt/disk_dialog.h"

#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QResizeEvent>
#include <QTimer>
#include <QTreeWidget>

#include "control/control_ids.h"
#include "control/text_format.h"
#include "disks/disk_opener.h"
#include "qt/message_box.h"

namespace {

// Dialog resource 136: the dialog's size and its items in tab order, in
// dialog units, with the way each follows the dialog's resizing.
constexpr QSize kDialogSize(272, 163);

// The id doubles as the widget's object name; rect is in dialog units.
struct ItemTemplate {
    int id;
    const char* text;
    QRect rect;
    ResizeRule rule;
};

constexpr int kDiskListId = 1049;
constexpr int kAccessNoteId = 1050;
// The list grows in both directions, the note moves down and widens, and both buttons follow the
// bottom-right corner.
const ItemTemplate kItems[] = {
    {kDiskListId, "", QRect(4, 4, 264, 136), {0, 0, 100, 100}},
    // Says what reading or writing disks needs; shown only when this
    // process cannot reach them.
    {kAccessNoteId, "", QRect(4, 142, 160, 20), {0, 100, 100, 0}},
    {NumberOf(BoxResult::Ok), "OK", QRect(168, 144, 48, 16), {100, 100, 0, 0}},
    {NumberOf(BoxResult::Cancel), "Cancel", QRect(220, 144, 48, 16), {100, 100, 0, 0}},
};

// The list's columns: title, share of the list's width in 25ths, alignment.
struct ColumnTemplate {
    const char* title;
    // The four columns take 4 + 8 + 6 + 6 = 24 of the 25 units, which leaves one unit free.
    int units;
    Qt::Alignment alignment;
};
const ColumnTemplate kColumns[] = {
    {"Disk", 4, Qt::AlignLeft | Qt::AlignVCenter},
    {"Description", 8, Qt::AlignLeft | Qt::AlignVCenter},
    {"Size", 6, Qt::AlignRight | Qt::AlignVCenter},
    {"Device", 6, Qt::AlignLeft | Qt::AlignVCenter},
};
// Example: a list 400 px wide gives a unit of 16 px and columns of 64, 128, 96 and 96 px, 384 px
// in all.
constexpr int kColumnUnitsPerList = 25;

}  // namespace

CDiskDialog::CDiskDialog(QWidget* parent)
    : CDiskDialog([] { return DiskList::FromQuery(); }, parent) {}

CDiskDialog::CDiskDialog(DiskQuery query, QWidget* parent)
    : CDiskDialog(
          std::move(query), [] { return DiskAccessAdvice(); }, parent) {}

// The order matters: FillList needs the list, the OK button and the note that BuildItems makes.
CDiskDialog::CDiskDialog(DiskQuery query, AccessAdvice advice, QWidget* parent)
    : QDialog(parent), accessAdvice_(std::move(advice)) {
    setWindowTitle(QStringLiteral("Select Disk"));
    BuildItems();
    disks_ = query();
    FillList();
    diskList_->setFocus();
}

void CDiskDialog::BuildItems() {
    const DialogBaseUnits base = BaseUnitsOf(font());
    // This size is both the starting size and the minimum size, so the growth that resizeEvent
    // works out is never negative.
    initialSize_ = DialogSizeToPixels(kDialogSize, base);
    for (const ItemTemplate& item : kItems) {
        QWidget* widget = nullptr;
        if (item.id == kDiskListId) {
            diskList_ = new QTreeWidget(this);
            widget = diskList_;
        } else if (item.id == kAccessNoteId) {
            accessNote_ = new QLabel(this);
            accessNote_->setWordWrap(true);
            accessNote_->setTextFormat(Qt::PlainText);
            widget = accessNote_;
        } else {
            auto* button = new QPushButton(QString::fromLatin1(item.text), this);
            (item.id == NumberOf(BoxResult::Ok) ? okButton_ : cancelButton_) = button;
            widget = button;
        }
        widget->setObjectName(QString::number(item.id));
        const QRect initial = DialogRectToPixels(item.rect, base);
        widget->setGeometry(initial);
        // Each resize works out every geometry again from these starting rectangles plus the total
        // growth.
        items_.push_back({widget, initial, item.rule});
    }
    okButton_->setDefault(true);
    connect(okButton_, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancelButton_, &QPushButton::clicked, this, &QDialog::reject);

    diskList_->setRootIsDecorated(false);
    diskList_->setItemsExpandable(false);
    diskList_->setUniformRowHeights(true);
    diskList_->setSelectionMode(QAbstractItemView::SingleSelection);
    diskList_->setSelectionBehavior(QAbstractItemView::SelectRows);
    diskList_->setAllColumnsShowFocus(true);
    // Sorting and header clicks are off, so rows stay in the order DiskList gives, which is what
    // the row index passed to TakeSelection counts on.
    diskList_->setSortingEnabled(false);
    diskList_->header()->setSectionsClickable(false);
    diskList_->header()->setStretchLastSection(false);
    diskList_->setColumnCount(static_cast<int>(std::size(kColumns)));
    // The widths follow the list's width as made and stay so.
    const int unit = diskList_->width() / kColumnUnitsPerList;
    QTreeWidgetItem* header = diskList_->headerItem();
    for (int column = 0; column < static_cast<int>(std::size(kColumns)); ++column) {
        header->setText(column, QString::fromLatin1(kColumns[column].title));
        header->setTextAlignment(column, kColumns[column].alignment);
        diskList_->setColumnWidth(column, kColumns[column].units * unit);
    }
    connect(diskList_, &QTreeWidget::doubleClicked, this, &CDiskDialog::OnDoubleClicked);
    // OK only with a disk chosen: it never empties the field.
    connect(diskList_, &QTreeWidget::itemSelectionChanged, this,
            [this] { okButton_->setEnabled(SelectedRow() >= 0); });

    resize(initialSize_);
    setMinimumSize(initialSize_);
}

void CDiskDialog::FillList() {
    for (const DiskRow& row : disks_.Rows()) {
        auto* item = new QTreeWidgetItem(diskList_);
        const QString texts[] = {
            QString::fromStdWString(row.diskText), QString::fromStdWString(row.label),
            QString::fromStdWString(row.sizeText), QString::fromStdWString(row.device)};
        // The size in bytes as listed, and as people read it.
        const QString readable = QString::fromStdWString(FormatByteSize(row.size));
        for (int column = 0; column < static_cast<int>(std::size(kColumns)); ++column) {
            item->setText(column, texts[column]);
            item->setTextAlignment(column, kColumns[column].alignment);
            // Every cell of a row shows the same tooltip with the size formatted for reading.
            item->setToolTip(column, readable);
        }
    }
    // The first disk is chosen from the start, really selected, not only current.
    if (diskList_->topLevelItemCount() > 0) {
        diskList_->setCurrentItem(diskList_->topLevelItem(0));
        diskList_->topLevelItem(0)->setSelected(true);
    }
    // With an empty list nothing is selected, so OK stays disabled.
    okButton_->setEnabled(SelectedRow() >= 0);
    const std::string advice = accessAdvice_();
    // Line breaks in the advice become spaces so the wrapped label can flow them; the note is
    // hidden when there is no advice.
    accessNote_->setText(
        QString::fromStdString(advice).replace(QLatin1Char('\n'), QLatin1Char(' ')));
    accessNote_->setVisible(!advice.empty());
}

void CDiskDialog::resizeEvent(QResizeEvent* event) {
    QDialog::resizeEvent(event);
    // Example: widening the dialog by 100 px moves both buttons 100 px to the right and makes the
    // list 100 px wider.
    const QSize growth = event->size() - initialSize_;
    for (const PlacedItem& item : items_) {
        item.widget->setGeometry(ApplyResizeRule(item.initial, growth, item.rule));
    }
}

void CDiskDialog::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // errorShown_ limits the box to the first showing; if there is no error message, no box
    // appears.
    if (disks_.ErrorMessage().empty() || errorShown_) {
        return;
    }
    errorShown_ = true;
    // Once the dialog stands, so that the box shows over it.
    QTimer::singleShot(0, this, [this] {
        const std::string& message = disks_.ErrorMessage();
        // The message bytes are read as Latin-1.
        ShowMessageBox(this,
                       QString::fromLatin1(message.data(), static_cast<qsizetype>(message.size()))
                           .toStdWString(),
                       L"Error", BoxStyle::Ok | BoxStyle::IconError);
    });
}

void CDiskDialog::OnDoubleClicked(const QModelIndex& index) {
    // A double click on an empty area gives an invalid index and is ignored.
    if (index.isValid()) {
        accept();
    }
}

// Returns the lowest selected row, or -1 when none is selected; since selection is single, there
// is at most one.
int CDiskDialog::SelectedRow() const {
    int first = -1;
    for (const QModelIndex& index : diskList_->selectionModel()->selectedRows()) {
        if (first < 0 || index.row() < first) {
            first = index.row();
        }
    }
    return first;
}

void CDiskDialog::done(int result) {
    // This runs for both accept and reject, so the DiskList receives the row even when the dialog
    // is cancelled.
    disks_.TakeSelection(SelectedRow());
    QDialog::done(result);
}

DiskChoice RunDiskDialog(CDiskDialog& dialog) {
    const int code = dialog.exec();
    // The result is Ok only when the dialog was accepted; device and size are filled in only when
    // a disk row is selected.
    DiskChoice choice{code == QDialog::Accepted ? BoxResult::Ok : BoxResult::Cancel,
                      dialog.SelectedPath(), dialog.SelectedLabel()};
    if (const DiskRow* row = dialog.SelectedDiskRow()) {
        choice.selectedDevice = row->device;
        choice.selectedSize = row->size;
    }
    return choice;
}

DiskChoice SelectDisk(QWidget* parent) {
    CDiskDialog dialog(parent);
    return RunDiskDialog(dialog);
}

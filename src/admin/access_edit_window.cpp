/*
 * Ties the widgets of the rights-set editor to a model that holds the name, the comment and the
 * entries. Execute loads the model and fills the widgets; from then on the slots write the input
 * into the model, and ShowEntry copies the selected entry back into the boxes. The grid draws the
 * model's own rows, so no cell is written here. The flag filling_ is shared by the steps that fill
 * and the slots that listen: while it is set, ShowEntry and RightClicked ignore signals that code
 * has raised. BuildControls has to come first, as the other methods use the widgets it creates.
 */
#include "admin/access_edit_window.h"

#include "admin/admin_windows.h"
#include "common/lang.h"
#include "common/messages.h"
#include "common/shell_services.h"
#include "database/db_session.h"
#include "database/structure_types.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTableView>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// Turns the index of a box into its right. BuildControls lines up its captions, object names and
// rightBoxes_ by the same index, so index 3 is Insert, "Add" and "insertBox" at once; a new order
// here needs the same order there.
constexpr admin::Right kRights[admin::kRightCount] = {admin::Right::Show,   admin::Right::Read,
                                                      admin::Right::Write,  admin::Right::Insert,
                                                      admin::Right::Edit,   admin::Right::Delete};

}  // namespace

// The session is kept by reference and must outlive the window. The controls are built once,
// without data, which comes with Execute.
TFormAdminAccessEdit::TFormAdminAccessEdit(TDbSession& dm, QWidget* parent)
    : TWorkWindow(QStringLiteral("FormAdminAccessEdit"), QStringLiteral("mvqadminright.htm"), parent), dm_(dm) {
    BuildControls();
}

void TFormAdminAccessEdit::BuildControls() {
    auto* layout = new QVBoxLayout(this);
    auto* head = new QGridLayout;
    nameEdit_ = new QLineEdit(this);
    nameEdit_->setObjectName(QStringLiteral("nameEdit"));
    // The lengths are checked at the save, so a paste is never cut unseen.
    commentEdit_ = new QLineEdit(this);
    commentEdit_->setObjectName(QStringLiteral("commentEdit"));
    head->addWidget(new QLabel(Lang("Name"), this), 0, 0);
    head->addWidget(nameEdit_, 0, 1);
    head->addWidget(new QLabel(Lang("Comment"), this), 1, 0);
    head->addWidget(commentEdit_, 1, 1);
    layout->addLayout(head);

    auto* body = new QHBoxLayout;
    grid_ = new QTableView(this);
    grid_->setObjectName(QStringLiteral("rightsGrid"));
    // The model must be set before selectionModel() is connected below: setModel gives the view a
    // new selection model, and a connection to the earlier one would never fire.
    grid_->setModel(&model_.Rows());
    grid_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid_->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid_->setSelectionMode(QAbstractItemView::SingleSelection);
    grid_->verticalHeader()->setVisible(false);
    // The table column is 95 pixels; each right column as wide as its heading, so the whole grid shows.
    grid_->setColumnWidth(0, 95);
    int width = 95;
    for (int c = 1; c <= admin::kRightCount; ++c) {
        grid_->setColumnWidth(c, std::max(44, grid_->horizontalHeader()->sectionSizeHint(c)));
        // The width is read back instead of reusing the requested one, because the header may hold
        // a section to its own minimum.
        width += grid_->columnWidth(c);
    }
    // Room for the vertical scroll bar is kept even while it is hidden, since the horizontal one
    // is off and could not reach a covered column. With six headings of 44 pixels the columns
    // alone take 95 + 6 * 44 = 359.
    grid_->setMinimumWidth(width + 2 * grid_->frameWidth() + grid_->verticalScrollBar()->sizeHint().width());
    grid_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    grid_->installEventFilter(this);
    body->addWidget(grid_, 1);

    auto* side = new QVBoxLayout;
    side->addWidget(new QLabel(Lang("Table"), this));
    auto* tableRow = new QHBoxLayout;
    tableBox_ = new QComboBox(this);
    tableBox_->setObjectName(QStringLiteral("tableBox"));
    tableBox_->setMinimumWidth(260);
    clearButton_ = new QPushButton(Lang("Clear"), this);
    clearButton_->setObjectName(QStringLiteral("clearButton"));
    tableRow->addWidget(tableBox_, 1);
    tableRow->addWidget(clearButton_);
    side->addLayout(tableRow);
    const char* captions[admin::kRightCount] = {"Show", "Reading", "Write", "Add", "Edit", "Delete"};
    const char* names[admin::kRightCount] = {"showBox", "readBox", "writeBox", "insertBox", "editBox", "deleteBox"};
    for (int i = 0; i < admin::kRightCount; ++i) {
        rightBoxes_[i] = new QCheckBox(Lang(captions[i]), this);
        rightBoxes_[i]->setObjectName(QLatin1String(names[i]));
        side->addWidget(rightBoxes_[i]);
        // Copied for the lambda to capture by value; the loop's index has moved on by the time a
        // box is toggled.
        const admin::Right right = kRights[i];
        connect(rightBoxes_[i], &QCheckBox::toggled, this, [this, right](bool on) { RightClicked(right, on); });
    }
    auto* editRow = new QHBoxLayout;
    addButton_ = new QPushButton(Lang("Add"), this);
    addButton_->setObjectName(QStringLiteral("addButton"));
    deleteButton_ = new QPushButton(Lang("Delete"), this);
    deleteButton_->setObjectName(QStringLiteral("deleteButton"));
    editRow->addWidget(addButton_);
    editRow->addWidget(deleteButton_);
    side->addLayout(editRow);
    side->addStretch(1);
    body->addLayout(side);
    layout->addLayout(body, 1);

    okButton_ = admin::AddOkCancelRow(this, layout);

    connect(nameEdit_, &QLineEdit::textChanged, this, [this](const QString& text) {
        model_.Name = text;
        okButton_->setEnabled(model_.CanSave());
    });
    connect(commentEdit_, &QLineEdit::textChanged, this, [this](const QString& text) { model_.Comment = text; });
    connect(grid_->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] { ShowEntry(); });
    // activated comes only from a choice by the user, unlike currentIndexChanged, so ShowEntry can
    // set the box without writing to the model.
    connect(tableBox_, &QComboBox::activated, this, [this](int index) { TableChosen(index); });
    connect(clearButton_, &QPushButton::clicked, this, [this] { tableBox_->setCurrentIndex(-1); });
    connect(addButton_, &QPushButton::clicked, this, [this] { AddClick(); });
    connect(deleteButton_, &QPushButton::clicked, this, [this] { DeleteClick(); });
    connect(okButton_, &QPushButton::clicked, this, [this] { SaveClick(); });
}

// The order matters: the model is opened before the title and the texts are read from it, and the
// table box is filled before FillGrid, whose ShowEntry looks up the entry's table among the items.
void TFormAdminAccessEdit::Execute(int id, editor::TRecordMode mode) {
    Shell().SetHelpTopic(HelpTopic());
    model_.Open(dm_, id, mode);
    setWindowTitle(model_.Title());
    const ModelResult<TComboValues> choices = admin::TAccessEditModel::TableChoices(dm_);
    ShowResult(nullptr, choices);
    const TComboValues& tables = choices.Ok() ? choices.Value() : choices.Detail();
    tableBox_->clear();
    for (int i = 0; i < tables.Items.size(); ++i) tableBox_->addItem(tables.Items[i], tables.Values.value(i));
    tableBox_->setCurrentIndex(-1);
    filling_ = true;
    nameEdit_->setText(model_.Name);
    commentEdit_->setText(model_.Comment);
    filling_ = false;
    // Set by hand because textChanged is not emitted when the text stays the same, as with an
    // empty name in a box that is already empty.
    okButton_->setEnabled(model_.CanSave());
    FillGrid(0);
    ScrollContents();
    ShowInMain();
    nameEdit_->setFocus();
}

// Moves the selection and refreshes the boxes; the rows themselves come from the model. ShowEntry
// is called directly because selecting a row that is already selected raises no signal. The row is
// clamped, so 5 in a grid of three rows selects row 2.
void TFormAdminAccessEdit::FillGrid(int selectRow) {
    const int rows = int(model_.Entries().size());
    filling_ = true;
    if (rows > 0) grid_->selectRow(std::clamp(selectRow, 0, rows - 1));
    filling_ = false;
    ShowEntry();
}

// The grid selects single whole rows, so the first selected row is the only one; -1 when there is
// none.
int TFormAdminAccessEdit::CurrentRow() const {
    const auto rows = grid_->selectionModel()->selectedRows();
    return rows.isEmpty() ? -1 : rows.first().row();
}

void TFormAdminAccessEdit::ShowEntry() {
    if (filling_) return;
    const int row = CurrentRow();
    const bool valid = row >= 0 && row < model_.Entries().size();
    const bool movable = valid && !admin::TAccessEditModel::RowIsFixed(row);
    deleteButton_->setEnabled(movable);
    tableBox_->setEnabled(movable);
    clearButton_->setEnabled(movable);
    filling_ = true;
    // findData gives -1 for an alias the box does not offer: the box then looks empty while the
    // entry keeps its table.
    tableBox_->setCurrentIndex(valid ? tableBox_->findData(model_.Entries().at(row).Table) : -1);
    for (int i = 0; i < admin::kRightCount; ++i) {
        rightBoxes_[i]->setEnabled(valid);
        // setChecked raises toggled when the state changes; filling_ keeps RightClicked from
        // writing that back as an edit.
        rightBoxes_[i]->setChecked(valid && admin::RightOf(model_.Entries().at(row), kRights[i]));
    }
    filling_ = false;
}

// Passes on the alias stored with the item, not its caption. An index of -1 means no table and
// changes nothing.
void TFormAdminAccessEdit::TableChosen(int index) {
    const int row = CurrentRow();
    if (index >= 0) model_.SetTable(row, tableBox_->itemData(index).toString());
}

void TFormAdminAccessEdit::RightClicked(admin::Right right, bool on) {
    if (filling_) return;
    const int row = CurrentRow();
    if (row < 0) return;
    model_.SetRight(row, right, on);
}

void TFormAdminAccessEdit::AddClick() { FillGrid(model_.Add()); }

// After a removal the last entry is selected: with four entries, deleting row 1 leaves three and
// selects row 2. When the model refuses, the selection stays.
void TFormAdminAccessEdit::DeleteClick() {
    if (!model_.Delete(CurrentRow())) return;
    FillGrid(int(model_.Entries().size()) - 1);
}

bool TFormAdminAccessEdit::SaveClick() {
    const ModelResult<void> saved = model_.Save(dm_);
    // The message belongs to the name box while the name is empty and to the OK button for any
    // other refusal.
    if (!ShowResult(model_.CanSave() ? static_cast<QWidget*>(okButton_) : nameEdit_, saved)) {
        if (!model_.CanSave()) nameEdit_->setFocus();
        return false;
    }
    CloseWindow();
    return true;
}

// Insert and Delete are taken before the grid sees them, and true ends their handling. Delete
// follows the button's enabled state, so the fixed first entry is protected from the key as well;
// other keys go on to the base class.
bool TFormAdminAccessEdit::eventFilter(QObject* watched, QEvent* event) {
    if (watched == grid_ && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Insert) {
            AddClick();
            return true;
        }
        if (key == Qt::Key_Delete && deleteButton_->isEnabled()) {
            DeleteClick();
            return true;
        }
    }
    return TWorkWindow::eventFilter(watched, event);
}


// ---- the test interface

QString TFormAdminAccessEdit::NameText() const { return nameEdit_->text(); }
void TFormAdminAccessEdit::SetNameText(const QString& text) { nameEdit_->setText(text); }
void TFormAdminAccessEdit::SetCommentText(const QString& text) { commentEdit_->setText(text); }
void TFormAdminAccessEdit::SelectGridRow(int row) { grid_->selectRow(row); }
bool TFormAdminAccessEdit::TableBoxEnabled() const { return tableBox_->isEnabled(); }
int TFormAdminAccessEdit::TableCount() const { return tableBox_->count(); }
QString TFormAdminAccessEdit::ChosenTable() const {
    return tableBox_->currentIndex() < 0 ? QString() : tableBox_->currentData().toString();
}
// setCurrentIndex does not raise activated, so TableChosen is called here to reach the model as a
// user's choice would.
bool TFormAdminAccessEdit::ChooseTable(const QString& alias) {
    const int index = tableBox_->findData(alias);
    if (index < 0) return false;
    tableBox_->setCurrentIndex(index);
    TableChosen(index);
    return true;
}
// click() does nothing on a disabled box, so without a selected row no right changes.
void TFormAdminAccessEdit::ClickRight(admin::Right right) {
    for (int i = 0; i < admin::kRightCount; ++i)
        if (kRights[i] == right) rightBoxes_[i]->click();
}
void TFormAdminAccessEdit::ClickAdd() { addButton_->click(); }
void TFormAdminAccessEdit::ClickDelete() { deleteButton_->click(); }
bool TFormAdminAccessEdit::DeleteEnabled() const { return deleteButton_->isEnabled(); }
bool TFormAdminAccessEdit::OkEnabled() const { return okButton_->isEnabled(); }

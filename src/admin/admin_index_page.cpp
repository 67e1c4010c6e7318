/*
 * Lists a table's indexes and lets the user create, rebuild or drop them through an edit panel
 * below the list. NewClick and EditClick fill the panel and set editing_, UpdateOk rechecks the
 * input as it changes, and OkClick asks for confirmation and calls the index model. DeleteClick
 * drops the selected index without the panel. The model functions reload model_.Indexes, so after
 * a success Fill must bring the list widget, the selection and the buttons into line with it.
 */
#include "admin/admin_index_page.h"

#include "admin/admin_index_model.h"
#include "admin/admin_ref_model.h"
#include "admin/admin_struc_window.h"
#include "common/captions.h"
#include "common/lang.h"
#include "common/messages.h"
#include "common/shell_services.h"
#include "database/db_session.h"
#include "shell/field_access.h"

#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeView>
#include <QVBoxLayout>

using namespace admin;

TAdminIndexPage::TAdminIndexPage(TDbSession& dm, TAdminRefModel& model, std::function<TFormAdminListFields*()> picker,
                                 QWidget* parent)
    : QWidget(parent), dm_(dm), model_(model), picker_(std::move(picker)) {
    auto* layout = new QVBoxLayout(this);
    auto* row = new QHBoxLayout;
    auto* left = new QVBoxLayout;
    list_ = new QTreeView(this);
    list_->setObjectName(QStringLiteral("indexList"));
    list_->setRootIsDecorated(false);
    list_->setModel(&model_.IndexRows());
    // Key presses go to the focused list and not to the page, so the page has to watch the list to
    // offer its keyboard commands.
    list_->installEventFilter(this);
    left->addWidget(list_, 1);
    positionLabel_ = new QLabel(this);
    positionLabel_->setObjectName(QStringLiteral("indexPosition"));
    left->addWidget(positionLabel_);
    row->addLayout(left, 1);
    auto* side = new QVBoxLayout;
    const auto button = [this, side](const QString& caption, const char* name) {
        auto* b = new QPushButton(caption, this);
        b->setObjectName(QLatin1String(name));
        side->addWidget(b);
        return b;
    };
    newButton_ = button(CapNew, "indexNew");
    editButton_ = button(CapEdit, "indexEdit");
    deleteButton_ = button(CapDelete, "indexDelete");
    side->addStretch(1);
    row->addLayout(side);
    layout->addLayout(row, 1);

    panel_ = new QWidget(this);
    panel_->setObjectName(QStringLiteral("indexPanel"));
    auto* grid = new QGridLayout(panel_);
    grid->setContentsMargins(0, 0, 0, 0);
    title_ = new QLabel(panel_);
    QFont bold = title_->font();
    bold.setBold(true);
    title_->setFont(bold);
    nameEdit_ = new QLineEdit(panel_);
    nameEdit_->setObjectName(QStringLiteral("indexName"));
    nameEdit_->setMaxLength(64);
    columnsEdit_ = new QLineEdit(panel_);
    columnsEdit_->setObjectName(QStringLiteral("indexColumns"));
    auto* pick = new QPushButton(QStringLiteral("..."), panel_);
    pick->setObjectName(QStringLiteral("indexPick"));
    pick->setMaximumWidth(32);
    okButton_ = new QPushButton(QStringLiteral("OK"), panel_);
    okButton_->setObjectName(QStringLiteral("indexOk"));
    auto* close = new QPushButton(CapClose, panel_);
    grid->addWidget(title_, 0, 0, 1, 4);
    grid->addWidget(new QLabel(CapName, panel_), 1, 0);
    grid->addWidget(nameEdit_, 1, 1, 1, 2);
    grid->addWidget(new QLabel(Lang("Columns"), panel_), 2, 0);
    grid->addWidget(columnsEdit_, 2, 1);
    grid->addWidget(pick, 2, 2);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(okButton_);
    buttons->addWidget(close);
    grid->addLayout(buttons, 3, 0, 1, 3);
    // The panel stays hidden until NewClick or EditClick shows it.
    panel_->hide();
    layout->addWidget(panel_);

    connect(newButton_, &QPushButton::clicked, this, [this] { NewClick(); });
    connect(editButton_, &QPushButton::clicked, this, [this] { EditClick(); });
    connect(deleteButton_, &QPushButton::clicked, this, [this] { DeleteClick(); });
    connect(okButton_, &QPushButton::clicked, this, [this] { OkClick(); });
    connect(close, &QPushButton::clicked, this, [this] { CloseClick(); });
    connect(pick, &QPushButton::clicked, this, [this] { PickColumns(); });
    // textChanged also fires when the code sets the text, so UpdateOk runs during NewClick and
    // EditClick, not only while the user types.
    connect(nameEdit_, &QLineEdit::textChanged, this, [this] { UpdateOk(); });
    connect(columnsEdit_, &QLineEdit::textChanged, this, [this] { UpdateOk(); });
    // Checks the name when the user leaves the field or presses Enter. An index being edited is
    // left out, since its own name is in the list and would be refused as taken.
    connect(nameEdit_, &QLineEdit::editingFinished, this, [this] {
        if (panel_->isVisible() && !editing_ && !IndexNameValid(nameEdit_->text().trimmed(), model_.Indexes)) {
            ShowError(nameEdit_, kInvalidIndexName);
            nameEdit_->setFocus();
        }
    });
    // The selection model exists only after setModel above. Giving the view another model would
    // replace it, and this connection would have to be made again.
    connect(list_->selectionModel(), &QItemSelectionModel::currentChanged, this, [this] { UpdateButtons(); });
    connect(list_, &QTreeView::doubleClicked, this, [this] { EditClick(); });
}

void TAdminIndexPage::Fill() {
    // Read before Reset, since resetting a model can drop the view's current row.
    const int keep = Selected();
    model_.IndexRows().Reset();
    list_->resizeColumnToContents(0);
    // With three indexes left, a remembered row 3 becomes row 2, and -1 (nothing selected) becomes
    // row 0.
    Select(std::clamp(keep, 0, int(model_.Indexes.size()) - 1));
    // Called directly because selecting a row that is already current sends no signal, while the
    // count or the system flag may have changed.
    UpdateButtons();
}

int TAdminIndexPage::Selected() const {
    // With nothing selected the current index is invalid and its row is -1, which callers test
    // for.
    return list_->currentIndex().row();
}

void TAdminIndexPage::Select(int row) {
    // A row out of range is ignored and the selection stays as it was.
    if (row >= 0 && row < model_.IndexRows().rowCount()) list_->setCurrentIndex(model_.IndexRows().index(row, 0));
}

// isHidden looks at the panel's own state, so the answer is right even while the page itself is
// not on screen; isVisible would be false then.
bool TAdminIndexPage::PanelVisible() const { return !panel_->isHidden(); }

void TAdminIndexPage::CloseClick() { panel_->hide(); }

// Edit and Delete need an existing table and a selected index that is not a system one. The
// handlers rely on this: an enabled button also means that the selected row is a valid position in
// model_.Indexes.
void TAdminIndexPage::UpdateButtons() {
    const int row = Selected();
    const bool live = !model_.IsNewTable();
    const bool editable = live && row >= 0 && row < int(model_.Indexes.size()) && !model_.Indexes[size_t(row)].System;
    newButton_->setEnabled(live);
    editButton_->setEnabled(editable);
    deleteButton_->setEnabled(editable);
    // Row 1 of five indexes shows "2 : 5"; no selection shows "0 : 5".
    positionLabel_->setText(QString::number(row + 1) + QStringLiteral(" : ") + QString::number(model_.Indexes.size()));
}

void TAdminIndexPage::UpdateOk() {
    const int row = Selected();
    // Only an edit has an index to compare with; for a new one the pointer stays null and the name
    // is checked instead.
    const TIndexTable* edited = editing_ && row >= 0 ? &model_.Indexes[size_t(row)] : nullptr;
    okButton_->setEnabled(IndexOkEnabled(!editing_, nameEdit_->text(), columnsEdit_->text(), edited, model_.Indexes,
                                         model_.Fields, model_.Order));
}

void TAdminIndexPage::NewClick() {
    if (!newButton_->isEnabled()) return;
    // Set before the texts, because setText can trigger UpdateOk, which reads this flag.
    editing_ = false;
    title_->setText(Lang("AddNewIndex"));
    nameEdit_->setEnabled(true);
    nameEdit_->setText(NextIndexName(model_.Indexes));
    columnsEdit_->clear();
    panel_->show();
    // Needed even with the textChanged connections: if both texts are the same as before, no
    // signal is sent. OK starts disabled here, as the column list is empty.
    UpdateOk();
    columnsEdit_->setFocus();
}

void TAdminIndexPage::EditClick() {
    if (!editButton_->isEnabled()) return;
    const TIndexTable& ix = model_.Indexes[size_t(Selected())];
    editing_ = true;
    title_->setText(Lang("EditIndex"));
    nameEdit_->setText(ix.KeyName);
    // The name is shown but locked, because a rebuild keeps the index's name. NewClick enables the
    // field again.
    nameEdit_->setEnabled(false);
    columnsEdit_->setText(ix.Columns);
    panel_->show();
    UpdateOk();
    columnsEdit_->setFocus();
}

void TAdminIndexPage::PickColumns() {
    // The picker is asked for at each press. If no function was given or it returns null, the
    // button does nothing.
    if (TFormAdminListFields* picker = picker_ ? picker_() : nullptr)
        picker->ExecuteFields(columnsEdit_, model_.Fields, model_.Alias);
}

// Returns true only when the change has run and the list was read again. On a refusal the panel
// stays open with its input, so the user can correct it.
bool TAdminIndexPage::OkClick() {
    // Worked out afresh, so a direct call does not depend on an old button state.
    UpdateOk();
    if (!okButton_->isEnabled()) return false;
    const QString name = nameEdit_->text().trimmed();
    const bool editing = editing_;
    if (!AskYesNo(editing ? editButton_ : newButton_,
                  Lang(editing ? "EditIndex" : "CreateNewIndex") + QStringLiteral(" \"") + name + QStringLiteral("\"?")))
        return false;
    // A rebuild takes its name from the selected index; the name box counts only for a new one.
    const ModelResult<bool> r = editing
        ? ChangeIndex(dm_, model_, model_.Indexes[size_t(Selected())], columnsEdit_->text())
        : CreateIndex(dm_, model_, name, columnsEdit_->text());
    if (!r.Ok()) {
        // Only a refusal still has a message to show. A name the builder rejected is reported at
        // the name field, other refusals at the OK button.
        if (r.Refused()) ShowError(r.Detail() ? static_cast<QWidget*>(nameEdit_) : okButton_, r.Message());
        // A rejected name means nothing was sent to the server, so the button states cannot have
        // changed.
        if (!r.Detail()) UpdateButtons();
        return false;
    }
    panel_->hide();
    Fill();
    // Fill kept the old row number, but the new or rebuilt index may be anywhere in the list, so
    // it is found by name, in any case.
    for (int i = 0; i < int(model_.Indexes.size()); ++i)
        if (model_.Indexes[size_t(i)].KeyName.compare(name, Qt::CaseInsensitive) == 0) Select(i);
    return true;
}

bool TAdminIndexPage::DeleteClick() {
    if (!deleteButton_->isEnabled()) return false;
    // Copied and not referenced, because DropIndex reloads model_.Indexes and the old element is
    // gone afterwards.
    const QString name = model_.Indexes[size_t(Selected())].KeyName;
    if (!AskYesNo(deleteButton_, QStringLiteral("Хотите удалить индекс \"") + name + QStringLiteral("\"?"))) return false;
    const ModelResult<bool> r = DropIndex(dm_, model_, name);
    if (!r.Ok()) {
        if (r.Refused()) ShowError(deleteButton_, r.Message());
        UpdateButtons();
        return false;
    }
    // The panel may be showing the index that was just dropped, so it is closed.
    panel_->hide();
    Fill();
    return true;
}

// Returning true consumes the key, so the tree does not act on it as well. This also holds when
// the command is disabled, as each handler checks that itself and does nothing. Other keys go on
// to the list as usual.
bool TAdminIndexPage::eventFilter(QObject* watched, QEvent* event) {
    if (watched == list_ && event->type() == QEvent::KeyPress) {
        switch (static_cast<QKeyEvent*>(event)->key()) {
        case Qt::Key_Insert: NewClick(); return true;
        case Qt::Key_F4:
        case Qt::Key_Return:
        case Qt::Key_Enter: EditClick(); return true;
        case Qt::Key_Delete: DeleteClick(); return true;
        default: break;
        }
    }
    return QWidget::eventFilter(watched, event);
}

// ---------------------------------------------------------------------------------------------- for tests

QWidget* TAdminIndexPage::FieldOf(const QString& key) const {
    // The one place that maps keys to the panel's boxes; the three field functions below all go
    // through it, so a new box needs an entry only here.
    return FieldOfKey({{"name", nameEdit_}, {"columns", columnsEdit_}}, key);
}

QString TAdminIndexPage::FieldText(const QString& key) const { return FieldValueOf(FieldOf(key)).toString(); }
void TAdminIndexPage::SetFieldText(const QString& key, const QString& text) { SetFieldValueOf(FieldOf(key), text); }
bool TAdminIndexPage::FieldEnabled(const QString& key) const { return FieldEnabledOf(FieldOf(key)); }
bool TAdminIndexPage::NewEnabled() const { return newButton_->isEnabled(); }
bool TAdminIndexPage::EditEnabled() const { return editButton_->isEnabled(); }
bool TAdminIndexPage::DeleteEnabled() const { return deleteButton_->isEnabled(); }
bool TAdminIndexPage::OkEnabled() const { return okButton_->isEnabled(); }

/*
 * Connects one enumeration's boxes, value grid and value panel to `model_`, which does the reading
 * and writing. Execute opens the model, fills the widgets and only then sets `loaded_`, which lets
 * the alias handlers act. While the model has no registry row, AcceptAlias is the step that
 * creates one; after that OkClick saves the header and the panel saves values. Value changes go to
 * the model at once and come back through ShowValues, which rebuilds the grid and ends in
 * UpdateButtons. The command methods test the enabled state of their buttons, because keys and
 * direct calls reach them without a click.
 */
#include "admin/admin_enum_window.h"

#include "admin/admin_windows.h"
#include "common/captions.h"
#include "common/lang.h"
#include "common/messages.h"
#include "common/shell_services.h"
#include "database/db_session.h"
#include "shell/dataset_model.h"
#include "shell/field_access.h"
#include "shell/window_factory.h"
#include "shell/window_names.h"

#include <QComboBox>
#include <QDateTime>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QSpinBox>
#include <QTableView>
#include <QVBoxLayout>

using namespace admin;

TFormAdminEnum::TFormAdminEnum(TDbSession& dm, QWidget* parent)
    : TWorkWindow(QStringLiteral("FormAdminEnum"), QStringLiteral("mvqadminenum.htm"), parent), dm_(dm) {
    auto* layout = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    aliasEdit_ = new QLineEdit(this);
    aliasEdit_->setObjectName(QStringLiteral("aliasEdit"));
    aliasEdit_->setMaxLength(kEnumAliasMax);
    nameEdit_ = new QLineEdit(this);
    nameEdit_->setObjectName(QStringLiteral("nameEdit"));
    commentEdit_ = new QLineEdit(this);
    commentEdit_->setObjectName(QStringLiteral("commentEdit"));
    typeCombo_ = new QComboBox(this);
    typeCombo_->addItems({CapNumeric, CapString});
    // The user cannot change the code type: the box stays on its first entry, CapNumeric, and
    // OkClick does not read it.
    typeCombo_->setEnabled(false);
    widthSpin_ = new QSpinBox(this);
    widthSpin_->setObjectName(QStringLiteral("widthSpin"));
    // Width 0 is a real choice: ShowValues then drops the code column, and the panel's code box is
    // locked.
    widthSpin_->setRange(0, 10);
    form->addRow(CapIdentifier, aliasEdit_);
    form->addRow(CapName, nameEdit_);
    form->addRow(CapComment, commentEdit_);
    auto* typeRow = new QHBoxLayout;
    typeRow->addWidget(typeCombo_);
    typeRow->addWidget(new QLabel(Lang("CodeTypeWidth"), this));
    typeRow->addWidget(widthSpin_);
    typeRow->addStretch(1);
    form->addRow(CapType, typeRow);
    layout->addLayout(form);

    auto* bar = new QHBoxLayout;
    bar->addWidget(new QLabel(Lang("EnumValues"), this));
    // Buttons join the bar in the order of the calls, so the stretch added after the last call
    // keeps them to the left. The hint goes through fromUtf8 because it holds Cyrillic text.
    const auto button = [this, bar](const QString& caption, const char* name, const char* hint) {
        auto* b = new QPushButton(caption, this);
        b->setObjectName(QLatin1String(name));
        b->setToolTip(QString::fromUtf8(hint));
        bar->addWidget(b);
        return b;
    };
    newButton_ = button(CapNew, "newButton", "Добавить реквизит");
    editButton_ = button(CapEdit, "editButton", "Править реквизит");
    deleteButton_ = button(CapDelete, "deleteButton", "Удалить реквизит");
    bar->addStretch(1);
    layout->addLayout(bar);

    grid_ = new QTableView(this);
    grid_->setObjectName(QStringLiteral("valuesGrid"));
    grid_->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid_->setSelectionMode(QAbstractItemView::SingleSelection);
    grid_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid_->setAlternatingRowColors(true);
    grid_->setStyleSheet(QStringLiteral("QTableView { alternate-background-color: #E6E6FA; }"));
    grid_->verticalHeader()->hide();
    grid_->horizontalHeader()->setDefaultAlignment(Qt::AlignCenter);
    grid_->horizontalHeader()->setMinimumHeight(grid_->fontMetrics().height() * 3 / 2 + 6);
    grid_->verticalHeader()->setDefaultSectionSize(grid_->fontMetrics().height() + 6);
    rows_ = new TDatasetModel(this);
    rows_->SetKeyField(QStringLiteral("id"));
    grid_->setModel(rows_);
    // The filter sees the grid's key and focus events before the grid itself does; eventFilter
    // relies on that to take over Insert, F4, Delete and typed characters.
    grid_->installEventFilter(this);
    layout->addWidget(grid_, 1);

    panel_ = new QWidget(this);
    panel_->setObjectName(QStringLiteral("valuePanel"));
    auto* panelLayout = new QHBoxLayout(panel_);
    panelCaption_ = new QLabel(panel_);
    codeEdit_ = new QLineEdit(panel_);
    codeEdit_->setObjectName(QStringLiteral("codeEdit"));
    // Nine digits keep the number at 999999999 or below, which fits a 32-bit integer. The pattern
    // also accepts an empty box and limits only what is typed, not what setText puts in, so the
    // code still has to be checked when it is saved.
    codeEdit_->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{0,9}")), codeEdit_));
    codeEdit_->setMaximumWidth(90);
    valueEdit_ = new QLineEdit(panel_);
    valueEdit_->setObjectName(QStringLiteral("valueEdit"));
    panelOk_ = new QPushButton(QStringLiteral("OK"), panel_);
    panelOk_->setObjectName(QStringLiteral("panelOk"));
    auto* panelClose = new QPushButton(QStringLiteral("×"), panel_);
    panelClose->setMaximumWidth(28);
    panelLayout->addWidget(panelCaption_);
    panelLayout->addWidget(new QLabel(CapCode, panel_));
    panelLayout->addWidget(codeEdit_);
    panelLayout->addWidget(new QLabel(CapName, panel_));
    panelLayout->addWidget(valueEdit_, 1);
    panelLayout->addWidget(panelOk_);
    panelLayout->addWidget(panelClose);
    panel_->hide();
    layout->addWidget(panel_);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    okButton_ = new QPushButton(QStringLiteral("OK"), this);
    okButton_->setObjectName(QStringLiteral("okButton"));
    auto* help = new QPushButton(CapHelp, this);
    auto* cancel = new QPushButton(CapCancel, this);
    cancel->setObjectName(QStringLiteral("cancelButton"));
    buttons->addWidget(okButton_);
    buttons->addWidget(help);
    buttons->addWidget(cancel);
    layout->addLayout(buttons);
    resize(640, 460);

    connect(newButton_, &QPushButton::clicked, this, [this] { NewClick(); });
    connect(editButton_, &QPushButton::clicked, this, [this] { EditClick(); });
    connect(deleteButton_, &QPushButton::clicked, this, [this] { DeleteClick(); });
    connect(grid_, &QTableView::doubleClicked, this, [this] { EditClick(); });
    connect(panelOk_, &QPushButton::clicked, this, [this] { PanelOkClick(); });
    // Closing the panel drops what was typed, since nothing reaches the model before PanelOkClick.
    // UpdateButtons has to follow the hide, or Delete would stay disabled.
    connect(panelClose, &QPushButton::clicked, this, [this] {
        panel_->hide();
        UpdateButtons();
    });
    connect(okButton_, &QPushButton::clicked, this, [this] { OkClick(); });
    connect(cancel, &QPushButton::clicked, this, [this] { CloseWindow(); });
    connect(help, &QPushButton::clicked, this, [] { ShowHelpTopic(Shell().HelpTopic()); });
    // While there is no registry row, an edited alias has not been accepted, so OK is switched
    // off. The `loaded_` test skips the setText in Execute.
    connect(aliasEdit_, &QLineEdit::textChanged, this, [this](const QString& text) {
        if (!loaded_ || model_.HasRow()) return;
        okButton_->setEnabled(false);
        Q_UNUSED(text);
    });
    // The signal comes on Return and when the box loses focus. Once the row exists HasRow is true,
    // so the question is not asked again for an accepted alias.
    connect(aliasEdit_, &QLineEdit::editingFinished, this, [this] {
        if (loaded_ && !model_.HasRow() && aliasEdit_->isEnabled()) AcceptAlias();
    });
    // The window title follows the name as it is typed, and a name of blanks only disables OK.
    connect(nameEdit_, &QLineEdit::textChanged, this, [this](const QString& text) {
        setWindowTitle(text);
        UpdateButtons();
    });
}

// Opens the model before any widget is filled. On a refusal the window has not been shown yet, so
// it schedules its own deletion; a caller that gets false must not keep the pointer.
bool TFormAdminEnum::Execute(const QString& alias, editor::TRecordMode mode) {
    dm_.SetMarkedRow(0);
    if (!ShowResult(nullptr, model_.Open(dm_, alias, mode))) {
        deleteLater();
        return false;
    }
    // The placeholder alias "*" is shown as an empty box. The box can be edited only while there
    // is no registry row, so the alias of an existing enumeration is fixed.
    aliasEdit_->setText(model_.HasRow() ? model_.Alias : QString());
    aliasEdit_->setEnabled(!model_.HasRow());
    nameEdit_->setText(model_.Name);
    commentEdit_->setText(model_.Comment);
    widthSpin_->setValue(model_.Width);
    setWindowTitle(model_.Name);
    ShowValues(0);
    // Set after the boxes are filled, so that filling them does not count as the user's editing.
    loaded_ = true;
    dm_.Shell().SetHelpTopic(HelpTopic());
    ShowInMain();
    (model_.HasRow() ? nameEdit_ : aliasEdit_)->setFocus();
    return true;
}

// isHidden reports the panel's own state. isVisible would also be false whenever the window itself
// is not shown, and an open panel would then count as closed.
bool TFormAdminEnum::PanelVisible() const { return !panel_->isHidden(); }

// Detaches the dataset, sets the columns and only then attaches the model's current values, so the
// columns never change under attached rows. The layout follows LoadedWidth, not the spin box: with
// width 3 there are two columns of 80 and 490, with width 0 a single name column of 510. Turning
// the spin box therefore does not change the grid.
void TFormAdminEnum::ShowValues(qint64 selectId) {
    rows_->SetDataset(nullptr);
    TGridColumns columns;
    const auto column = [](const QString& caption, const char* field, int width) {
        TGridColumn c;
        c.Caption = caption;
        c.Fields = QStringList{QLatin1String(field)};
        c.Width = width;
        return c;
    };
    if (model_.LoadedWidth >= 1) columns << column(CapCode, "code", 80);
    columns << column(CapName, "name", model_.LoadedWidth >= 1 ? 490 : 510);
    rows_->SetColumns(columns);
    rows_->SetDataset(model_.Values());
    for (int c = 0; c < columns.size(); ++c) grid_->setColumnWidth(c, columns[c].Width);
    const int row = model_.RowOfId(selectId);
    // An id that is not listed, such as the 0 passed on opening, selects the first row. In an
    // empty list SelectRow ignores row 0.
    SelectRow(row >= 0 ? row : 0);
    UpdateButtons();
}

// A row out of range is ignored, so callers need not check for an empty list. An open panel
// follows the selection only while it edits an existing value; the entry for a new value is left
// as typed.
void TFormAdminEnum::SelectRow(int row) {
    if (row < 0 || row >= model_.Count()) return;
    grid_->setCurrentIndex(rows_->index(row, 0));
    grid_->scrollTo(rows_->index(row, 0));
    if (PanelVisible() && !panelNew_) LoadPanel(row);
}

// Without a current cell the first row counts as current, so Edit and Delete have a row to work on
// as long as there is one; -1 means the list is empty.
int TFormAdminEnum::CurrentRow() const {
    const QModelIndex i = grid_->currentIndex();
    return i.isValid() ? i.row() : (model_.Count() > 0 ? 0 : -1);
}

// Has to run after each change of the registry row, the number of values, the name or the panel's
// visibility, since nothing else recomputes these states together. Delete is off while the panel
// is open, so the value whose id `currentId_` holds cannot be deleted from here during its
// editing.
void TFormAdminEnum::UpdateButtons() {
    const bool row = model_.HasRow();
    newButton_->setEnabled(row);
    editButton_->setEnabled(row && model_.Count() > 0);
    deleteButton_->setEnabled(row && model_.Count() > 0 && !PanelVisible());
    okButton_->setEnabled(row && !nameEdit_->text().trimmed().isEmpty());
}

// Checks the alias, asks, and then creates the row. Each refusal returns the focus to the alias
// box and leaves it editable for another try.
bool TFormAdminEnum::AcceptAlias() {
    const QString text = aliasEdit_->text().trimmed();
    const QString problem = TAdminEnumModel::AliasProblem(dm_, text);
    if (!problem.isEmpty()) {
        ShowLangError(aliasEdit_, problem, QString());
        aliasEdit_->setFocus();
        return false;
    }
    if (!AskYesNo(aliasEdit_, Lang("CreateNewEnum") + QStringLiteral(" \"") + text + QStringLiteral("\" ?"))) {
        aliasEdit_->setFocus();
        return false;
    }
    // Create receives only the alias, so the other header values must be in the model before the
    // call. A plain new enumeration takes the alias as its name: alias "colors" gives the name
    // "colors". A copy has a Source and keeps the name read from it.
    if (model_.Source.isEmpty()) model_.Name = text;
    model_.Comment = commentEdit_->text();
    model_.Width = widthSpin_->value();
    if (!ShowResult(aliasEdit_, model_.Create(dm_, text))) {
        aliasEdit_->setFocus();
        return false;
    }
    aliasEdit_->setEnabled(false);
    // Create reads the row back, so the boxes are filled again from the model. ShowValues then
    // lists the values a copy brought along and, through UpdateButtons, enables New and OK.
    nameEdit_->setText(model_.Name);
    widthSpin_->setValue(model_.Width);
    ShowValues(0);
    nameEdit_->setFocus();
    return true;
}

// The window closes only after the header is saved; on a refusal it stays open with the entered
// text. The name is stored as typed, because trimming serves only the test for blanks in
// UpdateButtons.
bool TFormAdminEnum::OkClick() {
    if (!okButton_->isEnabled()) return false;
    model_.Name = nameEdit_->text();
    model_.Comment = commentEdit_->text();
    model_.Width = widthSpin_->value();
    if (!ShowResult(okButton_, model_.SaveHeader(dm_))) return false;
    CloseWindow();
    return true;
}

// Takes the id together with the texts, so PanelOkClick updates the value that was loaded here,
// not whichever row is current by then.
void TFormAdminEnum::LoadPanel(int row) {
    currentId_ = model_.IdAt(row);
    codeEdit_->setText(model_.ValueAt(row, QStringLiteral("code")));
    valueEdit_->setText(model_.ValueAt(row, QStringLiteral("name")));
}

void TFormAdminEnum::NewClick() {
    if (!newButton_->isEnabled()) return;
    panelNew_ = true;
    // PanelOkClick passes 0 for a new value, and clearing the field keeps no id of an earlier edit
    // behind.
    currentId_ = 0;
    panelCaption_->setText(CapNew);
    codeEdit_->setText(model_.NextCode(dm_));
    // With width 0 the grid shows no codes, so the code cannot be typed either; PanelOkClick then
    // supplies it.
    codeEdit_->setEnabled(model_.LoadedWidth > 0);
    valueEdit_->setText(CapNew);
    panel_->show();
    UpdateButtons();
    codeEdit_->setFocus();
}

void TFormAdminEnum::EditClick() {
    if (!editButton_->isEnabled() || CurrentRow() < 0) return;
    // Cleared before the panel is shown, since SelectRow and PanelOkClick both use it to tell an
    // edit from a new value.
    panelNew_ = false;
    panelCaption_->setText(CapEdit);
    codeEdit_->setEnabled(model_.LoadedWidth > 0);
    LoadPanel(CurrentRow());
    panel_->show();
    UpdateButtons();
    valueEdit_->setFocus();
}

// Saves the panel's entry as an insert or an update. A refusal leaves the panel open with its
// text, so the user can correct it.
bool TFormAdminEnum::PanelOkClick() {
    QString code = codeEdit_->text().trimmed();
    // A locked code box cannot be corrected by hand, so the code of a new value is asked for again
    // at the moment of saving instead of using the one proposed when the panel opened.
    if (!codeEdit_->isEnabled() && panelNew_) code = model_.NextCode(dm_);
    const ModelResult<qint64> saved = model_.SaveValue(dm_, panelNew_ ? 0 : currentId_, code, valueEdit_->text());
    if (!ShowResult(codeEdit_, saved)) return false;
    // Hidden before ShowValues, because its UpdateButtons enables Delete only when the panel is
    // already closed.
    panel_->hide();
    ShowValues(saved.Value());
    grid_->setFocus();
    return true;
}

// The Delete key also leads here, hence the test of the button. After the delete the selection
// moves to the row listed before the deleted one; for the first row the model returns 0, and
// ShowValues selects the new first row.
bool TFormAdminEnum::DeleteClick() {
    const int row = CurrentRow();
    if (!deleteButton_->isEnabled() || row < 0) return false;
    if (!AskYesNo(deleteButton_, Lang("DeleteEnumItem?"))) return false;
    const ModelResult<qint64> prior = model_.DeleteValue(dm_, model_.IdAt(row));
    if (!ShowResult(deleteButton_, prior)) return false;
    ShowValues(prior.Value());
    return true;
}

// The time is a parameter, so the pause that separates two searches does not depend on the clock
// read here. When no row matches, the selection stays where it is.
void TFormAdminEnum::TypeKey(QChar ch, qint64 nowMs) {
    const QString text = model_.Search.Key(ch, nowMs, TypingWaitMs(dm_));
    if (text.isEmpty()) return;
    const int row = model_.Locate(text);
    if (row >= 0) SelectRow(row);
}

bool TFormAdminEnum::eventFilter(QObject* watched, QEvent* event) {
    // Returning to the grid cancels the panel without saving. NewClick and EditClick therefore
    // move the focus into the panel when they open it.
    if (watched == grid_ && event->type() == QEvent::FocusIn && PanelVisible()) {
        panel_->hide();
        UpdateButtons();
    }
    if (watched == grid_ && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        // Handled keys return true, so the grid does not also process them, for example with its
        // own keyboard search. Insert, F4 and Delete are consumed even when their command is
        // disabled; other keys without a search character go on to the base class.
        switch (key->key()) {
        case Qt::Key_Insert: NewClick(); return true;
        case Qt::Key_F4: EditClick(); return true;
        case Qt::Key_Delete: DeleteClick(); return true;
        default:
            if (const QChar ch = TypedSearchChar(key); !ch.isNull()) {
                TypeKey(ch, QDateTime::currentMSecsSinceEpoch());
                return true;
            }
        }
    }
    return TWorkWindow::eventFilter(watched, event);
}

// ---------------------------------------------------------------------------------------------- for tests

QWidget* TFormAdminEnum::FieldOf(const QString& key) const {
    return FieldOfKey(
        {{"alias", aliasEdit_}, {"name", nameEdit_}, {"comment", commentEdit_}, {"type_key", typeCombo_},
         {"len_key", widthSpin_}, {"code", codeEdit_}, {"value", valueEdit_}},
        key);
}

QVariant TFormAdminEnum::FieldValue(const QString& key) const { return FieldValueOf(FieldOf(key)); }
void TFormAdminEnum::SetFieldValue(const QString& key, const QVariant& value) { SetFieldValueOf(FieldOf(key), value); }
bool TFormAdminEnum::FieldEnabled(const QString& key) const { return FieldEnabledOf(FieldOf(key)); }
bool TFormAdminEnum::OkEnabled() const { return okButton_->isEnabled(); }
bool TFormAdminEnum::NewEnabled() const { return newButton_->isEnabled(); }
int TFormAdminEnum::ValueColumnCount() const { return rows_->columnCount(); }

void RegisterEnumEditor(WindowFactory& factory, TDbSession& dm) {
    // The handler keeps a reference to the session, which must outlive the registration.
    factory.Register(QLatin1String(winname::kAdminEnum), [&dm](const QVariantMap& args) {
        const auto mode = editor::ModeOfCall(editor::TModeReader::Editor, args, QStringLiteral("k"));
        // Without a valid mode no window is created and the call yields false. A window that is
        // created has no parent; Execute disposes of it when opening fails.
        return mode && (new TFormAdminEnum(dm))->Execute(args.value(QStringLiteral("Alias")).toString(), *mode);
    });
}

/*
 * Shows one TAdminRefModel in a window of header boxes and tabs; reading, checking and writing the
 * table are left to the model. The constructor only builds and connects the widgets, then Execute
 * opens the model, fills the widgets from it and sets loaded_, which until then holds back the
 * caption, alias and description handlers. The field commands change the model first and then go
 * through FillFields, which resets the list, selects a row and refreshes the buttons. OkClick
 * collects the header with TakeHeader, lets the model save, and closes the window only after a
 * complete save. The description needs no collecting, because its editor works on the model's own
 * document.
 */
#include "admin/admin_ref_window.h"

#include "admin/admin_forms_page.h"
#include "admin/admin_index_page.h"

#include "admin/admin_struc_window.h"
#include "admin/admin_windows.h"
#include "common/captions.h"
#include "common/lang.h"
#include "common/messages.h"
#include "common/proptext.h"
#include "common/shell_services.h"
#include "common/text_helpers.h"
#include "database/db_session.h"
#include "database/table_catalog.h"
#include "platform/richdoc/container.h"
#include "reports/work_list.h"
#include "shell/field_access.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTextEdit>
#include <QVBoxLayout>

namespace {

// The parent owns the button; the object name is what findChild and style sheets can address it
// by.
QPushButton* Button(QWidget* parent, const QString& text, const char* name) {
    auto* b = new QPushButton(text, parent);
    b->setObjectName(QLatin1String(name));
    return b;
}

}  // namespace

TFormAdminRef::TFormAdminRef(TDbSession& dm, TRegisters& registers, QWidget* parent)
    : TWorkWindow(QStringLiteral("FormAdminRef"), QStringLiteral("mvqadmininfo.htm"), parent), dm_(dm), registers_(registers) {
    auto* layout = new QVBoxLayout(this);
    auto* head = new QGridLayout;
    auto edit = [&](const char* name, int max) {
        auto* e = new QLineEdit(this);
        e->setObjectName(QLatin1String(name));
        e->setMaxLength(max);
        return e;
    };
    // The limit of 20 matches the longest alias AliasAcceptable takes, so a longer one cannot be
    // typed at all.
    aliasEdit_ = edit("aliasEdit", 20);
    nameEdit_ = edit("nameEdit", 255);
    commentEdit_ = edit("commentEdit", 255);
    synonymEdit_ = edit("synonymEdit", 20);
    synonymEdit_->setMinimumWidth(160);
    subjectCombo_ = new QComboBox(this);
    subjectCombo_->setObjectName(QStringLiteral("subjectCombo"));
    subjectClear_ = Button(this, CapClear, "subjectClear");
    levelsSpin_ = new QSpinBox(this);
    levelsSpin_->setObjectName(QStringLiteral("levelsSpin"));
    // The spin box clamps what it is given: a stored level of 0 shows as 1, and TakeHeader then
    // hands 1 back to the model.
    levelsSpin_->setRange(1, 10);
    levelsLabel_ = new QLabel(Lang("NumberLevels"), this);
    head->addWidget(new QLabel(Lang("TableName"), this), 0, 0);
    head->addWidget(aliasEdit_, 0, 1);
    head->addWidget(new QLabel(Lang("Synonyms"), this), 0, 2);
    head->addWidget(synonymEdit_, 0, 3);
    head->addWidget(new QLabel(CapName, this), 1, 0);
    head->addWidget(nameEdit_, 1, 1, 1, 3);
    head->addWidget(new QLabel(CapComment, this), 2, 0);
    head->addWidget(commentEdit_, 2, 1, 1, 3);
    auto* subject = new QHBoxLayout;
    subject->addWidget(subjectCombo_, 1);
    subject->addWidget(subjectClear_);
    head->addWidget(new QLabel(CapSubject, this), 3, 0);
    head->addLayout(subject, 3, 1);
    head->addWidget(levelsLabel_, 3, 2);
    head->addWidget(levelsSpin_, 3, 3);
    head->setColumnStretch(1, 2);
    head->setColumnStretch(3, 1);
    layout->addLayout(head);

    tabs_ = new QTabWidget(this);
    tabs_->setObjectName(QStringLiteral("tabs"));
    layout->addWidget(tabs_, 1);

    // Structure.
    auto* structure = new QWidget(tabs_);
    auto* sl = new QHBoxLayout(structure);
    auto* left = new QVBoxLayout;
    fieldList_ = new QListView(structure);
    fieldList_->setObjectName(QStringLiteral("fieldList"));
    // The model has to be set before the currentRowChanged connection further down: setModel gives
    // the view a new selection model, and a connection made to an earlier one would not follow.
    fieldList_->setModel(&model_.FieldRows());
    left->addWidget(fieldList_, 1);
    positionLabel_ = new QLabel(structure);
    positionLabel_->setObjectName(QStringLiteral("positionLabel"));
    left->addWidget(positionLabel_);
    sl->addLayout(left, 1);
    auto* side = new QVBoxLayout;
    newButton_ = Button(structure, CapNew, "newButton");
    editButton_ = Button(structure, CapEdit, "editButton");
    deleteButton_ = Button(structure, CapDelete, "deleteButton");
    upButton_ = Button(structure, CapUp, "upButton");
    downButton_ = Button(structure, CapDown, "downButton");
    refreshButton_ = Button(structure, Lang("Refresh"), "refreshButton");
    for (QPushButton* b : {newButton_, editButton_, deleteButton_, upButton_, downButton_, refreshButton_})
        side->addWidget(b);
    side->addStretch(1);
    sl->addLayout(side);
    tabs_->addTab(structure, Lang("Structure"));

    // Code: the key field's type and length are those of its field, shown, not edited.
    codePage_ = new QWidget(tabs_);
    auto* cl = new QVBoxLayout(codePage_);
    useCodeCheck_ = new QCheckBox(Lang("UseCode"), codePage_);
    useCodeCheck_->setObjectName(QStringLiteral("useCodeCheck"));
    cl->addWidget(useCodeCheck_);
    auto* cf = new QFormLayout;
    keyEdit_ = new QLineEdit(codePage_);
    keyEdit_->setObjectName(QStringLiteral("keyEdit"));
    keyEdit_->setMaxLength(64);
    keyTypeLabel_ = new QLabel(codePage_);
    keyTypeLabel_->setObjectName(QStringLiteral("keyTypeLabel"));
    keyLenLabel_ = new QLabel(codePage_);
    keyLenLabel_->setObjectName(QStringLiteral("keyLenLabel"));
    codeUseCombo_ = new QComboBox(codePage_);
    codeUseCombo_->setObjectName(QStringLiteral("codeUseCombo"));
    // The order is fixed: index 0 means letters and numbers, index 1 numbers only. Execute and
    // TakeHeader translate CodeLetters by these positions.
    codeUseCombo_->addItems({Lang("LettersAndNumbers"), Lang("OnlyNumbers")});
    autoGenCheck_ = new QCheckBox(Lang("AutoGen"), codePage_);
    autoGenCheck_->setObjectName(QStringLiteral("autoGenCheck"));
    cf->addRow(Lang("KeyField"), keyEdit_);
    cf->addRow(CapType, keyTypeLabel_);
    cf->addRow(Lang("Length"), keyLenLabel_);
    cf->addRow(Lang("Use"), codeUseCombo_);
    cf->addRow(QString(), autoGenCheck_);
    cl->addLayout(cf);
    cl->addStretch(1);
    tabs_->addTab(codePage_, CapCode);

    // Indices: the table's indexes as the server (or the new table's default set) has them.
    indexPage_ = new TAdminIndexPage(dm_, model_, [this] { return FieldPicker(); }, tabs_);
    tabs_->addTab(indexPage_, Lang("Indices"));

    // Forms: the table's edit forms and list views.
    formsPage_ = new TAdminFormsPage(dm_, model_, [this] { return windowTitle(); }, tabs_);
    tabs_->addTab(formsPage_, Lang("Forms"));

    // Description.
    auto* description = new QWidget(tabs_);
    auto* dl = new QVBoxLayout(description);
    descEditor_ = new QTextEdit(description);
    descEditor_->setObjectName(QStringLiteral("descEditor"));
    dl->addWidget(descEditor_, 1);
    // The href is only a placeholder. A QLabel does not open links by itself unless told to, so a
    // click arrives as linkActivated and opens the editor.
    auto* link = new QLabel(QStringLiteral("<a href=\"editor\">%1</a>").arg(Lang("OpenEditor").toHtmlEscaped()), description);
    link->setObjectName(QStringLiteral("editorLink"));
    dl->addWidget(link);
    tabs_->addTab(description, CapDescription);

    auto* bottom = new QHBoxLayout;
    bottom->addStretch(1);
    okButton_ = admin::AddOkCancelRow(this, bottom);
    layout->addLayout(bottom);

    connect(okButton_, &QPushButton::clicked, this, [this] { OkClick(); });
    connect(newButton_, &QPushButton::clicked, this, [this] { NewClick(); });
    connect(editButton_, &QPushButton::clicked, this, [this] { EditClick(); });
    connect(deleteButton_, &QPushButton::clicked, this, [this] { DeleteClick(); });
    connect(upButton_, &QPushButton::clicked, this, [this] { UpClick(); });
    connect(downButton_, &QPushButton::clicked, this, [this] { DownClick(); });
    connect(refreshButton_, &QPushButton::clicked, this, [this] { RefreshClick(); });
    connect(fieldList_->selectionModel(), &QItemSelectionModel::currentRowChanged, this, [this] { UpdateStatus(); });
    connect(fieldList_, &QListView::doubleClicked, this, [this] { EditClick(); });
    // Index 0 is the blank entry Execute adds ahead of the tables, so clearing means selecting "no
    // subject".
    connect(subjectClear_, &QPushButton::clicked, this, [this] { subjectCombo_->setCurrentIndex(0); });
    connect(link, &QLabel::linkActivated, this, [this] { OpenDescriptionEditor(); });
    for (QLineEdit* e : {nameEdit_, commentEdit_, keyEdit_})
        connect(e, &QLineEdit::textChanged, this, [this] { UpdateCaption(); });
    connect(keyEdit_, &QLineEdit::textChanged, this, [this] { UpdateStatus(); });
    // OK follows the alias while it is typed. For an existing table the box is disabled and its
    // text is no input, so the button is left alone.
    connect(aliasEdit_, &QLineEdit::textChanged, this, [this](const QString& text) {
        if (!loaded_ || !aliasEdit_->isEnabled()) return;
        okButton_->setEnabled(admin::TAdminRefModel::AliasAcceptable(dm_, text));
    });
    // The message waits until the box is left, so a half-typed alias only disables OK. An empty
    // box gets no message. Text that is no identifier gives WrongNameID; an identifier that is
    // still refused gives RepeatNameID.
    connect(aliasEdit_, &QLineEdit::editingFinished, this, [this] {
        if (!loaded_ || !aliasEdit_->isEnabled() || aliasEdit_->text().isEmpty()) return;
        if (!admin::TAdminRefModel::AliasAcceptable(dm_, aliasEdit_->text()))
            ShowLangError(aliasEdit_, IsIdentifier(aliasEdit_->text()) ? QStringLiteral("RepeatNameID")
                                                                        : QStringLiteral("WrongNameID"),
                          QString());
    });
    // Execute attaches the document while loaded_ is false, so loading does not count as a change.
    // A description of the older format is never marked, which keeps its stored form from being
    // replaced.
    connect(descEditor_, &QTextEdit::textChanged, this, [this] {
        if (loaded_ && !model_.DescriptionOld) model_.DescriptionChanged = true;
    });

    fieldList_->installEventFilter(this);
    fieldDialog_ = new TFormAdminStruc(dm_, this);
    fieldPicker_ = new TFormAdminListFields(dm_, this);
}

// The body runs while model_ still exists. Left to the QWidget base, which deletes the children
// after the members are gone, the editor would outlive the document it points to. Deleting it here
// also takes it out of its parent, so it is not deleted twice.
TFormAdminRef::~TFormAdminRef() {
    // The editor shows the model's document: it goes first.
    delete descEditor_;
}

QSize TFormAdminRef::sizeHint() const { return QSize(720, 560); }

bool TFormAdminRef::eventFilter(QObject* watched, QEvent* event) {
    // On the field list F4 and Enter edit, Insert adds and Delete deletes, as their buttons allow.
    if (watched == fieldList_ && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        QPushButton* button = nullptr;
        if (key == Qt::Key_F4 || key == Qt::Key_Return || key == Qt::Key_Enter) button = editButton_;
        else if (key == Qt::Key_Insert) button = newButton_;
        else if (key == Qt::Key_Delete) button = deleteButton_;
        if (button) {
            // The key goes through the button, so it follows the same enabled state and the same
            // handler as a click. It is consumed even when the button is disabled: Delete on a
            // protected field does nothing, and the list view does not see the key.
            if (button->isEnabled()) button->click();
            return true;
        }
    }
    return TWorkWindow::eventFilter(watched, event);
}

// Fills and shows the window for one table. When the model refuses to open, the message is shown,
// the window schedules its own deletion and the result is false, so the caller must not keep the
// pointer. Call it once per window, since the subject entries are appended without clearing the
// box.
bool TFormAdminRef::Execute(const QString& kind, const QString& alias, int id, editor::TRecordMode mode) {
    dm_.Shell().SetHelpTopic(HelpTopic());
    if (!ShowResult(nullptr, model_.Open(dm_, registers_, kind, alias, id, mode))) {
        deleteLater();
        return false;
    }
    const bool newTable = model_.IsNewTable();
    aliasEdit_->setText(model_.AliasText);
    aliasEdit_->setEnabled(newTable);
    nameEdit_->setText(model_.Name);
    commentEdit_->setText(model_.Comment);
    synonymEdit_->setText(model_.Synonyms);
    levelsSpin_->setValue(model_.Levels);
    // This must come before FillFields: UpdateStatus copies the box into the model's KeyField, and
    // a box still empty would wipe the key just read.
    keyEdit_->setText(model_.KeyField);
    keyEdit_->setEnabled(newTable);
    useCodeCheck_->setChecked(model_.UseCode);
    codeUseCombo_->setCurrentIndex(model_.CodeLetters ? 0 : 1);
    autoGenCheck_->setChecked(model_.CodeAuto);
    const ModelResult<TComboValues> subjects = model_.SubjectTables(dm_);
    ShowResult(nullptr, subjects);
    // A failed read does not stop the window: after the message the box offers the tables that
    // could be read, which the result carries as its detail.
    const TComboValues& tables = (subjects.Ok() ? subjects.Value() : subjects.Detail());
    subjectCombo_->addItem(QString(), QString());
    for (int i = 0; i < tables.Items.size(); ++i) subjectCombo_->addItem(tables.Items[i], tables.Values.value(i));
    // findData gives -1 for a subject that is not among the entries, and max turns that into 0,
    // the blank entry.
    subjectCombo_->setCurrentIndex(std::max(0, subjectCombo_->findData(model_.Subject)));
    const bool reg = model_.IsRegister();
    // The subject of a register can be chosen only while the register is new; in copy and edit
    // mode it is locked, and the Clear button with it.
    subjectCombo_->setEnabled(!(reg && model_.Mode != editor::TRecordMode::New));
    subjectClear_->setEnabled(subjectCombo_->isEnabled());
    refreshButton_->setVisible(model_.HasRequired());
    // Documents and registers have neither levels nor a code to set. The disabled and hidden
    // widgets still hold what was loaded, because TakeHeader reads them all the same.
    const bool docOrReg = model_.Kind == QLatin1String("doc") || reg;
    levelsSpin_->setEnabled(!docOrReg);
    levelsLabel_->setEnabled(!docOrReg);
    tabs_->setTabVisible(tabs_->indexOf(codePage_), !docOrReg);
    // The editor works directly on the model's document, so typed text is in the model at once.
    // This is also why the destructor has to remove the editor first.
    descEditor_->setDocument(&model_.Description.Text());
    descEditor_->setReadOnly(model_.DescriptionOld);
    FillFields(0);
    FillIndexes();
    // An existing table gets the default edit form and list view it lacks as soon as it opens.
    if (model_.Mode == editor::TRecordMode::Edit) formsPage_->AddDefaults();
    else formsPage_->Fill();
    // From here on changes count as the user's. Set any earlier, the filling above would run the
    // alias check and could mark the description as changed.
    loaded_ = true;
    UpdateCaption();
    // The alias handler was held back during filling, so the first check is made here. An existing
    // table can be saved at once.
    okButton_->setEnabled(!newTable || admin::TAdminRefModel::AliasAcceptable(dm_, aliasEdit_->text()));
    ScrollContents();
    ShowInMain();
    if (newTable) aliasEdit_->setFocus();
    else nameEdit_->setFocus();
    if (model_.Added > 0) ShowInfo(nullptr, QString::number(model_.Added) + QStringLiteral(" items added!!!"));
    return true;
}

// Builds the title from the kind's caption and the name as typed, with the "New" prefix for a new
// table and for a copy alike.
void TFormAdminRef::UpdateCaption() {
    if (!loaded_) return;
    const QString prefix = model_.IsNewTable() ? Lang("New") + u' ' : QString();
    setWindowTitle(prefix + TTableCatalog(dm_).RetIdObj(model_.Kind) + QStringLiteral(": ") + nameEdit_->text());
    // The window's tab follows the caption as the name is typed.
    dm_.Shell().SetChildCaption(this, windowTitle());
}

// Resetting the rows loses the view's current row, so it is selected again here. The position is
// clamped: with 5 fields, 5 becomes 4 and -1 (nothing selected) becomes 0. The Count check must
// stay, as std::clamp needs a range that is not empty. UpdateStatus is called outright because an
// empty list selects nothing and would leave the buttons as they were.
void TFormAdminRef::FillFields(int select) {
    model_.FieldRows().Reset();
    if (model_.Count() > 0) SelectField(std::clamp(select, 0, model_.Count() - 1));
    UpdateStatus();
}

void TFormAdminRef::FillIndexes() { indexPage_->Fill(); }

void TFormAdminRef::OnActivate() {
    TWorkWindow::OnActivate();
    if (loaded_) formsPage_->ReloadIfMarked();
}

// The result is -1 when no row is current, since an invalid index has row -1; callers test for
// that.
int TFormAdminRef::SelectedField() const { return fieldList_->currentIndex().row(); }

void TFormAdminRef::SelectField(int position) {
    fieldList_->setCurrentIndex(model_.FieldRows().index(position, 0));
}

// Refreshes all that depends on the selected row or the key name. Positions are shown from 1: row
// 2 of 12 reads "3 : 12", and no selection reads "0 : 12". It also writes the key box into the
// model, so it is more than a display update.
void TFormAdminRef::UpdateStatus() {
    const int p = SelectedField();
    const int n = model_.Count();
    QString text = QString::number(p + 1) + QStringLiteral(" : ") + QString::number(n);
    const bool any = p >= 0 && p < n;
    if (any) {
        const TStrucDb& f = model_.At(p);
        text += QStringLiteral(" (") + f.Name + QLatin1Char(' ') + FieldTypeCaption(f) + QLatin1Char(')');
        if (!f.Ref.isEmpty()) text += QStringLiteral(" --> ") + f.Ref;
    }
    positionLabel_->setText(text);
    newButton_->setEnabled(model_.CanAdd());
    editButton_->setEnabled(any);
    // The test of any comes first because CanDelete takes a position in the display order and p
    // may be -1.
    deleteButton_->setEnabled(any && model_.CanDelete(p));
    upButton_->setEnabled(any && p > 0);
    downButton_->setEnabled(any && p + 1 < n);
    // KeyType and KeyLength answer for the model's KeyField, so it must be set before they are
    // asked. The text is taken as typed here; TakeHeader trims it before a save.
    model_.KeyField = keyEdit_->text();
    // Every type letter other than C shows as a number; a key that names no field leaves both
    // labels blank.
    keyTypeLabel_->setText(model_.KeyType() == QLatin1String("C") ? Lang("Text")
                           : model_.KeyType().isEmpty()          ? QString()
                                                                 : Lang("Number"));
    keyLenLabel_->setText(model_.KeyType().isEmpty() ? QString() : QString::number(model_.KeyLength()));
}

void TFormAdminRef::NewClick() {
    if (!model_.CanAdd()) return;
    // The dialog reports the field's position through the callback, and FillFields then shows the
    // list with that field selected. With nothing selected the position passed is -1.
    fieldDialog_->Execute(model_, SelectedField(), editor::TRecordMode::New, [this](int p) { FillFields(p); });
}

void TFormAdminRef::EditClick() {
    // A double click arrives here without passing through the Edit button, so the selection is
    // tested again.
    if (SelectedField() < 0) return;
    fieldDialog_->Execute(model_, SelectedField(), editor::TRecordMode::Edit, [this](int p) { FillFields(p); });
}

// Marks the field in the model after a question. The live table keeps its column until OK has
// altered it.
void TFormAdminRef::DeleteClick() {
    const int p = SelectedField();
    if (!model_.CanDelete(p)) return;
    if (!AskYesNo(deleteButton_, Lang("RemoveItem") + QLatin1Char(' ') + Quoted(model_.At(p).Name) + QStringLiteral(" ?")))
        return;
    model_.Delete(p);
    FillFields(p);
}

void TFormAdminRef::UpClick() {
    const int p = SelectedField();
    if (p <= 0) return;
    model_.MoveUp(p);
    // The selection moves with the field, so repeated clicks carry the same field on: from row 3
    // to 2, then to 1.
    FillFields(p - 1);
}

void TFormAdminRef::DownClick() {
    const int p = SelectedField();
    // The last row cannot go further down: with 5 fields p = 4 gives p + 1 = 5 and stops here.
    if (p < 0 || p + 1 >= model_.Count()) return;
    model_.MoveDown(p);
    FillFields(p + 1);
}

// Reads the charged services again and marks the columns of those no longer charged. Nothing is
// written to the table yet; if any were marked, the message gives their number and tells the user
// to press OK. When the services cannot be read, the list stays as it was.
void TFormAdminRef::RefreshClick() {
    const ModelResult<int> marked = model_.MarkObsolete(registers_);
    if (!ShowResult(nullptr, marked)) return;
    const int count = marked.Value();
    FillFields(SelectedField());
    if (count == 0)
        ShowInfo(nullptr, QStringLiteral("Структура таблицы не требует изменения!"));
    else
        ShowError(nullptr, QStringLiteral("Нажмите <OK> для изменений структуры таблицы! (%1)").arg(count), false);
}

// The reverse of the filling in Execute; Save sees only what is copied here. The alias and the key
// are trimmed because they are identifiers, while the other texts stay as typed. The subject is
// the entry's data, not its visible caption.
void TFormAdminRef::TakeHeader() {
    model_.AliasText = aliasEdit_->text().trimmed();
    model_.Name = nameEdit_->text();
    model_.Comment = commentEdit_->text();
    model_.Synonyms = synonymEdit_->text();
    model_.Subject = subjectCombo_->currentData().toString();
    model_.Levels = levelsSpin_->value();
    model_.KeyField = keyEdit_->text().trimmed();
    model_.UseCode = useCodeCheck_->isChecked();
    model_.CodeLetters = codeUseCombo_->currentIndex() == 0;
    model_.CodeAuto = autoGenCheck_->isChecked();
}

// Returns how the save ended. Only Saved closes the window; after Declined it stays open with all
// input, and no message appears because the user has just answered the question.
admin::TAdminRefModel::SaveEnd TFormAdminRef::OkClick() {
    TakeHeader();
    if (model_.IsNewTable()) {
        // The default index set follows the code and levels settings of the moment.
        if (model_.Mode == editor::TRecordMode::New) {
            model_.Indexes = admin::DefaultIndexes(model_.AliasText, model_.UseCode, model_.Levels);
            // The index list shows the new set at once: a save that does not close the window leaves it shown.
            model_.IndexRows().Reset();
        }
    }
    const ModelResult<admin::TAdminRefModel::SaveEnd> saved =
        model_.Save(dm_, [this](const QString& question) { return AskYesNo(nullptr, question); });
    if (saved.Ok()) {
        if (saved.Value() == admin::TAdminRefModel::SaveEnd::Saved) {
            dm_.MarkChanged();
            CloseWindow();
        }
        // The answer comes from the local result, so nothing of the window is used after
        // CloseWindow.
        return saved.Value();
    }
    // The list shows what the table has now; the input stays for a second OK.
    aliasEdit_->setEnabled(model_.IsNewTable());
    // The rows are refilled before the message, so the list is already current when the user reads
    // what went wrong.
    FillFields(SelectedField());
    ShowResult(nullptr, saved);
    // For a refused save the detail tells Invalid, stopped by the checks, from Failed, stopped by
    // the server.
    return saved.Detail();
}

void TFormAdminRef::OpenDescriptionEditor() {
    // An older description is kept as stored, so the user gets an explanation instead of an
    // editor.
    if (model_.DescriptionOld) {
        ShowInfo(nullptr, richdoc::OldFormatMessage());
        return;
    }
    // The work file is named after the registry row, so row 12 gives descr_12.rvf.
    OpenWorkFileDocument(model_.Description, QStringLiteral("descr_%1.rvf").arg(model_.Id), windowTitle(), true, this,
                         descEditor_);
}

// The page value is used directly as the tab index, so Page must keep the order of the addTab
// calls: Structure 0, Code 1, Indices 2, Forms 3, Description 4. Hiding the Code tab does not
// shift the others.
void TFormAdminRef::ShowPage(Page page) { tabs_->setCurrentIndex(int(page)); }

// ---------------------------------------------------------------------------------------------- for tests

QWidget* TFormAdminRef::FieldOf(const QString& key) const {
    // FieldValue, SetFieldValue and FieldEnabled all find their widget through this table, so a
    // new header box needs an entry here. Note that "codeuse" is the check box and "codesimbol"
    // the combo box.
    return FieldOfKey(
        {{"alias", aliasEdit_}, {"name", nameEdit_}, {"comment", commentEdit_}, {"synonym", synonymEdit_},
         {"ref", subjectCombo_}, {"levels", levelsSpin_}, {"name_key", keyEdit_}, {"codeuse", useCodeCheck_},
         {"codesimbol", codeUseCombo_}, {"codeauto", autoGenCheck_}},
        key);
}

QVariant TFormAdminRef::FieldValue(const QString& key) const { return FieldValueOf(FieldOf(key)); }
void TFormAdminRef::SetFieldValue(const QString& key, const QVariant& value) { SetFieldValueOf(FieldOf(key), value); }
bool TFormAdminRef::FieldEnabled(const QString& key) const { return FieldEnabledOf(FieldOf(key)); }
bool TFormAdminRef::OkEnabled() const { return okButton_->isEnabled(); }
bool TFormAdminRef::NewEnabled() const { return newButton_->isEnabled(); }
// isVisibleTo asks relative to the window, so the answer does not depend on the window itself
// being on screen.
bool TFormAdminRef::RefreshShown() const { return refreshButton_->isVisibleTo(this); }

// sendEvent delivers at once and passes the event filter on the list, so the key takes the same
// path as a real one and its handler has run on return. That is also why the event may live on the
// stack.
void TFormAdminRef::PressFieldListKey(int key) {
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
    QCoreApplication::sendEvent(fieldList_, &press);
}

QString TFormAdminRef::KeyTypeText() const { return keyTypeLabel_->text(); }
QString TFormAdminRef::KeyLengthText() const { return keyLenLabel_->text(); }
// setPlainText fires textChanged, so this marks the description as changed just as typing does.
void TFormAdminRef::TypeDescription(const QString& text) { descEditor_->setPlainText(text); }
QString TFormAdminRef::DescriptionText() const { return descEditor_->toPlainText(); }
bool TFormAdminRef::DescriptionReadOnly() const { return descEditor_->isReadOnly(); }

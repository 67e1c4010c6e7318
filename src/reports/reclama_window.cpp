/*
 * Lists the advertising blocks beside a form that edits the selected one, and sends the edits to
 * the database through the functions of reclama. The work rows call ShowCurrentRow to fill the
 * form and LeaveChangedRow to ask about unsaved edits. User input goes through MarkChanged, which
 * sets changed_ and with it the OK button; loading_ keeps the filling of the form from counting as
 * input. After a successful write the list is read again and placed on a chosen id. oldFormat_
 * marks a text that could not be loaded, and keeps it from being edited or written over.
 */
#include "reports/reclama_window.h"

#include "common/field_types.h"
#include "common/lang.h"
#include "common/messages.h"
#include "common/shell_services.h"
#include "common/listview_desc.h"
#include "database/db_session.h"
#include "database/lookups.h"
#include "platform/richdoc/container.h"
#include "reports/document_window.h"
#include "reports/reclama_model.h"
#include "reports/work_list.h"
#include "shell/dataset_model.h"
#include "shell/window_factory.h"
#include "shell/window_names.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTextEdit>
#include <QToolButton>
#include <QVBoxLayout>

TFormReclama::TFormReclama(TDbSession& dm, QWidget* parent)
    : TWorkWindow(QStringLiteral("FormReclama"), QStringLiteral("mvqreclama.htm"), parent), dm_(dm) {
    setWindowTitle(Lang("AdvertisingReceipts"));
    BuildControls();
    // Has to follow BuildControls, which creates the button; before that okButton_ is null.
    SetDefaultButton(okButton_);
}

TFormReclama::~TFormReclama() {
    // The editor shows a document of this window: it goes before the document does.
    delete editor_;
}

void TFormReclama::BuildControls() {
    auto* root = new QHBoxLayout(this);
    TGridColumn name;
    name.Caption = Lang("Name");
    name.Fields = {QStringLiteral("name")};
    WorkList side = MakeWorkList(this, {name});
    list_ = side.List();
    model_ = side.Model();
    // Blocks shown on receipts stand in bold.
    TInfoColors plain, shown;
    for (TInfoColors* rule : {&plain, &shown}) {
        rule->FontColor = -16777208;   // the system's window text and window colours: the view's palette
        rule->Background = -16777211;
    }
    shown.Condition = QStringLiteral("recl.enable");
    shown.FontBold = true;
    // The rule reads only the row's own field: its condition runs without the module's tables.
    model_->SetColors({plain, shown}, nullptr);
    newButton_ = side.AddButton(Lang("New"));
    editButton_ = side.AddButton(Lang("Edit"));  // the text is edited in place: the button does nothing
    deleteButton_ = side.AddButton(Lang("Delete"));
    side.Panel()->setMinimumWidth(220);
    root->addWidget(side.Panel());

    auto* right = new QVBoxLayout;
    auto* fields = new QGridLayout;
    nameEdit_ = new QLineEdit(this);
    aliasEdit_ = new QLineEdit(this);
    aliasEdit_->setReadOnly(true);
    onReceiptsTick_ = new QCheckBox(Lang("ShowReceipt"), this);
    editorLink_ = new QLabel(QStringLiteral("<a href=\"editor\">%1</a>").arg(Lang("OpenEditor").toHtmlEscaped()), this);
    fields->addWidget(new QLabel(Lang("Name"), this), 0, 0);
    fields->addWidget(nameEdit_, 0, 1, 1, 2);
    fields->addWidget(new QLabel(Lang("Alias"), this), 1, 0);
    fields->addWidget(aliasEdit_, 1, 1);
    fields->addWidget(onReceiptsTick_, 1, 2);
    fields->addWidget(editorLink_, 2, 2, Qt::AlignRight);
    fields->setColumnStretch(1, 1);
    right->addLayout(fields);
    editor_ = new QTextEdit(this);
    // The editor works directly on the document inside text_, so typing needs no copying back:
    // Save serialises text_ as it stands.
    editor_->setDocument(&text_.Text());
    right->addWidget(editor_, 1);
    auto* buttons = new QHBoxLayout;
    okButton_ = new QPushButton(Lang("Ok"), this);
    cancelButton_ = new QPushButton(Lang("Cancel"), this);
    helpButton_ = new QPushButton(Lang("Help"), this);
    buttons->addStretch();
    for (QPushButton* b : {okButton_, cancelButton_, helpButton_}) buttons->addWidget(b);
    right->addLayout(buttons);
    root->addLayout(right, 1);

    connect(okButton_, &QPushButton::clicked, this, [this] { Save(); });
    connect(cancelButton_, &QPushButton::clicked, this, [this] { CloseWindow(); });
    connect(helpButton_, &QPushButton::clicked, this, [this] { ShowHelpTopic(HelpTopic()); });
    connect(newButton_, &QToolButton::clicked, this, [this] { NewBlock(); });
    connect(deleteButton_, &QToolButton::clicked, this, [this] { DeleteBlock(); });
    connect(editorLink_, &QLabel::linkActivated, this, [this] { OpenEditor(); });
    // textEdited and clicked fire for the user's actions but not for setText or setChecked.
    // contentsChanged below also fires when code alters the document, which is why MarkChanged has
    // to look at loading_.
    connect(nameEdit_, &QLineEdit::textEdited, this, [this] { MarkChanged(); });
    connect(onReceiptsTick_, &QCheckBox::clicked, this, [this] { MarkChanged(); });
    connect(&text_.Text(), &QTextDocument::contentsChanged, this, [this] { MarkChanged(); });
    // Attached last, when all the controls exist, because ShowCurrentRow touches nearly all of
    // them.
    rows_.Attach(list_, model_);
    rows_.ShowCurrent = [this] { ShowCurrentRow(); };
    rows_.Leave = [this] { return LeaveChangedRow(); };
}

void TFormReclama::Execute() {
    // No block has the id -1, so this asks for no particular row.
    OpenList(-1);
    SetChanged(false);
    ScrollContents();
    ShowInMain();
}

bool TFormReclama::OpenList(int positionId) {
    return rows_.Open(dm_, reclama::ListLines(), positionId, this);
}

void TFormReclama::ShowCurrentRow() {
    const int id = rows_.ShownId();
    // The first row of the list cannot be deleted.
    deleteButton_->setEnabled(rows_.SelectedRecNo() > 1);
    // Clearing and loading text_ both raise contentsChanged; without this flag, showing a row
    // would mark it as changed. It must stay set until the last change to the document below.
    loading_ = true;
    oldFormat_ = false;
    text_.Clear();
    if (const sql::Dataset* row = rows_.ShownRow()) {
        const sql::Dataset& r = *row;
        nameEdit_->setText(r.AsString(QStringLiteral("name")));
        aliasEdit_->setText(r.AsString(QStringLiteral("alias")));
        onReceiptsTick_->setChecked(r.AsInteger(QStringLiteral("enable")) == 1);
        const richdoc::LoadResult loaded = richdoc::LoadDocument(r.AsBytes(QStringLiteral("template")), text_);
        // Any failure to load counts as an older format. The flag then makes the editor read-only,
        // disables the link and makes Save leave the stored text alone.
        oldFormat_ = !loaded.ok;
        if (oldFormat_) {
            // A block of an older format is kept as it is stored: the editor only says so.
            text_.Clear();
            text_.AddParagraph(loaded.error, 0, 0);
        }
    } else {
        nameEdit_->clear();
        aliasEdit_->clear();
        onReceiptsTick_->setChecked(false);
    }
    // A negative id means that no row is shown, so there is nothing the typed text could be saved
    // to.
    editor_->setReadOnly(oldFormat_ || id < 0);
    editorLink_->setEnabled(!oldFormat_ && id >= 0);
    text_.Text().setModified(false);
    loading_ = false;
    SetChanged(false);
}

bool TFormReclama::ShowRow(int id) { return rows_.ShowRow(id); }

// Answers whether the shown row may be left. After "yes" that depends on Save, so a failed write
// keeps the user on the row with the edits intact; after "no" the mark is dropped and the edits
// are lost when the next row fills the form.
bool TFormReclama::LeaveChangedRow() {
    if (!changed_) return true;
    if (AskYesNo(this, Lang("SaveChanges") + QStringLiteral(" \"") + nameEdit_->text() + QStringLiteral("\" ?")))
        return Save();
    SetChanged(false);
    return true;
}

void TFormReclama::MarkChanged() {
    // Ignores changes made while the form is being filled, changes with no row shown, and changes
    // while the selection is already on another row than the one in the form.
    if (loading_ || CurrentId() < 0 || CurrentId() != rows_.SelectedId()) return;
    SetChanged(true);
}

// The flag and the OK button change only together, so the button shows whether there is something
// to save.
void TFormReclama::SetChanged(bool on) {
    changed_ = on;
    SetBoldEnabled(okButton_, on);
}

// ---------------------------------------------------------------- commands

bool TFormReclama::Save() {
    const int id = CurrentId();
    if (id < 0) return false;
    // A name past `template`.`name` is refused by the field, never cut.
    if (const QString refusal = TextFitRefusal(Lang("Name"), nameEdit_->text(), 255); !refusal.isEmpty()) {
        ShowError(nameEdit_, refusal);
        nameEdit_->setFocus();
        return false;
    }
    QByteArray text;
    // With an older format text_ holds the loader's error message, not the block's text.
    // Serialising it would replace the stored block with that message, so a null pointer is passed
    // below instead.
    if (!oldFormat_) text = richdoc::SaveContainer(text_);
    const WriteResult saved =
        reclama::SaveBlock(dm_, id, nameEdit_->text(), onReceiptsTick_->isChecked(), oldFormat_ ? nullptr : &text);
    if (!saved.Ok()) {
        // Only a refused write is reported here; other failures just return false. In both cases
        // changed_ stays set, so the user can try again.
        if (saved.Refused()) ShowMessage(reclama::WriteFailureText("ErrCorTableEntries", saved.Message));
        return false;
    }
    // The mark is cleared before the list is read again, so that the reload finds no unsaved edits
    // to ask about.
    SetChanged(false);
    dm_.MarkChanged(QStringLiteral("template"), id);
    // A new name can move the row, since the list is ordered by name; passing the id keeps the
    // same block selected.
    OpenList(id);
    return true;
}

bool TFormReclama::NewBlock() {
    if (!AskYesNo(this, QStringLiteral("Хотите создать новую рекламу?"))) return false;
    // Comes before the identifiers are read and the name is taken, because saving here reloads the
    // list and fills the form again.
    if (!LeaveChangedRow()) return false;
    const ModelResult<QStringList> taken = reclama::TakenAliases(dm_);
    if (!ShowResult(this, taken)) return false;
    const QString alias = NextAdvertisingAlias(RowCount(), taken.Value());
    // Only the name is carried over from the block shown; its text and receipt mark are not passed
    // to AddBlock.
    const QString name = reclama::NewBlockName(CurrentId() >= 0, nameEdit_->text(), alias);
    quint64 newId = 0;
    if (const WriteResult added = reclama::AddBlock(dm_, alias, name, newId); !added.Ok()) {
        if (added.Refused()) ShowMessage(reclama::WriteFailureText("ErrAddTableEntries", added.Message));
        OpenList(CurrentId());
        return false;
    }
    dm_.MarkChanged(QStringLiteral("template"), static_cast<int>(newId));
    OpenList(static_cast<int>(newId));
    return true;
}

bool TFormReclama::DeleteBlock() {
    const int id = CurrentId();
    // Repeats the test that disables the button, because this method can also be called directly.
    if (id < 0 || rows_.SelectedRecNo() <= 1) return false;
    if (!AskYesNo(this, Lang("ConfirmDelete") + QStringLiteral(" \"") + nameEdit_->text() + QStringLiteral("\" !")))
        return false;
    // Must be read before the delete, while the row and its neighbours are still in the list;
    // afterwards it tells where to place the selection.
    const int priorId = TLookups::GetPriorId(*rows_.ShownRow());
    if (const WriteResult deleted = reclama::DeleteBlock(dm_, id); !deleted.Ok()) {
        if (deleted.Refused()) ShowMessage(reclama::WriteFailureText("ErrDeleteTableEntries", deleted.Message));
        OpenList(id);
        return false;
    }
    // Any unsaved edits belonged to the deleted row, so they are dropped without a question.
    SetChanged(false);
    dm_.MarkChanged(QStringLiteral("template"), id);
    OpenList(priorId);
    return true;
}

// Returns null when no block is shown or its text could not be loaded. The work file is named
// after the id: block 12 gives recl_12.rvf.
TPrintForm* TFormReclama::OpenEditor() {
    if (CurrentId() < 0 || oldFormat_) return nullptr;
    return OpenWorkFileDocument(text_, QStringLiteral("recl_%1.rvf").arg(CurrentId()), nameEdit_->text(), true, this, editor_);
}

void TFormReclama::closeEvent(QCloseEvent* event) {
    // The window stays open only when the row is changed, the user chooses to save and the save
    // fails. Answering "no" closes it and discards the edits.
    if (changed_ &&
        AskYesNo(this, Lang("SaveChanges") + QStringLiteral(" \"") + nameEdit_->text() + QStringLiteral("\" ?")) &&
        !Save()) {
        event->ignore();
        return;
    }
    event->accept();
}

void RegisterReclamaWindow(WindowFactory& factory, TDbSession& dm) {
    RegisterOnceWindow<TFormReclama>(factory, QLatin1String(winname::kAdvertising), dm);
}

// ---------------------------------------------------------------- for tests

QString TFormReclama::ListText(int row) const { return list_->model()->index(row, 0).data().toString(); }

// Reads the font the model gives the view, so it tests the outcome of the colour rule and not the
// stored mark.
bool TFormReclama::ListBold(int row) const {
    return list_->model()->index(row, 0).data(Qt::FontRole).value<QFont>().bold();
}

void TFormReclama::SelectListRow(int row) { list_->setCurrentIndex(list_->model()->index(row, 0)); }
QString TFormReclama::Name() const { return nameEdit_->text(); }

void TFormReclama::TypeName(const QString& name) {
    nameEdit_->setText(name);
    // setText does not emit textEdited, so the signal is sent by hand to reach MarkChanged as real
    // typing would.
    emit nameEdit_->textEdited(name);
}

QString TFormReclama::Alias() const { return aliasEdit_->text(); }
bool TFormReclama::AliasReadOnly() const { return aliasEdit_->isReadOnly(); }
bool TFormReclama::OnReceipts() const { return onReceiptsTick_->isChecked(); }
// click() emits clicked, which marks the row as changed; setChecked would not.
void TFormReclama::ClickOnReceipts() { onReceiptsTick_->click(); }
bool TFormReclama::OkEnabled() const { return okButton_->isEnabled(); }
// click() has no effect on a disabled button, so this saves nothing while OK is disabled.
void TFormReclama::PressOk() { okButton_->click(); }
bool TFormReclama::DeleteEnabled() const { return deleteButton_->isEnabled(); }
bool TFormReclama::EditorReadOnly() const { return editor_->isReadOnly(); }

#include "reports/reclama_window.h"

#include "common/field_types.h"
#include "common/lang.h"
#include "common/messages.h"
#include "common/shell_services.h"
#include "common/listview_desc.h"
#include "database/dmform.h"
#include "database/write_exec.h"
#include "platform/richdoc/container.h"
#include "platform/tdatetime.h"
#include "reports/print_form.h"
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

QString NextAdvertisingAlias(int rowCount, const QStringList& taken) {
    for (int n = rowCount + 1;; ++n) {
        const QString alias = QStringLiteral("Info-%1").arg(n);
        if (!taken.contains(alias, Qt::CaseInsensitive)) return alias;
    }
}

TFormReclama::TFormReclama(TDMform& dm, QWidget* parent)
    : TWorkWindow(QStringLiteral("FormReclama"), QStringLiteral("mvqreclama.htm"), parent), dm_(dm) {
    setWindowTitle(Lang("AdvertisingReceipts"));
    BuildControls();
    SetDefaultButton(OkButton);
}

TFormReclama::~TFormReclama() {
    // The editor shows a document of this window: it goes before the document does.
    delete Editor;
}

void TFormReclama::BuildControls() {
    auto* root = new QHBoxLayout(this);
    TGridColumn name;
    name.Caption = Lang("Name");
    name.Fields = {QStringLiteral("name")};
    WorkList side = MakeWorkList(this, {name});
    List = side.List;
    model_ = side.Model;
    // Blocks shown on receipts stand in bold.
    TInfoColors plain, shown;
    for (TInfoColors* rule : {&plain, &shown}) {
        rule->FontColor = -16777208;   // the system's window text and window colours: the view's palette
        rule->Background = -16777211;
    }
    shown.Condition = QStringLiteral("recl.enable");
    shown.FontBold = true;
    model_->SetColors({plain, shown}, &dm_);
    NewButton = side.AddButton(Lang("New"));
    EditButton = side.AddButton(Lang("Edit"));  // the text is edited in place: the button does nothing
    DeleteButton = side.AddButton(Lang("Delete"));
    side.Panel->setMinimumWidth(220);
    root->addWidget(side.Panel);

    auto* right = new QVBoxLayout;
    auto* fields = new QGridLayout;
    NameEdit = new QLineEdit(this);
    AliasEdit = new QLineEdit(this);
    AliasEdit->setReadOnly(true);
    ShowReceipt = new QCheckBox(Lang("ShowReceipt"), this);
    EditorLink = new QLabel(QStringLiteral("<a href=\"editor\">%1</a>").arg(Lang("OpenEditor").toHtmlEscaped()), this);
    fields->addWidget(new QLabel(Lang("Name"), this), 0, 0);
    fields->addWidget(NameEdit, 0, 1, 1, 2);
    fields->addWidget(new QLabel(Lang("Alias"), this), 1, 0);
    fields->addWidget(AliasEdit, 1, 1);
    fields->addWidget(ShowReceipt, 1, 2);
    fields->addWidget(EditorLink, 2, 2, Qt::AlignRight);
    fields->setColumnStretch(1, 1);
    right->addLayout(fields);
    Editor = new QTextEdit(this);
    Editor->setDocument(&text_.Text());
    right->addWidget(Editor, 1);
    auto* buttons = new QHBoxLayout;
    OkButton = new QPushButton(Lang("Ok"), this);
    CancelButton = new QPushButton(Lang("Cancel"), this);
    HelpButton = new QPushButton(Lang("Help"), this);
    buttons->addStretch();
    for (QPushButton* b : {OkButton, CancelButton, HelpButton}) buttons->addWidget(b);
    right->addLayout(buttons);
    root->addLayout(right, 1);

    connect(OkButton, &QPushButton::clicked, this, [this] { Save(); });
    connect(CancelButton, &QPushButton::clicked, this, [this] { CloseWindow(); });
    connect(HelpButton, &QPushButton::clicked, this, [this] { ShowHelpTopic(HelpTopic()); });
    connect(NewButton, &QToolButton::clicked, this, [this] { NewBlock(); });
    connect(DeleteButton, &QToolButton::clicked, this, [this] { DeleteBlock(); });
    connect(EditorLink, &QLabel::linkActivated, this, [this] { OpenEditor(); });
    connect(NameEdit, &QLineEdit::textEdited, this, [this] { MarkChanged(); });
    connect(ShowReceipt, &QCheckBox::clicked, this, [this] { MarkChanged(); });
    connect(&text_.Text(), &QTextDocument::contentsChanged, this, [this] { MarkChanged(); });
    rows_.Attach(List, model_);
    rows_.ShowCurrent = [this] { ShowCurrentRow(); };
    rows_.Leave = [this] { return LeaveChangedRow(); };
}

void TFormReclama::Execute() {
    OpenList(-1);
    SetChanged(false);
    ShowInMain();
}

bool TFormReclama::OpenList(int positionId) {
    return rows_.Open(dm_, {QStringLiteral("select * from `template`"), QStringLiteral("where lower(`type`)='recl'"),
                            QStringLiteral("order by `name`")},
                      positionId, this);
}

void TFormReclama::ShowCurrentRow() {
    const int id = rows_.ShownId();
    // The first row of the list cannot be deleted.
    DeleteButton->setEnabled(rows_.SelectedRecNo() > 1);
    loading_ = true;
    oldFormat_ = false;
    text_.Clear();
    if (const sql::Dataset* row = rows_.ShownRow()) {
        const sql::Dataset& r = *row;
        NameEdit->setText(r.AsString(QStringLiteral("name")));
        AliasEdit->setText(r.AsString(QStringLiteral("alias")));
        ShowReceipt->setChecked(r.AsInteger(QStringLiteral("enable")) == 1);
        const richdoc::LoadResult loaded = richdoc::LoadDocument(r.AsBytes(QStringLiteral("template")), text_);
        oldFormat_ = !loaded.ok;
        if (oldFormat_) {
            // A block of an older format is kept as it is stored: the editor only says so.
            text_.Clear();
            text_.AddParagraph(loaded.error, 0, 0);
        }
    } else {
        NameEdit->clear();
        AliasEdit->clear();
        ShowReceipt->setChecked(false);
    }
    Editor->setReadOnly(oldFormat_ || id < 0);
    EditorLink->setEnabled(!oldFormat_ && id >= 0);
    text_.Text().setModified(false);
    loading_ = false;
    SetChanged(false);
}

bool TFormReclama::ShowRow(int id) { return rows_.ShowRow(id); }

bool TFormReclama::LeaveChangedRow() {
    if (!changed_) return true;
    if (AskYesNo(this, Lang("SaveChanges") + QStringLiteral(" \"") + NameEdit->text() + QStringLiteral("\" ?")))
        return Save();
    SetChanged(false);
    return true;
}

void TFormReclama::MarkChanged() {
    if (loading_ || CurrentId() < 0 || CurrentId() != rows_.SelectedId()) return;
    SetChanged(true);
}

void TFormReclama::SetChanged(bool on) {
    changed_ = on;
    SetBoldEnabled(OkButton, on);
}

// ---------------------------------------------------------------- commands

bool TFormReclama::Save() {
    const int id = CurrentId();
    if (id < 0) return false;
    // A name past `template`.`name` is refused by the field, never cut.
    if (const QString refusal = TextFitRefusal(Lang("Name"), NameEdit->text(), 255); !refusal.isEmpty()) {
        ShowError(NameEdit, refusal);
        NameEdit->setFocus();
        return false;
    }
    QStringList lines = {QStringLiteral("UPDATE `template` SET `name`=:name, `enable`=:enable,"),
                         QStringLiteral("`date_upd`=:date_upd, `author`=:author")};
    QVariantMap params = {{QStringLiteral("name"), NameEdit->text()},
                          {QStringLiteral("enable"), ShowReceipt->isChecked() ? 1 : 0},
                          {QStringLiteral("date_upd"), tdt::ToSqlDateTime(tdt::Now())},
                          {QStringLiteral("author"), Shell().UserId},
                          {QStringLiteral("id"), id}};
    if (!oldFormat_) {
        lines.append(QStringLiteral(", `template`=:template"));
        params.insert(QStringLiteral("template"), richdoc::SaveContainer(text_));
    }
    lines.append(QStringLiteral("WHERE `id`=:id"));
    QString error;
    if (!ExecWrite(dm_, lines, params, error)) {
        if (!error.isEmpty())
            ShowMessage(Lang("ErrCorTableEntries") + QStringLiteral("\"Template\". ") + Lang("Error") + QLatin1Char(' ') +
                        error);
        return false;
    }
    SetChanged(false);
    dm_.MarkChanged(QStringLiteral("template"), id);
    OpenList(id);
    return true;
}

bool TFormReclama::NewBlock() {
    if (!AskYesNo(this, QStringLiteral("Хотите создать новую рекламу?"))) return false;
    if (!LeaveChangedRow()) return false;
    QStringList taken;
    try {
        auto aliases = dm_.OpenRead({QStringLiteral("select `alias` from `template`"),
                                     QStringLiteral("where lower(`type`)='recl'")});
        for (aliases->First(); !aliases->Eof(); aliases->Next()) taken.append(aliases->AsString(0));
    } catch (const sql::Error& e) {
        ShowError(this, e.Message());
        return false;
    }
    const QString alias = NextAdvertisingAlias(RowCount(), taken);
    const QString name = CurrentId() >= 0 ? NameEdit->text() + QStringLiteral(" (copy)") : alias;
    QString error;
    quint64 newId = 0;
    if (!ExecWrite(dm_,
                   {QStringLiteral("INSERT into `template` ( `type`, `alias`, `name`, `date_ins`, `author` )"),
                    QStringLiteral(" VALUES ('Recl', :alias, :name, :date_ins, :author )")},
                   {{QStringLiteral("alias"), alias},
                    {QStringLiteral("name"), name},
                    {QStringLiteral("date_ins"), tdt::ToSqlDateTime(tdt::Now())},
                    {QStringLiteral("author"), Shell().UserId}},
                   error, nullptr, &newId)) {
        if (!error.isEmpty())
            ShowMessage(Lang("ErrAddTableEntries") + QStringLiteral("\"Template\". ") + Lang("Error") + QLatin1Char(' ') +
                        error);
        OpenList(CurrentId());
        return false;
    }
    dm_.MarkChanged(QStringLiteral("template"), static_cast<int>(newId));
    OpenList(static_cast<int>(newId));
    return true;
}

bool TFormReclama::DeleteBlock() {
    const int id = CurrentId();
    if (id < 0 || rows_.SelectedRecNo() <= 1) return false;
    if (!AskYesNo(this, Lang("ConfirmDelete") + QStringLiteral(" \"") + NameEdit->text() + QStringLiteral("\" !")))
        return false;
    const int priorId = TDMform::GetPriorId(*rows_.ShownRow());
    QString error;
    if (!ExecWrite(dm_, {QStringLiteral("DELETE from `template` WHERE `Id`=:id")}, {{QStringLiteral("id"), id}},
                   error)) {
        if (!error.isEmpty())
            ShowMessage(Lang("ErrDeleteTableEntries") + QStringLiteral("\"Template\". ") + Lang("Error") +
                        QLatin1Char(' ') + error);
        OpenList(id);
        return false;
    }
    SetChanged(false);
    dm_.MarkChanged(QStringLiteral("template"), id);
    OpenList(priorId);
    return true;
}

TPrintForm* TFormReclama::OpenEditor() {
    if (CurrentId() < 0 || oldFormat_) return nullptr;
    return OpenWorkFileDocument(text_, QStringLiteral("recl_%1.rvf").arg(CurrentId()), NameEdit->text(), true, this, Editor);
}

void TFormReclama::closeEvent(QCloseEvent* event) {
    if (changed_ &&
        AskYesNo(this, Lang("SaveChanges") + QStringLiteral(" \"") + NameEdit->text() + QStringLiteral("\" ?")) &&
        !Save()) {
        event->ignore();
        return;
    }
    event->accept();
}

void RegisterReclamaWindow(WindowFactory& factory, TDMform& dm) {
    RegisterOnceWindow<TFormReclama>(factory, QLatin1String(winname::kAdvertising), dm);
}

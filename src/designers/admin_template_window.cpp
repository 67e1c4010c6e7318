/*
 * Builds the template editor's controls, copies values between them and the model, and starts the
 * right editor for the content. Execute loads the model and ShowModel fills the fields; TakeInput
 * carries the typed name and comment back before each open or save, while the format goes to the
 * model as soon as a radio button changes. The hidden text editor and the document window work on
 * the model's own document, so its modified flag reaches the OK button. While a document window is
 * open, this window refuses to close. The registration at the end checks the user's level and ties
 * the window to the factory.
 */
#include "designers/admin_template_window.h"

#include "common/captions.h"
#include "common/file_dialogs.h"
#include "common/files_helpers.h"
#include "common/lang.h"
#include "common/messages.h"
#include "common/shell_services.h"
#include "database/db_session.h"
#include "designers/interfaces_edit_model.h"
#include "designers/open_dialog.h"
#include "platform/richdoc/container.h"
#include "reports/doc_icons.h"
#include "reports/document_window.h"
#include "reports/work_list.h"
#include "shell/window_factory.h"
#include "shell/window_names.h"

#include <QCloseEvent>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTextEdit>
#include <QVBoxLayout>

TFormAdminTemplate::TFormAdminTemplate(TDbSession& dm, QWidget* parent)
    : TWorkWindow(QStringLiteral("FormAdminTemplate"), QStringLiteral("mvqadmintemplate.htm"), parent), dm_(dm) {
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(Lang("Template"));
    // A replaceable function, called with the work file's path once PrepareWorkbook has written
    // it.
    OpenInProgram = [](const QString& file) { return ShellOpen(file); };

    auto* layout = new QVBoxLayout(this);
    auto* fields = new QFormLayout;
    nameEdit_ = new QLineEdit(this);
    nameEdit_->setObjectName(QStringLiteral("nameEdit"));
    commentEdit_ = new QLineEdit(this);
    commentEdit_->setObjectName(QStringLiteral("commentEdit"));
    fields->addRow(CapName, nameEdit_);
    fields->addRow(CapComment, commentEdit_);
    layout->addLayout(fields);

    formatBox_ = new QGroupBox(CapFormat, this);
    auto* formats = new QHBoxLayout(formatBox_);
    wordButton_ = new QRadioButton(QStringLiteral("Word"), formatBox_);
    wordButton_->setObjectName(QStringLiteral("wordButton"));
    excelButton_ = new QRadioButton(QStringLiteral("Excel"), formatBox_);
    excelButton_->setObjectName(QStringLiteral("excelButton"));
    // The pictures the object browser shows for the two kinds of templates.
    wordButton_->setIcon(DocIcon(QStringLiteral("x-office-document"), QStringLiteral("W")));
    excelButton_->setIcon(DocIcon(QStringLiteral("x-office-spreadsheet"), QStringLiteral("X")));
    formats->addWidget(wordButton_);
    formats->addWidget(excelButton_);
    formats->addStretch(1);
    layout->addWidget(formatBox_);

    stateLabel_ = new QLabel(this);
    stateLabel_->setObjectName(QStringLiteral("stateLabel"));
    stateLabel_->setWordWrap(true);
    layout->addWidget(stateLabel_);
    layout->addStretch(1);

    auto* buttons = new QHBoxLayout;
    openButton_ = new QPushButton(Lang("OpenTemplate"), this);
    openButton_->setObjectName(QStringLiteral("openButton"));
    okButton_ = new QPushButton(QStringLiteral("OK"), this);
    okButton_->setObjectName(QStringLiteral("okButton"));
    cancelButton_ = new QPushButton(CapCancel, this);
    cancelButton_->setObjectName(QStringLiteral("cancelButton"));
    buttons->addWidget(openButton_);
    buttons->addStretch(1);
    buttons->addWidget(okButton_);
    buttons->addWidget(cancelButton_);
    layout->addLayout(buttons);
    SetDefaultButton(okButton_);

    editor_ = new QTextEdit(this);
    editor_->hide();
    // The editor shares the model's document instead of holding a copy, so the destructor has to
    // remove it before the model goes.
    editor_->setDocument(&model_.Doc().Text());

    connect(nameEdit_, &QLineEdit::textChanged, this, [this] { UpdateButtons(); });
    // One handler serves both choices: the two buttons exclude each other within their group box,
    // so choosing Excel switches Word off and arrives here with on false. The buttons are updated
    // because OldDocument depends on the format.
    connect(wordButton_, &QRadioButton::toggled, this, [this](bool on) {
        model_.Format = on ? QStringLiteral("rvf") : QStringLiteral("xls");
        UpdateButtons();
    });
    connect(openButton_, &QPushButton::clicked, this, [this] { OpenTemplateClick(); });
    connect(okButton_, &QPushButton::clicked, this, [this] { OkClick(); });
    connect(cancelButton_, &QPushButton::clicked, this, [this] { CloseWindow(); });
    // A document edited in the document window comes back modified: OK turns bold.
    connect(&model_.Doc().Text(), &QTextDocument::modificationChanged, this, [this](bool changed) {
        QFont f = okButton_->font();
        f.setBold(changed);
        okButton_->setFont(f);
    });
    resize(460, 230);
}

// Members are destroyed before the QWidget base deletes its children. Without the explicit delete
// the editor would outlive model_ and point to a document that is gone.
TFormAdminTemplate::~TFormAdminTemplate() {
    // The editor shows the model's document, which it does not own; it goes first.
    delete editor_;
}

// Null before the first opening and again once the document window has been destroyed, since a
// QPointer clears itself.
TPrintForm* TFormAdminTemplate::DocumentWindow() const { return docWindow_; }

// The fields are filled and the window shown only after Init succeeded. On false the window was
// never shown and the caller has to delete it.
bool TFormAdminTemplate::Execute(editor::TRecordMode mode, int id, int folderId) {
    if (!ShowResult(nullptr, model_.Init(dm_, mode, id, folderId))) return false;
    ShowModel();
    ShowInMain();
    return true;
}

QString TFormAdminTemplate::NameText() const { return nameEdit_->text(); }
void TFormAdminTemplate::TypeName(const QString& name) { nameEdit_->setText(name); }
void TFormAdminTemplate::TypeComment(const QString& comment) { commentEdit_->setText(comment); }
bool TFormAdminTemplate::WordChosen() const { return wordButton_->isChecked(); }
bool TFormAdminTemplate::FormatPicturesShown() const {
    return !wordButton_->icon().isNull() && !excelButton_->icon().isNull();
}
void TFormAdminTemplate::ChooseExcel() { excelButton_->setChecked(true); }
bool TFormAdminTemplate::FormatEnabled() const { return formatBox_->isEnabled(); }
QString TFormAdminTemplate::StateText() const { return stateLabel_->text(); }
bool TFormAdminTemplate::OpenEnabled() const { return openButton_->isEnabled(); }
bool TFormAdminTemplate::OkEnabled() const { return okButton_->isEnabled(); }
bool TFormAdminTemplate::OkBold() const { return okButton_->font().bold(); }

void TFormAdminTemplate::ShowModel() {
    setWindowTitle(model_.Caption(Lang("Template")));
    nameEdit_->setText(model_.Name);
    commentEdit_->setText(model_.Comment);
    // Read once before the buttons are touched, because checking a button runs the toggled
    // handler, which writes model_.Format.
    const bool word = model_.Format == u"rvf";
    wordButton_->setChecked(word);
    // Switching to Excel depends on this call: Qt does not let the checked button of an exclusive
    // group be unchecked directly, so it is checking the other one that turns Word off.
    excelButton_->setChecked(!word);
    formatBox_->setEnabled(model_.FormatEditable());
    UpdateButtons();
}

// The format is missing here because the toggled handler has already stored it.
void TFormAdminTemplate::TakeInput() {
    model_.Name = nameEdit_->text();
    model_.Comment = commentEdit_->text();
}

void TFormAdminTemplate::UpdateButtons() {
    // The field is read, not the model: while the user types, the model still holds the name from
    // the last TakeInput.
    okButton_->setEnabled(!nameEdit_->text().trimmed().isEmpty());
    const bool old = model_.OldDocument();
    openButton_->setEnabled(!old);
    // The old format's message wins over the path; the path shows only for a spreadsheet that has
    // been opened, and otherwise the line is empty.
    stateLabel_->setText(old ? richdoc::OldFormatMessage()
                            : model_.Opened() && model_.Format == u"xls" ? model_.WorkFile() : QString());
}

bool TFormAdminTemplate::OpenTemplateClick() {
    TakeInput();
    if (model_.Format == u"rvf") {
        // A second click brings the open document window forward, so no two windows edit the same
        // document.
        if (docWindow_) {
            docWindow_->ShowInMain();
            return true;
        }
        if (!ShowResult(nullptr, model_.OpenDocument())) return false;
        docWindow_ = OpenWorkFileDocument(model_.Doc(), model_.DocumentWorkFileName(), nameEdit_->text(), true, this,
                                          editor_);
        return docWindow_ != nullptr;
    }
    QString chosen;
    // FormatEditable is true exactly for a new row, and only that one starts from a file the user
    // picks. Edit and copy pass an empty name and get their stored bytes.
    if (model_.FormatEditable()) {
        FileDialogRequest request;
        request.Kind = FileDialogKind::Open;
        request.Filter = QStringLiteral("Excel (*.xlsx *.xls)");
        chosen = FileDialogs().Choose(request);
        // A cancelled dialog is no error: nothing is said and the model stays as it was, apart
        // from the name and comment just taken.
        if (chosen.isEmpty()) return false;
    }
    const ModelResult<QString> warning = model_.PrepareWorkbook(chosen);
    if (!ShowResult(nullptr, warning)) return false;
    // The warning comes with a success, so the opening goes on after it is shown.
    if (!warning->isEmpty()) ShowWarning(nullptr, warning.Value());
    // For a new template PrepareWorkbook has replaced the name with that of the chosen file.
    nameEdit_->setText(model_.Name);
    formatBox_->setEnabled(false);  // the work file is a workbook now
    UpdateButtons();
    // A program that fails to start is only reported, with the path. The work file is written and
    // the template counts as opened by then, so the result is still true.
    if (!OpenInProgram(model_.WorkFile())) ShowError(nullptr, model_.WorkFile());
    return true;
}

bool TFormAdminTemplate::OkClick() {
    // A disabled button sends no click, but this method can also be called directly, so the state
    // is tested again.
    if (!okButton_->isEnabled()) return false;
    TakeInput();
    if (!ShowResult(nullptr, model_.Save(dm_))) {
        // TakeInput has put the typed text into the model, so refilling the fields from it loses
        // nothing.
        ShowModel();
        return false;
    }
    closing_ = true;
    CloseWindow();
    return true;
}

// The close is refused as long as docWindow_ is set, and the document window is brought forward
// instead. After that window is destroyed the pointer is null and the base class handles the
// close.
void TFormAdminTemplate::closeEvent(QCloseEvent* event) {
    if (docWindow_) {
        // Its text would reach only the work file: the document window is finished first.
        ShowWarning(nullptr, Lang("TemplateFinishDocument"));
        docWindow_->ShowInMain();
        event->ignore();
        closing_ = false;
        return;
    }
    TWorkWindow::closeEvent(event);
}

// ================================================================================================= registration

namespace designers {

// The lambda keeps dm by reference, so the session must live as long as the factory can open
// windows.
void RegisterTemplateEditor(WindowFactory& factory, TDbSession& dm) {
    factory.Register(QLatin1String(winname::kTemplateEditor), [&dm](const QVariantMap& args) {
        // The level is tested before anything is created, so a refused user causes no read of the
        // row.
        if (AuthorLevel(dm) > 1) {
            ShowError(nullptr, Lang("NoAuthority"));
            return false;
        }
        const auto mode = editor::ModeOfCall(editor::TModeReader::Editor, args, QStringLiteral("e"));
        if (!mode) return false;
        // Created without a parent. After a successful Execute the window deletes itself on
        // closing; after a failed one it was never shown, so it is deleted by hand below.
        auto* window = new TFormAdminTemplate(dm);
        // A missing Id or FolderId reads as 0.
        if (window->Execute(*mode, args.value(QStringLiteral("Id")).toInt(), args.value(QStringLiteral("FolderId")).toInt()))
            return true;
        delete window;
        return false;
    });
    RegisterOpenCommand(factory, dm, QLatin1String(winname::kOpenTemplateDefs), TemplateOpenSource());
}

}  // namespace designers

#include "designers/admin_template_window.h"

#include "common/captions.h"
#include "common/file_dialogs.h"
#include "common/files_helpers.h"
#include "common/lang.h"
#include "common/messages.h"
#include "common/shell_services.h"
#include "designers/interfaces_edit_model.h"
#include "designers/open_dialog.h"
#include "platform/richdoc/container.h"
#include "reports/doc_icons.h"
#include "reports/print_form.h"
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

TFormAdminTemplate::TFormAdminTemplate(TDMform& dm, QWidget* parent)
    : TWorkWindow(QStringLiteral("FormAdminTemplate"), QStringLiteral("mvqadmintemplate.htm"), parent), dm_(dm) {
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(Lang("Template"));
    OpenInProgram = [](const QString& file) { return ShellOpen(file); };

    auto* layout = new QVBoxLayout(this);
    auto* fields = new QFormLayout;
    NameEdit = new QLineEdit(this);
    NameEdit->setObjectName(QStringLiteral("nameEdit"));
    CommentEdit = new QLineEdit(this);
    CommentEdit->setObjectName(QStringLiteral("commentEdit"));
    fields->addRow(CapName, NameEdit);
    fields->addRow(CapComment, CommentEdit);
    layout->addLayout(fields);

    FormatBox = new QGroupBox(CapFormat, this);
    auto* formats = new QHBoxLayout(FormatBox);
    WordButton = new QRadioButton(QStringLiteral("Word"), FormatBox);
    WordButton->setObjectName(QStringLiteral("wordButton"));
    ExcelButton = new QRadioButton(QStringLiteral("Excel"), FormatBox);
    ExcelButton->setObjectName(QStringLiteral("excelButton"));
    // The pictures the object browser shows for the two kinds of templates.
    WordButton->setIcon(DocIcon(QStringLiteral("x-office-document"), QStringLiteral("W")));
    ExcelButton->setIcon(DocIcon(QStringLiteral("x-office-spreadsheet"), QStringLiteral("X")));
    formats->addWidget(WordButton);
    formats->addWidget(ExcelButton);
    formats->addStretch(1);
    layout->addWidget(FormatBox);

    StateLabel = new QLabel(this);
    StateLabel->setObjectName(QStringLiteral("stateLabel"));
    StateLabel->setWordWrap(true);
    layout->addWidget(StateLabel);
    layout->addStretch(1);

    auto* buttons = new QHBoxLayout;
    OpenButton = new QPushButton(Lang("OpenTemplate"), this);
    OpenButton->setObjectName(QStringLiteral("openButton"));
    OkButton = new QPushButton(QStringLiteral("OK"), this);
    OkButton->setObjectName(QStringLiteral("okButton"));
    CancelButton = new QPushButton(CapCancel, this);
    CancelButton->setObjectName(QStringLiteral("cancelButton"));
    buttons->addWidget(OpenButton);
    buttons->addStretch(1);
    buttons->addWidget(OkButton);
    buttons->addWidget(CancelButton);
    layout->addLayout(buttons);
    SetDefaultButton(OkButton);

    editor_ = new QTextEdit(this);
    editor_->hide();
    editor_->setDocument(&model_.Doc().Text());

    connect(NameEdit, &QLineEdit::textChanged, this, [this] { UpdateButtons(); });
    connect(WordButton, &QRadioButton::toggled, this, [this](bool on) {
        model_.Format = on ? QStringLiteral("rvf") : QStringLiteral("xls");
        UpdateButtons();
    });
    connect(OpenButton, &QPushButton::clicked, this, [this] { OpenTemplateClick(); });
    connect(OkButton, &QPushButton::clicked, this, [this] { OkClick(); });
    connect(CancelButton, &QPushButton::clicked, this, [this] { CloseWindow(); });
    // A document edited in the document window comes back modified: OK turns bold.
    connect(&model_.Doc().Text(), &QTextDocument::modificationChanged, this, [this](bool changed) {
        QFont f = OkButton->font();
        f.setBold(changed);
        OkButton->setFont(f);
    });
    resize(460, 230);
}

TFormAdminTemplate::~TFormAdminTemplate() {
    // The editor shows the model's document, which it does not own; it goes first.
    delete editor_;
}

TPrintForm* TFormAdminTemplate::DocumentWindow() const { return docWindow_; }

bool TFormAdminTemplate::Execute(const QString& mode, int id, int folderId) {
    QString error;
    if (!model_.Init(dm_, mode, id, folderId, error)) {
        if (!error.isEmpty()) ShowError(nullptr, error);
        return false;
    }
    ShowModel();
    ShowInMain();
    return true;
}

void TFormAdminTemplate::ShowModel() {
    setWindowTitle(model_.Caption(Lang("Template")));
    NameEdit->setText(model_.Name);
    CommentEdit->setText(model_.Comment);
    const bool word = model_.Format == u"rvf";
    WordButton->setChecked(word);
    ExcelButton->setChecked(!word);
    FormatBox->setEnabled(model_.FormatEditable());
    UpdateButtons();
}

void TFormAdminTemplate::TakeInput() {
    model_.Name = NameEdit->text();
    model_.Comment = CommentEdit->text();
}

void TFormAdminTemplate::UpdateButtons() {
    OkButton->setEnabled(!NameEdit->text().trimmed().isEmpty());
    const bool old = model_.OldDocument();
    OpenButton->setEnabled(!old);
    StateLabel->setText(old ? richdoc::OldFormatMessage()
                            : model_.Opened() && model_.Format == u"xls" ? model_.WorkFile() : QString());
}

bool TFormAdminTemplate::OpenTemplateClick() {
    TakeInput();
    QString error;
    if (model_.Format == u"rvf") {
        if (docWindow_) {
            docWindow_->ShowInMain();
            return true;
        }
        if (!model_.OpenDocument(error)) {
            ShowError(nullptr, error);
            return false;
        }
        docWindow_ = OpenWorkFileDocument(model_.Doc(), model_.DocumentWorkFileName(), NameEdit->text(), true, this,
                                          editor_);
        return docWindow_ != nullptr;
    }
    QString chosen;
    if (model_.FormatEditable()) {
        FileDialogRequest request;
        request.Kind = FileDialogKind::Open;
        request.Filter = QStringLiteral("Excel (*.xlsx *.xls)");
        chosen = FileDialogs().Choose(request);
        if (chosen.isEmpty()) return false;
    }
    QString warning;
    if (!model_.PrepareWorkbook(chosen, error, warning)) {
        if (!error.isEmpty()) ShowError(nullptr, error);
        return false;
    }
    if (!warning.isEmpty()) ShowWarning(nullptr, warning);
    NameEdit->setText(model_.Name);
    FormatBox->setEnabled(false);  // the work file is a workbook now
    UpdateButtons();
    if (!OpenInProgram(model_.WorkFile())) ShowError(nullptr, model_.WorkFile());
    return true;
}

bool TFormAdminTemplate::OkClick() {
    if (!OkButton->isEnabled()) return false;
    TakeInput();
    QString error;
    if (!model_.Save(dm_, error)) {
        if (!error.isEmpty()) ShowError(nullptr, error);
        ShowModel();
        return false;
    }
    closing_ = true;
    CloseWindow();
    return true;
}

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

void RegisterTemplateEditor(WindowFactory& factory, TDMform& dm) {
    factory.Register(QLatin1String(winname::kTemplateEditor), [&dm](const QVariantMap& args) {
        if (AuthorLevel(dm) > 1) {
            ShowError(nullptr, Lang("NoAuthority"));
            return false;
        }
        auto* window = new TFormAdminTemplate(dm);
        if (window->Execute(args.value(QStringLiteral("Mode"), QStringLiteral("e")).toString(),
                            args.value(QStringLiteral("Id")).toInt(), args.value(QStringLiteral("FolderId")).toInt()))
            return true;
        delete window;
        return false;
    });
    TOpenSource source;
    source.Title = QStringLiteral("Шаблоны");
    source.Sql = {QStringLiteral("select `id`, `alias`, `name`, `comment` from `template` where lower(`type`)='temp' "
                               "order by `id`")};
    source.NewCaption = QStringLiteral("Новый");
    source.Target = QLatin1String(winname::kTemplateEditor);
    source.Args = [](const QString& mode, const TOpenRow& row) {
        return QVariantMap{{QStringLiteral("Mode"), mode}, {QStringLiteral("Id"), row.Id}, {QStringLiteral("FolderId"), 0}};
    };
    RegisterOpenCommand(factory, dm, QLatin1String(winname::kOpenTemplateDefs), source);
}

}  // namespace designers

// The register builder window: its controls, opening, the find bar and keys, templates, what tests do and the
// registration.
#include "reports/reestr_window.h"

#include "reports/reestr_window_pieces.h"

#include "common/lang.h"
#include "common/messages.h"
#include "common/shell_services.h"
#include "platform/tdatetime.h"
#include "reports/document_window.h"
#include "reports/reestr_output.h"
#include "shell/window_factory.h"
#include "shell/window_names.h"
#include "windows/date_frames.h"
#include "windows/key_frame.h"
#include "windows/script_highlighter.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QColorDialog>
#include <QComboBox>
#include <QCoreApplication>
#include <QDateEdit>
#include <QDesktopServices>
#include <QFileInfo>
#include <QFontDialog>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QListView>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QSpinBox>
#include <QSplitter>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTextEdit>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

using namespace reestrwindow;

// The model's callbacks are set before BuildControls creates the widgets they use. That works
// because they look the widgets up only when called, so no run may start before the constructor is
// done. The header declares dm_, runner_ and model_ in the order they depend on each other, and
// members are built in that order.
TFormAdminReestr::TFormAdminReestr(TDMform& dm, QWidget* parent)
    : TWorkWindow(QStringLiteral("FormAdminReestr"), QStringLiteral("mvqreport.htm"), parent), dm_(dm), runner_(dm), model_(runner_) {
    // The window owns itself: an accepted close also schedules its deletion, which is why the
    // failure paths of Execute and ExecuteEnum call close() and nothing deletes the window
    // explicitly.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(Lang("RegisterBuilder"));
    OpenWithAssociated = [](const QString& file) { QDesktopServices::openUrl(QUrl::fromLocalFile(file)); };
    // Reads runClock_, so a run has to start the clock before its first progress call.
    model_.Progress = [this](int done, int total) {
        progressBar_->setMaximum(total);
        progressBar_->setValue(done);
        // The elapsed time as [h:]mm:ss.
        const qint64 seconds = runClock_.elapsed() / 1000;
        // 65 seconds show as 01:05 and 3725 as 1:02:05; the hours appear only from 3600 seconds
        // on.
        QString elapsed;
        if (seconds >= 3600) elapsed = QString::number(seconds / 3600) + QLatin1Char(':');
        elapsed += QStringLiteral("%1:%2").arg(seconds / 60 % 60, 2, 10, QLatin1Char('0')).arg(seconds % 60, 2, 10, QLatin1Char('0'));
        statusLabel_->setText(QString::number(done) + QStringLiteral(" : ") + QString::number(total) + QStringLiteral("   ") + elapsed);
        // Lets the labels repaint and a click on Cancel arrive while the run still holds the
        // interface thread. Other slots of this window can therefore also run in the middle of a
        // run.
        QCoreApplication::processEvents();
    };
    model_.AskAbort = [this] { return AskYesNo(this, Lang("AbortExecutionReport?")); };
    BuildControls();
    resize(980, 640);
}

TFormAdminReestr::~TFormAdminReestr() = default;

// ---------------------------------------------------------------------------------------------- controls

void TFormAdminReestr::BuildControls() {
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(6, 6, 6, 4);

    auto* top = new QHBoxLayout;
    top->addWidget(new QLabel(Lang("Name") + QLatin1Char(':'), this));
    nameEdit_ = new QLineEdit(this);
    top->addWidget(nameEdit_, 3);
    top->addSpacing(12);
    top->addWidget(new QLabel(Lang("Template") + QLatin1Char(':'), this));
    templateCombo_ = new QComboBox(this);
    templateCombo_->setMinimumWidth(200);
    top->addWidget(templateCombo_, 2);
    clearTemplateButton_ = new QPushButton(QStringLiteral("Очистить"), this);
    top->addWidget(clearTemplateButton_);
    saveTemplateButton_ = new QPushButton(Lang("SaveAsTemplate"), this);
    top->addWidget(saveTemplateButton_);
    root->addLayout(top);

    // The order of the tabs matters: ShowOpened and ShowPage address them by number, 0 for the
    // columns up to 3 for the view.
    pages_ = new QTabWidget(this);
    pages_->addTab(BuildColumnsPage(), Lang("Columns"));
    pages_->addTab(BuildFilterPage(), Lang("Filter"));
    pages_->addTab(BuildSetupPage(), Lang("PageSetup"));
    pages_->addTab(BuildViewPage(), Lang("View"));
    root->addWidget(pages_, 1);

    // The find bar of the formula, cycle and filter editors.
    findBar_ = new TScriptFindBar(this);
    root->addWidget(findBar_);

    auto* bottom = new QHBoxLayout;
    progressBar_ = new QProgressBar(this);
    progressBar_->setMaximumWidth(220);
    progressBar_->setTextVisible(false);
    progressBar_->hide();
    bottom->addWidget(progressBar_);
    statusLabel_ = new QLabel(this);
    bottom->addWidget(statusLabel_, 1);
    caretLabel_ = new QLabel(this);
    caretLabel_->setMinimumWidth(70);
    bottom->addWidget(caretLabel_);
    lastButton_ = new QPushButton(Lang("LastReport"), this);
    okButton_ = new QPushButton(QStringLiteral("Ok"), this);
    cancelButton_ = new QPushButton(Lang("Cancel"), this);
    auto* help = new QPushButton(Lang("Help"), this);
    for (QPushButton* b : {lastButton_, okButton_, cancelButton_, help}) bottom->addWidget(b);
    root->addLayout(bottom);
    SetDefaultButton(okButton_);

    connect(okButton_, &QPushButton::clicked, this, [this] { RunReport(); });
    connect(cancelButton_, &QPushButton::clicked, this, &TFormAdminReestr::CancelClick);
    connect(lastButton_, &QPushButton::clicked, this, &TFormAdminReestr::LastReport);
    connect(help, &QPushButton::clicked, this, [this] { ShowHelpTopic(HelpTopic()); });
    connect(saveTemplateButton_, &QPushButton::clicked, this, [this] { SaveAsTemplate(); });
    // textChanged also fires when the code sets the text, so ShowTexts and TypeName reach the
    // model by the same way as typing, and the save button follows the name each time.
    connect(nameEdit_, &QLineEdit::textChanged, this, [this](const QString& t) {
        model_.SetName(t);
        saveTemplateButton_->setEnabled(model_.CanSaveTemplate());
    });
    // Setting the index from code does not emit activated, so clearing the box does not bring up
    // the load question below.
    connect(clearTemplateButton_, &QPushButton::clicked, this, [this] {
        templateCombo_->setCurrentIndex(-1);
        model_.ClearTemplateInUse();
    });
    // activated reports only a choice made by the user, so refilling the list or resetting its
    // index loads nothing.
    connect(templateCombo_, &QComboBox::activated, this, [this](int index) {
        const int id = templateCombo_->itemData(index).toInt();
        // An item without a usable id converts to 0 and is passed over.
        if (id <= 0) return;
        // A refusal empties the box instead of returning to the entry chosen before.
        if (AskYesNo(this, Lang("LoadTemplate") + QStringLiteral(" \"") + templateCombo_->itemText(index) + QStringLiteral("\" ?")))
            LoadTemplateById(id, true);
        else
            templateCombo_->setCurrentIndex(-1);
    });
}

// ---------------------------------------------------------------------------------------------- opening

bool TFormAdminReestr::Execute(const TReestr& reestr) {
    // Set before the model opens, so that all filling in ShowOpened happens under the flag;
    // ShowOpened clears it whether it succeeds or fails.
    showing_ = true;
    if (!ShowOpened(model_.Open(reestr))) {
        close();
        return false;
    }
    // The window is placed in the main window only after everything was read, so a failed opening
    // leaves just its message.
    ScrollContents();
    ShowInMain();
    return true;
}

// Follows the same steps as Execute. What differs for an enumeration is settled in ShowOpened,
// which asks the model's IsEnum().
bool TFormAdminReestr::ExecuteEnum(const QString& enumAlias) {
    showing_ = true;
    if (!ShowOpened(model_.OpenEnum(enumAlias))) {
        close();
        return false;
    }
    ScrollContents();
    ShowInMain();
    return true;
}

// Shows the definition the model opened; false after the message when it did not open or its templates or first
// period could not be read.
bool TFormAdminReestr::ShowOpened(const ModelResult<QString>& opened) {
    // A template the opening could not read wholly is said first; the definition opens with what was read.
    if (opened.Ok() && !opened.Value().isEmpty()) ShowError(this, opened.Value());
    // Every early exit goes through here, so showing_ is not left on; the caller then closes the
    // window.
    const auto notShown = [this] {
        showing_ = false;
        return false;
    };
    // The messages get no parent because the window itself is not on screen yet. The templates are
    // listed only when the definition opened.
    if (!ShowResult(nullptr, opened) || !FillTemplateList()) return notShown();
    // The period: the list's period, else the working month.
    periodStyleCombo_->setCurrentIndex(0);
    // The frame is first set up in the month style "M", and the model's dates are put in after
    // that, so the period from InitialPeriod comes last.
    TViewPeriodDate view;
    view.Style = QStringLiteral("M");
    dateFrame_->InitFrame(view);
    const ModelResult<TDateRange> period = model_.InitialPeriod();
    if (!ShowResult(nullptr, period)) return notShown();
    dateFrame_->SetDates(period->Date1, period->Date2);
    // An enumeration is built without period and key, so the whole box around the date frame, the
    // key frame and the second tab of the column editor are hidden.
    if (model_.IsEnum()) {
        dateFrame_->parentWidget()->hide();
        keyFrame_->hide();
        columnPages_->setTabVisible(1, false);
    } else {
        setWindowTitle(windowTitle() + QStringLiteral(" \"") + model_.TitleName() + QLatin1Char('"'));
        const QString keyBase = model_.KeyBaseTable();
        // The key selection appears only when the model names a base table for it. BaseTable and
        // CallerName are filled in before InitFrame is called.
        keyFrame_->setVisible(!keyBase.isEmpty());
        if (!keyBase.isEmpty()) {
            keyFrame_->BaseTable = keyBase;
            keyFrame_->CallerName = QStringLiteral("FormAdminReestr");
            keyFrame_->InitFrame(QStringLiteral("KeyExecute"));
        }
    }
    ShowTexts();
    FillFieldList();
    ShowDefine();
    RefreshColumnList();
    // The texts, fields, header and columns are in place by now, so the selections below count as
    // ordinary ones and no longer as filling.
    showing_ = false;
    pages_->setCurrentIndex(2);
    // An empty column or field list gets no selection, as there is no row 0 to point to.
    if (!model_.Columns().isEmpty()) SelectColumnRow(0);
    if (model_.FieldRows().rowCount() > 0) fieldList_->setCurrentIndex(model_.FieldRows().index(0, 0));
    lastButton_->setEnabled(model_.HasLastRich());
    saveTemplateButton_->setEnabled(model_.CanSaveTemplate());
    // Turned on only after the first column is selected, because the column editor starts writing
    // once it is set; selecting a column during the opening must not change the definition.
    // LoadTemplateById also uses the flag to know whether a preview is due.
    opened_ = true;
    RedrawPreview();
    return true;
}

// The old entries are cleared only after the read succeeded, so a failure leaves the list as it
// was. The index is reset at the end because a combo box makes the first item added to it current.
bool TFormAdminReestr::FillTemplateList() {
    const ModelResult<std::vector<std::pair<int, QString>>> templates = model_.Templates();
    if (!ShowResult(nullptr, templates)) return false;
    templateCombo_->clear();
    for (const auto& [id, name] : templates.Value()) templateCombo_->addItem(name, id);
    templateCombo_->setEnabled(templateCombo_->count() > 0);
    templateCombo_->setCurrentIndex(-1);
    return true;
}

// All three texts are read before the first editor is set, so nothing an editor passes back can
// alter what the next one shows.
void TFormAdminReestr::ShowTexts() {
    // Copies: setting an editor's text passes it back to the model.
    const QString name = model_.Name(), cycle = model_.CycleScript(), filter = model_.FilterText();
    nameEdit_->setText(name);
    cycleEdit_->setPlainText(cycle);
    filterEdit_->setPlainText(filter);
}

// When the read fails or the template is not found, the controls stay as they are. A template read
// only in part is still shown, after a message about what could not be read.
void TFormAdminReestr::LoadTemplateById(int id, bool markInUse) {
    const ModelResult<TReestrModel::TTemplateLoad> loaded = model_.LoadTemplateById(id, markInUse);
    if (!ShowResult(this, loaded) || !loaded->Found) return;
    // The earlier state is put back instead of plain false, so a call made while the controls are
    // already being filled does not end that filling early.
    const bool wasShowing = showing_;
    showing_ = true;
    ShowTexts();
    if (!loaded->Unread.isEmpty()) ShowError(this, loaded->Unread);
    ShowDefine();
    RefreshColumnList();
    showing_ = wasShowing;
    if (!model_.Columns().isEmpty()) SelectColumnRow(0);
    // During the opening the preview is left to ShowOpened, which draws it as its last step.
    if (opened_) RedrawPreview();
}

// ---------------------------------------------------------------------------------------------- find and keys

void TFormAdminReestr::ShowFindBar(QPlainTextEdit* editor) { findBar_->ShowFor(editor); }

// Works only as a slot: the editor is found through sender(), so a direct call finds none and
// changes nothing. Qt counts from 0 and the label from 1, so the start of the text shows as 1 : 1.
// The line is a text block, not a wrapped screen line.
void TFormAdminReestr::UpdateCaret() {
    auto* editor = qobject_cast<QPlainTextEdit*>(sender());
    if (!editor) return;
    const QTextCursor c = editor->textCursor();
    caretLabel_->setText(QString::number(c.blockNumber() + 1) + QStringLiteral(" : ") + QString::number(c.positionInBlock() + 1));
}

// Returning true consumes the key, so the editor or list does not handle it a second time.
// Whatever is not taken here goes on to TWorkWindow, whose own filtering depends on that last
// call.
bool TFormAdminReestr::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        // Holds for any script editor this filter is installed on. The modifiers must be exactly
        // Ctrl, so Ctrl+Shift+F passes through.
        if (auto* editor = qobject_cast<QPlainTextEdit*>(watched);
            editor && key->key() == Qt::Key_F && key->modifiers() == Qt::ControlModifier) {
            ShowFindBar(editor);
            return true;
        }
        if (watched == columnList_ && key->key() == Qt::Key_Delete) {
            DeleteColumn();
            return true;
        }
        // Insert adds no column by itself; it opens the structure panel, from which columns are
        // picked.
        if (watched == columnList_ && key->key() == Qt::Key_Insert) {
            structPanel_->show();
            FillStructPanel();
            return true;
        }
        // Return is the main key and Enter the one on the number pad; Qt reports them apart.
        if (watched == fieldList_ && (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter)) {
            OpenConditionPanel();
            return true;
        }
    }
    return TWorkWindow::eventFilter(watched, event);
}

// ---------------------------------------------------------------------------------------------- templates

bool TFormAdminReestr::SaveAsTemplate() {
    // A blank name ends the command without a message. GatherControls has to come before
    // DecideSave and SaveTemplate, since both work on the model and would otherwise miss what
    // still stands only in the controls.
    const QString name = model_.Name().trimmed();
    if (name.isEmpty()) return false;
    GatherControls();
    const ModelResult<TSaveDecision> decided = model_.DecideSave();
    if (!ShowResult(this, decided)) return false;
    const TSaveDecision& decision = decided.Value();
    if (decision.Action == TSaveAction::AskOverwrite &&
        !AskYesNo(this, Lang("Template") + QStringLiteral(" \"") + name + QStringLiteral("\" ") + Lang("AlreadyExists") +
                            QStringLiteral(". ") + Lang("ReWrite") + QLatin1Char('?'))) {
        // Refusing to overwrite saves nothing and puts the cursor in the name, ready for another
        // one.
        nameEdit_->setFocus();
        return false;
    }
    // An id of 0 asks for a new template and any other id names the one to write over; the message
    // after saving is chosen by the same test.
    const int id = decision.Action == TSaveAction::Insert ? 0 : decision.Id;
    if (!ShowResult(this, model_.SaveTemplate(id))) return false;
    if (id > 0) ShowInfo(this, QStringLiteral("Ok - ") + Lang("Template").toLower() + QStringLiteral(" \"") + name + QLatin1Char('"'));
    else
        ShowInfo(this, QStringLiteral("Ok - ") + Lang("New").toLower() + QLatin1Char(' ') + Lang("Template").toLower() +
                           QStringLiteral(" \"") + name + QLatin1Char('"'));
    // Brings a new name into the list and leaves no entry selected. Its result is not used: the
    // template is already saved, so a failed refresh does not turn the answer into false.
    FillTemplateList();
    return true;
}

// ---------------------------------------------------------------------------------------------- what tests do

void TFormAdminReestr::ShowPage(int index) { pages_->setCurrentIndex(index); }

void TFormAdminReestr::SelectColumnRow(int row) { columnList_->setCurrentIndex(model_.ColumnRows().index(row, 0)); }

// Gives -1 when no row is current, so callers must test for it before using the row as an index.
int TFormAdminReestr::ColumnRow() const {
    const QModelIndex current = columnList_->currentIndex();
    return current.isValid() ? current.row() : -1;
}


bool TFormAdminReestr::ColumnTypeEditable() const { return typeCombo_->isEnabled(); }

// setCurrentIndex alone does not emit activated, so the signal is sent by hand to reach the slots
// a user's pick would reach.
void TFormAdminReestr::PickColumnType(int choice) {
    typeCombo_->setCurrentIndex(choice);
    emit typeCombo_->activated(choice);
}

// The name must match exactly, including case, and the first match wins. On a miss the current
// field stays selected.
bool TFormAdminReestr::SelectField(const QString& name) {
    for (int i = 0; i < model_.FieldRows().rowCount(); ++i)
        if (model_.FieldLine(i).Name == name) {
            fieldList_->setCurrentIndex(model_.FieldRows().index(i, 0));
            return true;
        }
    return false;
}

// The match is used directly as an index, so the entries of matchCombo_ must stand in the order of
// the TMatchMode values. The filter is not touched until AddFilterCondition is called.
void TFormAdminReestr::TypeConditionText(const QString& text, TMatchMode match) {
    valueTextEdit_->setText(text);
    matchCombo_->setCurrentIndex(static_cast<int>(match));
}

void TFormAdminReestr::TypeName(const QString& name) { nameEdit_->setText(name); }

// Relies on the workbook format being the second entry of the box.
void TFormAdminReestr::ChooseExcel(bool excel) { formatCombo_->setCurrentIndex(excel ? 1 : 0); }

// Counts the entries of the last successful FillTemplateList; it does not read the table again.
int TFormAdminReestr::TemplateCount() const { return templateCombo_->count(); }

// ---------------------------------------------------------------------------------------------- registration

void RegisterReestrWindows(WindowFactory& factory, TDMform& dm) {
    // dm is captured by reference, so it must outlive the factory's use of this function. The new
    // window is not deleted here even when opening fails, because close() takes care of that.
    factory.Register(QLatin1String(winname::kRegisterBuilder), [&dm](const QVariantMap& args) {
        auto* w = new TFormAdminReestr(dm);
        // The mere presence of "Enum" decides, even when its value is empty, and the table
        // arguments are then ignored.
        if (args.contains(QStringLiteral("Enum"))) return w->ExecuteEnum(args.value(QStringLiteral("Enum")).toString());
        // Arguments left out become empty texts and an OwnerId of 0, and it is up to the model's
        // Open to accept or refuse them.
        TReestr r;
        r.Table = args.value(QStringLiteral("Table")).toString();
        r.ViewAlias = args.value(QStringLiteral("View")).toString();
        r.Where = args.value(QStringLiteral("Where")).toString();
        r.KeyField = args.value(QStringLiteral("KeyField")).toString();
        r.OwnerId = args.value(QStringLiteral("OwnerId")).toLongLong();
        r.DateFrom = args.value(QStringLiteral("PeriodFrom")).toString();
        r.DateTo = args.value(QStringLiteral("PeriodTo")).toString();
        return w->Execute(r);
    });
}

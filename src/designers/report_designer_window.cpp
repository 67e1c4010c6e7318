/*
 * Edits one report definition in a window of tabs, from loading to saving. The constructor builds
 * the controls and connects them, Execute then loads model_ and ShowAll copies it into the
 * controls; handlers set up in the Build methods write user edits to model_, and SaveClick saves
 * it. The flag filling_ is set while controls are filled, so that their signals are not taken for
 * edits. The registered opener checks the user's level and the call mode before it creates a
 * window, and a window whose load fails deletes itself.
 */
#include "designers/report_designer_window.h"

#include "common/captions.h"
#include "common/dates.h"
#include "common/lang.h"
#include "common/messages.h"
#include "common/shell_services.h"
#include "database/db_session.h"
#include "designers/open_dialog.h"
#include "platform/richdoc/document.h"
#include "platform/tdatetime.h"
#include "shell/program_icons.h"
#include "shell/window_factory.h"
#include "shell/window_names.h"
#include "windows/designer_widgets.h"

#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QFontDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QListView>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTextEdit>
#include <QToolButton>
#include <QVBoxLayout>

using designers::TColumnList;
using designers::TLookFont;
using reportui::CaptionOr;

namespace {

// The two icons for the third cycle state in ShowCycleTabs: this one when the report runs over the
// list, kItemIcon when it runs for the current item.
constexpr int kListIcon = 96;
constexpr int kItemIcon = 95;
// Marks the first two Logic tabs when their script holds more than blanks.
constexpr int kFilledIcon = 104;

}  // namespace

// The order matters: the tabs must exist before their panes and lists are connected further down,
// and preview_ is made in the initializer list because sample_ is attached to it at the end.
TFormAdminReportInfo::TFormAdminReportInfo(TDbSession& dm, QWidget* parent)
    : TWorkWindow(QStringLiteral("FormAdminReportInfo"), QStringLiteral("mvqadminreport.htm"), parent),
      dm_(dm),
      preview_(std::make_unique<richdoc::Document>()) {
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(BuildTop());
    pages_ = new QTabWidget(this);
    pages_->setObjectName(QStringLiteral("pages"));
    // Tab numbers are used elsewhere: ShowAll hides number 1, the table look, for templates and
    // ends on number 0. A tab inserted in front would shift both.
    pages_->addTab(BuildPage(), Lang("Page"));
    pages_->addTab(BuildTable(), CaptionOr(CapTable, "Table"));
    pages_->addTab(BuildTemplate(), Lang("Template"));
    pages_->addTab(BuildOptions(), Lang("Options"));
    pages_->addTab(BuildLogic(), Lang("Logic"));
    auto* filter = new QWidget(this);
    auto* fl = new QVBoxLayout(filter);
    fl->addWidget(new QLabel(Lang("SampleCondition:"), filter));
    filterScript_ = new TScriptPane(filter);
    fl->addWidget(filterScript_, 1);
    pages_->addTab(filter, Lang("Filter"));
    columns_ = new TReportColumnsEditor(model_.Columns, this);
    pages_->addTab(columns_, Lang("Columns"));
    results_ = new TReportResultsEditor(model_.Results, this);
    pages_->addTab(results_, Lang("Results"));
    layout->addWidget(pages_, 1);

    auto* bottom = new QHBoxLayout;
    statusTitle_ = new QLabel(this);
    statusTitle_->setObjectName(QStringLiteral("statusTitle"));
    statusTitle_->setFrameShape(QFrame::StyledPanel);
    statusTitle_->setMinimumWidth(240);
    statusInfo_ = new QLabel(this);
    statusInfo_->setObjectName(QStringLiteral("statusInfo"));
    statusInfo_->setFrameShape(QFrame::StyledPanel);
    statusInfo_->setMinimumWidth(120);
    bottom->addWidget(statusTitle_);
    bottom->addWidget(statusInfo_);
    bottom->addStretch(1);
    okButton_ = new QPushButton(CaptionOr(CapOk, "Ok"), this);
    okButton_->setObjectName(QStringLiteral("okButton"));
    helpButton_ = new QPushButton(CaptionOr(CapHelp, "Help"), this);
    closeButton_ = new QPushButton(CaptionOr(CapClose, "Close"), this);
    closeButton_->setObjectName(QStringLiteral("closeButton"));
    bottom->addWidget(okButton_);
    bottom->addWidget(helpButton_);
    bottom->addWidget(closeButton_);
    layout->addLayout(bottom);
    SetDefaultButton(okButton_);
    connect(okButton_, &QPushButton::clicked, this, [this] { SaveClick(); });
    connect(helpButton_, &QPushButton::clicked, this, [] { ShowHelpTopic(Shell().HelpTopic()); });
    connect(closeButton_, &QPushButton::clicked, this, [this] { CloseWindow(); });
    // Connected after all tabs are added and the status labels exist, so the first addTab, which
    // makes its page current, does not run this handler too early.
    connect(pages_, &QTabWidget::currentChanged, this, [this](int page) {
        ShowStatus();
        // On Columns and Results the list takes the focus, so Ins and Del act on it at once.
        if (TReportColumnEditor* editor = ColumnEditorOnPage(page); editor && !filling_) editor->FocusList();
    });

    // The eight panes share one status label. Filling a pane from code can move its cursor too, so
    // without the focus test a pane in the background would overwrite the label.
    for (TScriptPane* p : {proceduresScript_, activeScript_, beforScript_, inCycleScript_, afterScript_, filterScript_,
                           columns_->Formula(), results_->Formula()})
        connect(p->Editor(), &QPlainTextEdit::cursorPositionChanged, this, [this, p] {
            if (p->Editor()->hasFocus()) ShowCaret(p);
        });
    // Lets eventFilter see Ins and Del before the list itself handles them.
    parmList_->installEventFilter(this);
    // The casts give both editors their common base type, which the braced list needs to have a
    // single element type.
    for (TReportColumnEditor* e : {static_cast<TReportColumnEditor*>(columns_), static_cast<TReportColumnEditor*>(results_)})
        connect(e, &TReportColumnEditor::ColumnShown, this, [this] { ShowStatus(); });

    // FontClick calls the dialogs through these function members, so they can be replaced by
    // something that asks no user. The contract: true with f changed, or false with f untouched.
    PickFont = [this](TLookFont& f) {
        bool ok = false;
        const QFont chosen = QFontDialog::getFont(&ok, TFontChooser::ToFont(f, font()), this);
        if (!ok) return false;
        f = TFontChooser::FromFont(chosen, f);
        // The colour is asked after the face; cancelling it keeps the stored one.
        const QColor colour = QColorDialog::getColor(richdoc::FromColorValue(quint32(f.Color)), this);
        if (colour.isValid()) f.Color = int(richdoc::ToColorValue(colour));
        return true;
    };
    PickColor = [this](int& color) {
        const QColor c = QColorDialog::getColor(richdoc::FromColorValue(quint32(color)), this);
        // A cancelled colour dialog returns an invalid colour; color then keeps its value and the
        // caller stores nothing.
        if (!c.isValid()) return false;
        color = int(richdoc::ToColorValue(c));
        return true;
    };
    // setDocument does not take ownership: the document stays with preview_, which is why the
    // destructor has to detach it.
    sample_->setDocument(&preview_->Text());
}

TFormAdminReportInfo::~TFormAdminReportInfo() {
    // The sample view lets go of the document before the document goes.
    if (sample_) sample_->setDocument(new QTextDocument(sample_));
}

// ================================================================================================ building

QWidget* TFormAdminReportInfo::BuildTop() {
    auto* box = new QWidget(this);
    auto* grid = new QGridLayout(box);
    grid->setContentsMargins(0, 0, 0, 0);
    nameEdit_ = new QLineEdit(box);
    nameEdit_->setObjectName(QStringLiteral("name"));
    kindCombo_ = new QComboBox(box);
    kindCombo_->setObjectName(QStringLiteral("kind"));
    // The position is stored as model_.Kind: 0 List, 1 Template, 2 NoCycle. ShowAll compares with
    // 1 to recognise a template, so the order must stay.
    kindCombo_->addItems({CaptionOr(CapList, "List"), Lang("Template"), QStringLiteral("NoCycle")});
    tableCombo_ = new QComboBox(box);
    tableCombo_->setObjectName(QStringLiteral("table"));
    modeExecCombo_ = new QComboBox(box);
    modeExecCombo_->setObjectName(QStringLiteral("modeExec"));
    modeExecCombo_->addItems({Lang("List"), Lang("CurrentItem")});
    grid->addWidget(new QLabel(CaptionOr(CapName, "Name"), box), 0, 0);
    grid->addWidget(nameEdit_, 0, 1, 1, 3);
    grid->addWidget(new QLabel(CaptionOr(CapType, "Type"), box), 0, 4);
    grid->addWidget(kindCombo_, 0, 5);
    grid->addWidget(new QLabel(CaptionOr(CapTable, "Table"), box), 1, 0);
    grid->addWidget(tableCombo_, 1, 1);
    grid->addWidget(new QLabel(Lang("ModeExec"), box), 1, 2);
    grid->addWidget(modeExecCombo_, 1, 3);
    grid->setColumnStretch(1, 2);
    grid->setColumnStretch(3, 1);
    // The model takes the name as typed, while OK looks at the trimmed text: two blanks are stored
    // but leave OK disabled. okButton_ is created after BuildTop returns, so the name must not be
    // set in here.
    connect(nameEdit_, &QLineEdit::textChanged, this, [this](const QString& t) {
        model_.Name = t;
        okButton_->setEnabled(!t.trimmed().isEmpty());
    });
    connect(kindCombo_, &QComboBox::activated, this, [this](int kind) {
        model_.Kind = kind;
        modeExecCombo_->setEnabled(kind == 1);
    });
    // Stores the alias kept as item data; the visible text is just the name of the table.
    connect(tableCombo_, &QComboBox::activated, this,
            [this](int i) { model_.Table = tableCombo_->itemData(i).toString(); });
    connect(modeExecCombo_, &QComboBox::activated, this, [this](int i) {
        model_.ByItem = i == 1;
        // Runs after the user's choice has reached the combo, because ShowCycleTabs reads the
        // combo and not model_.ByItem.
        ShowCycleTabs();
    });
    return box;
}

// ================================================================================================ loading

bool TFormAdminReportInfo::Execute(const QString& alias, int folderId, editor::TRecordMode mode) {
    dm_.Shell().SetHelpTopic(HelpTopic());
    // On a failed load the window was never shown and the opener keeps no pointer to it, so it
    // disposes of itself. deleteLater waits for the event loop, as this method is still running on
    // the object.
    if (!ShowResult(nullptr, model_.Load(dm_, alias, folderId, mode))) {
        deleteLater();
        return false;
    }
    ShowAll();
    ScrollContents();
    ShowInMain();
    nameEdit_->setFocus();
    return true;
}

// Copies the loaded model into the controls in two stages: plain fields under filling_, then the
// parts that have their own show methods and manage the flag themselves.
void TFormAdminReportInfo::ShowAll() {
    filling_ = true;
    const auto& m = model_;
    const TReportDefine& d = m.Define;
    tableCombo_->clear();
    for (const designers::TTableChoice& t : m.Tables) tableCombo_->addItem(t.Name, t.Alias);
    // An alias that is not among the choices gives -1 and an empty combo. model_.Table keeps its
    // value, since setCurrentIndex does not emit activated.
    tableCombo_->setCurrentIndex(tableCombo_->findData(m.Table));
    nameEdit_->setText(m.Name);
    okButton_->setEnabled(!m.Name.trimmed().isEmpty());
    kindCombo_->setCurrentIndex(m.Kind);
    // The kind can be chosen for a new definition and is fixed once one is being edited.
    kindCombo_->setEnabled(!m.IsEdit());
    modeExecCombo_->setCurrentIndex(m.ByItem ? 1 : 0);
    modeExecCombo_->setEnabled(m.Kind != 0);
    reportCalcCombo_->setCurrentIndex(m.Report ? 0 : 1);
    icon_->SetIndex(m.Ico);
    aliasEdit_->setText(m.IsEdit() ? m.Row.Alias : QString());
    const bool isTemplate = m.Kind == 1;
    // Templates do without the Table tab and the three numbering and date flags, and are the one
    // kind that offers the monthly run.
    pages_->setTabVisible(1, !isTemplate);
    month_->setVisible(isTemplate);
    for (QCheckBox* c : {numberSheets_, numberColumns_, showDateTime_}) c->setEnabled(!isTemplate);
    // MatchFixedString ignores case, so a stored "excel" finds "Excel". An unknown text gives -1,
    // and the stored format remains until the user picks another.
    const int format = formatCombo_->findText(d.Format, Qt::MatchFixedString);
    formatCombo_->setCurrentIndex(format);
    rowsList_->setValue(d.RowsList);
    rowsFirst_->setValue(d.RowsFirst);
    topMargin_->setValue(d.TopMargin);
    leftMargin_->setValue(d.LeftMargin);
    bottomMargin_->setValue(d.BottomMargin);
    rightMargin_->setValue(d.RightMargin);
    (d.Orient == 1 ? landscape_ : portrait_)->setChecked(true);
    numberSheets_->setChecked(d.NumList);
    numberColumns_->setChecked(d.NumColumns);
    showDateTime_->setChecked(d.DateTime);
    readOnlyCheck_->setChecked(d.ReadOnly);
    itogList_->setChecked(d.ItogList);
    itogPage_->setChecked(d.ItogPage);
    itogSeparately_->setChecked(d.ItogSeparately);
    headFirst_->setChecked(d.HeadFirst);
    footLast_->setChecked(d.FootLast);
    nowDate_->setChecked(d.NowDate);
    nowDateEnd_->setChecked(d.NowDateEnd);
    datePeriod_->setChecked(d.DatePeriod);
    month_->setChecked(d.Month);
    // These two lists read their rows from the model directly; the reset tells their views that
    // loading has replaced the contents.
    model_.LibraryRows.Reset();
    model_.WindowRows.Reset();
    formDialogButton_->setEnabled(m.IsEdit());
    borderType_->setCurrentIndex(d.BorderT);
    cellPadding_->setValue(d.CellPadding);
    borderWidth_->setValue(d.BorderW);
    cellHS_->setValue(d.CellHS);
    cellVS_->setValue(d.CellVS);
    borderHS_->setValue(d.BorderHS);
    borderVS_->setValue(d.BorderVS);
    proceduresScript_->SetText(m.Procedures);
    activeScript_->SetText(m.OnActive);
    beforScript_->SetText(m.Befor);
    inCycleScript_->SetText(m.Formula);
    afterScript_->SetText(m.After);
    filterScript_->SetText(m.Conditions);
    // Cleared before the calls below because FillParmList and ShowParm clear the flag on their way
    // out, which would end a surrounding fill too early.
    filling_ = false;
    setWindowTitle(Lang("FormAdminReportInfo") + QStringLiteral(" \"") + m.Name + QLatin1Char('"'));
    ShowTemplates();
    ShowCycleTabs();
    MarkScriptTabs();
    FillParmList();
    columns_->FillList();
    results_->FillList();
    SelectLookEntry(0);
    // Called directly because the row signal comes on a change alone: if row 0 was already
    // current, the fill button would not be updated.
    ShowLook();
    // One redraw makes up for those that DefineEdited dropped while the fields were being filled.
    RedrawSample();
    pages_->setCurrentIndex(0);
    // Needed for the same reason: setCurrentIndex(0) emits nothing when tab 0 is already in front.
    ShowStatus();
}

void TFormAdminReportInfo::ShowCycleTabs() {
    // Taken from the combo, so ShowAll has to set the combo before it calls this.
    const bool byItem = modeExecCombo_->currentIndex() == 1;
    logicPages_->setTabIcon(3, QIcon(ProgramIcon(byItem ? kItemIcon : kListIcon, 16)));
    const QString titles[3] = {Lang("BeforCycle"), Lang("InCycle"),
                               Lang("AfterCycle")};
    // The three cycle scripts are tabs 2 to 4. For the current item they are numbered: i = 1 is
    // tab 3 and reads "2"; for the list the same tab reads Lang("InCycle").
    for (int i = 0; i < 3; ++i) logicPages_->setTabText(2 + i, byItem ? QString::number(i + 1) : titles[i]);
}

void TFormAdminReportInfo::MarkScriptTabs() {
    // A script of nothing but blanks and line breaks counts as empty, and its tab loses the icon.
    logicPages_->setTabIcon(0, model_.Procedures.trimmed().isEmpty() ? QIcon() : QIcon(ProgramIcon(kFilledIcon, 16)));
    logicPages_->setTabIcon(1, model_.OnActive.trimmed().isEmpty() ? QIcon() : QIcon(ProgramIcon(kFilledIcon, 16)));
}

// ================================================================================================ status, keys

void TFormAdminReportInfo::ShowStatus() {
    // On Columns and Results the two labels describe the list there. On other tabs they are
    // emptied, so no counter of a list that is out of sight stays behind.
    if (TReportColumnEditor* editor = ColumnEditorOnPage(pages_->currentIndex())) {
        const TColumnList& list = editor->List();
        statusTitle_->setText(list.StatusTitle());
        statusInfo_->setText(list.StatusCounter());
    } else {
        statusTitle_->clear();
        statusInfo_->clear();
    }
}

// Writes to the same label as the list counter in ShowStatus, so whichever ran last is what the
// user sees.
void TFormAdminReportInfo::ShowCaret(TScriptPane* pane) { statusInfo_->setText(pane->CaretText()); }

bool TFormAdminReportInfo::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Insert || key == Qt::Key_Delete) {
            const bool add = key == Qt::Key_Insert;
            if (watched == parmList_) {
                add ? AddParm() : DeleteParm();
                // Returning true swallows the key, so the list does not act on it as well. Other
                // keys and other objects go on to the base class.
                return true;
            }
        }
    }
    return TWorkWindow::eventFilter(watched, event);
}

TReportColumnEditor* TFormAdminReportInfo::ColumnEditorOnPage(int page) const {
    // Gives null for the tabs without a column list, and for a page number outside the range,
    // where widget() returns null; callers test for it.
    return qobject_cast<TReportColumnEditor*>(pages_->widget(page));
}

// ================================================================================================ for tests

QString TFormAdminReportInfo::NameText() const { return nameEdit_->text(); }
// setText emits textChanged, so the model and the OK button follow as they do when a user types.
void TFormAdminReportInfo::TypeName(const QString& name) { nameEdit_->setText(name); }

void TFormAdminReportInfo::ChooseKind(int kind) {
    kindCombo_->setCurrentIndex(kind);
    // setCurrentIndex alone does not emit activated, so the signal is sent by hand to run the same
    // handler as a real choice.
    emit kindCombo_->activated(kind);
}

int TFormAdminReportInfo::KindShown() const { return kindCombo_->currentIndex(); }
bool TFormAdminReportInfo::KindEnabled() const { return kindCombo_->isEnabled(); }
QString TFormAdminReportInfo::ModeExecText() const { return modeExecCombo_->currentText(); }
bool TFormAdminReportInfo::ModeExecEnabled() const { return modeExecCombo_->isEnabled(); }
// Gives the alias from the item data, not the name that is visible in the combo.
QString TFormAdminReportInfo::TableShown() const { return tableCombo_->currentData().toString(); }
QString TFormAdminReportInfo::AliasText() const { return aliasEdit_->text(); }
QString TFormAdminReportInfo::FormatText() const { return formatCombo_->currentText(); }
bool TFormAdminReportInfo::FormDialogEnabled() const { return formDialogButton_->isEnabled(); }
// isVisibleTo works even if the window itself is not shown. The Page tab has to be current,
// though, because the tab widget hides the pages behind.
bool TFormAdminReportInfo::MonthShown() const { return month_->isVisibleTo(this); }
bool TFormAdminReportInfo::NumberSheetsEnabled() const { return numberSheets_->isEnabled(); }
// click() does nothing on a disabled button, so for a template this leaves the flag as it is.
void TFormAdminReportInfo::ClickNumberColumns() { numberColumns_->click(); }
int TFormAdminReportInfo::PageCount() const { return pages_->count(); }
void TFormAdminReportInfo::ShowPage(int page) { pages_->setCurrentIndex(page); }
bool TFormAdminReportInfo::PageShown(int page) const { return pages_->isTabVisible(page); }
QString TFormAdminReportInfo::LogicTabText(int tab) const { return logicPages_->tabText(tab); }
QString TFormAdminReportInfo::StatusTitleText() const { return statusTitle_->text(); }
QString TFormAdminReportInfo::StatusInfoText() const { return statusInfo_->text(); }
// For slots 0, 1 and 3 the button is disabled and the click has no effect.
void TFormAdminReportInfo::PressTemplatePick(int slot) { templatePicks_[slot]->click(); }
QString TFormAdminReportInfo::TemplateText(int slot) const { return templateEdits_[slot]->text(); }
// Also used by ShowAll to start on the first entry.
void TFormAdminReportInfo::SelectLookEntry(int entry) { lookList_->setCurrentIndex(model_.LookRows.index(entry, 0)); }
bool TFormAdminReportInfo::FillEnabled() const { return fillButton_->isEnabled(); }
bool TFormAdminReportInfo::OkEnabled() const { return okButton_->isEnabled(); }
void TFormAdminReportInfo::PressOk() { okButton_->click(); }
void TFormAdminReportInfo::PressClose() { closeButton_->click(); }

// ================================================================================================ save, dialog

bool TFormAdminReportInfo::SaveClick() {
    // If saving fails the window stays open with the edits intact and the cursor in the name; it
    // closes after a successful save.
    if (!ShowResult(nullptr, model_.Save(dm_))) {
        nameEdit_->setFocus();
        return false;
    }
    CloseWindow();
    return true;
}

bool TFormAdminReportInfo::FormDialogClick() {
    // The form belongs to a stored definition, so a new one has to be saved first. ShowAll
    // disables the button by the same test.
    if (!model_.IsEdit()) return false;
    return Windows().Open(QLatin1String(winname::kFormDesigner), {{QStringLiteral("Kind"), QStringLiteral("report")},
                                                                   {QStringLiteral("Caption"), windowTitle()},
                                                                   {QStringLiteral("Table"), model_.Table},
                                                                   {QStringLiteral("Alias"), model_.Alias},
                                                                   {QStringLiteral("Mode"), QStringLiteral("e")}});
}

// ================================================================================================ registration

void RegisterReportDesigner(WindowFactory& factory, TDbSession& dm) {
    // The opener keeps a reference to the session, so the session has to live as long as the
    // factory can call it.
    factory.Register(QLatin1String(winname::kReportDesigner), [&dm](const QVariantMap& args) {
        // Report definitions are shared by every user of the base: only administrators change them.
        if (dm.AuthorLevel() > 1) {
            // Levels 0 and 1 pass; from 2 upwards the user gets this message and no window is
            // created.
            ShowError(nullptr, Lang("NoAuthority"));
            return false;
        }
        const auto mode = editor::ModeOfCall(editor::TModeReader::Editor, args, QStringLiteral("e"));
        // An empty mode ends the expression before a window is made. Otherwise Execute decides the
        // result and removes the window if loading fails. A call without FolderId passes -1.
        return mode && (new TFormAdminReportInfo(dm))
                           ->Execute(args.value(QStringLiteral("Alias")).toString(),
                                     args.value(QStringLiteral("FolderId"), -1).toInt(), *mode);
    });
    // Registers a second command beside the editor: the dialog for choosing a report definition to
    // open.
    designers::RegisterOpenCommand(factory, dm, QLatin1String(winname::kOpenReportDefs), designers::ReportOpenSource());
}

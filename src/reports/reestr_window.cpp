// The register builder window.
#include "reports/reestr_window.h"

#include "common/dates.h"
#include "common/files_helpers.h"
#include "common/messages.h"
#include "common/shell_services.h"
#include "common/text_helpers.h"
#include "database/listview_read.h"
#include "platform/richdoc/container.h"
#include "platform/tdatetime.h"
#include "reports/print_form.h"
#include "reports/reestr_output.h"
#include "shell/window_factory.h"
#include "windows/date_frames.h"
#include "windows/key_frame.h"
#include "windows/script_highlighter.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QColorDialog>
#include <QComboBox>
#include <QCoreApplication>
#include <QDateEdit>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QFontDialog>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QSpinBox>
#include <QSplitter>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTextBlock>
#include <QTextEdit>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

namespace {

QString Cap(const char* key) { return Shell().GetLangItem(QString::fromLatin1(key)); }

QColor ColorOf(int value) { return richdoc::FromColorValue(quint32(value)); }

void PaintButton(QToolButton* b, int color) {
    b->setStyleSheet(QStringLiteral("QToolButton { background: %1; border: 1px solid #808080; min-width: 40px; }")
                         .arg(ColorOf(color).name()));
}

QSpinBox* Spin(int lo, int hi, QWidget* parent) {
    auto* s = new QSpinBox(parent);
    s->setRange(lo, hi);
    return s;
}

// The display columns of the pick list of a referenced table.
QString PickFields(const QString& table) {
    if (table == QLatin1String("houses")) return QStringLiteral("STREET;HOME;HOME_ALPHA");
    if (table == QLatin1String("users")) return QStringLiteral("USERNAME");
    return QStringLiteral("NAME");
}

}  // namespace

TFormAdminReestr::TFormAdminReestr(TDMform& dm, QWidget* parent)
    : TWorkWindow(QStringLiteral("FormAdminReestr"), QStringLiteral("mvqreport.htm"), parent), dm_(dm), runner_(dm) {
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(Cap("RegisterBuilder"));
    OpenWithAssociated = [](const QString& file) { QDesktopServices::openUrl(QUrl::fromLocalFile(file)); };
    runner_.Progress = [this](int done, int total) {
        Progress->setMaximum(total);
        Progress->setValue(done);
        // The elapsed time as [h:]mm:ss.
        const qint64 seconds = runClock_.elapsed() / 1000;
        QString elapsed;
        if (seconds >= 3600) elapsed = QString::number(seconds / 3600) + QLatin1Char(':');
        elapsed += QStringLiteral("%1:%2").arg(seconds / 60 % 60, 2, 10, QLatin1Char('0')).arg(seconds % 60, 2, 10, QLatin1Char('0'));
        StatusText->setText(QString::number(done) + QStringLiteral(" : ") + QString::number(total) + QStringLiteral("   ") + elapsed);
        QCoreApplication::processEvents();
    };
    runner_.CancelRequested = [this] { return cancel_; };
    runner_.AskAbort = [this] {
        cancel_ = false;
        return AskYesNo(this, Cap("AbortExecutionReport?"));
    };
    BuildControls();
    resize(980, 640);
}

TFormAdminReestr::~TFormAdminReestr() = default;

// ---------------------------------------------------------------------------------------------- controls

void TFormAdminReestr::BuildControls() {
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(6, 6, 6, 4);

    auto* top = new QHBoxLayout;
    top->addWidget(new QLabel(Cap("Name") + QLatin1Char(':'), this));
    EditName = new QLineEdit(this);
    top->addWidget(EditName, 3);
    top->addSpacing(12);
    top->addWidget(new QLabel(Cap("Template") + QLatin1Char(':'), this));
    ComboTemplates = new QComboBox(this);
    ComboTemplates->setMinimumWidth(200);
    top->addWidget(ComboTemplates, 2);
    ButtonClearTemplate = new QPushButton(QStringLiteral("Очистить"), this);
    top->addWidget(ButtonClearTemplate);
    ButtonSaveTemplate = new QPushButton(Cap("SaveAsTemplate"), this);
    top->addWidget(ButtonSaveTemplate);
    root->addLayout(top);

    Pages = new QTabWidget(this);
    Pages->addTab(BuildColumnsPage(), Cap("Columns"));
    Pages->addTab(BuildFilterPage(), Cap("Filter"));
    Pages->addTab(BuildSetupPage(), Cap("PageSetup"));
    Pages->addTab(BuildViewPage(), Cap("View"));
    root->addWidget(Pages, 1);

    FindBar = new QWidget(this);
    auto* fb = new QHBoxLayout(FindBar);
    fb->setContentsMargins(0, 0, 0, 0);
    fb->addWidget(new QLabel(Cap("Find") + QLatin1Char(':'), FindBar));
    EditFind = new QLineEdit(FindBar);
    fb->addWidget(EditFind, 1);
    auto* word = new QCheckBox(Cap("WholeWord"), FindBar);
    auto* match = new QCheckBox(Cap("MatchCase"), FindBar);
    auto* back = new QCheckBox(Cap("Backward"), FindBar);
    fb->addWidget(word);
    fb->addWidget(match);
    fb->addWidget(back);
    auto* next = new QPushButton(Cap("FindNext"), FindBar);
    fb->addWidget(next);
    auto* close = new QToolButton(FindBar);
    close->setText(QStringLiteral("×"));
    fb->addWidget(close);
    FindBar->hide();
    root->addWidget(FindBar);
    auto find = [this, word, match, back] {
        if (findEditor_) FindInEditor(findEditor_, EditFind->text(), word->isChecked(), match->isChecked(), back->isChecked());
    };
    connect(next, &QPushButton::clicked, this, find);
    connect(EditFind, &QLineEdit::returnPressed, this, find);
    connect(close, &QToolButton::clicked, FindBar, &QWidget::hide);

    auto* bottom = new QHBoxLayout;
    Progress = new QProgressBar(this);
    Progress->setMaximumWidth(220);
    Progress->setTextVisible(false);
    Progress->hide();
    bottom->addWidget(Progress);
    StatusText = new QLabel(this);
    bottom->addWidget(StatusText, 1);
    StatusCaret = new QLabel(this);
    StatusCaret->setMinimumWidth(70);
    bottom->addWidget(StatusCaret);
    ButtonLast = new QPushButton(Cap("LastReport"), this);
    ButtonOk = new QPushButton(QStringLiteral("Ok"), this);
    ButtonCancel = new QPushButton(Cap("Cancel"), this);
    auto* help = new QPushButton(Cap("Help"), this);
    for (QPushButton* b : {ButtonLast, ButtonOk, ButtonCancel, help}) bottom->addWidget(b);
    root->addLayout(bottom);
    SetDefaultButton(ButtonOk);

    connect(ButtonOk, &QPushButton::clicked, this, [this] { RunReport(); });
    connect(ButtonCancel, &QPushButton::clicked, this, &TFormAdminReestr::CancelClick);
    connect(ButtonLast, &QPushButton::clicked, this, &TFormAdminReestr::LastReport);
    connect(help, &QPushButton::clicked, this, [this] { ShowHelpTopic(HelpTopic()); });
    connect(ButtonSaveTemplate, &QPushButton::clicked, this, [this] { SaveAsTemplate(); });
    connect(EditName, &QLineEdit::textChanged, this,
            [this](const QString& t) { ButtonSaveTemplate->setEnabled(!t.trimmed().isEmpty()); });
    connect(ButtonClearTemplate, &QPushButton::clicked, this, [this] {
        ComboTemplates->setCurrentIndex(-1);
        TemplateInUse = 0;
    });
    connect(ComboTemplates, &QComboBox::activated, this, [this](int index) {
        const int id = ComboTemplates->itemData(index).toInt();
        if (id <= 0) return;
        if (AskYesNo(this, Cap("LoadTemplate") + QStringLiteral(" \"") + ComboTemplates->itemText(index) + QStringLiteral("\" ?")))
            LoadTemplateById(id, true);
        else
            ComboTemplates->setCurrentIndex(-1);
    });
}

QWidget* TFormAdminReestr::BuildColumnsPage() {
    auto* page = new QWidget;
    auto* h = new QHBoxLayout(page);
    auto* split = new QSplitter(page);
    h->addWidget(split);

    auto* left = new QWidget(split);
    auto* lv = new QVBoxLayout(left);
    lv->setContentsMargins(0, 0, 0, 0);
    ListColumns = new QListWidget(left);
    ListColumns->setObjectName(QStringLiteral("ListColumns"));
    ListColumns->installEventFilter(this);
    lv->addWidget(ListColumns, 1);
    LabelColumns = new QLabel(left);
    lv->addWidget(LabelColumns);
    auto* buttons = new QHBoxLayout;
    ButtonNew = new QPushButton(Cap("New"), left);
    ButtonDelete = new QPushButton(Cap("Delete"), left);
    ButtonUp = new QPushButton(QStringLiteral("▲"), left);
    ButtonDown = new QPushButton(QStringLiteral("▼"), left);
    ButtonUp->setToolTip(Cap("Up"));
    ButtonDown->setToolTip(Cap("Down"));
    for (QPushButton* b : {ButtonNew, ButtonDelete, ButtonUp, ButtonDown}) buttons->addWidget(b);
    lv->addLayout(buttons);
    PanelStruct = new QGroupBox(Cap("DescTableStruc"), left);
    auto* sv = new QVBoxLayout(PanelStruct);
    ListStruct = new QListWidget(PanelStruct);
    sv->addWidget(ListStruct, 1);
    auto* sh = new QHBoxLayout;
    CheckOnlyNew = new QCheckBox(Cap("OnlyNewItems"), PanelStruct);
    CheckOnlyNew->setChecked(true);
    sh->addWidget(CheckOnlyNew);
    LabelStruct = new QLabel(PanelStruct);
    sh->addWidget(LabelStruct, 1);
    auto* add = new QPushButton(QStringLiteral("→"), PanelStruct);
    add->setToolTip(Cap("Add"));
    sh->addWidget(add);
    sv->addLayout(sh);
    PanelStruct->hide();
    lv->addWidget(PanelStruct, 1);

    ColumnPages = new QTabWidget(split);
    auto* editor = new QWidget;
    auto* form = new QGridLayout(editor);
    EditCaption = new QLineEdit(editor);
    EditGroup = new QLineEdit(editor);
    SpinWidth = Spin(0, 2000, editor);
    ComboType = new QComboBox(editor);
    ComboType->addItems(TypeChoices());
    SpinLen = Spin(0, 65535, editor);
    SpinDec = Spin(0, 18, editor);
    ComboAlign = new QComboBox(editor);
    ComboAlign->addItems({Cap("AlignLeft"), Cap("AlignCenter"), Cap("AlignRight")});
    CheckSort = new QCheckBox(Cap("Sort"), editor);
    CheckSum = new QCheckBox(Cap("SumResults"), editor);
    CheckActive = new QCheckBox(QStringLiteral("Excel"), editor);
    form->addWidget(new QLabel(Cap("Caption") + QLatin1Char(':')), 0, 0);
    form->addWidget(EditCaption, 0, 1, 1, 3);
    form->addWidget(new QLabel(Cap("Group") + QLatin1Char(':')), 1, 0);
    form->addWidget(EditGroup, 1, 1, 1, 3);
    form->addWidget(new QLabel(Cap("Type") + QLatin1Char(':')), 2, 0);
    form->addWidget(ComboType, 2, 1);
    form->addWidget(new QLabel(Cap("Width") + QLatin1Char(':')), 2, 2);
    form->addWidget(SpinWidth, 2, 3);
    form->addWidget(new QLabel(Cap("Length") + QLatin1Char(':')), 3, 0);
    form->addWidget(SpinLen, 3, 1);
    form->addWidget(new QLabel(Cap("Decimals") + QLatin1Char(':')), 3, 2);
    form->addWidget(SpinDec, 3, 3);
    form->addWidget(new QLabel(Cap("Alignment") + QLatin1Char(':')), 4, 0);
    form->addWidget(ComboAlign, 4, 1);
    auto* flags = new QHBoxLayout;
    flags->addWidget(CheckSort);
    flags->addWidget(CheckSum);
    flags->addWidget(CheckActive);
    flags->addStretch(1);
    form->addLayout(flags, 4, 2, 1, 2);
    form->addWidget(new QLabel(Cap("Formula") + QLatin1Char(':')), 5, 0, 1, 4);
    SynMemoFormula = NewScriptEditor(editor);
    SynMemoFormula->setObjectName(QStringLiteral("SynMemoFormula"));
    form->addWidget(SynMemoFormula, 6, 0, 1, 4);
    form->setRowStretch(6, 1);
    ColumnPages->addTab(editor, Cap("Column"));
    SynMemoCalc = NewScriptEditor(nullptr);
    SynMemoCalc->setObjectName(QStringLiteral("SynMemoCalc"));
    ColumnPages->addTab(SynMemoCalc, Cap("Logic"));
    split->setStretchFactor(0, 2);
    split->setStretchFactor(1, 3);

    connect(ButtonNew, &QPushButton::clicked, this, [this] {
        PanelStruct->setVisible(!PanelStruct->isVisible());
        if (PanelStruct->isVisible()) FillStructPanel();
    });
    connect(CheckOnlyNew, &QCheckBox::toggled, this, [this] { FillStructPanel(); });
    connect(add, &QPushButton::clicked, this, &TFormAdminReestr::AddFieldColumns);
    auto structLabel = [this] {
        int checked = 0;
        for (int i = 0; i < ListStruct->count(); ++i) checked += ListStruct->item(i)->checkState() == Qt::Checked;
        QString t = QString::number(ListStruct->currentRow() + 1) + QLatin1Char(':') + QString::number(ListStruct->count());
        if (checked > 0) t += QStringLiteral(" / ") + QString::number(checked);
        LabelStruct->setText(t);
    };
    connect(ListStruct, &QListWidget::currentRowChanged, this, structLabel);
    connect(ListStruct, &QListWidget::itemChanged, this, structLabel);
    connect(ButtonDelete, &QPushButton::clicked, this, &TFormAdminReestr::DeleteColumn);
    connect(ButtonUp, &QPushButton::clicked, this, [this] { MoveColumn(-1); });
    connect(ButtonDown, &QPushButton::clicked, this, [this] { MoveColumn(1); });
    connect(ListColumns, &QListWidget::currentRowChanged, this, &TFormAdminReestr::SelectColumn);
    connect(ListColumns, &QListWidget::itemChanged, this, [this](QListWidgetItem* item) {
        const int i = ListColumns->row(item);
        if (showing_ || i < 0 || i >= Columns.size()) return;
        Columns[i].Sorting = item->checkState() == Qt::Checked;
        if (i == currentColumn_) CheckSort->setChecked(Columns[i].Sorting);
    });
    connect(EditCaption, &QLineEdit::editingFinished, this, &TFormAdminReestr::WriteColumnEditor);
    for (QLineEdit* e : {EditGroup}) connect(e, &QLineEdit::textEdited, this, &TFormAdminReestr::WriteColumnEditor);
    for (QSpinBox* s : {SpinWidth, SpinLen, SpinDec})
        connect(s, &QSpinBox::valueChanged, this, &TFormAdminReestr::WriteColumnEditor);
    connect(ComboType, &QComboBox::activated, this, &TFormAdminReestr::TypeChosen);
    connect(ComboAlign, &QComboBox::activated, this, &TFormAdminReestr::WriteColumnEditor);
    for (QCheckBox* c : {CheckSort, CheckSum, CheckActive})
        connect(c, &QCheckBox::toggled, this, &TFormAdminReestr::WriteColumnEditor);
    connect(SynMemoFormula, &QPlainTextEdit::textChanged, this, &TFormAdminReestr::WriteColumnEditor);
    for (QPlainTextEdit* e : {SynMemoFormula, SynMemoCalc}) {
        e->installEventFilter(this);
        connect(e, &QPlainTextEdit::cursorPositionChanged, this, &TFormAdminReestr::UpdateCaret);
    }
    return page;
}

QWidget* TFormAdminReestr::BuildFilterPage() {
    auto* page = new QWidget;
    auto* h = new QHBoxLayout(page);
    auto* left = new QVBoxLayout;
    ListFields = new QListWidget(page);
    ListFields->setAlternatingRowColors(true);
    ListFields->setStyleSheet(QStringLiteral("QListWidget { alternate-background-color: #E6E6FA; }"));
    ListFields->installEventFilter(this);
    left->addWidget(ListFields, 1);
    auto* lb = new QHBoxLayout;
    CheckAllItems = new QCheckBox(Cap("AllItemsTable"), page);
    lb->addWidget(CheckAllItems);
    auto* sort = new QPushButton(Cap("Sort"), page);
    lb->addWidget(sort);
    left->addLayout(lb);
    h->addLayout(left, 2);

    auto* right = new QVBoxLayout;
    PanelCondition = new QGroupBox(page);
    auto* cg = new QGridLayout(PanelCondition);
    ComboCompare = new QComboBox(PanelCondition);
    ComboCompare->addItems({"=", ">", "<", ">=", "<=", "<>"});
    cg->addWidget(ComboCompare, 0, 0);
    ValueEditors = new QStackedWidget(PanelCondition);
    // 0 text
    auto* textPage = new QWidget;
    auto* tl = new QHBoxLayout(textPage);
    tl->setContentsMargins(0, 0, 0, 0);
    EditValueText = new QLineEdit(textPage);
    ComboMatch = new QComboBox(textPage);
    ComboMatch->addItems({Cap("Exact"), Cap("Left"), Cap("Right"), Cap("Substr")});
    CheckCase = new QCheckBox(Cap("CaseInsensitive"), textPage);
    CheckCase->setChecked(true);
    tl->addWidget(EditValueText, 1);
    tl->addWidget(ComboMatch);
    tl->addWidget(CheckCase);
    ValueEditors->addWidget(textPage);
    // 1 pick list
    ComboPick = new QComboBox;
    ValueEditors->addWidget(ComboPick);
    // 2 number
    EditValueNumber = new QLineEdit;
    EditValueNumber->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("-?\\d*(\\.\\d*)?")), EditValueNumber));
    ValueEditors->addWidget(EditValueNumber);
    // 3 logical
    CheckValueLogical = new QCheckBox;
    ValueEditors->addWidget(CheckValueLogical);
    // 4 date
    auto* datePage = new QWidget;
    auto* dl = new QHBoxLayout(datePage);
    dl->setContentsMargins(0, 0, 0, 0);
    ComboDatePart = new QComboBox(datePage);
    ComboDatePart->addItems({Cap("Date"), Cap("Year"), Cap("Month"), Cap("Day")});
    EditValueDate = new QDateEdit(datePage);
    EditValueDate->setDisplayFormat(QStringLiteral("dd.MM.yyyy"));
    EditValueDate->setCalendarPopup(true);
    SpinDatePart = Spin(0, 9999, datePage);
    SpinDatePart->hide();
    dl->addWidget(ComboDatePart);
    dl->addWidget(EditValueDate, 1);
    dl->addWidget(SpinDatePart, 1);
    ValueEditors->addWidget(datePage);
    cg->addWidget(ValueEditors, 0, 1);
    ButtonAddCondition = new QPushButton(Cap("Add"), PanelCondition);
    cg->addWidget(ButtonAddCondition, 0, 2);
    cg->setColumnStretch(1, 1);
    PanelCondition->setEnabled(false);
    right->addWidget(PanelCondition);
    right->addWidget(new QLabel(Cap("Filter") + QLatin1Char(':'), page));
    SynMemoFilter = NewScriptEditor(page);
    SynMemoFilter->setObjectName(QStringLiteral("SynMemoFilter"));
    SynMemoFilter->installEventFilter(this);
    right->addWidget(SynMemoFilter, 1);
    ButtonClearFilter = new QPushButton(Cap("Clear"), page);
    ButtonClearFilter->setEnabled(false);
    auto* rb = new QHBoxLayout;
    rb->addStretch(1);
    rb->addWidget(ButtonClearFilter);
    right->addLayout(rb);
    h->addLayout(right, 3);

    connect(sort, &QPushButton::clicked, this, [this] { ListFields->sortItems(); });
    connect(CheckAllItems, &QCheckBox::toggled, this, &TFormAdminReestr::FillFieldList);
    connect(ListFields, &QListWidget::itemDoubleClicked, this, &TFormAdminReestr::OpenConditionPanel);
    connect(ListFields, &QListWidget::itemClicked, this, [this] { OpenConditionPanel(); });
    connect(ButtonAddCondition, &QPushButton::clicked, this, &TFormAdminReestr::AddFilterCondition);
    for (QLineEdit* e : {EditValueText, EditValueNumber})
        connect(e, &QLineEdit::returnPressed, this, &TFormAdminReestr::AddFilterCondition);
    connect(ComboDatePart, &QComboBox::currentIndexChanged, this, [this](int part) {
        EditValueDate->setVisible(part == 0);
        SpinDatePart->setVisible(part != 0);
        SpinDatePart->setRange(part == 1 ? 0 : 1, part == 1 ? 9999 : (part == 2 ? 12 : 31));
    });
    connect(SynMemoFilter, &QPlainTextEdit::textChanged, this,
            [this] { ButtonClearFilter->setEnabled(!SynMemoFilter->toPlainText().trimmed().isEmpty()); });
    connect(SynMemoFilter, &QPlainTextEdit::cursorPositionChanged, this, &TFormAdminReestr::UpdateCaret);
    connect(ButtonClearFilter, &QPushButton::clicked, this, [this] {
        SynMemoFilter->clear();
        newLine_ = true;
    });
    return page;
}

QWidget* TFormAdminReestr::BuildSetupPage() {
    auto* page = new QWidget;
    auto* g = new QGridLayout(page);
    auto* sheet = new QGroupBox(Cap("Sheet"), page);
    auto* f = new QFormLayout(sheet);
    SpinRows = Spin(0, 10000, sheet);
    SpinRowsFirst = Spin(0, 10000, sheet);
    f->addRow(Cap("RowsSheet") + QLatin1Char(':'), SpinRows);
    f->addRow(Cap("RowsFirstSheet") + QLatin1Char(':'), SpinRowsFirst);
    ComboOrient = new QComboBox(sheet);
    ComboOrient->addItems({Cap("Portrait"), Cap("Landscape")});
    f->addRow(Cap("Orientation") + QLatin1Char(':'), ComboOrient);
    const char* margins[] = {"TopMargin", "BottomMargin", "LeftMargin", "RightMargin"};
    for (int i = 0; i < 4; ++i) {
        SpinMargins[i] = Spin(0, 100, sheet);
        SpinMargins[i]->setSuffix(QStringLiteral(" mm"));
        f->addRow(Cap(margins[i]) + QLatin1Char(':'), SpinMargins[i]);
    }
    CheckDateTime = new QCheckBox(Cap("ShowDateTime"), sheet);
    CheckNumList = new QCheckBox(Cap("NumberSheets"), sheet);
    CheckNumColumns = new QCheckBox(Cap("NumberColumns"), sheet);
    CheckSortDown = new QCheckBox(Cap("SortDown"), sheet);
    for (QCheckBox* c : {CheckDateTime, CheckNumList, CheckNumColumns, CheckSortDown}) f->addRow(c);
    ComboFormat = new QComboBox(sheet);
    ComboFormat->addItems({QStringLiteral("Word"), QStringLiteral("Excel")});
    f->addRow(Cap("Format") + QLatin1Char(':'), ComboFormat);
    g->addWidget(sheet, 0, 0, 2, 1);

    auto* period = new QGroupBox(Cap("Period"), page);
    auto* pv = new QVBoxLayout(period);
    ComboPeriodStyle = new QComboBox(period);
    ComboPeriodStyle->addItems({QStringLiteral("MМ-YYYY"), QStringLiteral("DD.ММ.YYYY")});
    pv->addWidget(ComboPeriodStyle);
    FrameDate = new TFrameDate(period);
    pv->addWidget(FrameDate);
    pv->addStretch(1);
    g->addWidget(period, 0, 1);
    FrameKey = new TFrameKey(&dm_, page);
    g->addWidget(FrameKey, 1, 1);
    g->setColumnStretch(1, 1);
    g->setRowStretch(1, 1);
    connect(ComboPeriodStyle, &QComboBox::currentIndexChanged, this,
            [this](int i) { FrameDate->SetStyle(i == 1 ? QStringLiteral("D") : QStringLiteral("M")); });
    connect(ComboOrient, &QComboBox::currentIndexChanged, this, [this] {
        if (!showing_) RedrawPreview();
    });
    return page;
}

QWidget* TFormAdminReestr::BuildViewPage() {
    auto* page = new QWidget;
    auto* h = new QHBoxLayout(page);
    auto* left = new QGroupBox(Cap("View"), page);
    auto* f = new QFormLayout(left);
    SpinLineWidth = Spin(0, 10, left);
    SpinPadding = Spin(0, 20, left);
    f->addRow(Cap("TableLineWidth") + QLatin1Char(':'), SpinLineWidth);
    f->addRow(Cap("CellPadding") + QLatin1Char(':'), SpinPadding);
    const char* spacings[] = {"BorderVS", "BorderHS", "CellVS", "CellHS"};
    for (int i = 0; i < 4; ++i) {
        SpinSpacing[i] = Spin(-1, 20, left);
        f->addRow(Cap(spacings[i]) + QLatin1Char(':'), SpinSpacing[i]);
        connect(SpinSpacing[i], &QSpinBox::valueChanged, this, [this, i] { SpacingChanged(i); });
    }
    CheckEqual = new QCheckBox(Cap("Equal values"), left);
    f->addRow(CheckEqual);
    const char* colors[] = {"LineColor", "HeadFill", "ItemsFill", "ResultsFill"};
    for (int i = 0; i < 4; ++i) {
        ButtonColors[i] = new QToolButton(left);
        f->addRow(Cap(colors[i]) + QLatin1Char(':'), ButtonColors[i]);
        connect(ButtonColors[i], &QToolButton::clicked, this, [this, i] { ChooseColor(i); });
    }
    const char* fonts[] = {"HeadFont", "ItemsFont", "ResultsFont"};
    for (int i = 0; i < 3; ++i) {
        ButtonFonts[i] = new QToolButton(left);
        ButtonFonts[i]->setToolButtonStyle(Qt::ToolButtonTextOnly);
        f->addRow(Cap(fonts[i]) + QLatin1Char(':'), ButtonFonts[i]);
        connect(ButtonFonts[i], &QToolButton::clicked, this, [this, i] { ChooseFont(i); });
    }
    h->addWidget(left);
    auto* right = new QVBoxLayout;
    Preview = new QTextEdit(page);
    Preview->setReadOnly(true);
    right->addWidget(Preview, 1);
    LabelWidth = new QLabel(page);
    right->addWidget(LabelWidth);
    h->addLayout(right, 1);
    for (QSpinBox* s : {SpinLineWidth, SpinPadding})
        connect(s, &QSpinBox::valueChanged, this, [this] {
            if (!showing_) RedrawPreview();
        });
    return page;
}

// ---------------------------------------------------------------------------------------------- opening

bool TFormAdminReestr::Execute(const TReestr& reestr) {
    reestr_ = reestr;
    Table = reestr.Table.toLower();
    DefaultFilter = reestr.Where;
    DefaultFilter.replace(QStringLiteral("`m`"), QLatin1Char('`') + Table + QLatin1Char('`'));
    if (!OpenTable()) {
        close();
        return false;
    }
    ShowInMain();
    return true;
}

bool TFormAdminReestr::ExecuteEnum(const QString& enumAlias) {
    Table = enumAlias.toLower();
    IsEnum = true;
    if (!OpenTable()) {
        close();
        return false;
    }
    ShowInMain();
    return true;
}

bool TFormAdminReestr::OpenTable() {
    showing_ = true;
    const bool excelDefault = IsYes(Shell().Settings.value(QStringLiteral("report.exceldefault")).toString());
    try {
        FillTemplateList();
        // The period: the list's period, else the working month.
        ComboPeriodStyle->setCurrentIndex(0);
        TViewPeriodDate view;
        view.Style = QStringLiteral("M");
        FrameDate->InitFrame(view);
        double d1 = WorkPeriodDate(QStringLiteral("min")), d2 = WorkPeriodDate(QStringLiteral("max"));
        if (!reestr_.DateFrom.isEmpty()) {
            d1 = PeriodToDate(reestr_.DateFrom, QStringLiteral("min"));
            d2 = PeriodToDate(reestr_.DateTo.isEmpty() ? reestr_.DateFrom : reestr_.DateTo, QStringLiteral("max"));
        }
        FrameDate->SetDates(d1, d2);

        if (IsEnum) {
            FrameDate->parentWidget()->hide();
            FrameKey->hide();
            Structure = EnumStructure();
            ColumnPages->setTabVisible(1, false);
            EditName->setText(dm_.GetName(Table, QStringLiteral("name")));
        } else {
            dm_.RetTableInfo(Table, Info);
            const QString name = dm_.GetName(Table, QStringLiteral("name"));
            EditName->setText(name);
            setWindowTitle(windowTitle() + QStringLiteral(" \"") + (name.isEmpty() ? Table : name) + QLatin1Char('"'));
            const bool key = Table == QLatin1String("accounts") || Table == QLatin1String("houses") ||
                             Info.Ref.compare(QLatin1String("accounts"), Qt::CaseInsensitive) == 0;
            FrameKey->setVisible(key);
            if (key) {
                FrameKey->BaseTable = Table == QLatin1String("houses") ? Table : QStringLiteral("accounts");
                FrameKey->CallerName = QStringLiteral("FormAdminReestr");
                FrameKey->InitFrame(QStringLiteral("KeyExecute"));
            }
            TDMform::ReadStrucDbList(dm_.ReadStrucTable(Table).split(QRegularExpression(QStringLiteral("\r\n|\n|\r"))), 0,
                                     Structure);
            if (Structure.isEmpty()) {
                ShowError(nullptr, Cap("ErrorStruct"));
                showing_ = false;
                return false;
            }
        }
        SetLookDefaults(Define, IsEnum, excelDefault);
        const int first = FirstTemplateId(dm_, Table);
        if (first > 0) {
            SetPageDefaults(Define, 0);
            LoadTemplateById(first, false);
        } else if (IsEnum) {
            Columns = DefaultEnumColumns(Table);
            SetPageDefaults(Define, 0);
        } else {
            TArrInfoGrid grid;
            TArrMyInterface buttons;
            TArrSort sorts;
            TArrInfoColors colors;
            TGridProps props;
            if (ReadListFormInfo(dm_, Table, reestr_.ViewAlias.isEmpty() ? QStringLiteral("main") : reestr_.ViewAlias, grid,
                                 buttons, sorts, colors, props, false))
                Columns = DefaultColumns(Table, Structure, grid);
            // A table register whose columns are wider than a portrait page opens in landscape.
            TReestrOutput probe;
            probe.Define = Define;
            PrepareLayout(probe);
            SetPageDefaults(Define, TableWidthMm(Columns, probe.Layout.CharWidth));
        }
        if (SynMemoFilter->toPlainText().isEmpty()) SynMemoFilter->setPlainText(DefaultFilter);
    } catch (const std::exception& e) {
        ShowError(nullptr, QString::fromUtf8(e.what()));
        showing_ = false;
        return false;
    }
    FillFieldList();
    ShowDefine();
    RefreshColumnList();
    showing_ = false;
    Pages->setCurrentIndex(2);
    if (!Columns.isEmpty()) ListColumns->setCurrentRow(0);
    if (ListFields->count() > 0) ListFields->setCurrentRow(0);
    ButtonLast->setEnabled(QFileInfo::exists(LastRichFile()));
    ButtonSaveTemplate->setEnabled(!EditName->text().trimmed().isEmpty());
    opened_ = true;
    RedrawPreview();
    return true;
}

void TFormAdminReestr::FillTemplateList() {
    ComboTemplates->clear();
    for (const auto& [id, name] : ReadTemplateList(dm_, Table)) ComboTemplates->addItem(name, id);
    ComboTemplates->setEnabled(ComboTemplates->count() > 0);
    ComboTemplates->setCurrentIndex(-1);
}

void TFormAdminReestr::LoadTemplateById(int id, bool markInUse) {
    TReestrTemplate t;
    if (!LoadTemplate(dm_, id, t)) return;
    const bool wasShowing = showing_;
    showing_ = true;
    EditName->setText(t.Name);
    SynMemoCalc->setPlainText(t.Formula);
    SynMemoFilter->setPlainText(t.Conditions.isEmpty() ? DefaultFilter : t.Conditions);
    const QStringList lines = t.Details.split(QRegularExpression(QStringLiteral("\r\n|\n|\r")));
    try {
        ReadReportDefine(lines, Define);
        Columns.clear();
        ReadColumnList(t.Items.split(QRegularExpression(QStringLiteral("\r\n|\n|\r"))), Columns);
    } catch (const std::exception& e) {
        ShowError(this, QString::fromUtf8(e.what()));
    }
    if (markInUse) TemplateInUse = id;
    ShowDefine();
    RefreshColumnList();
    showing_ = wasShowing;
    if (!Columns.isEmpty()) ListColumns->setCurrentRow(0);
    if (opened_) RedrawPreview();
}

// ---------------------------------------------------------------------------------------------- definition <-> controls

void TFormAdminReestr::ShowDefine() {
    const bool was = showing_;
    showing_ = true;
    SpinRows->setValue(Define.RowsList);
    SpinRowsFirst->setValue(Define.RowsFirst);
    ComboOrient->setCurrentIndex(Define.Orient == 1 ? 1 : 0);
    const int margins[] = {Define.TopMargin, Define.BottomMargin, Define.LeftMargin, Define.RightMargin};
    for (int i = 0; i < 4; ++i) SpinMargins[i]->setValue(margins[i]);
    CheckDateTime->setChecked(Define.DateTime);
    CheckNumList->setChecked(Define.NumList);
    CheckNumColumns->setChecked(Define.NumColumns);
    ComboFormat->setCurrentIndex(Define.Format == QLatin1String("excel") ? 1 : 0);
    ComboPeriodStyle->setCurrentIndex(Define.ModeDate.compare(QLatin1String("D"), Qt::CaseInsensitive) == 0 ? 1 : 0);
    SpinLineWidth->setValue(Define.BorderW);
    SpinPadding->setValue(Define.CellPadding);
    const int spacings[] = {Define.BorderVS, Define.BorderHS, Define.CellVS, Define.CellHS};
    for (int i = 0; i < 4; ++i) SpinSpacing[i]->setValue(spacings[i]);
    CheckEqual->setChecked(EqualSpacings(Define));
    const int colors[] = {Define.ColorML, Define.ColorTF, Define.ColorMF, Define.ColorIF};
    for (int i = 0; i < 4; ++i) PaintButton(ButtonColors[i], colors[i]);
    const QString fonts[] = {Define.SriftTitle + QStringLiteral(", ") + QString::number(Define.SizeSriftTitle),
                             Define.Srift + QStringLiteral(", ") + QString::number(Define.SizeSrift),
                             Define.SriftItog + QStringLiteral(", ") + QString::number(Define.SizeSriftItog)};
    for (int i = 0; i < 3; ++i) ButtonFonts[i]->setText(fonts[i]);
    showing_ = was;
}

void TFormAdminReestr::GatherControls() {
    Define.Caption = EditName->text().trimmed();
    Define.MessReport = Cap("Results");
    Define.RowsList = SpinRows->value();
    Define.RowsFirst = SpinRowsFirst->value();
    Define.Orient = ComboOrient->currentIndex() == 1 ? 1 : 0;
    Define.TopMargin = SpinMargins[0]->value();
    Define.BottomMargin = SpinMargins[1]->value();
    Define.LeftMargin = SpinMargins[2]->value();
    Define.RightMargin = SpinMargins[3]->value();
    Define.DateTime = CheckDateTime->isChecked();
    Define.NumList = CheckNumList->isChecked();
    Define.NumColumns = CheckNumColumns->isChecked();
    Define.Format = ComboFormat->currentIndex() == 1 ? QStringLiteral("excel") : QStringLiteral("word");
    Define.ModeDate = ComboPeriodStyle->currentIndex() == 1 ? QStringLiteral("D") : QStringLiteral("M");
    Define.ReadOnly = false;
    Define.ColorTL = Define.ColorIL = Define.ColorBord = Define.ColorML;
    Define.BorderW = SpinLineWidth->value();
    Define.BorderT = 0;
    Define.CellPadding = SpinPadding->value();
    Define.BorderVS = SpinSpacing[0]->value();
    Define.BorderHS = SpinSpacing[1]->value();
    Define.CellVS = SpinSpacing[2]->value();
    Define.CellHS = SpinSpacing[3]->value();
    Define.Procedures.clear();
}

void TFormAdminReestr::RedrawPreview() {
    if (!opened_) return;
    GatherControls();
    TReestrOutput out;
    out.Define = Define;
    out.Columns = Columns;
    PrepareLayout(out);
    double mm = 0;
    auto doc = BuildRegisterPreview(out, &mm);
    Preview->setDocument(nullptr);
    preview_ = std::move(doc);
    Preview->setDocument(&preview_->Text());
    LabelWidth->setText(QStringLiteral("Width = ") + QString::number(qRound(mm)) + QStringLiteral(" mm ( max = ") +
                        (Define.Orient == 1 ? QStringLiteral("297") : QStringLiteral("210")) + QStringLiteral(" )"));
}

void TFormAdminReestr::SpacingChanged(int which) {
    if (showing_) return;
    if (CheckEqual->isChecked()) {
        showing_ = true;
        for (int i = 0; i < 4; ++i)
            if (i != which) SpinSpacing[i]->setValue(SpinSpacing[which]->value());
        showing_ = false;
    }
    RedrawPreview();
}

void TFormAdminReestr::ChooseColor(int which) {
    int* target[] = {&Define.ColorML, &Define.ColorTF, &Define.ColorMF, &Define.ColorIF};
    const QColor c = QColorDialog::getColor(ColorOf(*target[which]), this);
    if (!c.isValid()) return;
    *target[which] = int(richdoc::ToColorValue(c));
    PaintButton(ButtonColors[which], *target[which]);
    RedrawPreview();
}

void TFormAdminReestr::ChooseFont(int which) {
    QString* names[] = {&Define.SriftTitle, &Define.Srift, &Define.SriftItog};
    int* sizes[] = {&Define.SizeSriftTitle, &Define.SizeSrift, &Define.SizeSriftItog};
    bool* bold[] = {&Define.BoldTitle, &Define.Bold, &Define.BoldItog};
    bool* italic[] = {&Define.ItalicTitle, &Define.Italic, &Define.ItalicItog};
    bool* under[] = {&Define.UnderLineTitle, &Define.UnderLine, &Define.UnderLineItog};
    bool* strike[] = {&Define.StrikeOutTitle, &Define.StrikeOut, &Define.StrikeOutItog};
    QFont f(*names[which]);
    f.setPointSize(std::max(1, *sizes[which]));
    f.setBold(*bold[which]);
    f.setItalic(*italic[which]);
    f.setUnderline(*under[which]);
    f.setStrikeOut(*strike[which]);
    bool ok = false;
    f = QFontDialog::getFont(&ok, f, this);
    if (!ok) return;
    *names[which] = f.family();
    *sizes[which] = f.pointSize();
    *bold[which] = f.bold();
    *italic[which] = f.italic();
    *under[which] = f.underline();
    *strike[which] = f.strikeOut();
    ShowDefine();
    RedrawPreview();
}

// ---------------------------------------------------------------------------------------------- columns

void TFormAdminReestr::RefreshColumnList() {
    const bool was = showing_;
    showing_ = true;
    const int row = ListColumns->currentRow();
    ListColumns->clear();
    for (const TInfoColumn& c : Columns) {
        auto* item = new QListWidgetItem(c.Name, ListColumns);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(c.Sorting ? Qt::Checked : Qt::Unchecked);
    }
    showing_ = was;
    if (row >= 0 && row < ListColumns->count()) ListColumns->setCurrentRow(row);
    LabelColumns->setText(Cap("Columns") + QLatin1Char(' ') + QString::number(ListColumns->currentRow() + 1) +
                          QLatin1Char(':') + QString::number(Columns.size()));
}

void TFormAdminReestr::SelectColumn(int index) {
    currentColumn_ = index;
    LabelColumns->setText(Cap("Columns") + QLatin1Char(' ') + QString::number(index + 1) + QLatin1Char(':') +
                          QString::number(Columns.size()));
    const bool valid = index >= 0 && index < Columns.size();
    for (QWidget* w : std::initializer_list<QWidget*>{EditCaption, EditGroup, SpinWidth, ComboType, SpinLen, SpinDec,
                                                      ComboAlign, CheckSort, CheckSum, CheckActive, SynMemoFormula})
        w->setEnabled(valid);
    if (!valid) return;
    const bool was = showing_;
    showing_ = true;
    const TInfoColumn& c = Columns[index];
    EditCaption->setText(c.Name);
    EditGroup->setText(c.Group);
    SpinWidth->setValue(c.Width);
    const int type = TypeChoiceOf(c.Type);
    ComboType->setCurrentIndex(type);
    ComboType->setEnabled(index != 0);  // the first column's type stays
    SpinLen->setValue(c.Len);
    SpinDec->setValue(c.Dec);
    SpinDec->setEnabled(type == 0);
    ComboAlign->setCurrentIndex(ColumnAlign(c));
    CheckSort->setChecked(c.Sorting);
    CheckSum->setEnabled(type == 0);
    CheckSum->setChecked(type == 0 && c.SumResult);
    CheckActive->setChecked(c.Active);
    SynMemoFormula->setPlainText(c.Formula);
    showing_ = was;
}

void TFormAdminReestr::WriteColumnEditor() {
    if (!opened_ || showing_ || currentColumn_ < 0 || currentColumn_ >= Columns.size()) return;
    TInfoColumn& c = Columns[currentColumn_];
    const QString caption = EditCaption->text();
    c.Group = EditGroup->text();
    c.Width = quint16(SpinWidth->value());
    c.Len = quint16(SpinLen->value());
    c.Dec = quint16(SpinDec->value());
    c.Align = ComboAlign->currentIndex();
    c.Sorting = CheckSort->isChecked();
    c.SumResult = CheckSum->isEnabled() && CheckSum->isChecked();
    c.Active = CheckActive->isChecked();
    c.Formula = SynMemoFormula->toPlainText();
    if (c.Name != caption) {
        c.Name = caption;
        if (QListWidgetItem* item = ListColumns->item(currentColumn_)) item->setText(caption);
    }
    RedrawPreview();
    if (QListWidgetItem* item = ListColumns->item(currentColumn_)) {
        const bool was = showing_;
        showing_ = true;
        item->setCheckState(c.Sorting ? Qt::Checked : Qt::Unchecked);
        showing_ = was;
    }
}

void TFormAdminReestr::TypeChosen(int choice) {
    if (currentColumn_ <= 0 || currentColumn_ >= Columns.size()) return;
    ChooseColumnType(Columns[currentColumn_], choice);
    SelectColumn(currentColumn_);
}

void TFormAdminReestr::FillStructPanel() {
    ListStruct->clear();
    QStringList shown;
    for (const TInfoColumn& c : Columns) shown << c.Formula.toLower();
    for (const TStrucDb& f : Structure) {
        const bool inList = shown.contains((Table + QLatin1Char('.') + f.Name).toLower());
        if (CheckOnlyNew->isChecked() && inList) continue;
        auto* item = new QListWidgetItem((inList ? QStringLiteral("+") : QStringLiteral("-")) + QLatin1Char(' ') + f.Name +
                                             QStringLiteral(" / ") + f.Caption,
                                         ListStruct);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(Qt::Unchecked);
        item->setData(Qt::UserRole, f.Name);
    }
    if (ListStruct->count() > 0) ListStruct->setCurrentRow(0);
}

void TFormAdminReestr::AddFieldColumns() {
    QList<QListWidgetItem*> picked;
    for (int i = 0; i < ListStruct->count(); ++i)
        if (ListStruct->item(i)->checkState() == Qt::Checked) picked << ListStruct->item(i);
    if (picked.isEmpty() && ListStruct->currentItem()) picked << ListStruct->currentItem();
    for (QListWidgetItem* item : picked) {
        const QString name = item->data(Qt::UserRole).toString();
        for (const TStrucDb& f : Structure)
            if (f.Name == name) {
                const QString enumAlias = !f.Ref.isEmpty() && dm_.IsEnum(f.Ref) ? f.Ref : QString();
                Columns.append(ColumnFromField(Table, f, enumAlias));
            }
    }
    RefreshColumnList();
    ListColumns->setCurrentRow(Columns.size() - 1);
    FillStructPanel();
    RedrawPreview();
}

void TFormAdminReestr::DeleteColumn() {
    const int i = ListColumns->currentRow();
    if (i < 0 || i >= Columns.size()) return;
    Columns.removeAt(i);
    RefreshColumnList();
    ListColumns->setCurrentRow(std::min<int>(i, Columns.size() - 1));
    RedrawPreview();
}

void TFormAdminReestr::MoveColumn(int delta) {
    const int i = ListColumns->currentRow();
    const int j = i + delta;
    if (i < 0 || j < 0 || j >= Columns.size()) return;
    Columns.swapItemsAt(i, j);
    RefreshColumnList();
    ListColumns->setCurrentRow(j);
    RedrawPreview();
}

// ---------------------------------------------------------------------------------------------- filter

void TFormAdminReestr::FillFieldList() {
    ListFields->clear();
    for (const TStrucDb& f : Structure) {
        if (!CheckAllItems->isChecked() && IsStandardField(f.Name) && f.Name != QLatin1String("id")) continue;
        auto* item = new QListWidgetItem(f.Name + QStringLiteral("  (") + f.Type + QStringLiteral(")  ") + f.Caption, ListFields);
        item->setData(Qt::UserRole, f.Name);
    }
}

void TFormAdminReestr::OpenConditionPanel() {
    QListWidgetItem* item = ListFields->currentItem();
    if (!item) return;
    const QString name = item->data(Qt::UserRole).toString();
    const TStrucDb* field = nullptr;
    for (const TStrucDb& f : Structure)
        if (f.Name == name) field = &f;
    if (!field) return;
    newLine_ = true;
    PanelCondition->setEnabled(true);
    QString title = field->Caption + QStringLiteral(" ( <") + field->Name + QStringLiteral("> ") + field->Type +
                    QString::number(field->Len);
    if (field->Dec != 0) title += QLatin1Char('.') + QString::number(field->Dec);
    PanelCondition->setTitle(title + QStringLiteral(" )"));
    PanelCondition->setProperty("field", field->Name);
    PanelCondition->setProperty("type", field->Type);
    const QString type = field->Type.toUpper();
    if (type == QLatin1String("C") || type == QLatin1String("T")) {
        EditValueText->setMaxLength(field->Len > 0 ? field->Len : 32767);
        ValueEditors->setCurrentIndex(0);
    } else if (type == QLatin1String("N") && !field->Ref.isEmpty()) {
        ComboPick->clear();
        const QString ref = field->Ref.toLower();
        try {
            const bool isEnum = dm_.IsEnum(ref);
            std::unique_ptr<sql::Dataset> ds;
            if (isEnum)
                ds = dm_.OpenRead({QStringLiteral("select `code` as `id`, `name` from `listings` where `alias`=:alias order by `code` limit 2000")},
                                  {{QStringLiteral("alias"), ref}});
            else
                ds = dm_.OpenRead({QStringLiteral("select * from `") + sql::EscapeName(ref) + QStringLiteral("` order by `id` limit 2000")});
            const QStringList shown = PickFields(ref).toLower().split(QLatin1Char(';'));
            for (ds->First(); !ds->Eof(); ds->Next()) {
                QStringList parts;
                for (const QString& s : shown)
                    if (ds->HasField(s)) parts << ds->AsString(s).trimmed();
                ComboPick->addItem(parts.join(QLatin1Char(' ')), ds->AsString(QStringLiteral("id")));
            }
        } catch (const std::exception&) {
        }
        ValueEditors->setCurrentIndex(1);
    } else if (type == QLatin1String("N")) {
        EditValueNumber->clear();
        ValueEditors->setCurrentIndex(2);
    } else if (type == QLatin1String("L")) {
        CheckValueLogical->setText(field->Caption);
        ValueEditors->setCurrentIndex(3);
    } else {
        EditValueDate->setDate(QDate::currentDate());
        ComboDatePart->setCurrentIndex(0);
        ValueEditors->setCurrentIndex(4);
    }
}

void TFormAdminReestr::AddFilterCondition() {
    const QString field = PanelCondition->property("field").toString();
    if (field.isEmpty()) return;
    TConditionInput in;
    in.Table = Table;
    in.Field = field;
    in.Type = PanelCondition->property("type").toString();
    in.Comparison = ComboCompare->currentText();
    switch (ValueEditors->currentIndex()) {
    case 0:
        in.Text = EditValueText->text();
        in.Match = static_cast<TMatchMode>(ComboMatch->currentIndex());
        in.CaseInsensitive = CheckCase->isChecked();
        break;
    case 1: in.Text = ComboPick->currentData().toString(); break;
    case 2: in.Text = EditValueNumber->text(); break;
    case 3: in.Logical = CheckValueLogical->isChecked(); break;
    default: {
        const QDate d = EditValueDate->date();
        in.Date = tdt::EncodeDate(d.year(), d.month(), d.day());
        in.DatePart = static_cast<TDatePart>(ComboDatePart->currentIndex());
        in.Number = SpinDatePart->value();
    }
    }
    const QString condition = BuildCondition(in);
    if (condition.isEmpty()) return;
    SynMemoFilter->setPlainText(AddCondition(SynMemoFilter->toPlainText(), condition, newLine_));
    newLine_ = false;
}

// ---------------------------------------------------------------------------------------------- find and keys

bool TFormAdminReestr::FindInEditor(QPlainTextEdit* editor, const QString& text, bool wholeWord, bool caseSensitive,
                                    bool backward) {
    if (!editor || text.isEmpty()) return false;
    QTextDocument::FindFlags flags;
    if (wholeWord) flags |= QTextDocument::FindWholeWords;
    if (caseSensitive) flags |= QTextDocument::FindCaseSensitively;
    if (backward) flags |= QTextDocument::FindBackward;
    if (editor->find(text, flags)) return true;
    ShowInfo(editor, QStringLiteral("Not found"));
    QTextCursor start(editor->document());
    editor->setTextCursor(start);
    return false;
}

void TFormAdminReestr::ShowFindBar(QPlainTextEdit* editor) {
    findEditor_ = editor;
    FindBar->show();
    const QString selected = editor->textCursor().selectedText();
    if (!selected.isEmpty()) EditFind->setText(selected);
    EditFind->setFocus();
    EditFind->selectAll();
}

void TFormAdminReestr::UpdateCaret() {
    auto* editor = qobject_cast<QPlainTextEdit*>(sender());
    if (!editor) return;
    const QTextCursor c = editor->textCursor();
    StatusCaret->setText(QString::number(c.blockNumber() + 1) + QStringLiteral(" : ") + QString::number(c.positionInBlock() + 1));
}

bool TFormAdminReestr::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (auto* editor = qobject_cast<QPlainTextEdit*>(watched);
            editor && key->key() == Qt::Key_F && key->modifiers() == Qt::ControlModifier) {
            ShowFindBar(editor);
            return true;
        }
        if (watched == ListColumns && key->key() == Qt::Key_Delete) {
            DeleteColumn();
            return true;
        }
        if (watched == ListColumns && key->key() == Qt::Key_Insert) {
            PanelStruct->show();
            FillStructPanel();
            return true;
        }
        if (watched == ListFields && (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter)) {
            OpenConditionPanel();
            return true;
        }
    }
    return TWorkWindow::eventFilter(watched, event);
}

// ---------------------------------------------------------------------------------------------- templates

bool TFormAdminReestr::SaveAsTemplate() {
    const QString name = EditName->text().trimmed();
    if (name.isEmpty()) return false;
    GatherControls();
    TReestrTemplate t;
    t.Name = name;
    t.Details = ReportDefineToText(Define).join(QStringLiteral("\r\n"));
    t.Formula = SynMemoCalc->toPlainText();
    t.Conditions = SynMemoFilter->toPlainText();
    t.Items = ColumnListToText(Columns).join(QStringLiteral("\r\n"));
    int same = 0;
    try {
        same = FindTemplateByName(dm_, Table, name);
    } catch (const std::exception& e) {
        ShowError(this, QString::fromUtf8(e.what()));
        return false;
    }
    const TSaveDecision decision = DecideTemplateSave(TemplateInUse, same);
    if (decision.Action == TSaveAction::AskOverwrite &&
        !AskYesNo(this, Cap("Template") + QStringLiteral(" \"") + name + QStringLiteral("\" ") + Cap("AlreadyExists") +
                            QStringLiteral(". ") + Cap("ReWrite") + QLatin1Char('?'))) {
        EditName->setFocus();
        return false;
    }
    const int id = decision.Action == TSaveAction::Insert ? 0 : decision.Id;
    if (!WriteTemplate(dm_, Table, id, t)) return false;
    if (id > 0) ShowInfo(this, QStringLiteral("Ok - ") + Cap("Template").toLower() + QStringLiteral(" \"") + name + QLatin1Char('"'));
    else
        ShowInfo(this, QStringLiteral("Ok - ") + Cap("New").toLower() + QLatin1Char(' ') + Cap("Template").toLower() +
                           QStringLiteral(" \"") + name + QLatin1Char('"'));
    TemplateInUse = 0;
    FillTemplateList();
    return true;
}

// ---------------------------------------------------------------------------------------------- run

TPrintForm* TFormAdminReestr::LastDocumentWindow() const { return lastWindow_; }

QString TFormAdminReestr::LastRichFile() const {
    return DatabaseWorkFolder() + QStringLiteral("/Txt/") + SafeFileName(Table) + QStringLiteral(".rvf");
}

TReestrRunInput TFormAdminReestr::RunInput() {
    TReestrRunInput in;
    in.Table = Table;
    in.IsEnum = IsEnum;
    in.Columns = Columns;
    in.CycleScript = SynMemoCalc->toPlainText();
    in.FilterText = SynMemoFilter->toPlainText();
    in.Ref = Info.Ref;
    in.Type = Info.Type;
    in.DateMode = Info.DateMode;
    if (!IsEnum) {
        FrameDate->GetPeriod(in.Period);
        if (FrameKey->isVisible()) {
            in.KeyText = FrameKey->Selection(QStringLiteral("Text"));
            in.KeySql = FrameKey->Selection(QStringLiteral("Sql"));
        }
    } else {
        in.Period.Date1 = WorkPeriodDate(QStringLiteral("min"));
        in.Period.Date2 = WorkPeriodDate(QStringLiteral("max"));
    }
    in.KeyField = reestr_.KeyField;
    in.OwnerId = reestr_.OwnerId;
    in.SortDown = CheckSortDown->isChecked();
    return in;
}

bool TFormAdminReestr::RunReport() {
    if (running_) return false;
    GatherControls();
    running_ = true;
    cancel_ = false;
    ButtonOk->setEnabled(false);
    Progress->setValue(0);
    Progress->show();
    runClock_.start();
    lastResult_ = runner_.Run(RunInput());
    Progress->hide();
    StatusText->clear();
    running_ = false;
    ButtonOk->setEnabled(true);
    bool shown = false;
    if (lastResult_.State == TReestrResult::Done) shown = ShowOutput(lastResult_);
    ButtonLast->setEnabled(QFileInfo::exists(LastRichFile()));
    return shown;
}

bool TFormAdminReestr::ShowOutput(const TReestrResult& result) {
    if (result.Rows.empty()) ShowError(this, Cap("NoFindRecords") + QStringLiteral(" !!!"));
    TReestrOutput out;
    out.Define = Define;
    out.Columns = Columns;
    out.Rows = &result.Rows;
    out.OrgName = Shell().Settings.value(QStringLiteral("setup.name")).toString();
    out.KeyText = FrameKey->isVisible() ? FrameKey->Selection(QStringLiteral("Text")) : QString();
    TDateRange period;
    if (!IsEnum) FrameDate->GetPeriod(period);
    try {
        out.PeriodCaption = IsEnum || period.Period1.isEmpty() ? QString() : PeriodsCaption(period.Period1.left(6), period.Period2.left(6));
    } catch (const std::exception&) {
    }
    out.StartTime = result.StartTime;
    PrepareLayout(out);
    StatusText->setText(Cap("Sorting..."));
    if (Define.Format == QLatin1String("excel")) {
        const QString file = WriteRegisterWorkbook(out, windowTitle());
        StatusText->clear();
        if (file.isEmpty()) {
            ShowError(this, Cap("CouldNotCreateFile") + QStringLiteral(" !!!"));
            return false;
        }
        lastExcel_ = file;
        if (OpenWithAssociated) OpenWithAssociated(file);
        return true;
    }
    if (int(result.Rows.size()) > LargeRichRows &&
        !AskYesNo(this, Cap("LargeRichRegister") + QStringLiteral(" (") + QString::number(result.Rows.size()) +
                            QStringLiteral(") ?"))) {
        StatusText->clear();
        return false;
    }
    std::unique_ptr<richdoc::Document> doc = BuildRegisterDocument(out);
    StatusText->clear();
    QDir().mkpath(QFileInfo(LastRichFile()).absolutePath());
    QString error;
    if (!richdoc::SaveContainerFile(*doc, LastRichFile(), &error))
        ShowError(this, Cap("CouldNotCreateFile") + QStringLiteral(" \"") + LastRichFile() + QStringLiteral("\" !!!"));
    auto* window = new TPrintForm();
    window->setWindowTitle(Cap("Report") + QStringLiteral(": ") + Define.Caption);
    window->SetDocument(std::move(doc));
    window->PageOrientation = Define.Orient == 1 ? 1 : 0;
    window->ExecuteOt(QString(), nullptr);
    lastWindow_ = window;
    return true;
}

void TFormAdminReestr::LastReport() {
    GatherControls();
    if (Define.Format == QLatin1String("excel")) {
        if (!lastExcel_.isEmpty() && QFileInfo::exists(lastExcel_) && OpenWithAssociated) OpenWithAssociated(lastExcel_);
        return;
    }
    if (!QFileInfo::exists(LastRichFile())) return;
    auto* window = new TPrintForm();
    window->setWindowTitle(windowTitle());
    window->FileToOpen = LastRichFile();
    window->PageOrientation = Define.Orient == 1 ? 1 : 0;
    window->ExecuteOt(QString(), nullptr);
    lastWindow_ = window;
}

void TFormAdminReestr::OnActivate() {
    TWorkWindow::OnActivate();
    if (opened_ && FrameKey->isVisible()) FrameKey->TakePickedHouses(pendingHouses_);
}

void TFormAdminReestr::CancelClick() {
    if (running_) {
        cancel_ = true;
        return;
    }
    close();
}

void TFormAdminReestr::closeEvent(QCloseEvent* event) {
    if (running_) {
        cancel_ = true;
        event->ignore();
        return;
    }
    TWorkWindow::closeEvent(event);
}

// ---------------------------------------------------------------------------------------------- registration

void RegisterReestrWindows(WindowFactory& factory, TDMform& dm) {
    factory.Register(QStringLiteral("reestr"), [&dm](const QVariantMap& args) {
        auto* w = new TFormAdminReestr(dm);
        if (args.contains(QStringLiteral("Enum"))) return w->ExecuteEnum(args.value(QStringLiteral("Enum")).toString());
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

#include "designers/report_designer_window.h"

#include "common/captions.h"
#include "common/dates.h"
#include "common/lang.h"
#include "common/messages.h"
#include "common/shell_services.h"
#include "database/dmform.h"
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
#include <QDateTime>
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
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTextEdit>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

using designers::Output;
using designers::TColumnList;
using designers::TLookFont;

namespace {

QString Or(const QString& caption, const char* key) { return caption.isEmpty() ? Lang(key) : caption; }
constexpr int kListIcon = 96;
constexpr int kItemIcon = 95;
constexpr int kFilledIcon = 104;

QToolButton* Tool(QWidget* parent, const QString& text, int icon) {
    auto* b = new QToolButton(parent);
    b->setText(text);
    b->setToolTip(text);
    b->setAutoRaise(true);
    if (icon >= 0) {
        b->setIcon(QIcon(ProgramIcon(icon, 16)));
        b->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    }
    return b;
}

QSpinBox* Spin(QWidget* parent, int min, int max) {
    auto* s = new QSpinBox(parent);
    s->setRange(min, max);
    return s;
}

// The type names of the Type choice, in the order of designers::ColumnTypes.
QStringList TypeNames(bool withHyper) {
    QStringList t{QStringLiteral("Цифровой"), QStringLiteral("Символьный"), QStringLiteral("Дата"),
                  QStringLiteral("Логический")};
    if (withHyper) t << QStringLiteral("Гипертекст");
    return t;
}

void FillCheckList(QListWidget* list, const std::vector<designers::TCheckEntry>& entries) {
    list->clear();
    for (const designers::TCheckEntry& e : entries) {
        auto* item = new QListWidgetItem(e.Name, list);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(e.Checked ? Qt::Checked : Qt::Unchecked);
    }
}

// The template slots: the part (item or sum), the format and the mask fields of name and alias.
struct Slot {
    const char* Label;
    QString TInfoMask::*Name;
    QString TInfoMask::*Sheet;
    const char* Part;
    const char* Format;
    bool Enabled;
};
const Slot kSlots[7] = {
    {"Заголовок документа", &TInfoMask::TitleName, &TInfoMask::TitleSheet, "title", "rvf", false},
    {"Шапка", &TInfoMask::HeadingName, &TInfoMask::HeadingSheet, "heading", "rvf", false},
    {"@Information", &TInfoMask::ItemName, &TInfoMask::ItemSheet, "item", "rvf", true},
    {"Подвал", &TInfoMask::FooterName, &TInfoMask::FooterSheet, "footer", "rvf", false},
    {"@Sum", &TInfoMask::SumName, &TInfoMask::SumSheet, "sum", "rvf", true},
    {"Excel: Information", &TInfoMask::ItemExcelName, &TInfoMask::ItemExcelSheet, "item", "xls", true},
    {"Excel: Sum", &TInfoMask::SumExcelName, &TInfoMask::SumExcelSheet, "sum", "xls", true},
};

}  // namespace

TFormAdminReportInfo::TFormAdminReportInfo(TDMform& dm, QWidget* parent)
    : TWorkWindow(QStringLiteral("FormAdminReportInfo"), QStringLiteral("mvqadminreport.htm"), parent),
      dm_(dm),
      preview_(std::make_unique<richdoc::Document>()) {
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(BuildTop());
    Pages = new QTabWidget(this);
    Pages->setObjectName(QStringLiteral("pages"));
    Pages->addTab(BuildPage(), Lang("Page"));
    Pages->addTab(BuildTable(), Or(CapTable, "Table"));
    Pages->addTab(BuildTemplate(), Lang("Template"));
    Pages->addTab(BuildOptions(), Lang("Options"));
    Pages->addTab(BuildLogic(), Lang("Logic"));
    auto* filter = new QWidget(this);
    auto* fl = new QVBoxLayout(filter);
    fl->addWidget(new QLabel(Lang("SampleCondition:"), filter));
    FilterScript = new TScriptPane(filter);
    fl->addWidget(FilterScript, 1);
    Pages->addTab(filter, Lang("Filter"));
    Pages->addTab(BuildColumns(false), Lang("Columns"));
    Pages->addTab(BuildColumns(true), Lang("Results"));
    layout->addWidget(Pages, 1);

    auto* bottom = new QHBoxLayout;
    StatusTitle = new QLabel(this);
    StatusTitle->setObjectName(QStringLiteral("statusTitle"));
    StatusTitle->setFrameShape(QFrame::StyledPanel);
    StatusTitle->setMinimumWidth(240);
    StatusInfo = new QLabel(this);
    StatusInfo->setObjectName(QStringLiteral("statusInfo"));
    StatusInfo->setFrameShape(QFrame::StyledPanel);
    StatusInfo->setMinimumWidth(120);
    bottom->addWidget(StatusTitle);
    bottom->addWidget(StatusInfo);
    bottom->addStretch(1);
    OkButton = new QPushButton(Or(CapOk, "Ok"), this);
    OkButton->setObjectName(QStringLiteral("okButton"));
    HelpButton = new QPushButton(Or(CapHelp, "Help"), this);
    CloseButton = new QPushButton(Or(CapClose, "Close"), this);
    CloseButton->setObjectName(QStringLiteral("closeButton"));
    bottom->addWidget(OkButton);
    bottom->addWidget(HelpButton);
    bottom->addWidget(CloseButton);
    layout->addLayout(bottom);
    SetDefaultButton(OkButton);
    connect(OkButton, &QPushButton::clicked, this, [this] { SaveClick(); });
    connect(HelpButton, &QPushButton::clicked, this, [] { ShowHelpTopic(Shell().HelpTopic); });
    connect(CloseButton, &QPushButton::clicked, this, [this] { CloseWindow(); });
    connect(Pages, &QTabWidget::currentChanged, this, [this](int page) {
        ShowStatus();
        // On Columns and Results the list takes the focus, so Ins and Del act on it at once.
        if (!filling_ && (page == 6 || page == 7)) PageOf(page == 7).List->setFocus();
    });

    for (TScriptPane* p : {ProceduresScript, ActiveScript, BeforScript, InCycleScript, AfterScript, FilterScript,
                           Cols.Formula, Res.Formula})
        connect(p->Editor(), &QPlainTextEdit::cursorPositionChanged, this, [this, p] {
            if (p->Editor()->hasFocus()) ShowCaret(p);
        });
    for (QListWidget* l : {Cols.List, Res.List, ParmList}) l->installEventFilter(this);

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
        if (!c.isValid()) return false;
        color = int(richdoc::ToColorValue(c));
        return true;
    };
    Sample->setDocument(&preview_->Text());
}

TFormAdminReportInfo::~TFormAdminReportInfo() {
    // The sample view lets go of the document before the document goes.
    if (Sample) Sample->setDocument(new QTextDocument(Sample));
}

// ================================================================================================ building

QWidget* TFormAdminReportInfo::BuildTop() {
    auto* box = new QWidget(this);
    auto* grid = new QGridLayout(box);
    grid->setContentsMargins(0, 0, 0, 0);
    NameEdit = new QLineEdit(box);
    NameEdit->setObjectName(QStringLiteral("name"));
    KindCombo = new QComboBox(box);
    KindCombo->setObjectName(QStringLiteral("kind"));
    KindCombo->addItems({Or(CapList, "List"), Lang("Template"), QStringLiteral("NoCycle")});
    TableCombo = new QComboBox(box);
    TableCombo->setObjectName(QStringLiteral("table"));
    ModeExecCombo = new QComboBox(box);
    ModeExecCombo->setObjectName(QStringLiteral("modeExec"));
    ModeExecCombo->addItems({Lang("List"), Lang("CurrentItem")});
    grid->addWidget(new QLabel(Or(CapName, "Name"), box), 0, 0);
    grid->addWidget(NameEdit, 0, 1, 1, 3);
    grid->addWidget(new QLabel(Or(CapType, "Type"), box), 0, 4);
    grid->addWidget(KindCombo, 0, 5);
    grid->addWidget(new QLabel(Or(CapTable, "Table"), box), 1, 0);
    grid->addWidget(TableCombo, 1, 1);
    grid->addWidget(new QLabel(Lang("ModeExec"), box), 1, 2);
    grid->addWidget(ModeExecCombo, 1, 3);
    grid->setColumnStretch(1, 2);
    grid->setColumnStretch(3, 1);
    connect(NameEdit, &QLineEdit::textChanged, this, [this](const QString& t) {
        model_.Name = t;
        OkButton->setEnabled(!t.trimmed().isEmpty());
    });
    connect(KindCombo, &QComboBox::activated, this, [this](int kind) {
        model_.Kind = kind;
        ModeExecCombo->setEnabled(kind == 1);
    });
    connect(TableCombo, &QComboBox::activated, this,
            [this](int i) { model_.Table = TableCombo->itemData(i).toString(); });
    connect(ModeExecCombo, &QComboBox::activated, this, [this](int i) {
        model_.ByItem = i == 1;
        ShowCycleTabs();
    });
    return box;
}

QWidget* TFormAdminReportInfo::BuildPage() {
    auto* page = new QWidget(this);
    auto* h = new QHBoxLayout(page);
    auto* left = new QFormLayout;
    ReportCalcCombo = new QComboBox(page);
    ReportCalcCombo->addItems({Lang("Report"), Lang("Calculation")});
    Icon = new TIconCombo(page);
    AliasEdit = new QLineEdit(page);
    AliasEdit->setReadOnly(true);
    FormatCombo = new QComboBox(page);
    FormatCombo->addItems({QStringLiteral("Default"), QStringLiteral("Word"), QStringLiteral("Excel")});
    RowsList = Spin(page, 0, 999999);
    RowsFirst = Spin(page, 0, 999999);
    left->addRow(Lang("View"), ReportCalcCombo);
    left->addRow(Lang("Icon"), Icon);
    left->addRow(Or(CapAlias, "Alias"), AliasEdit);
    left->addRow(Or(CapFormat, "Format"), FormatCombo);
    left->addRow(Lang("RowsList"), RowsList);
    left->addRow(Lang("RowsFirst"), RowsFirst);
    auto* margins = new QGroupBox(Lang("Margins"), page);
    auto* mg = new QGridLayout(margins);
    TopMargin = Spin(margins, 0, 999999);
    LeftMargin = Spin(margins, 0, 999999);
    BottomMargin = Spin(margins, 0, 999999);
    RightMargin = Spin(margins, 0, 999999);
    mg->addWidget(new QLabel(Lang("Top"), margins), 0, 0);
    mg->addWidget(TopMargin, 0, 1);
    mg->addWidget(new QLabel(Lang("Left"), margins), 0, 2);
    mg->addWidget(LeftMargin, 0, 3);
    mg->addWidget(new QLabel(Lang("Bottom"), margins), 1, 0);
    mg->addWidget(BottomMargin, 1, 1);
    mg->addWidget(new QLabel(Lang("Right"), margins), 1, 2);
    mg->addWidget(RightMargin, 1, 3);
    left->addRow(margins);
    auto* orient = new QGroupBox(Lang("Orientation"), page);
    auto* ol = new QHBoxLayout(orient);
    Portrait = new QRadioButton(Lang("Portrait"), orient);
    Landscape = new QRadioButton(Lang("Landscape"), orient);
    ol->addWidget(Portrait);
    ol->addWidget(Landscape);
    left->addRow(orient);
    FormDialogButton = new QPushButton(Lang("FormDialog"), page);
    FormDialogButton->setObjectName(QStringLiteral("formDialog"));
    left->addRow(FormDialogButton);
    h->addLayout(left, 1);

    auto* middle = new QVBoxLayout;
    const auto check = [page](const QString& text) { return new QCheckBox(text, page); };
    auto* flags = new QGroupBox(page);
    auto* fl = new QVBoxLayout(flags);
    NumberSheets = check(Lang("NumberSheets"));
    NumberColumns = check(Lang("NumberColumns"));
    ShowDateTime = check(Lang("ShowDateTime"));
    ReadOnlyCheck = check(Lang("ReadOnly"));
    for (QCheckBox* c : {NumberSheets, NumberColumns, ShowDateTime, ReadOnlyCheck}) fl->addWidget(c);
    middle->addWidget(flags);
    auto* results = new QGroupBox(Lang("Results"), page);
    auto* rl = new QVBoxLayout(results);
    ItogList = check(QStringLiteral("Выдавать итоговый лист"));
    ItogPage = check(QStringLiteral("Выводить строку ИТОГО"));
    ItogSeparately = check(QStringLiteral("Итоги на отдельном листе"));
    for (QCheckBox* c : {ItogList, ItogPage, ItogSeparately}) rl->addWidget(c);
    middle->addWidget(results);
    auto* options = new QGroupBox(Lang("Options"), page);
    auto* opl = new QVBoxLayout(options);
    HeadFirst = check(QStringLiteral("Заголовок только на первом листе"));
    FootLast = check(QStringLiteral("Подвал только на последнем листе"));
    NowDate = check(QStringLiteral("Интервал дат - текущая дата"));
    DatePeriod = check(QStringLiteral("Запрашивать интервал дат"));
    Month = check(QStringLiteral("Выполнять помесячно"));
    NowDateEnd = check(QStringLiteral("Дата окончания - текущая дата"));
    for (QCheckBox* c : {HeadFirst, FootLast, NowDate, DatePeriod, Month, NowDateEnd}) opl->addWidget(c);
    middle->addWidget(options);
    middle->addStretch(1);
    h->addLayout(middle, 1);

    auto* right = new QVBoxLayout;
    right->addWidget(new QLabel(Lang("Procedures:"), page));
    LibraryList = new QListWidget(page);
    LibraryList->setObjectName(QStringLiteral("libraries"));
    right->addWidget(LibraryList, 1);
    h->addLayout(right, 1);

    connect(ReportCalcCombo, &QComboBox::activated, this, [this](int i) { model_.Report = i == 0; });
    connect(Icon, &TIconCombo::IndexChanged, this, [this](int i) { model_.Ico = i; });
    connect(FormatCombo, &QComboBox::activated, this,
            [this](int i) { DefineEdited([&](TReportDefine& d) { d.Format = FormatCombo->itemText(i); }, false); });
    const auto spin = [this](QSpinBox* s, int TReportDefine::*field, bool redraw) {
        connect(s, &QSpinBox::valueChanged, this,
                [this, field, redraw](int v) { DefineEdited([&](TReportDefine& d) { d.*field = v; }, redraw); });
    };
    spin(RowsList, &TReportDefine::RowsList, false);
    spin(RowsFirst, &TReportDefine::RowsFirst, false);
    spin(TopMargin, &TReportDefine::TopMargin, true);
    spin(LeftMargin, &TReportDefine::LeftMargin, true);
    spin(BottomMargin, &TReportDefine::BottomMargin, true);
    spin(RightMargin, &TReportDefine::RightMargin, true);
    connect(Landscape, &QRadioButton::toggled, this,
            [this](bool on) { DefineEdited([&](TReportDefine& d) { d.Orient = on ? 1 : 0; }, true); });
    const auto flag = [this](QCheckBox* c, bool TReportDefine::*field, bool redraw) {
        connect(c, &QCheckBox::toggled, this,
                [this, field, redraw](bool on) { DefineEdited([&](TReportDefine& d) { d.*field = on; }, redraw); });
    };
    flag(NumberSheets, &TReportDefine::NumList, true);
    flag(NumberColumns, &TReportDefine::NumColumns, true);
    flag(ShowDateTime, &TReportDefine::DateTime, true);
    flag(ReadOnlyCheck, &TReportDefine::ReadOnly, false);
    flag(ItogList, &TReportDefine::ItogList, false);
    flag(ItogPage, &TReportDefine::ItogPage, false);
    flag(ItogSeparately, &TReportDefine::ItogSeparately, false);
    flag(HeadFirst, &TReportDefine::HeadFirst, false);
    flag(FootLast, &TReportDefine::FootLast, false);
    flag(NowDate, &TReportDefine::NowDate, false);
    flag(NowDateEnd, &TReportDefine::NowDateEnd, false);
    flag(DatePeriod, &TReportDefine::DatePeriod, false);
    flag(Month, &TReportDefine::Month, false);
    connect(LibraryList, &QListWidget::itemChanged, this, [this](QListWidgetItem* item) {
        const int row = LibraryList->row(item);
        if (!filling_ && row >= 0 && row < int(model_.Libraries.size()))
            model_.Libraries[std::size_t(row)].Checked = item->checkState() == Qt::Checked;
    });
    connect(FormDialogButton, &QPushButton::clicked, this, [this] { FormDialogClick(); });
    return page;
}

QWidget* TFormAdminReportInfo::BuildTable() {
    auto* page = new QWidget(this);
    auto* h = new QHBoxLayout(page);
    auto* left = new QFormLayout;
    BorderType = new QComboBox(page);
    BorderType->addItems({QStringLiteral("Выпуклая"), QStringLiteral("Вдавленная"), QStringLiteral("Плоская"),
                          QStringLiteral("Выпуклая цветная"), QStringLiteral("Вдавленная цветная")});
    CellPadding = Spin(page, 0, 100);
    BorderWidth = Spin(page, 0, 100);
    CellHS = Spin(page, -1, 100);
    CellVS = Spin(page, -1, 100);
    BorderHS = Spin(page, -1, 100);
    BorderVS = Spin(page, -1, 100);
    left->addRow(QStringLiteral("Тип рамки"), BorderType);
    left->addRow(QStringLiteral("Поля ячеек"), CellPadding);
    left->addRow(QStringLiteral("Толщина линий"), BorderWidth);
    auto* cells = new QGroupBox(QStringLiteral("Интервалы между ячейками"), page);
    auto* cl = new QFormLayout(cells);
    cl->addRow(QStringLiteral("Горизонтальный"), CellHS);
    cl->addRow(QStringLiteral("Вертикальный"), CellVS);
    left->addRow(cells);
    auto* frame = new QGroupBox(QStringLiteral("Интервалы между рамкой таблицы и ячейками"), page);
    auto* frl = new QFormLayout(frame);
    frl->addRow(QStringLiteral("Горизонтальный"), BorderHS);
    frl->addRow(QStringLiteral("Вертикальный"), BorderVS);
    left->addRow(frame);
    LookList = new QListWidget(page);
    LookList->setObjectName(QStringLiteral("lookList"));
    LookList->addItems(designers::LookEntries());
    LookList->setMaximumHeight(140);
    left->addRow(LookList);
    auto* buttons = new QHBoxLayout;
    FontButton = new QPushButton(QStringLiteral("Шрифт...."), page);
    FillButton = new QPushButton(QStringLiteral("Фон..."), page);
    buttons->addWidget(FontButton);
    buttons->addWidget(FillButton);
    left->addRow(buttons);
    h->addLayout(left);
    Sample = new QTextEdit(page);
    Sample->setObjectName(QStringLiteral("sample"));
    Sample->setReadOnly(true);
    h->addWidget(Sample, 1);

    connect(BorderType, &QComboBox::activated, this,
            [this](int i) { DefineEdited([&](TReportDefine& d) { d.BorderT = i; }, true); });
    const auto spin = [this](QSpinBox* s, int TReportDefine::*field) {
        connect(s, &QSpinBox::valueChanged, this,
                [this, field](int v) { DefineEdited([&](TReportDefine& d) { d.*field = v; }, true); });
    };
    spin(CellPadding, &TReportDefine::CellPadding);
    spin(BorderWidth, &TReportDefine::BorderW);
    spin(CellHS, &TReportDefine::CellHS);
    spin(CellVS, &TReportDefine::CellVS);
    spin(BorderHS, &TReportDefine::BorderHS);
    spin(BorderVS, &TReportDefine::BorderVS);
    connect(LookList, &QListWidget::currentRowChanged, this, [this] { ShowLook(); });
    connect(FontButton, &QPushButton::clicked, this, [this] { FontClick(); });
    connect(FillButton, &QPushButton::clicked, this, [this] { FillClick(); });
    return page;
}

QWidget* TFormAdminReportInfo::BuildTemplate() {
    auto* page = new QWidget(this);
    auto* grid = new QGridLayout(page);
    for (int i = 0; i < 7; ++i) {
        const Slot& s = kSlots[i];
        auto* l = new QLabel(s.Label[0] == '@' ? (i == 2 ? Lang("Information") : Lang("Sum")) : QString::fromUtf8(s.Label), page);
        if (i >= 5) l->setText(QStringLiteral("Excel: ") + (i == 5 ? Lang("Information") : Lang("Sum")));
        TemplateEdits[i] = new QLineEdit(page);
        TemplateEdits[i]->setReadOnly(true);
        TemplatePicks[i] = Tool(page, QStringLiteral("..."), -1);
        TemplateClears[i] = Tool(page, QStringLiteral("X"), -1);
        for (QWidget* w : std::initializer_list<QWidget*>{l, TemplateEdits[i], TemplatePicks[i], TemplateClears[i]})
            w->setEnabled(s.Enabled);
        grid->addWidget(l, i, 0);
        grid->addWidget(TemplateEdits[i], i, 1);
        grid->addWidget(TemplatePicks[i], i, 2);
        grid->addWidget(TemplateClears[i], i, 3);
        connect(TemplatePicks[i], &QToolButton::clicked, this, [this, i] { PickTemplate(i); });
        connect(TemplateClears[i], &QToolButton::clicked, this, [this, i] { ClearTemplate(i); });
    }
    grid->setColumnStretch(1, 1);
    grid->setRowStretch(7, 1);
    return page;
}

QWidget* TFormAdminReportInfo::BuildOptions() {
    auto* page = new QWidget(this);
    auto* h = new QHBoxLayout(page);
    auto* left = new QVBoxLayout;
    auto* tools = new QHBoxLayout;
    ParmUp = Tool(page, Lang("Up"), -1);
    ParmDown = Tool(page, Lang("Down"), -1);
    ParmAdd = Tool(page, Lang("Add"), -1);
    ParmDelete = Tool(page, Lang("Delete"), -1);
    for (QToolButton* b : {ParmAdd, ParmDelete, ParmUp, ParmDown}) tools->addWidget(b);
    tools->addStretch(1);
    left->addLayout(tools);
    ParmList = new QListWidget(page);
    ParmList->setObjectName(QStringLiteral("parms"));
    left->addWidget(ParmList, 1);
    h->addLayout(left, 1);
    auto* panel = new QFormLayout;
    ParmName = new QLineEdit(page);
    ParmComment = new QLineEdit(page);
    ParmType = new QComboBox(page);
    ParmType->addItems(TypeNames(false));
    ParmWidth = Spin(page, 1, 255);
    ParmDecimals = Spin(page, 0, 10);
    ParmListEdit = new QLineEdit(page);
    panel->addRow(Or(CapName, "Name"), ParmName);
    panel->addRow(Or(CapComment, "Comment"), ParmComment);
    panel->addRow(Or(CapType, "Type"), ParmType);
    panel->addRow(Or(CapWidth, "Width"), ParmWidth);
    panel->addRow(Lang("decimal"), ParmDecimals);
    panel->addRow(Or(CapList, "List"), ParmListEdit);
    h->addLayout(panel, 1);
    auto* right = new QVBoxLayout;
    right->addWidget(new QLabel(Lang("InterfaceWindows:"), page));
    WindowList = new QListWidget(page);
    WindowList->setObjectName(QStringLiteral("windows"));
    right->addWidget(WindowList, 1);
    h->addLayout(right, 1);

    connect(ParmList, &QListWidget::currentRowChanged, this, [this](int row) {
        if (filling_) return;
        model_.Parms.Selected = row;
        ShowParm();
    });
    connect(ParmAdd, &QToolButton::clicked, this, [this] { AddParm(); });
    connect(ParmDelete, &QToolButton::clicked, this, [this] { DeleteParm(); });
    connect(ParmUp, &QToolButton::clicked, this, [this] { MoveParm(true); });
    connect(ParmDown, &QToolButton::clicked, this, [this] { MoveParm(false); });
    for (QLineEdit* e : {ParmName, ParmComment, ParmListEdit})
        connect(e, &QLineEdit::editingFinished, this, [this] { ParmFieldsLeft(); });
    for (QSpinBox* s : {ParmWidth, ParmDecimals})
        connect(s, &QSpinBox::editingFinished, this, [this] { ParmFieldsLeft(); });
    connect(ParmType, &QComboBox::activated, this, [this] { ParmFieldsLeft(); });
    connect(WindowList, &QListWidget::itemChanged, this, [this](QListWidgetItem* item) {
        const int row = WindowList->row(item);
        if (!filling_ && row >= 0 && row < int(model_.Windows.size()))
            model_.Windows[std::size_t(row)].Checked = item->checkState() == Qt::Checked;
    });
    return page;
}

QWidget* TFormAdminReportInfo::BuildLogic() {
    LogicPages = new QTabWidget(this);
    LogicPages->setObjectName(QStringLiteral("logicPages"));
    ProceduresScript = new TScriptPane(LogicPages);
    ActiveScript = new TScriptPane(LogicPages);
    BeforScript = new TScriptPane(LogicPages);
    InCycleScript = new TScriptPane(LogicPages);
    AfterScript = new TScriptPane(LogicPages);
    LogicPages->addTab(ProceduresScript, Lang("Procedures"));
    LogicPages->addTab(ActiveScript, Lang("ActivationForm"));
    LogicPages->addTab(BeforScript, Lang("BeforCycle"));
    LogicPages->addTab(InCycleScript, Lang("InCycle"));
    LogicPages->addTab(AfterScript, Lang("AfterCycle"));
    const auto script = [this](TScriptPane* p, QString designers::TReportDesignerModel::*field) {
        connect(p, &TScriptPane::TextChanged, this, [this, p, field] {
            if (filling_) return;
            model_.*field = p->Text();
            MarkScriptTabs();
        });
    };
    script(ProceduresScript, &designers::TReportDesignerModel::Procedures);
    script(ActiveScript, &designers::TReportDesignerModel::OnActive);
    script(BeforScript, &designers::TReportDesignerModel::Befor);
    script(InCycleScript, &designers::TReportDesignerModel::Formula);
    script(AfterScript, &designers::TReportDesignerModel::After);
    connect(LogicPages, &QTabWidget::currentChanged, this, [this] {
        if (auto* p = qobject_cast<TScriptPane*>(LogicPages->currentWidget())) ShowCaret(p);
    });
    return LogicPages;
}

QWidget* TFormAdminReportInfo::BuildColumns(bool results) {
    ColumnPage& c = PageOf(results);
    auto* page = new QWidget(this);
    auto* h = new QHBoxLayout(page);
    auto* left = new QVBoxLayout;
    auto* tools = new QHBoxLayout;
    c.Add = Tool(page, Lang("Add"), -1);
    c.Delete = Tool(page, Lang("Delete"), -1);
    c.Up = Tool(page, Lang("Up"), -1);
    c.Down = Tool(page, Lang("Down"), -1);
    for (QToolButton* b : {c.Add, c.Delete, c.Up, c.Down}) tools->addWidget(b);
    tools->addStretch(1);
    left->addLayout(tools);
    c.List = new QListWidget(page);
    c.List->setObjectName(results ? QStringLiteral("results") : QStringLiteral("columns"));
    left->addWidget(c.List, 1);
    h->addLayout(left, 1);

    auto* panel = new QVBoxLayout;
    auto* form = new QFormLayout;
    c.Name = new QLineEdit(page);
    c.Type = new QComboBox(page);
    c.Type->addItems(TypeNames(!results));
    c.Width = Spin(page, 0, 255);
    c.Decimals = Spin(page, 0, 10);
    c.Format = new QComboBox(page);
    c.Format->setMaxVisibleItems(16);
    c.Output = new QComboBox(page);
    c.Number = Spin(page, 0, 9999);
    form->addRow(Or(CapName, "Name"), c.Name);
    form->addRow(Or(CapType, "Type"), c.Type);
    auto* sizes = new QHBoxLayout;
    sizes->addWidget(c.Width);
    sizes->addWidget(new QLabel(Lang("decimal"), page));
    sizes->addWidget(c.Decimals);
    form->addRow(Or(CapWidth, "Width"), sizes);
    if (!results) {
        c.Group = new QLineEdit(page);
        form->addRow(Or(CapGroup, "Group"), c.Group);
    }
    form->addRow(Or(CapFormat, "Format"), c.Format);
    auto* output = new QHBoxLayout;
    output->addWidget(c.Output, 1);
    output->addWidget(c.Number);
    form->addRow(QStringLiteral("Выводить"), output);
    panel->addLayout(form);
    if (!results) {
        c.Sort = new QCheckBox(QStringLiteral("Предлагать для сортировки"), page);
        panel->addWidget(c.Sort);
        auto* align = new QHBoxLayout;
        c.Align = new QComboBox(page);
        c.Align->addItems({QStringLiteral("Влево"), QStringLiteral("По центру"), QStringLiteral("Вправо"),
                           QStringLiteral("В соответствии с типом")});
        c.VAlign = new QComboBox(page);
        c.VAlign->addItems({QStringLiteral("Вверх"), QStringLiteral("По центру"), QStringLiteral("Вниз")});
        align->addWidget(new QLabel(QStringLiteral("Горизонтальное"), page));
        align->addWidget(c.Align);
        align->addWidget(new QLabel(QStringLiteral("Вертикальное"), page));
        align->addWidget(c.VAlign);
        panel->addLayout(align);
        auto* checks = new QGridLayout;
        c.Sum = new QCheckBox(QStringLiteral("Суммировать"), page);
        c.SumPage = new QCheckBox(QStringLiteral("Суммировать итого на листе"), page);
        c.SumReport = new QCheckBox(QStringLiteral("Суммировать общий итог"), page);
        c.KeyGroup = new QCheckBox(QStringLiteral("Группировать"), page);
        c.KeyItog = new QCheckBox(QStringLiteral("Подбивать итоги"), page);
        checks->addWidget(c.Sum, 0, 0);
        checks->addWidget(c.SumPage, 1, 0);
        checks->addWidget(c.SumReport, 2, 0);
        checks->addWidget(c.KeyGroup, 0, 1);
        checks->addWidget(c.KeyItog, 1, 1);
        panel->addLayout(checks);
    } else {
        c.Sum = new QCheckBox(QStringLiteral("Суммировать общий итог"), page);
        panel->addWidget(c.Sum);
    }
    panel->addWidget(new QLabel(QStringLiteral("Алгоритм расчета:"), page));
    c.Formula = new TScriptPane(page);
    panel->addWidget(c.Formula, 1);
    h->addLayout(panel, 2);

    connect(c.List, &QListWidget::currentRowChanged, this, [this, results](int row) {
        if (filling_) return;
        ListOf(results).Selected = row;
        ShowColumn(results);
    });
    connect(c.Add, &QToolButton::clicked, this, [this, results] { AddColumn(results); });
    connect(c.Delete, &QToolButton::clicked, this, [this, results] { DeleteColumn(results); });
    connect(c.Up, &QToolButton::clicked, this, [this, results] { MoveColumn(results, true); });
    connect(c.Down, &QToolButton::clicked, this, [this, results] { MoveColumn(results, false); });
    connect(c.Name, &QLineEdit::textEdited, this, [this, results](const QString& t) {
        TInfoColumn* col = ListOf(results).Current();
        if (!col) return;
        col->Name = t;
        if (QListWidgetItem* item = PageOf(results).List->currentItem()) item->setText(t);
    });
    connect(c.Type, &QComboBox::activated, this, [this, results] { ColumnTypeChosen(results); });
    connect(c.Output, &QComboBox::activated, this, [this, results] { OutputChosen(results); });
    connect(c.Number, &QSpinBox::editingFinished, this, [this, results] { NumberLeft(results); });
    // Each field reaches the column when it is left (a type change shows a width that only leaving the width
    // stores).
    for (QSpinBox* s : {c.Width, c.Decimals})
        connect(s, &QSpinBox::editingFinished, this, [this, results, s] { ColumnFieldLeft(results, s); });
    if (c.Group)
        connect(c.Group, &QLineEdit::editingFinished, this, [this, results, &c] { ColumnFieldLeft(results, c.Group); });
    connect(c.Format, &QComboBox::activated, this, [this, results, &c] { ColumnFieldLeft(results, c.Format); });
    for (QCheckBox* b : {c.Sort, c.Sum, c.SumPage, c.SumReport, c.KeyGroup, c.KeyItog})
        if (b) connect(b, &QCheckBox::clicked, this, [this, results, b] { ColumnFieldLeft(results, b); });
    for (QComboBox* b : {c.Align, c.VAlign})
        if (b) connect(b, &QComboBox::activated, this, [this, results, b] { ColumnFieldLeft(results, b); });
    connect(c.Formula, &TScriptPane::TextChanged, this, [this, results] {
        if (filling_) return;
        if (TInfoColumn* col = ListOf(results).Current()) col->Formula = PageOf(results).Formula->Text();
    });
    return page;
}

// ================================================================================================ loading

bool TFormAdminReportInfo::Execute(const QString& alias, int folderId, const QString& mode) {
    Shell().HelpTopic = HelpTopic();
    try {
        model_.Load(dm_, alias, folderId, mode);
    } catch (const sql::Error& e) {
        ShowError(nullptr, e.Message());
        deleteLater();
        return false;
    }
    ShowAll();
    ShowInMain();
    NameEdit->setFocus();
    return true;
}

void TFormAdminReportInfo::ShowAll() {
    filling_ = true;
    const auto& m = model_;
    const TReportDefine& d = m.Define;
    TableCombo->clear();
    for (const designers::TTableChoice& t : m.Tables) TableCombo->addItem(t.Name, t.Alias);
    TableCombo->setCurrentIndex(TableCombo->findData(m.Table));
    NameEdit->setText(m.Name);
    OkButton->setEnabled(!m.Name.trimmed().isEmpty());
    KindCombo->setCurrentIndex(m.Kind);
    KindCombo->setEnabled(!m.IsEdit());
    ModeExecCombo->setCurrentIndex(m.ByItem ? 1 : 0);
    ModeExecCombo->setEnabled(m.Kind != 0);
    ReportCalcCombo->setCurrentIndex(m.Report ? 0 : 1);
    Icon->SetIndex(m.Ico);
    AliasEdit->setText(m.IsEdit() ? m.Row.Alias : QString());
    const bool isTemplate = m.Kind == 1;
    Pages->setTabVisible(1, !isTemplate);
    Month->setVisible(isTemplate);
    for (QCheckBox* c : {NumberSheets, NumberColumns, ShowDateTime}) c->setEnabled(!isTemplate);
    const int format = FormatCombo->findText(d.Format, Qt::MatchFixedString);
    FormatCombo->setCurrentIndex(format);
    RowsList->setValue(d.RowsList);
    RowsFirst->setValue(d.RowsFirst);
    TopMargin->setValue(d.TopMargin);
    LeftMargin->setValue(d.LeftMargin);
    BottomMargin->setValue(d.BottomMargin);
    RightMargin->setValue(d.RightMargin);
    (d.Orient == 1 ? Landscape : Portrait)->setChecked(true);
    NumberSheets->setChecked(d.NumList);
    NumberColumns->setChecked(d.NumColumns);
    ShowDateTime->setChecked(d.DateTime);
    ReadOnlyCheck->setChecked(d.ReadOnly);
    ItogList->setChecked(d.ItogList);
    ItogPage->setChecked(d.ItogPage);
    ItogSeparately->setChecked(d.ItogSeparately);
    HeadFirst->setChecked(d.HeadFirst);
    FootLast->setChecked(d.FootLast);
    NowDate->setChecked(d.NowDate);
    NowDateEnd->setChecked(d.NowDateEnd);
    DatePeriod->setChecked(d.DatePeriod);
    Month->setChecked(d.Month);
    FillCheckList(LibraryList, m.Libraries);
    FillCheckList(WindowList, m.Windows);
    FormDialogButton->setEnabled(m.IsEdit());
    BorderType->setCurrentIndex(d.BorderT);
    CellPadding->setValue(d.CellPadding);
    BorderWidth->setValue(d.BorderW);
    CellHS->setValue(d.CellHS);
    CellVS->setValue(d.CellVS);
    BorderHS->setValue(d.BorderHS);
    BorderVS->setValue(d.BorderVS);
    ProceduresScript->SetText(m.Procedures);
    ActiveScript->SetText(m.OnActive);
    BeforScript->SetText(m.Befor);
    InCycleScript->SetText(m.Formula);
    AfterScript->SetText(m.After);
    FilterScript->SetText(m.Conditions);
    filling_ = false;
    setWindowTitle(Lang("FormAdminReportInfo") + QStringLiteral(" \"") + m.Name + QLatin1Char('"'));
    ShowTemplates();
    ShowCycleTabs();
    MarkScriptTabs();
    FillParmList();
    FillColumnList(false);
    FillColumnList(true);
    LookList->setCurrentRow(0);
    ShowLook();
    RedrawSample();
    Pages->setCurrentIndex(0);
    ShowStatus();
}

void TFormAdminReportInfo::ShowCycleTabs() {
    const bool byItem = ModeExecCombo->currentIndex() == 1;
    LogicPages->setTabIcon(3, QIcon(ProgramIcon(byItem ? kItemIcon : kListIcon, 16)));
    const QString titles[3] = {Lang("BeforCycle"), Lang("InCycle"),
                               Lang("AfterCycle")};
    for (int i = 0; i < 3; ++i) LogicPages->setTabText(2 + i, byItem ? QString::number(i + 1) : titles[i]);
}

void TFormAdminReportInfo::MarkScriptTabs() {
    LogicPages->setTabIcon(0, model_.Procedures.trimmed().isEmpty() ? QIcon() : QIcon(ProgramIcon(kFilledIcon, 16)));
    LogicPages->setTabIcon(1, model_.OnActive.trimmed().isEmpty() ? QIcon() : QIcon(ProgramIcon(kFilledIcon, 16)));
}

void TFormAdminReportInfo::ShowTemplates() {
    for (int i = 0; i < 7; ++i) TemplateEdits[i]->setText(model_.Mask.*(kSlots[i].Name));
}

void TFormAdminReportInfo::PickTemplate(int slot) {
    const Slot& s = kSlots[slot];
    // The object browser on the templates, in pick mode: it offers the part's format only and answers through
    // TemplatePicked.
    Windows().Open(QLatin1String(winname::kAdminBrowser),
                   {{QStringLiteral("Kind"), QStringLiteral("template")},
                    {QStringLiteral("Locate"), model_.Mask.*(s.Sheet)},
                    {QStringLiteral("Caller"), QStringLiteral("FormAdminReportInfo")},
                    {QStringLiteral("Target"), QVariant::fromValue<QObject*>(this)},
                    {QStringLiteral("Part"), QLatin1String(s.Part)},
                    {QStringLiteral("Format"), QLatin1String(s.Format)}});
}

void TFormAdminReportInfo::TemplatePicked(const QString& part, const QString& format, const QString& name,
                                          const QString& alias) {
    for (const Slot& s : kSlots)
        if (part == QLatin1String(s.Part) && format == QLatin1String(s.Format)) {
            model_.Mask.*(s.Name) = name;
            model_.Mask.*(s.Sheet) = alias;
            ShowTemplates();
            return;
        }
}

void TFormAdminReportInfo::ClearTemplate(int slot) {
    model_.Mask.*(kSlots[slot].Name) = QString();
    model_.Mask.*(kSlots[slot].Sheet) = QString();
    ShowTemplates();
}

// ================================================================================================ parameters

void TFormAdminReportInfo::FillParmList() {
    filling_ = true;
    ParmList->clear();
    ParmList->addItems(model_.Parms.Names());
    ParmList->setCurrentRow(model_.Parms.Selected);
    filling_ = false;
    ShowParm();
}

void TFormAdminReportInfo::ShowParm() {
    filling_ = true;
    const TInfoParm* p = model_.Parms.Current();
    for (QWidget* w : std::initializer_list<QWidget*>{ParmName, ParmComment, ParmType, ParmWidth, ParmDecimals, ParmListEdit})
        w->setEnabled(p != nullptr);
    const int n = int(model_.Parms.Items.size());
    const int sel = model_.Parms.Selected;
    ParmUp->setEnabled(sel > 0);
    ParmDown->setEnabled(sel >= 0 && sel < n - 1);
    ParmDelete->setEnabled(p != nullptr);
    if (!p) {
        ParmName->clear();
        ParmComment->clear();
        ParmListEdit->clear();
        filling_ = false;
        return;
    }
    ParmName->setText(p->Name);
    ParmComment->setText(p->Msg);
    const QString type = designers::ShownType(p->Type, true);
    ParmType->setCurrentIndex(int(designers::ColumnTypes(true).indexOf(type)));
    ParmWidth->setValue(p->Len);
    ParmDecimals->setValue(p->Dec);
    ParmListEdit->setText(p->List);
    ParmDecimals->setEnabled(type == u"N");
    ParmListEdit->setEnabled(type == u"N" || type == u"C");
    filling_ = false;
}

void TFormAdminReportInfo::ParmFieldsLeft() {
    TInfoParm* p = model_.Parms.Current();
    if (!p || filling_) return;
    p->Name = ParmName->text();
    if (QListWidgetItem* item = ParmList->currentItem()) item->setText(p->Name);
    p->Msg = ParmComment->text();
    p->Type = designers::ColumnTypes(true).value(ParmType->currentIndex(), QStringLiteral("N"));
    p->Len = quint16(ParmWidth->value());
    const int dec = designers::LimitDecimals(ParmWidth->value(), ParmDecimals->value());
    p->Dec = quint16(dec);
    p->List = ParmListEdit->text();
    ShowParm();
}

void TFormAdminReportInfo::AddParm() {
    model_.Parms.Add();
    FillParmList();
}

void TFormAdminReportInfo::DeleteParm() {
    model_.Parms.Delete();
    FillParmList();
}

void TFormAdminReportInfo::MoveParm(bool up) {
    model_.Parms.Move(up);
    FillParmList();
}

// ================================================================================================ columns

void TFormAdminReportInfo::FillColumnList(bool results) {
    ColumnPage& c = PageOf(results);
    filling_ = true;
    c.List->clear();
    c.List->addItems(ListOf(results).Names());
    c.List->setCurrentRow(ListOf(results).Selected);
    filling_ = false;
    ShowColumn(results);
}

void TFormAdminReportInfo::ShowColumn(bool results) {
    ColumnPage& c = PageOf(results);
    TColumnList& list = ListOf(results);
    const TInfoColumn* col = list.Current();
    filling_ = true;
    for (QWidget* w : std::initializer_list<QWidget*>{c.Name, c.Group, c.Type, c.Width, c.Decimals, c.Delete, c.Formula,
                                                      c.Format, c.Output, c.Sort, c.Align, c.VAlign, c.KeyGroup,
                                                      c.KeyItog})
        if (w) w->setEnabled(col != nullptr);
    c.Up->setEnabled(list.MayMoveUp());
    c.Down->setEnabled(list.MayMoveDown());
    if (!col) {
        c.Name->clear();
        if (c.Group) c.Group->clear();
        c.Width->clear();
        c.Decimals->clear();
        c.Formula->SetText(QString());
        for (QCheckBox* b : {c.Sum, c.SumPage, c.SumReport})
            if (b) b->setEnabled(false);
        c.Number->setEnabled(false);
        filling_ = false;
        ShowStatus();
        return;
    }
    const QString type = designers::ShownType(col->Type, results);
    c.Name->setText(col->Name);
    if (c.Group) c.Group->setText(col->Group);
    c.Type->setCurrentIndex(int(designers::ColumnTypes(results).indexOf(type)));
    c.Output->clear();
    c.Output->addItems(designers::OutputChoices(type, results));
    c.Width->setValue(col->Len);
    c.Width->setEnabled(designers::TypeLook(type).LenEnabled);
    c.Decimals->setEnabled(type == u"N");
    c.Decimals->setValue(type == u"N" ? col->Dec : 0);
    c.Formula->SetText(col->Formula.trimmed());
    if (c.Sort) c.Sort->setChecked(col->Sort == 1);
    if (c.Align) c.Align->setCurrentIndex(col->Align);
    if (c.VAlign) c.VAlign->setCurrentIndex(col->VAlign);
    if (c.KeyGroup) c.KeyGroup->setChecked(col->KeyGroup == 1);
    if (c.KeyItog) c.KeyItog->setChecked(col->KeyItog == 1);
    c.Sum->setChecked(col->Sum == 1);
    if (c.SumPage) c.SumPage->setChecked(col->SumPage == 1);
    if (c.SumReport) c.SumReport->setChecked(col->SumReport == 1);
    for (QCheckBox* b : {c.Sum, c.SumPage, c.SumReport})
        if (b) b->setEnabled(type == u"N");
    c.Format->clear();
    c.Format->addItems(designers::FillFormatList(type, tdt::Today()));
    c.Format->setCurrentIndex(col->Format < c.Format->count() ? col->Format : -1);
    const Output out = designers::OutputOf(*col);
    const auto kinds = designers::OutputKinds(type, results);
    const auto at = std::find(kinds.begin(), kinds.end(), out);
    c.Output->setCurrentIndex(at == kinds.end() ? 0 : int(at - kinds.begin()));
    c.Number->setValue(designers::OutputNumber(*col));
    c.Number->setEnabled(out != Output::Result);
    filling_ = false;
    ShowStatus();
}

void TFormAdminReportInfo::ColumnTypeChosen(bool results) {
    ColumnPage& c = PageOf(results);
    TInfoColumn* col = ListOf(results).Current();
    if (!col) return;
    const QString type = designers::ColumnTypes(results).value(c.Type->currentIndex(), QStringLiteral("N"));
    col->Type = type;
    const designers::TTypeLook look = designers::TypeLook(type);
    filling_ = true;
    c.Width->setValue(look.Len);
    c.Width->setEnabled(look.LenEnabled);
    c.Decimals->setValue(0);
    c.Decimals->setEnabled(look.DecEnabled);
    for (QCheckBox* b : {c.Sum, c.SumPage, c.SumReport})
        if (b) b->setEnabled(type == u"N");
    c.Output->clear();
    c.Output->addItems(designers::OutputChoices(type, results));
    c.Output->setCurrentIndex(0);
    c.Number->setEnabled(type == u"G");
    c.Format->clear();
    c.Format->addItems(designers::FillFormatList(type, tdt::Today()));
    filling_ = false;
}

void TFormAdminReportInfo::OutputChosen(bool results) {
    ColumnPage& c = PageOf(results);
    const auto kinds = designers::OutputKinds(designers::ShownType(c.Type->currentIndex() >= 0
                                                                        ? designers::ColumnTypes(results)[c.Type->currentIndex()]
                                                                        : QStringLiteral("N"),
                                                                    results),
                                              results);
    const int i = c.Output->currentIndex();
    const Output out = i >= 0 && i < int(kinds.size()) ? kinds[std::size_t(i)] : Output::Result;
    if (out == Output::Result) c.Number->setValue(0);
    c.Number->setEnabled(out != Output::Result);
    NumberLeft(results);
}

void TFormAdminReportInfo::NumberLeft(bool results) {
    ColumnPage& c = PageOf(results);
    TInfoColumn* col = ListOf(results).Current();
    if (!col || filling_) return;
    const QString type = designers::ColumnTypes(results).value(c.Type->currentIndex(), QStringLiteral("N"));
    const auto kinds = designers::OutputKinds(type, results);
    const int i = c.Output->currentIndex();
    const Output out = i >= 0 && i < int(kinds.size()) ? kinds[std::size_t(i)] : Output::Result;
    designers::StoreOutput(*col, out, c.Number->value());
}

void TFormAdminReportInfo::ColumnFieldLeft(bool results, QObject* field) {
    ColumnPage& c = PageOf(results);
    TInfoColumn* col = ListOf(results).Current();
    if (!col || filling_) return;
    const auto flag = [](QCheckBox* b) { return quint16(b->isChecked() ? 1 : 0); };
    if (field == c.Width) {
        col->Len = quint16(c.Width->value());
    } else if (field == c.Decimals) {
        int dec = c.Decimals->value();
        if (results) {
            // A result's decimals leave room for the integer part and the point.
            dec = designers::LimitDecimals(c.Width->value(), dec);
            filling_ = true;
            c.Decimals->setValue(dec);
            filling_ = false;
        }
        col->Dec = quint16(dec);
    } else if (field == c.Group) {
        col->Group = c.Group->text();
    } else if (field == c.Format) {
        if (c.Format->currentIndex() >= 0) col->Format = quint16(c.Format->currentIndex());
    } else if (field == c.Sort) {
        col->Sort = flag(c.Sort);
    } else if (field == c.Align) {
        if (c.Align->currentIndex() >= 0) col->Align = c.Align->currentIndex();
    } else if (field == c.VAlign) {
        if (c.VAlign->currentIndex() >= 0) col->VAlign = c.VAlign->currentIndex();
    } else if (field == c.Sum) {
        col->Sum = flag(c.Sum);
    } else if (field == c.SumPage) {
        col->SumPage = flag(c.SumPage);
    } else if (field == c.SumReport) {
        col->SumReport = flag(c.SumReport);
    } else if (field == c.KeyGroup) {
        col->KeyGroup = flag(c.KeyGroup);
    } else if (field == c.KeyItog) {
        col->KeyItog = flag(c.KeyItog);
    }
}

void TFormAdminReportInfo::AddColumn(bool results) {
    ColumnPage& c = PageOf(results);
    c.List->setFocus();
    ListOf(results).Add();
    FillColumnList(results);
}

void TFormAdminReportInfo::DeleteColumn(bool results) {
    ListOf(results).Delete();
    FillColumnList(results);
}

void TFormAdminReportInfo::MoveColumn(bool results, bool up) {
    ListOf(results).Move(up);
    FillColumnList(results);
}

// ================================================================================================ table look

void TFormAdminReportInfo::DefineEdited(const std::function<void(TReportDefine&)>& edit, bool redraw) {
    if (filling_) return;
    edit(model_.Define);
    if (redraw) RedrawSample();
}

void TFormAdminReportInfo::ShowLook() { FillButton->setEnabled(designers::LookHasFill(LookList->currentRow())); }

void TFormAdminReportInfo::FontClick() {
    const int entry = LookList->currentRow();
    if (entry < 0) return;
    TLookFont f = designers::LookFont(model_.Define, entry);
    if (!PickFont || !PickFont(f)) return;
    designers::SetLookFont(model_.Define, entry, f);
    RedrawSample();
}

void TFormAdminReportInfo::FillClick() {
    const int entry = LookList->currentRow();
    if (!designers::LookHasFill(entry)) return;
    int color = designers::LookFill(model_.Define, entry);
    if (!PickColor || !PickColor(color)) return;
    designers::SetLookFill(model_.Define, entry, color);
    RedrawSample();
}

void TFormAdminReportInfo::RedrawSample() {
    designers::DrawTablePreview(model_.Define, *preview_, FormatDateTime(QStringLiteral("dd.mm.yyyy hh:nn"), tdt::Now()));
}

// ================================================================================================ status, keys

void TFormAdminReportInfo::ShowStatus() {
    const int page = Pages->currentIndex();
    if (page == 6 || page == 7) {
        const TColumnList& list = ListOf(page == 7);
        StatusTitle->setText(list.StatusTitle());
        StatusInfo->setText(list.StatusCounter());
    } else {
        StatusTitle->clear();
        StatusInfo->clear();
    }
}

void TFormAdminReportInfo::ShowCaret(TScriptPane* pane) { StatusInfo->setText(pane->CaretText()); }

bool TFormAdminReportInfo::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Insert || key == Qt::Key_Delete) {
            const bool add = key == Qt::Key_Insert;
            if (watched == Cols.List || watched == Res.List) {
                const bool results = watched == Res.List;
                add ? AddColumn(results) : DeleteColumn(results);
                return true;
            }
            if (watched == ParmList) {
                add ? AddParm() : DeleteParm();
                return true;
            }
        }
    }
    return TWorkWindow::eventFilter(watched, event);
}

// ================================================================================================ save, dialog

bool TFormAdminReportInfo::SaveClick() {
    if (!model_.Save(dm_)) {
        NameEdit->setFocus();
        return false;
    }
    CloseWindow();
    return true;
}

bool TFormAdminReportInfo::FormDialogClick() {
    if (!model_.IsEdit()) return false;
    return Windows().Open(QLatin1String(winname::kFormDesigner), {{QStringLiteral("Kind"), QStringLiteral("report")},
                                                                   {QStringLiteral("Caption"), windowTitle()},
                                                                   {QStringLiteral("Table"), model_.Table},
                                                                   {QStringLiteral("Alias"), model_.Alias},
                                                                   {QStringLiteral("Mode"), QStringLiteral("e")}});
}

// ================================================================================================ registration

void RegisterReportDesigner(WindowFactory& factory, TDMform& dm) {
    factory.Register(QLatin1String(winname::kReportDesigner), [&dm](const QVariantMap& args) {
        // Report definitions are shared by every user of the base: only administrators change them.
        if (dm.AuthorLevel > 1) {
            ShowError(nullptr, Lang("NoAuthority"));
            return false;
        }
        return (new TFormAdminReportInfo(dm))
            ->Execute(args.value(QStringLiteral("Alias")).toString(), args.value(QStringLiteral("FolderId"), -1).toInt(),
                      args.value(QStringLiteral("Mode"), QStringLiteral("e")).toString());
    });
    designers::TOpenSource source;
    source.Title = QStringLiteral("Редактор отчетов");
    source.Sql = {QStringLiteral("select `id`, `alias`, `name`, `comment` from `reports`"),
                QStringLiteral("where `isfolder`<>1 and `is_template`=0"), QStringLiteral("order by `name`")};
    source.NewCaption = QStringLiteral("Новый");
    // As in the object browser, a new report starts from the chosen one (its texts and dialog).
    source.NewFromRow = true;
    source.Target = QLatin1String(winname::kReportDesigner);
    source.Args = [](const QString& mode, const designers::TOpenRow& row) {
        return QVariantMap{{QStringLiteral("Alias"), row.Alias}, {QStringLiteral("Mode"), mode}};
    };
    designers::RegisterOpenCommand(factory, dm, QLatin1String(winname::kOpenReportDefs), source);
}

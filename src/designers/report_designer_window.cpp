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

using designers::TColumnList;
using designers::TLookFont;
using reportui::CaptionOr;
using reportui::SpinBox;
using reportui::ToolButton;

namespace {

constexpr int kListIcon = 96;
constexpr int kItemIcon = 95;
constexpr int kFilledIcon = 104;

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
    pages_ = new QTabWidget(this);
    pages_->setObjectName(QStringLiteral("pages"));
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
    connect(helpButton_, &QPushButton::clicked, this, [] { ShowHelpTopic(Shell().HelpTopic); });
    connect(closeButton_, &QPushButton::clicked, this, [this] { CloseWindow(); });
    connect(pages_, &QTabWidget::currentChanged, this, [this](int page) {
        ShowStatus();
        // On Columns and Results the list takes the focus, so Ins and Del act on it at once.
        if (TReportColumnEditor* editor = ColumnEditorOnPage(page); editor && !filling_) editor->FocusList();
    });

    for (TScriptPane* p : {proceduresScript_, activeScript_, beforScript_, inCycleScript_, afterScript_, filterScript_,
                           columns_->Formula(), results_->Formula()})
        connect(p->Editor(), &QPlainTextEdit::cursorPositionChanged, this, [this, p] {
            if (p->Editor()->hasFocus()) ShowCaret(p);
        });
    parmList_->installEventFilter(this);
    for (TReportColumnEditor* e : {static_cast<TReportColumnEditor*>(columns_), static_cast<TReportColumnEditor*>(results_)})
        connect(e, &TReportColumnEditor::ColumnShown, this, [this] { ShowStatus(); });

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
    connect(nameEdit_, &QLineEdit::textChanged, this, [this](const QString& t) {
        model_.Name = t;
        okButton_->setEnabled(!t.trimmed().isEmpty());
    });
    connect(kindCombo_, &QComboBox::activated, this, [this](int kind) {
        model_.Kind = kind;
        modeExecCombo_->setEnabled(kind == 1);
    });
    connect(tableCombo_, &QComboBox::activated, this,
            [this](int i) { model_.Table = tableCombo_->itemData(i).toString(); });
    connect(modeExecCombo_, &QComboBox::activated, this, [this](int i) {
        model_.ByItem = i == 1;
        ShowCycleTabs();
    });
    return box;
}

QWidget* TFormAdminReportInfo::BuildPage() {
    auto* page = new QWidget(this);
    auto* h = new QHBoxLayout(page);
    auto* left = new QFormLayout;
    reportCalcCombo_ = new QComboBox(page);
    reportCalcCombo_->addItems({Lang("Report"), Lang("Calculation")});
    icon_ = new TIconCombo(page);
    aliasEdit_ = new QLineEdit(page);
    aliasEdit_->setReadOnly(true);
    formatCombo_ = new QComboBox(page);
    formatCombo_->addItems({QStringLiteral("Default"), QStringLiteral("Word"), QStringLiteral("Excel")});
    rowsList_ = SpinBox(page, 0, 999999);
    rowsFirst_ = SpinBox(page, 0, 999999);
    left->addRow(Lang("View"), reportCalcCombo_);
    left->addRow(Lang("Icon"), icon_);
    left->addRow(CaptionOr(CapAlias, "Alias"), aliasEdit_);
    left->addRow(CaptionOr(CapFormat, "Format"), formatCombo_);
    left->addRow(Lang("RowsList"), rowsList_);
    left->addRow(Lang("RowsFirst"), rowsFirst_);
    auto* margins = new QGroupBox(Lang("Margins"), page);
    auto* mg = new QGridLayout(margins);
    topMargin_ = SpinBox(margins, 0, 999999);
    leftMargin_ = SpinBox(margins, 0, 999999);
    bottomMargin_ = SpinBox(margins, 0, 999999);
    rightMargin_ = SpinBox(margins, 0, 999999);
    mg->addWidget(new QLabel(Lang("Top"), margins), 0, 0);
    mg->addWidget(topMargin_, 0, 1);
    mg->addWidget(new QLabel(Lang("Left"), margins), 0, 2);
    mg->addWidget(leftMargin_, 0, 3);
    mg->addWidget(new QLabel(Lang("Bottom"), margins), 1, 0);
    mg->addWidget(bottomMargin_, 1, 1);
    mg->addWidget(new QLabel(Lang("Right"), margins), 1, 2);
    mg->addWidget(rightMargin_, 1, 3);
    left->addRow(margins);
    auto* orient = new QGroupBox(Lang("Orientation"), page);
    auto* ol = new QHBoxLayout(orient);
    portrait_ = new QRadioButton(Lang("Portrait"), orient);
    landscape_ = new QRadioButton(Lang("Landscape"), orient);
    ol->addWidget(portrait_);
    ol->addWidget(landscape_);
    left->addRow(orient);
    formDialogButton_ = new QPushButton(Lang("FormDialog"), page);
    formDialogButton_->setObjectName(QStringLiteral("formDialog"));
    left->addRow(formDialogButton_);
    h->addLayout(left, 1);

    auto* middle = new QVBoxLayout;
    const auto check = [page](const QString& text) { return new QCheckBox(text, page); };
    auto* flags = new QGroupBox(page);
    auto* fl = new QVBoxLayout(flags);
    numberSheets_ = check(Lang("NumberSheets"));
    numberColumns_ = check(Lang("NumberColumns"));
    showDateTime_ = check(Lang("ShowDateTime"));
    readOnlyCheck_ = check(Lang("ReadOnly"));
    for (QCheckBox* c : {numberSheets_, numberColumns_, showDateTime_, readOnlyCheck_}) fl->addWidget(c);
    middle->addWidget(flags);
    auto* results = new QGroupBox(Lang("Results"), page);
    auto* rl = new QVBoxLayout(results);
    itogList_ = check(QStringLiteral("Выдавать итоговый лист"));
    itogPage_ = check(QStringLiteral("Выводить строку ИТОГО"));
    itogSeparately_ = check(QStringLiteral("Итоги на отдельном листе"));
    for (QCheckBox* c : {itogList_, itogPage_, itogSeparately_}) rl->addWidget(c);
    middle->addWidget(results);
    auto* options = new QGroupBox(Lang("Options"), page);
    auto* opl = new QVBoxLayout(options);
    headFirst_ = check(QStringLiteral("Заголовок только на первом листе"));
    footLast_ = check(QStringLiteral("Подвал только на последнем листе"));
    nowDate_ = check(QStringLiteral("Интервал дат - текущая дата"));
    datePeriod_ = check(QStringLiteral("Запрашивать интервал дат"));
    month_ = check(QStringLiteral("Выполнять помесячно"));
    nowDateEnd_ = check(QStringLiteral("Дата окончания - текущая дата"));
    for (QCheckBox* c : {headFirst_, footLast_, nowDate_, datePeriod_, month_, nowDateEnd_}) opl->addWidget(c);
    middle->addWidget(options);
    middle->addStretch(1);
    h->addLayout(middle, 1);

    auto* right = new QVBoxLayout;
    right->addWidget(new QLabel(Lang("Procedures:"), page));
    libraryList_ = new QListWidget(page);
    libraryList_->setObjectName(QStringLiteral("libraries"));
    right->addWidget(libraryList_, 1);
    h->addLayout(right, 1);

    connect(reportCalcCombo_, &QComboBox::activated, this, [this](int i) { model_.Report = i == 0; });
    connect(icon_, &TIconCombo::IndexChanged, this, [this](int i) { model_.Ico = i; });
    connect(formatCombo_, &QComboBox::activated, this,
            [this](int i) { DefineEdited([&](TReportDefine& d) { d.Format = formatCombo_->itemText(i); }, false); });
    const auto spin = [this](QSpinBox* s, int TReportDefine::*field, bool redraw) {
        connect(s, &QSpinBox::valueChanged, this,
                [this, field, redraw](int v) { DefineEdited([&](TReportDefine& d) { d.*field = v; }, redraw); });
    };
    spin(rowsList_, &TReportDefine::RowsList, false);
    spin(rowsFirst_, &TReportDefine::RowsFirst, false);
    spin(topMargin_, &TReportDefine::TopMargin, true);
    spin(leftMargin_, &TReportDefine::LeftMargin, true);
    spin(bottomMargin_, &TReportDefine::BottomMargin, true);
    spin(rightMargin_, &TReportDefine::RightMargin, true);
    connect(landscape_, &QRadioButton::toggled, this,
            [this](bool on) { DefineEdited([&](TReportDefine& d) { d.Orient = on ? 1 : 0; }, true); });
    const auto flag = [this](QCheckBox* c, bool TReportDefine::*field, bool redraw) {
        connect(c, &QCheckBox::toggled, this,
                [this, field, redraw](bool on) { DefineEdited([&](TReportDefine& d) { d.*field = on; }, redraw); });
    };
    flag(numberSheets_, &TReportDefine::NumList, true);
    flag(numberColumns_, &TReportDefine::NumColumns, true);
    flag(showDateTime_, &TReportDefine::DateTime, true);
    flag(readOnlyCheck_, &TReportDefine::ReadOnly, false);
    flag(itogList_, &TReportDefine::ItogList, false);
    flag(itogPage_, &TReportDefine::ItogPage, false);
    flag(itogSeparately_, &TReportDefine::ItogSeparately, false);
    flag(headFirst_, &TReportDefine::HeadFirst, false);
    flag(footLast_, &TReportDefine::FootLast, false);
    flag(nowDate_, &TReportDefine::NowDate, false);
    flag(nowDateEnd_, &TReportDefine::NowDateEnd, false);
    flag(datePeriod_, &TReportDefine::DatePeriod, false);
    flag(month_, &TReportDefine::Month, false);
    connect(libraryList_, &QListWidget::itemChanged, this, [this](QListWidgetItem* item) {
        const int row = libraryList_->row(item);
        if (!filling_ && row >= 0 && row < int(model_.Libraries.size()))
            model_.Libraries[std::size_t(row)].Checked = item->checkState() == Qt::Checked;
    });
    connect(formDialogButton_, &QPushButton::clicked, this, [this] { FormDialogClick(); });
    return page;
}

QWidget* TFormAdminReportInfo::BuildTable() {
    auto* page = new QWidget(this);
    auto* h = new QHBoxLayout(page);
    auto* left = new QFormLayout;
    borderType_ = new QComboBox(page);
    borderType_->addItems({QStringLiteral("Выпуклая"), QStringLiteral("Вдавленная"), QStringLiteral("Плоская"),
                          QStringLiteral("Выпуклая цветная"), QStringLiteral("Вдавленная цветная")});
    cellPadding_ = SpinBox(page, 0, 100);
    borderWidth_ = SpinBox(page, 0, 100);
    cellHS_ = SpinBox(page, -1, 100);
    cellVS_ = SpinBox(page, -1, 100);
    borderHS_ = SpinBox(page, -1, 100);
    borderVS_ = SpinBox(page, -1, 100);
    left->addRow(QStringLiteral("Тип рамки"), borderType_);
    left->addRow(QStringLiteral("Поля ячеек"), cellPadding_);
    left->addRow(QStringLiteral("Толщина линий"), borderWidth_);
    auto* cells = new QGroupBox(QStringLiteral("Интервалы между ячейками"), page);
    auto* cl = new QFormLayout(cells);
    cl->addRow(QStringLiteral("Горизонтальный"), cellHS_);
    cl->addRow(QStringLiteral("Вертикальный"), cellVS_);
    left->addRow(cells);
    auto* frame = new QGroupBox(QStringLiteral("Интервалы между рамкой таблицы и ячейками"), page);
    auto* frl = new QFormLayout(frame);
    frl->addRow(QStringLiteral("Горизонтальный"), borderHS_);
    frl->addRow(QStringLiteral("Вертикальный"), borderVS_);
    left->addRow(frame);
    lookList_ = new QListWidget(page);
    lookList_->setObjectName(QStringLiteral("lookList"));
    lookList_->addItems(designers::LookEntries());
    lookList_->setMaximumHeight(140);
    left->addRow(lookList_);
    auto* buttons = new QHBoxLayout;
    fontButton_ = new QPushButton(QStringLiteral("Шрифт...."), page);
    fillButton_ = new QPushButton(QStringLiteral("Фон..."), page);
    buttons->addWidget(fontButton_);
    buttons->addWidget(fillButton_);
    left->addRow(buttons);
    h->addLayout(left);
    sample_ = new QTextEdit(page);
    sample_->setObjectName(QStringLiteral("sample"));
    sample_->setReadOnly(true);
    h->addWidget(sample_, 1);

    connect(borderType_, &QComboBox::activated, this,
            [this](int i) { DefineEdited([&](TReportDefine& d) { d.BorderT = i; }, true); });
    const auto spin = [this](QSpinBox* s, int TReportDefine::*field) {
        connect(s, &QSpinBox::valueChanged, this,
                [this, field](int v) { DefineEdited([&](TReportDefine& d) { d.*field = v; }, true); });
    };
    spin(cellPadding_, &TReportDefine::CellPadding);
    spin(borderWidth_, &TReportDefine::BorderW);
    spin(cellHS_, &TReportDefine::CellHS);
    spin(cellVS_, &TReportDefine::CellVS);
    spin(borderHS_, &TReportDefine::BorderHS);
    spin(borderVS_, &TReportDefine::BorderVS);
    connect(lookList_, &QListWidget::currentRowChanged, this, [this] { ShowLook(); });
    connect(fontButton_, &QPushButton::clicked, this, [this] { FontClick(); });
    connect(fillButton_, &QPushButton::clicked, this, [this] { FillClick(); });
    return page;
}

QWidget* TFormAdminReportInfo::BuildTemplate() {
    auto* page = new QWidget(this);
    auto* grid = new QGridLayout(page);
    for (int i = 0; i < 7; ++i) {
        const Slot& s = kSlots[i];
        auto* l = new QLabel(s.Label[0] == '@' ? (i == 2 ? Lang("Information") : Lang("Sum")) : QString::fromUtf8(s.Label), page);
        if (i >= 5) l->setText(QStringLiteral("Excel: ") + (i == 5 ? Lang("Information") : Lang("Sum")));
        templateEdits_[i] = new QLineEdit(page);
        templateEdits_[i]->setReadOnly(true);
        templatePicks_[i] = ToolButton(page, QStringLiteral("..."));
        templateClears_[i] = ToolButton(page, QStringLiteral("X"));
        for (QWidget* w : std::initializer_list<QWidget*>{l, templateEdits_[i], templatePicks_[i], templateClears_[i]})
            w->setEnabled(s.Enabled);
        grid->addWidget(l, i, 0);
        grid->addWidget(templateEdits_[i], i, 1);
        grid->addWidget(templatePicks_[i], i, 2);
        grid->addWidget(templateClears_[i], i, 3);
        connect(templatePicks_[i], &QToolButton::clicked, this, [this, i] { PickTemplate(i); });
        connect(templateClears_[i], &QToolButton::clicked, this, [this, i] { ClearTemplate(i); });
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
    parmUp_ = ToolButton(page, Lang("Up"));
    parmDown_ = ToolButton(page, Lang("Down"));
    parmAdd_ = ToolButton(page, Lang("Add"));
    parmDelete_ = ToolButton(page, Lang("Delete"));
    for (QToolButton* b : {parmAdd_, parmDelete_, parmUp_, parmDown_}) tools->addWidget(b);
    tools->addStretch(1);
    left->addLayout(tools);
    parmList_ = new QListWidget(page);
    parmList_->setObjectName(QStringLiteral("parms"));
    left->addWidget(parmList_, 1);
    h->addLayout(left, 1);
    auto* panel = new QFormLayout;
    parmName_ = new QLineEdit(page);
    parmComment_ = new QLineEdit(page);
    parmType_ = new QComboBox(page);
    parmType_->addItems(designers::ColumnTypeNames(true));
    parmWidth_ = SpinBox(page, 1, 255);
    parmDecimals_ = SpinBox(page, 0, 10);
    parmListEdit_ = new QLineEdit(page);
    panel->addRow(CaptionOr(CapName, "Name"), parmName_);
    panel->addRow(CaptionOr(CapComment, "Comment"), parmComment_);
    panel->addRow(CaptionOr(CapType, "Type"), parmType_);
    panel->addRow(CaptionOr(CapWidth, "Width"), parmWidth_);
    panel->addRow(Lang("decimal"), parmDecimals_);
    panel->addRow(CaptionOr(CapList, "List"), parmListEdit_);
    h->addLayout(panel, 1);
    auto* right = new QVBoxLayout;
    right->addWidget(new QLabel(Lang("InterfaceWindows:"), page));
    windowList_ = new QListWidget(page);
    windowList_->setObjectName(QStringLiteral("windows"));
    right->addWidget(windowList_, 1);
    h->addLayout(right, 1);

    connect(parmList_, &QListWidget::currentRowChanged, this, [this](int row) {
        if (filling_) return;
        model_.Parms.Selected = row;
        ShowParm();
    });
    connect(parmAdd_, &QToolButton::clicked, this, [this] { AddParm(); });
    connect(parmDelete_, &QToolButton::clicked, this, [this] { DeleteParm(); });
    connect(parmUp_, &QToolButton::clicked, this, [this] { MoveParm(true); });
    connect(parmDown_, &QToolButton::clicked, this, [this] { MoveParm(false); });
    for (QLineEdit* e : {parmName_, parmComment_, parmListEdit_})
        connect(e, &QLineEdit::editingFinished, this, [this] { ParmFieldsLeft(); });
    for (QSpinBox* s : {parmWidth_, parmDecimals_})
        connect(s, &QSpinBox::editingFinished, this, [this] { ParmFieldsLeft(); });
    connect(parmType_, &QComboBox::activated, this, [this] { ParmFieldsLeft(); });
    connect(windowList_, &QListWidget::itemChanged, this, [this](QListWidgetItem* item) {
        const int row = windowList_->row(item);
        if (!filling_ && row >= 0 && row < int(model_.Windows.size()))
            model_.Windows[std::size_t(row)].Checked = item->checkState() == Qt::Checked;
    });
    return page;
}

QWidget* TFormAdminReportInfo::BuildLogic() {
    logicPages_ = new QTabWidget(this);
    logicPages_->setObjectName(QStringLiteral("logicPages"));
    proceduresScript_ = new TScriptPane(logicPages_);
    activeScript_ = new TScriptPane(logicPages_);
    beforScript_ = new TScriptPane(logicPages_);
    inCycleScript_ = new TScriptPane(logicPages_);
    afterScript_ = new TScriptPane(logicPages_);
    logicPages_->addTab(proceduresScript_, Lang("Procedures"));
    logicPages_->addTab(activeScript_, Lang("ActivationForm"));
    logicPages_->addTab(beforScript_, Lang("BeforCycle"));
    logicPages_->addTab(inCycleScript_, Lang("InCycle"));
    logicPages_->addTab(afterScript_, Lang("AfterCycle"));
    const auto script = [this](TScriptPane* p, QString designers::TReportDesignerModel::*field) {
        connect(p, &TScriptPane::TextChanged, this, [this, p, field] {
            if (filling_) return;
            model_.*field = p->Text();
            MarkScriptTabs();
        });
    };
    script(proceduresScript_, &designers::TReportDesignerModel::Procedures);
    script(activeScript_, &designers::TReportDesignerModel::OnActive);
    script(beforScript_, &designers::TReportDesignerModel::Befor);
    script(inCycleScript_, &designers::TReportDesignerModel::Formula);
    script(afterScript_, &designers::TReportDesignerModel::After);
    connect(logicPages_, &QTabWidget::currentChanged, this, [this] {
        if (auto* p = qobject_cast<TScriptPane*>(logicPages_->currentWidget())) ShowCaret(p);
    });
    return logicPages_;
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
    nameEdit_->setFocus();
    return true;
}

void TFormAdminReportInfo::ShowAll() {
    filling_ = true;
    const auto& m = model_;
    const TReportDefine& d = m.Define;
    tableCombo_->clear();
    for (const designers::TTableChoice& t : m.Tables) tableCombo_->addItem(t.Name, t.Alias);
    tableCombo_->setCurrentIndex(tableCombo_->findData(m.Table));
    nameEdit_->setText(m.Name);
    okButton_->setEnabled(!m.Name.trimmed().isEmpty());
    kindCombo_->setCurrentIndex(m.Kind);
    kindCombo_->setEnabled(!m.IsEdit());
    modeExecCombo_->setCurrentIndex(m.ByItem ? 1 : 0);
    modeExecCombo_->setEnabled(m.Kind != 0);
    reportCalcCombo_->setCurrentIndex(m.Report ? 0 : 1);
    icon_->SetIndex(m.Ico);
    aliasEdit_->setText(m.IsEdit() ? m.Row.Alias : QString());
    const bool isTemplate = m.Kind == 1;
    pages_->setTabVisible(1, !isTemplate);
    month_->setVisible(isTemplate);
    for (QCheckBox* c : {numberSheets_, numberColumns_, showDateTime_}) c->setEnabled(!isTemplate);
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
    FillCheckList(libraryList_, m.Libraries);
    FillCheckList(windowList_, m.Windows);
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
    filling_ = false;
    setWindowTitle(Lang("FormAdminReportInfo") + QStringLiteral(" \"") + m.Name + QLatin1Char('"'));
    ShowTemplates();
    ShowCycleTabs();
    MarkScriptTabs();
    FillParmList();
    columns_->FillList();
    results_->FillList();
    lookList_->setCurrentRow(0);
    ShowLook();
    RedrawSample();
    pages_->setCurrentIndex(0);
    ShowStatus();
}

void TFormAdminReportInfo::ShowCycleTabs() {
    const bool byItem = modeExecCombo_->currentIndex() == 1;
    logicPages_->setTabIcon(3, QIcon(ProgramIcon(byItem ? kItemIcon : kListIcon, 16)));
    const QString titles[3] = {Lang("BeforCycle"), Lang("InCycle"),
                               Lang("AfterCycle")};
    for (int i = 0; i < 3; ++i) logicPages_->setTabText(2 + i, byItem ? QString::number(i + 1) : titles[i]);
}

void TFormAdminReportInfo::MarkScriptTabs() {
    logicPages_->setTabIcon(0, model_.Procedures.trimmed().isEmpty() ? QIcon() : QIcon(ProgramIcon(kFilledIcon, 16)));
    logicPages_->setTabIcon(1, model_.OnActive.trimmed().isEmpty() ? QIcon() : QIcon(ProgramIcon(kFilledIcon, 16)));
}

void TFormAdminReportInfo::ShowTemplates() {
    for (int i = 0; i < 7; ++i) templateEdits_[i]->setText(model_.Mask.*(kSlots[i].Name));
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
    parmList_->clear();
    parmList_->addItems(model_.Parms.Names());
    parmList_->setCurrentRow(model_.Parms.Selected);
    filling_ = false;
    ShowParm();
}

void TFormAdminReportInfo::ShowParm() {
    filling_ = true;
    const TInfoParm* p = model_.Parms.Current();
    for (QWidget* w : std::initializer_list<QWidget*>{parmName_, parmComment_, parmType_, parmWidth_, parmDecimals_, parmListEdit_})
        w->setEnabled(p != nullptr);
    const int n = int(model_.Parms.Items.size());
    const int sel = model_.Parms.Selected;
    parmUp_->setEnabled(sel > 0);
    parmDown_->setEnabled(sel >= 0 && sel < n - 1);
    parmDelete_->setEnabled(p != nullptr);
    if (!p) {
        parmName_->clear();
        parmComment_->clear();
        parmListEdit_->clear();
        filling_ = false;
        return;
    }
    parmName_->setText(p->Name);
    parmComment_->setText(p->Msg);
    const QString type = designers::ShownType(p->Type, true);
    parmType_->setCurrentIndex(int(designers::ColumnTypes(true).indexOf(type)));
    parmWidth_->setValue(p->Len);
    parmDecimals_->setValue(p->Dec);
    parmListEdit_->setText(p->List);
    parmDecimals_->setEnabled(type == u"N");
    parmListEdit_->setEnabled(type == u"N" || type == u"C");
    filling_ = false;
}

void TFormAdminReportInfo::ParmFieldsLeft() {
    TInfoParm* p = model_.Parms.Current();
    if (!p || filling_) return;
    p->Name = parmName_->text();
    if (QListWidgetItem* item = parmList_->currentItem()) item->setText(p->Name);
    p->Msg = parmComment_->text();
    p->Type = designers::ColumnTypes(true).value(parmType_->currentIndex(), QStringLiteral("N"));
    p->Len = quint16(parmWidth_->value());
    const int dec = designers::LimitDecimals(parmWidth_->value(), parmDecimals_->value());
    p->Dec = quint16(dec);
    p->List = parmListEdit_->text();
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

// ================================================================================================ table look

void TFormAdminReportInfo::DefineEdited(const std::function<void(TReportDefine&)>& edit, bool redraw) {
    if (filling_) return;
    edit(model_.Define);
    if (redraw) RedrawSample();
}

void TFormAdminReportInfo::ShowLook() { fillButton_->setEnabled(designers::LookHasFill(lookList_->currentRow())); }

void TFormAdminReportInfo::FontClick() {
    const int entry = lookList_->currentRow();
    if (entry < 0) return;
    TLookFont f = designers::LookFont(model_.Define, entry);
    if (!PickFont || !PickFont(f)) return;
    designers::SetLookFont(model_.Define, entry, f);
    RedrawSample();
}

void TFormAdminReportInfo::FillClick() {
    const int entry = lookList_->currentRow();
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
    if (TReportColumnEditor* editor = ColumnEditorOnPage(pages_->currentIndex())) {
        const TColumnList& list = editor->List();
        statusTitle_->setText(list.StatusTitle());
        statusInfo_->setText(list.StatusCounter());
    } else {
        statusTitle_->clear();
        statusInfo_->clear();
    }
}

void TFormAdminReportInfo::ShowCaret(TScriptPane* pane) { statusInfo_->setText(pane->CaretText()); }

bool TFormAdminReportInfo::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Insert || key == Qt::Key_Delete) {
            const bool add = key == Qt::Key_Insert;
            if (watched == parmList_) {
                add ? AddParm() : DeleteParm();
                return true;
            }
        }
    }
    return TWorkWindow::eventFilter(watched, event);
}

TReportColumnEditor* TFormAdminReportInfo::ColumnEditorOnPage(int page) const {
    return qobject_cast<TReportColumnEditor*>(pages_->widget(page));
}

// ================================================================================================ for tests

QString TFormAdminReportInfo::NameText() const { return nameEdit_->text(); }
void TFormAdminReportInfo::TypeName(const QString& name) { nameEdit_->setText(name); }

void TFormAdminReportInfo::ChooseKind(int kind) {
    kindCombo_->setCurrentIndex(kind);
    emit kindCombo_->activated(kind);
}

int TFormAdminReportInfo::KindShown() const { return kindCombo_->currentIndex(); }
bool TFormAdminReportInfo::KindEnabled() const { return kindCombo_->isEnabled(); }
QString TFormAdminReportInfo::ModeExecText() const { return modeExecCombo_->currentText(); }
bool TFormAdminReportInfo::ModeExecEnabled() const { return modeExecCombo_->isEnabled(); }
QString TFormAdminReportInfo::TableShown() const { return tableCombo_->currentData().toString(); }
QString TFormAdminReportInfo::AliasText() const { return aliasEdit_->text(); }
QString TFormAdminReportInfo::FormatText() const { return formatCombo_->currentText(); }
bool TFormAdminReportInfo::FormDialogEnabled() const { return formDialogButton_->isEnabled(); }
bool TFormAdminReportInfo::MonthShown() const { return month_->isVisibleTo(this); }
bool TFormAdminReportInfo::NumberSheetsEnabled() const { return numberSheets_->isEnabled(); }
void TFormAdminReportInfo::ClickNumberColumns() { numberColumns_->click(); }
int TFormAdminReportInfo::PageCount() const { return pages_->count(); }
void TFormAdminReportInfo::ShowPage(int page) { pages_->setCurrentIndex(page); }
bool TFormAdminReportInfo::PageShown(int page) const { return pages_->isTabVisible(page); }
QString TFormAdminReportInfo::LogicTabText(int tab) const { return logicPages_->tabText(tab); }
QString TFormAdminReportInfo::StatusTitleText() const { return statusTitle_->text(); }
QString TFormAdminReportInfo::StatusInfoText() const { return statusInfo_->text(); }
void TFormAdminReportInfo::PressTemplatePick(int slot) { templatePicks_[slot]->click(); }
QString TFormAdminReportInfo::TemplateText(int slot) const { return templateEdits_[slot]->text(); }
void TFormAdminReportInfo::SelectLookEntry(int entry) { lookList_->setCurrentRow(entry); }
bool TFormAdminReportInfo::FillEnabled() const { return fillButton_->isEnabled(); }
bool TFormAdminReportInfo::OkEnabled() const { return okButton_->isEnabled(); }
void TFormAdminReportInfo::PressOk() { okButton_->click(); }
void TFormAdminReportInfo::PressClose() { closeButton_->click(); }

// ================================================================================================ save, dialog

bool TFormAdminReportInfo::SaveClick() {
    if (!model_.Save(dm_)) {
        nameEdit_->setFocus();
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
    designers::RegisterOpenCommand(factory, dm, QLatin1String(winname::kOpenReportDefs), designers::ReportOpenSource());
}

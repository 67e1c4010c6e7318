// The tabs Page, Table, Template, Options and Logic of the report definition editor: their controls, the
// template slots, the parameter list and the table look with its sample.
#include "designers/report_designer_window.h"

#include "common/captions.h"
#include "common/dates.h"
#include "common/lang.h"
#include "common/shell_services.h"
#include "platform/richdoc/document.h"
#include "platform/tdatetime.h"
#include "shell/program_icons.h"
#include "shell/window_factory.h"
#include "shell/window_names.h"
#include "windows/designer_widgets.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTextEdit>
#include <QToolButton>
#include <QVBoxLayout>

using designers::TLookFont;
using reportui::CaptionOr;
using reportui::SpinBox;
using reportui::ToolButton;

namespace {

// The template slots: the part (item or sum), the format and the mask fields of name and alias.
struct Slot {
    // A leading '@' marks a caption that BuildTemplate takes from Lang instead of showing as UTF-8
    // text. The sign itself is not shown.
    const char* Label;
    // Pointers to members let one table serve reading, writing and clearing: model_.Mask.*(s.Name)
    // is the field of the slot at hand, so the methods need no switch over the seven parts.
    QString TInfoMask::*Name;
    // Receives the alias of the picked template, and goes back to the browser as Locate so that it
    // can start from the present choice.
    QString TInfoMask::*Sheet;
    // Part and Format together are the key by which TemplatePicked finds the slot again. "item"
    // and "sum" occur twice, once with "rvf" and once with "xls", so neither field is enough
    // alone, and the pair must stay unique.
    const char* Part;
    const char* Format;
    // A row with false is still built and still filled by ShowTemplates, but its label, field and
    // buttons are greyed.
    bool Enabled;
};
// The position in this table is the slot number used by the edit and button arrays and the grid
// rows. BuildTemplate also tests for 2, 5 and 6 or above by number, and the loops count to 7, so a
// new or moved entry means changing those places too.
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

// Builds the controls empty and connects them to model_; the values come later from ShowAll.
// Signals that also fire on a change made by code go through DefineEdited, which ignores them
// while filling_ is set.
QWidget* TFormAdminReportInfo::BuildPage() {
    auto* page = new QWidget(this);
    auto* h = new QHBoxLayout(page);
    auto* left = new QFormLayout;
    reportCalcCombo_ = new QComboBox(page);
    // Position 0 stands for Report: the handler below stores i == 0, and ShowAll turns the flag
    // back into position 0 or 1.
    reportCalcCombo_->addItems({Lang("Report"), Lang("Calculation")});
    icon_ = new TIconCombo(page);
    aliasEdit_ = new QLineEdit(page);
    aliasEdit_->setReadOnly(true);
    formatCombo_ = new QComboBox(page);
    // The text of the item, not its position, is what goes into Define.Format. Renaming an entry
    // therefore changes what is stored and what ShowAll can find again.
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
    libraryList_ = new QListView(page);
    libraryList_->setObjectName(QStringLiteral("libraries"));
    libraryList_->setModel(&model_.LibraryRows);
    right->addWidget(libraryList_, 1);
    h->addLayout(right, 1);

    // QComboBox::activated comes from a choice by the user and not from setCurrentIndex, so this
    // handler needs no test of filling_.
    connect(reportCalcCombo_, &QComboBox::activated, this, [this](int i) { model_.Report = i == 0; });
    connect(icon_, &TIconCombo::IndexChanged, this, [this](int i) { model_.Ico = i; });
    connect(formatCombo_, &QComboBox::activated, this,
            [this](int i) { DefineEdited([&](TReportDefine& d) { d.Format = formatCombo_->itemText(i); }, false); });
    // Ties a spin box to an int field of the definition. The field pointer is captured by value
    // because the handler outlives this call; the inner lambda may capture by reference because
    // DefineEdited runs it at once.
    const auto spin = [this](QSpinBox* s, int TReportDefine::*field, bool redraw) {
        connect(s, &QSpinBox::valueChanged, this,
                [this, field, redraw](int v) { DefineEdited([&](TReportDefine& d) { d.*field = v; }, redraw); });
    };
    // The two row counts pass false and leave the sample as it is, while the four margins below
    // redraw it on a change.
    spin(rowsList_, &TReportDefine::RowsList, false);
    spin(rowsFirst_, &TReportDefine::RowsFirst, false);
    spin(topMargin_, &TReportDefine::TopMargin, true);
    spin(leftMargin_, &TReportDefine::LeftMargin, true);
    spin(bottomMargin_, &TReportDefine::BottomMargin, true);
    spin(rightMargin_, &TReportDefine::RightMargin, true);
    // One connection covers both buttons. They share the group box as parent and so exclude each
    // other: choosing portrait switches landscape off, which arrives here as on == false and
    // stores Orient 0.
    connect(landscape_, &QRadioButton::toggled, this,
            [this](bool on) { DefineEdited([&](TReportDefine& d) { d.Orient = on ? 1 : 0; }, true); });
    // The same binding as spin, for check boxes and bool fields. toggled also fires on setChecked
    // from ShowAll, and the guard in DefineEdited drops that.
    const auto flag = [this](QCheckBox* c, bool TReportDefine::*field, bool redraw) {
        connect(c, &QCheckBox::toggled, this,
                [this, field, redraw](bool on) { DefineEdited([&](TReportDefine& d) { d.*field = on; }, redraw); });
    };
    // Sheet numbers, column numbers and the date stamp redraw the sample; the flags after them are
    // stored without a redraw.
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
    connect(formDialogButton_, &QPushButton::clicked, this, [this] { FormDialogClick(); });
    return page;
}

// Builds the table look: numeric settings and the list of look entries on the left, the sample on
// the right. A change to a combo or spin box here goes into model_.Define and redraws the sample.
QWidget* TFormAdminReportInfo::BuildTable() {
    auto* page = new QWidget(this);
    auto* h = new QHBoxLayout(page);
    auto* left = new QFormLayout;
    borderType_ = new QComboBox(page);
    // The position is stored as the number BorderT, from 0 to 4, so the order of these names is
    // part of the saved data.
    borderType_->addItems({QStringLiteral("Выпуклая"), QStringLiteral("Вдавленная"), QStringLiteral("Плоская"),
                          QStringLiteral("Выпуклая цветная"), QStringLiteral("Вдавленная цветная")});
    cellPadding_ = SpinBox(page, 0, 100);
    borderWidth_ = SpinBox(page, 0, 100);
    // The four spacings go down to -1, unlike padding and line width. QSpinBox clamps to its
    // range, so with a minimum of 0 a stored -1 would be shown as 0.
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
    lookList_ = new QListView(page);
    lookList_->setObjectName(QStringLiteral("lookList"));
    // The row number in this list is the entry number that LookEntry hands to the look functions,
    // so the rows must keep the order those functions expect.
    lookList_->setModel(&model_.LookRows);
    lookList_->setMaximumHeight(140);
    left->addRow(lookList_);
    auto* buttons = new QHBoxLayout;
    fontButton_ = new QPushButton(QStringLiteral("Шрифт...."), page);
    fillButton_ = new QPushButton(QStringLiteral("Фон..."), page);
    buttons->addWidget(fontButton_);
    buttons->addWidget(fillButton_);
    left->addRow(buttons);
    h->addLayout(left);
    // Shows a document it does not own: the constructor attaches the text of preview_ once the
    // tabs are built.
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
    // Must come after setModel, because the view gets its selection model there. A later setModel
    // would bring a new one and leave this connection on the old.
    connect(lookList_->selectionModel(), &QItemSelectionModel::currentRowChanged, this, [this] { ShowLook(); });
    connect(fontButton_, &QPushButton::clicked, this, [this] { FontClick(); });
    connect(fillButton_, &QPushButton::clicked, this, [this] { FillClick(); });
    return page;
}

// Builds one row for each entry of kSlots: label, read-only name, pick and clear. The name fields
// change through ShowTemplates, not by typing.
QWidget* TFormAdminReportInfo::BuildTemplate() {
    auto* page = new QWidget(this);
    auto* grid = new QGridLayout(page);
    for (int i = 0; i < 7; ++i) {
        const Slot& s = kSlots[i];
        // The '@' decides that the caption is translated, the index decides which: slot 2 becomes
        // Lang("Information") and slot 4 Lang("Sum"). Slot 1 has no '@' and shows its own text.
        auto* l = new QLabel(s.Label[0] == '@' ? (i == 2 ? Lang("Information") : Lang("Sum")) : QString::fromUtf8(s.Label), page);
        // Slots 5 and 6 replace the caption just made, so that the word after "Excel: " is
        // translated too: 5 gives Information, 6 gives Sum.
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
        // The slot number is captured by value. A reference would point to the loop variable,
        // which is gone by the time a button is clicked.
        connect(templatePicks_[i], &QToolButton::clicked, this, [this, i] { PickTemplate(i); });
        connect(templateClears_[i], &QToolButton::clicked, this, [this, i] { ClearTemplate(i); });
    }
    grid->setColumnStretch(1, 1);
    // Row 7 is the empty one under the slots 0 to 6. It takes the spare height and keeps the slots
    // together at the top.
    grid->setRowStretch(7, 1);
    return page;
}

// Builds the parameter list with its field panel, and the list of interface windows. The list
// follows model_.Parms.Selected, and the panel shows and edits the one parameter selected there.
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
    parmList_ = new QListView(page);
    parmList_->setObjectName(QStringLiteral("parms"));
    parmList_->setModel(&model_.Parms.Rows());
    left->addWidget(parmList_, 1);
    h->addLayout(left, 1);
    auto* panel = new QFormLayout;
    parmName_ = new QLineEdit(page);
    parmComment_ = new QLineEdit(page);
    parmType_ = new QComboBox(page);
    // The names must run parallel to designers::ColumnTypes(true), since ShowParm and
    // ParmFieldsLeft translate between type and combo position by index alone.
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
    windowList_ = new QListView(page);
    windowList_->setObjectName(QStringLiteral("windows"));
    windowList_->setModel(&model_.WindowRows);
    right->addWidget(windowList_, 1);
    h->addLayout(right, 1);

    // Keeps Selected in step with the list, -1 meaning no row. Changes made while FillParmList
    // rebuilds the list are skipped, because Selected is then the source and must not be
    // overwritten by the view.
    connect(parmList_->selectionModel(), &QItemSelectionModel::currentRowChanged, this, [this](const QModelIndex& row) {
        if (filling_) return;
        model_.Parms.Selected = row.isValid() ? row.row() : -1;
        ShowParm();
    });
    connect(parmAdd_, &QToolButton::clicked, this, [this] { AddParm(); });
    connect(parmDelete_, &QToolButton::clicked, this, [this] { DeleteParm(); });
    connect(parmUp_, &QToolButton::clicked, this, [this] { MoveParm(true); });
    connect(parmDown_, &QToolButton::clicked, this, [this] { MoveParm(false); });
    // editingFinished comes on Enter or when the focus leaves, not on every key, so a half-typed
    // name is not stored and the panel is not refilled under the cursor.
    for (QLineEdit* e : {parmName_, parmComment_, parmListEdit_})
        connect(e, &QLineEdit::editingFinished, this, [this] { ParmFieldsLeft(); });
    for (QSpinBox* s : {parmWidth_, parmDecimals_})
        connect(s, &QSpinBox::editingFinished, this, [this] { ParmFieldsLeft(); });
    connect(parmType_, &QComboBox::activated, this, [this] { ParmFieldsLeft(); });
    return page;
}

// The tab widget is itself the page. The order of the tabs is fixed by number elsewhere:
// MarkScriptTabs uses 0 and 1, ShowCycleTabs uses 2 to 4.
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
    // Copies the whole text of a pane into its model field on each change. Without the test of
    // filling_, SetText in ShowAll would write back into the model while it is being shown.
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
    // Shows the caret position of the pane that came to the front, since switching tabs need not
    // move a cursor. The cast also covers the case of no current widget.
    connect(logicPages_, &QTabWidget::currentChanged, this, [this] {
        if (auto* p = qobject_cast<TScriptPane*>(logicPages_->currentWidget())) ShowCaret(p);
    });
    return logicPages_;
}

// Copies the seven template names from the mask to the fields. The alias in Sheet is not shown, so
// both have to be changed together, as TemplatePicked and ClearTemplate do.
void TFormAdminReportInfo::ShowTemplates() {
    for (int i = 0; i < 7; ++i) templateEdits_[i]->setText(model_.Mask.*(kSlots[i].Name));
}

// Opens the browser and stores nothing itself, so the mask keeps its old template unless an answer
// arrives. slot must be 0 to 6.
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
    // Looks for the first slot where both values agree. For "sum" and "xls", slot 4 fails on the
    // format and slot 6 matches, so SumExcelName and SumExcelSheet are set. A pair found in no
    // slot changes nothing.
    for (const Slot& s : kSlots)
        if (part == QLatin1String(s.Part) && format == QLatin1String(s.Format)) {
            model_.Mask.*(s.Name) = name;
            model_.Mask.*(s.Sheet) = alias;
            ShowTemplates();
            return;
        }
}

void TFormAdminReportInfo::ClearTemplate(int slot) {
    // Name and alias are emptied together; otherwise the field would look empty while the mask
    // still held the alias of a template.
    model_.Mask.*(kSlots[slot].Name) = QString();
    model_.Mask.*(kSlots[slot].Sheet) = QString();
    ShowTemplates();
}

// ================================================================================================ parameters

void TFormAdminReportInfo::FillParmList() {
    // Rebuilds the list after its contents changed. The flag keeps the row handler quiet while the
    // view loses and regains its current row.
    filling_ = true;
    model_.Parms.Rows().Reset();
    // The selection is put back from the model, so whoever changes the parameters has to leave
    // Selected right before calling this.
    parmList_->setCurrentIndex(model_.Parms.Rows().index(model_.Parms.Selected, 0));
    // filling_ is a plain flag, not a counter: ShowParm sets it and clears it again by itself, so
    // the two must follow one another rather than nest.
    filling_ = false;
    ShowParm();
}

// Brings the panel and the buttons in line with the selected parameter. With none selected the
// fields are disabled, and name, comment and list are emptied.
void TFormAdminReportInfo::ShowParm() {
    filling_ = true;
    const TInfoParm* p = model_.Parms.Current();
    for (QWidget* w : std::initializer_list<QWidget*>{parmName_, parmComment_, parmType_, parmWidth_, parmDecimals_, parmListEdit_})
        w->setEnabled(p != nullptr);
    const int n = int(model_.Parms.Items.size());
    const int sel = model_.Parms.Selected;
    // Up needs a row above, Down a row below. With three parameters and sel 2, Up is on and Down
    // is off; with sel -1 both are off.
    parmUp_->setEnabled(sel > 0);
    parmDown_->setEnabled(sel >= 0 && sel < n - 1);
    parmDelete_->setEnabled(p != nullptr);
    if (!p) {
        parmName_->clear();
        parmComment_->clear();
        parmListEdit_->clear();
        // This early exit has to clear the flag as well; left set, it would block the later edits
        // that test filling_.
        filling_ = false;
        return;
    }
    parmName_->setText(p->Name);
    parmComment_->setText(p->Msg);
    // Works with the type as the combo offers it, not with the stored one, both for the position
    // and for the two tests below. A type missing from the list gives -1, an empty combo.
    const QString type = designers::ShownType(p->Type, true);
    parmType_->setCurrentIndex(int(designers::ColumnTypes(true).indexOf(type)));
    parmWidth_->setValue(p->Len);
    parmDecimals_->setValue(p->Dec);
    parmListEdit_->setText(p->List);
    // Decimals apply to N alone, the value list to N and C. This overrides the general enabling
    // done above, so it has to stay after it.
    parmDecimals_->setEnabled(type == u"N");
    parmListEdit_->setEnabled(type == u"N" || type == u"C");
    filling_ = false;
}

// Stores all six fields whichever one was left, then shows the parameter again. It does nothing
// without a selected parameter, or while ShowParm is filling the fields.
void TFormAdminReportInfo::ParmFieldsLeft() {
    TInfoParm* p = model_.Parms.Current();
    if (!p || filling_) return;
    p->Name = parmName_->text();
    // Reports the one row instead of resetting the list, so the current row and the field being
    // edited are left alone.
    model_.Parms.Rows().RowChanged(model_.Parms.Selected);
    p->Msg = parmComment_->text();
    // With no type chosen the position is -1, and value() then falls back to "N".
    p->Type = designers::ColumnTypes(true).value(parmType_->currentIndex(), QStringLiteral("N"));
    p->Len = quint16(parmWidth_->value());
    // The limit depends on the width too, so both numbers are passed. The result may differ from
    // the number in the box.
    const int dec = designers::LimitDecimals(parmWidth_->value(), parmDecimals_->value());
    p->Dec = quint16(dec);
    p->List = parmListEdit_->text();
    // Puts the accepted decimals back into the box and adapts the fields to the type: after a
    // change from C to N the decimals become editable.
    ShowParm();
}

// Serves both the Add button and the Ins key. The full refill is needed because the number of rows
// changed.
void TFormAdminReportInfo::AddParm() {
    model_.Parms.Add();
    FillParmList();
}

// Serves the Delete button and the Del key; the key arrives through eventFilter, where the enabled
// state of the button plays no part.
void TFormAdminReportInfo::DeleteParm() {
    model_.Parms.Delete();
    FillParmList();
}

// true moves towards the start of the list. The refill also updates the Up and Down buttons for
// the new position.
void TFormAdminReportInfo::MoveParm(bool up) {
    model_.Parms.Move(up);
    FillParmList();
}

// ================================================================================================ table look

void TFormAdminReportInfo::DefineEdited(const std::function<void(TReportDefine&)>& edit, bool redraw) {
    // The common way into model_.Define for controls of the Page and Table tabs. While ShowAll
    // fills them their signals end here, which also saves a redraw for every field set.
    if (filling_) return;
    edit(model_.Define);
    if (redraw) RedrawSample();
}

// Gives the selected row of the look list as entry number, or -1 if there is none; callers have to
// deal with the -1.
int TFormAdminReportInfo::LookEntry() const {
    const QModelIndex current = lookList_->currentIndex();
    return current.isValid() ? current.row() : -1;
}

// The fill button follows the selected entry, as not every entry has a fill. With no row selected,
// LookHasFill is asked about -1.
void TFormAdminReportInfo::ShowLook() { fillButton_->setEnabled(designers::LookHasFill(LookEntry())); }

void TFormAdminReportInfo::FontClick() {
    const int entry = LookEntry();
    if (entry < 0) return;
    TLookFont f = designers::LookFont(model_.Define, entry);
    // f is a copy, so a cancelled dialog leaves the definition as it was. PickFont is a
    // replaceable function; an empty one counts as a cancel, because calling it would throw.
    if (!PickFont || !PickFont(f)) return;
    designers::SetLookFont(model_.Define, entry, f);
    RedrawSample();
}

void TFormAdminReportInfo::FillClick() {
    const int entry = LookEntry();
    // Asks again what ShowLook used for the button, so the method also holds when it is called in
    // another way.
    if (!designers::LookHasFill(entry)) return;
    int color = designers::LookFill(model_.Define, entry);
    // As with the font, the colour is a local copy and reaches the definition after the picker has
    // returned true.
    if (!PickColor || !PickColor(color)) return;
    designers::SetLookFill(model_.Define, entry, color);
    RedrawSample();
}

void TFormAdminReportInfo::RedrawSample() {
    // Draws the whole sample anew into preview_, the document that sample_ shows, with the current
    // time as its date text. The caller must have changed model_.Define before.
    designers::DrawTablePreview(model_.Define, *preview_, FormatDateTime(QStringLiteral("dd.mm.yyyy hh:nn"), tdt::Now()));
}


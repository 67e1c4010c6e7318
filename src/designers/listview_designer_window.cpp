#include "designers/listview_designer_window.h"

#include "designers/admin_menu_window.h"

#include "common/captions.h"
#include "common/files_helpers.h"
#include "common/lang.h"
#include "common/messages.h"
#include "common/shell_services.h"
#include "database/dmform.h"
#include "designers/toolbar_frame.h"
#include "shell/program_icons.h"
#include "shell/window_factory.h"
#include "shell/window_names.h"
#include "windows/designer_widgets.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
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
#include <QSplitter>
#include <QStackedWidget>
#include <QStyle>
#include <QTabWidget>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

using designers::TToolbarTree;
using designers::TViewDesignerModel;

namespace {

QString Or(const QString& caption, const char* key) { return caption.isEmpty() ? Lang(key) : caption; }

constexpr int kClickIcon = 104;

QToolButton* ListTool(QWidget* parent, const QString& name, const QString& text, int icon) {
    auto* b = new QToolButton(parent);
    b->setObjectName(name);
    b->setToolTip(text);
    b->setAutoRaise(true);
    if (icon >= 0) {
        b->setText(text);
        b->setIcon(QIcon(ProgramIcon(icon, 16)));
        b->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    }
    return b;
}

TFontLook RuleLook(const TInfoColors& r) {
    return {r.FontName, r.FontSize, r.FontColor, r.FontBold, r.FontItalic, r.FontUnderline, r.FontStrikeOut};
}

}  // namespace

TFormAdminViews::TFormAdminViews(TDMform& dm, QWidget* parent)
    : TWorkWindow(QStringLiteral("FormAdminViews"), QStringLiteral("mvqadminlist.htm"), parent), dm_(dm) {
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(BuildHeader());
    Pages = new QTabWidget(this);
    Pages->setObjectName(QStringLiteral("pages"));
    Pages->addTab(BuildColumnsPage(), Lang("Columns"));
    Pages->addTab(BuildColorsPage(), Lang("Colors"));
    Pages->addTab(BuildButtonsPage(), Lang("Buttons"));
    Pages->addTab(BuildGridPage(), Lang("Grid"));
    layout->addWidget(Pages, 1);
    auto* row = new QHBoxLayout;
    row->addStretch(1);
    OkButton = new QPushButton(Or(CapOk, "Ok"), this);
    OkButton->setObjectName(QStringLiteral("okButton"));
    HelpButton = new QPushButton(Or(CapHelp, "Help"), this);
    HelpButton->setObjectName(QStringLiteral("helpButton"));
    CancelButton = new QPushButton(Or(CapCancel, "Cancel"), this);
    CancelButton->setObjectName(QStringLiteral("cancelButton"));
    row->addWidget(OkButton);
    row->addWidget(HelpButton);
    row->addWidget(CancelButton);
    layout->addLayout(row);
    SetDefaultButton(OkButton);
    connect(OkButton, &QPushButton::clicked, this, [this] { SaveClick(); });
    connect(HelpButton, &QPushButton::clicked, this, [this] { ShowHelpTopic(HelpTopic()); });
    connect(CancelButton, &QPushButton::clicked, this, [this] { CloseWindow(); });
    connect(Pages, &QTabWidget::currentChanged, this, [this](int page) {
        if (page == 1) ShowRule();
        if (page == 2) ShowButton(Frame->Selected());
    });
}

// ================================================================================================ building

QWidget* TFormAdminViews::BuildHeader() {
    auto* box = new QWidget(this);
    auto* grid = new QGridLayout(box);
    grid->setContentsMargins(0, 0, 0, 0);
    const auto field = [box](const QString& name, bool enabled) {
        auto* e = new QLineEdit(box);
        e->setObjectName(name);
        e->setEnabled(enabled);
        return e;
    };
    auto* tableAlias = field(QStringLiteral("tableAlias"), false);
    auto* tableName = field(QStringLiteral("tableName"), false);
    auto* viewAlias = field(QStringLiteral("viewAlias"), false);
    ViewNameEdit = field(QStringLiteral("viewName"), true);
    ViewCaptionEdit = field(QStringLiteral("viewCaption"), true);
    grid->addWidget(new QLabel(Or(CapTable, "Table"), box), 0, 0);
    grid->addWidget(tableAlias, 0, 1);
    grid->addWidget(tableName, 0, 2, 1, 2);
    grid->addWidget(new QLabel(Or(CapAlias, "Alias"), box), 1, 0);
    grid->addWidget(viewAlias, 1, 1);
    grid->addWidget(new QLabel(Or(CapName, "Name"), box), 1, 2);
    grid->addWidget(ViewNameEdit, 1, 3);
    grid->addWidget(new QLabel(Or(CapCaption, "Caption"), box), 2, 0);
    grid->addWidget(ViewCaptionEdit, 2, 1, 1, 3);
    grid->setColumnStretch(1, 1);
    grid->setColumnStretch(3, 2);
    connect(ViewNameEdit, &QLineEdit::textEdited, this, [this](const QString& t) {
        model_.ViewName = t;
        model_.HeaderChanged = true;
    });
    connect(ViewCaptionEdit, &QLineEdit::textEdited, this, [this](const QString& t) {
        model_.ViewCaption = t;
        model_.HeaderChanged = true;
    });
    tableAlias->setProperty("role", QStringLiteral("table"));
    tableName->setProperty("role", QStringLiteral("tableName"));
    viewAlias->setProperty("role", QStringLiteral("view"));
    return box;
}

QWidget* TFormAdminViews::BuildColumnsPage() {
    auto* page = new QWidget(this);
    auto* split = new QHBoxLayout(page);
    auto* left = new QVBoxLayout;
    auto* tools = new QHBoxLayout;
    ColumnNew = ListTool(page, QStringLiteral("columnNew"), Or(CapNew, "New"), 0);
    ColumnDelete = ListTool(page, QStringLiteral("columnDelete"), Or(CapDelete, "Delete"), 2);
    ColumnUp = ListTool(page, QStringLiteral("columnUp"), Or(CapUp, "Up"), -1);
    ColumnUp->setArrowType(Qt::UpArrow);
    ColumnDown = ListTool(page, QStringLiteral("columnDown"), Or(CapDown, "Down"), -1);
    ColumnDown->setArrowType(Qt::DownArrow);
    for (QToolButton* b : {ColumnNew, ColumnDelete, ColumnUp, ColumnDown}) tools->addWidget(b);
    tools->addStretch(1);
    ColumnCounter = new QLabel(page);
    ColumnCounter->setObjectName(QStringLiteral("columnCounter"));
    tools->addWidget(ColumnCounter);
    left->addLayout(tools);
    ColumnList = new QListWidget(page);
    ColumnList->setObjectName(QStringLiteral("columnList"));
    ColumnList->installEventFilter(this);
    left->addWidget(ColumnList, 1);
    split->addLayout(left, 2);

    ColumnSide = new QStackedWidget(page);
    auto* props = new QWidget(ColumnSide);
    auto* form = new QFormLayout(props);
    FieldEdit = new QLineEdit(props);
    FieldEdit->setObjectName(QStringLiteral("fieldDb"));
    FieldEdit->setReadOnly(true);
    ColumnCaptionEdit = new QLineEdit(props);
    ColumnCaptionEdit->setObjectName(QStringLiteral("columnCaption"));
    WidthSpin = new QSpinBox(props);
    WidthSpin->setObjectName(QStringLiteral("widthSpin"));
    WidthSpin->setRange(0, 999999);
    AlignCombo = new QComboBox(props);
    AlignCombo->setObjectName(QStringLiteral("alignCombo"));
    AlignCombo->addItems({Or(CapLeft, "Left"), Or(CapCenter, "Center"), Or(CapRight, "Right")});
    FormatCombo = new QComboBox(props);
    FormatCombo->setObjectName(QStringLiteral("formatCombo"));
    FormatCombo->addItems({Lang("Default"), QStringLiteral("999 999 999.99"), Lang("Logical (Yes/No)")});
    EmptyZeroCheck = new QCheckBox(Lang("EmptyZero"), props);
    EmptyZeroCheck->setObjectName(QStringLiteral("emptyZero"));
    form->addRow(Lang("FieldDB"), FieldEdit);
    form->addRow(Or(CapCaption, "Caption"), ColumnCaptionEdit);
    form->addRow(Or(CapWidth, "Width"), WidthSpin);
    form->addRow(Lang("Alignment"), AlignCombo);
    form->addRow(Or(CapFormat, "Format"), FormatCombo);
    form->addRow(QString(), EmptyZeroCheck);
    SubjectGroup = new QGroupBox(Lang("ShowAsSubject"), props);
    SubjectGroup->setObjectName(QStringLiteral("subjectGroup"));
    SubjectGroup->setCheckable(true);
    auto* subject = new QFormLayout(SubjectGroup);
    RefCombo = new QComboBox(SubjectGroup);
    RefCombo->setObjectName(QStringLiteral("refCombo"));
    RefFieldsEdit = new QLineEdit(SubjectGroup);
    RefFieldsEdit->setObjectName(QStringLiteral("refFields"));
    DateCombo = new QComboBox(SubjectGroup);
    DateCombo->setObjectName(QStringLiteral("dateCombo"));
    DateCombo->addItems({QString(), QStringLiteral("Текущая"), QStringLiteral("Предыдущая")});
    subject->addRow(Or(CapTable, "Table"), RefCombo);
    subject->addRow(Lang("FieldsDB"), RefFieldsEdit);
    subject->addRow(Or(CapDate, "Date"), DateCombo);
    form->addRow(SubjectGroup);
    SortGroup = new QGroupBox(Lang("Sort"), props);
    SortGroup->setObjectName(QStringLiteral("sortGroup"));
    SortGroup->setCheckable(true);
    auto* sort = new QFormLayout(SortGroup);
    SortFieldsEdit = new QLineEdit(SortGroup);
    SortFieldsEdit->setObjectName(QStringLiteral("sortFields"));
    sort->addRow(Lang("FieldsDB"), SortFieldsEdit);
    form->addRow(SortGroup);
    ColumnSide->addWidget(props);

    auto* add = new QWidget(ColumnSide);
    auto* addLayout = new QVBoxLayout(add);
    AddList = new QListWidget(add);
    AddList->setObjectName(QStringLiteral("addList"));
    OnlyNewCheck = new QCheckBox(Lang("OnlyNewItems"), add);
    OnlyNewCheck->setObjectName(QStringLiteral("onlyNew"));
    AddCounter = new QLabel(add);
    AddCounter->setObjectName(QStringLiteral("addCounter"));
    auto* addRow = new QHBoxLayout;
    AddButton = new QPushButton(Or(CapAdd, "Add"), add);
    AddButton->setObjectName(QStringLiteral("addButton"));
    AddClose = new QPushButton(Or(CapClose, "Close"), add);
    AddClose->setObjectName(QStringLiteral("addClose"));
    addRow->addWidget(AddCounter, 1);
    addRow->addWidget(AddButton);
    addRow->addWidget(AddClose);
    addLayout->addWidget(OnlyNewCheck);
    addLayout->addWidget(AddList, 1);
    addLayout->addLayout(addRow);
    ColumnSide->addWidget(add);
    split->addWidget(ColumnSide, 3);

    connect(ColumnList, &QListWidget::currentRowChanged, this, [this] {
        if (!filling_) ShowColumn();
    });
    connect(ColumnNew, &QToolButton::clicked, this, [this] { ShowAddPanel(); });
    connect(ColumnDelete, &QToolButton::clicked, this, [this] { DeleteColumn(); });
    connect(ColumnUp, &QToolButton::clicked, this, [this] { MoveColumn(true); });
    connect(ColumnDown, &QToolButton::clicked, this, [this] { MoveColumn(false); });
    connect(ColumnCaptionEdit, &QLineEdit::textEdited, this, [this](const QString& t) {
        ColumnEdited([&](TInfoGrid& c) { c.Caption = t; });
        if (QListWidgetItem* item = ColumnList->currentItem()) item->setText(t.isEmpty() ? CurrentColumn()->Name : t);
    });
    connect(WidthSpin, &QSpinBox::valueChanged, this, [this](int v) { ColumnEdited([v](TInfoGrid& c) { c.Width = v; }); });
    connect(AlignCombo, &QComboBox::currentIndexChanged, this,
            [this](int i) { ColumnEdited([i](TInfoGrid& c) { c.Align = static_cast<quint8>(qMax(i, 0)); }); });
    connect(FormatCombo, &QComboBox::currentIndexChanged, this,
            [this](int i) { ColumnEdited([i](TInfoGrid& c) { c.Mode = designers::ColumnFormatMode(i); }); });
    connect(EmptyZeroCheck, &QCheckBox::toggled, this, [this](bool on) { ColumnEdited([on](TInfoGrid& c) { c.ZeroEmpty = on; }); });
    connect(RefCombo, &QComboBox::activated, this, [this](int i) {
        if (filling_ || ColumnList->currentRow() < 0) return;
        model_.SetColumnReference(ColumnList->currentRow(), RefCombo->itemData(i).toString());
    });
    connect(RefFieldsEdit, &QLineEdit::textEdited, this,
            [this](const QString& t) { ColumnEdited([&](TInfoGrid& c) { c.Fields = t.trimmed().toLower(); }); });
    connect(DateCombo, &QComboBox::currentIndexChanged, this, [this](int i) {
        ColumnEdited([i](TInfoGrid& c) { c.Date = i == 1 ? QStringLiteral("now") : i == 2 ? QStringLiteral("prior") : QString(); });
    });
    // The reference group's own tick changes nothing: a chosen reference stays.
    connect(SubjectGroup, &QGroupBox::toggled, this, [this] {
        if (filling_) return;
        const QSignalBlocker block(SubjectGroup);
        if (TInfoGrid* c = CurrentColumn()) SubjectGroup->setChecked(!c->Ref.isEmpty() || SubjectGroup->isChecked());
    });
    connect(SortGroup, &QGroupBox::toggled, this, [this](bool on) { ColumnEdited([on](TInfoGrid& c) { c.Sort = on; }); });
    connect(SortFieldsEdit, &QLineEdit::textEdited, this,
            [this](const QString& t) { ColumnEdited([&](TInfoGrid& c) { c.FieldsSort = t.trimmed().toLower(); }); });
    connect(OnlyNewCheck, &QCheckBox::toggled, this, [this] { FillAddList(); });
    connect(AddList, &QListWidget::currentRowChanged, this, [this] { UpdateAddCounter(); });
    connect(AddList, &QListWidget::itemChanged, this, [this] { UpdateAddCounter(); });
    // Enter or a double click on a field adds it (with the ticked ones).
    connect(AddList, &QListWidget::itemActivated, this, [this] { AddChosenFields(); });
    connect(AddButton, &QPushButton::clicked, this, [this] { AddChosenFields(); });
    connect(AddClose, &QPushButton::clicked, this, [this] { ColumnSide->setCurrentIndex(0); });
    return page;
}

QWidget* TFormAdminViews::BuildColorsPage() {
    auto* page = new QWidget(this);
    auto* split = new QHBoxLayout(page);
    auto* left = new QVBoxLayout;
    auto* tools = new QHBoxLayout;
    RuleNew = ListTool(page, QStringLiteral("ruleNew"), Or(CapNew, "New"), 0);
    RuleDelete = ListTool(page, QStringLiteral("ruleDelete"), Or(CapDelete, "Delete"), 2);
    RuleUp = ListTool(page, QStringLiteral("ruleUp"), Or(CapUp, "Up"), -1);
    RuleUp->setArrowType(Qt::UpArrow);
    RuleDown = ListTool(page, QStringLiteral("ruleDown"), Or(CapDown, "Down"), -1);
    RuleDown->setArrowType(Qt::DownArrow);
    for (QToolButton* b : {RuleNew, RuleDelete, RuleUp, RuleDown}) tools->addWidget(b);
    tools->addStretch(1);
    RuleCounter = new QLabel(page);
    RuleCounter->setObjectName(QStringLiteral("ruleCounter"));
    tools->addWidget(RuleCounter);
    left->addLayout(tools);
    RuleList = new QListWidget(page);
    RuleList->setObjectName(QStringLiteral("ruleList"));
    RuleList->installEventFilter(this);
    left->addWidget(RuleList, 1);
    split->addLayout(left, 2);

    auto* right = new QWidget(page);
    auto* form = new QFormLayout(right);
    CommentEdit = new QLineEdit(right);
    CommentEdit->setObjectName(QStringLiteral("ruleComment"));
    ConditionEdit = new QLineEdit(right);
    ConditionEdit->setObjectName(QStringLiteral("ruleCondition"));
    RuleFont = new TFontChooser(right);
    RuleFont->setObjectName(QStringLiteral("ruleFont"));
    RuleBackground = new TColorChooser(right);
    RuleBackground->setObjectName(QStringLiteral("ruleBackground"));
    auto* highlight = new QGroupBox(Lang("Highlight"), right);
    auto* hl = new QHBoxLayout(highlight);
    HighlightRow = new QRadioButton(Lang("Row"), highlight);
    HighlightRow->setObjectName(QStringLiteral("highlightRow"));
    HighlightColumn = new QRadioButton(Lang("Column"), highlight);
    HighlightColumn->setObjectName(QStringLiteral("highlightColumn"));
    ColumnSpin = new QSpinBox(highlight);
    ColumnSpin->setObjectName(QStringLiteral("columnSpin"));
    ColumnSpin->setRange(1, 999);
    hl->addWidget(HighlightRow);
    hl->addWidget(HighlightColumn);
    hl->addWidget(ColumnSpin);
    hl->addStretch(1);
    Sample = new QLabel(right);
    Sample->setObjectName(QStringLiteral("sample"));
    Sample->setAutoFillBackground(true);
    Sample->setFrameShape(QFrame::Box);
    Sample->setMinimumHeight(36);
    form->addRow(Or(CapComment, "Comment"), CommentEdit);
    form->addRow(Lang("Condition"), ConditionEdit);
    form->addRow(Or(CapFont, "Font") + QStringLiteral("..."), RuleFont);
    form->addRow(Or(CapBackground, "Background") + QStringLiteral("..."), RuleBackground);
    form->addRow(highlight);
    form->addRow(Lang("Sample"), Sample);
    split->addWidget(right, 3);

    connect(RuleList, &QListWidget::currentRowChanged, this, [this] {
        if (!filling_) ShowRule();
    });
    connect(RuleNew, &QToolButton::clicked, this, [this] { NewRule(); });
    connect(RuleDelete, &QToolButton::clicked, this, [this] { DeleteRule(); });
    connect(RuleUp, &QToolButton::clicked, this, [this] { MoveRule(true); });
    connect(RuleDown, &QToolButton::clicked, this, [this] { MoveRule(false); });
    connect(CommentEdit, &QLineEdit::textEdited, this, [this](const QString& t) {
        RuleEdited([&](TInfoColors& r) { r.Name = t; });
        if (QListWidgetItem* item = RuleList->currentItem()) item->setText(t);
    });
    connect(ConditionEdit, &QLineEdit::textEdited, this,
            [this](const QString& t) { RuleEdited([&](TInfoColors& r) { r.Condition = t; }); });
    connect(RuleFont, &TFontChooser::FontChanged, this, [this] {
        const TFontLook s = RuleFont->Look();
        RuleEdited([&](TInfoColors& r) {
            r.FontName = s.Name;
            r.FontSize = s.Size;
            r.FontColor = s.Color;
            r.FontBold = s.Bold;
            r.FontItalic = s.Italic;
            r.FontUnderline = s.Underline;
            r.FontStrikeOut = s.StrikeOut;
        });
    });
    connect(RuleFont->ColorChooser(), &TColorChooser::ColorChanged, this,
            [this](int c) { RuleEdited([c](TInfoColors& r) { r.FontColor = c; }); });
    connect(RuleBackground, &TColorChooser::ColorChanged, this,
            [this](int c) { RuleEdited([c](TInfoColors& r) { r.Background = c; }); });
    connect(HighlightRow, &QRadioButton::toggled, this, [this](bool on) {
        ColumnSpin->setEnabled(!on && RuleList->currentRow() > 0);
        if (on) RuleEdited([](TInfoColors& r) { r.Column = 0; });
    });
    connect(HighlightColumn, &QRadioButton::toggled, this, [this](bool on) {
        ColumnSpin->setEnabled(on);
        if (on) RuleEdited([this](TInfoColors& r) { r.Column = ColumnSpin->value(); });
    });
    connect(ColumnSpin, &QSpinBox::valueChanged, this, [this](int v) {
        if (HighlightColumn->isChecked()) RuleEdited([v](TInfoColors& r) { r.Column = v; });
    });
    return page;
}

QWidget* TFormAdminViews::BuildButtonsPage() {
    auto* page = new QWidget(this);
    auto* split = new QHBoxLayout(page);
    Frame = new TFrameInterface(page);
    Frame->AddButtonAction->setText(Lang("Tool button"));
    Frame->AddSpacerAction->setText(Lang("Spacer"));
    Frame->AddToolbarAction->setText(Lang("Toolbar"));
    split->addWidget(Frame, 2);
    auto* right = new QVBoxLayout;
    auto* form = new QFormLayout;
    ButtonType = new QComboBox(page);
    ButtonType->setObjectName(QStringLiteral("buttonType"));
    ButtonType->addItems({QStringLiteral("Кнопка"), QStringLiteral("Стандартная кнопка"), QStringLiteral("Разделитель"),
                          QStringLiteral("Группа"), QStringLiteral("Панель инструментов")});
    ButtonType->setEnabled(false);
    ButtonName = new QLineEdit(page);
    ButtonName->setObjectName(QStringLiteral("buttonName"));
    ButtonCaption = new QLineEdit(page);
    ButtonCaption->setObjectName(QStringLiteral("buttonCaption"));
    ButtonPrompt = new QLineEdit(page);
    ButtonPrompt->setObjectName(QStringLiteral("buttonPrompt"));
    ShowTitleCheck = new QCheckBox(Lang("ShowTitle"), page);
    ShowTitleCheck->setObjectName(QStringLiteral("showTitle"));
    ShowSearchCheck = new QCheckBox(Lang("ShowSearchBox"), page);
    ShowSearchCheck->setObjectName(QStringLiteral("showSearch"));
    ButtonEnabled = new QCheckBox(Or(CapEnabled, "Enabled"), page);
    ButtonEnabled->setObjectName(QStringLiteral("buttonEnabled"));
    ButtonVisible = new QCheckBox(Or(CapVisible, "Visible"), page);
    ButtonVisible->setObjectName(QStringLiteral("buttonVisible"));
    form->addRow(Or(CapType, "Type"), ButtonType);
    form->addRow(Or(CapName, "Name"), ButtonName);
    form->addRow(Or(CapCaption, "Caption"), ButtonCaption);
    form->addRow(Or(CapPrompt, "Prompt"), ButtonPrompt);
    auto* checks = new QGridLayout;
    checks->addWidget(ShowTitleCheck, 0, 0);
    checks->addWidget(ShowSearchCheck, 0, 1);
    checks->addWidget(ButtonEnabled, 1, 0);
    checks->addWidget(ButtonVisible, 1, 1);
    form->addRow(checks);
    right->addLayout(form);
    ButtonPages = new QTabWidget(page);
    ButtonPages->setObjectName(QStringLiteral("buttonPages"));
    ClickScript = new TScriptPane(ButtonPages);
    ClickScript->setObjectName(QStringLiteral("clickScript"));
    ButtonPages->addTab(ClickScript, Lang("Click"));
    right->addWidget(ButtonPages, 1);
    split->addLayout(right, 3);

    connect(Frame, &TFrameInterface::NodeSelected, this, [this](int node) { ShowButton(node); });
    connect(Frame, &TFrameInterface::Changed, this, [this] { model_.ButtonsChanged = true; });
    // Edit opens the item property dialog of the menu-set designer on the button; OK puts the edited record back.
    Frame->EditItem = [this](int node) {
        if (!model_.Tree.Contains(node)) return;
        if (!itemDialog_) itemDialog_ = new TFormAdminMenu(dm_, this);
        itemDialog_->Model().CheckName = [this, node](const QString& name) {
            return designers::CheckItemName(model_.Tree.Items(), node, name);
        };
        const bool spacer = model_.Tree.Kind(node) == u"spacer";
        const bool children = !model_.Tree.Children(node).empty();
        itemDialog_->Execute(model_.Tree.Item(node), designers::ItemTreeKind::Panel, spacer, children,
                             [this, node](const TMyInterface& item) {
                                 if (!model_.Tree.Contains(node)) return;
                                 model_.Tree.Item(node) = item;
                                 model_.ButtonsChanged = true;
                                 Frame->RefreshNode(node);
                                 ShowButton(node);
                             });
    };
    connect(ButtonName, &QLineEdit::editingFinished, this, [this] { ButtonNameLeft(); });
    connect(ButtonCaption, &QLineEdit::textEdited, this, [this](const QString& t) {
        ButtonEdited([&](TMyInterface& b) { b.Caption = t; });
        Frame->RefreshNode(buttonNode_);
    });
    connect(ButtonPrompt, &QLineEdit::textEdited, this,
            [this](const QString& t) { ButtonEdited([&](TMyInterface& b) { b.Hint = t; }); });
    connect(ShowTitleCheck, &QCheckBox::toggled, this, [this](bool on) { ButtonEdited([on](TMyInterface& b) { b.UseCaption = on; }); });
    connect(ShowSearchCheck, &QCheckBox::toggled, this, [this](bool on) { ButtonEdited([on](TMyInterface& b) { b.Panel = on; }); });
    connect(ButtonEnabled, &QCheckBox::toggled, this, [this](bool on) { ButtonEdited([on](TMyInterface& b) { b.Enabled = on; }); });
    connect(ButtonVisible, &QCheckBox::toggled, this, [this](bool on) { ButtonEdited([on](TMyInterface& b) { b.Visible = on; }); });
    connect(ClickScript, &TScriptPane::TextChanged, this, [this] { ScriptLeft(); });
    return page;
}

QWidget* TFormAdminViews::BuildGridPage() {
    auto* page = new QWidget(this);
    auto* layout = new QVBoxLayout(page);
    const auto check = [page, layout](const QString& name, const char* key) {
        auto* c = new QCheckBox(Lang(key), page);
        c->setObjectName(name);
        layout->addWidget(c);
        return c;
    };
    ColumnLinesCheck = check(QStringLiteral("columnLines"), "ColumnLines");
    RowLinesCheck = check(QStringLiteral("rowLines"), "RowLines");
    RowIndicatorCheck = check(QStringLiteral("rowIndicator"), "RowIndicator");
    AlwaysShowSelectionCheck = check(QStringLiteral("alwaysShowSelection"), "AlwaysShowSelection");
    XpThemesCheck = check(QStringLiteral("xpThemes"), "UseXPThemes");
    DotNetCheck = check(QStringLiteral("dotNet"), "DotNetHighlighting");
    auto* title = new QGroupBox(Lang("Title"), page);
    auto* tl = new QFormLayout(title);
    WordWrapCheck = new QCheckBox(Lang("WordWrap"), title);
    WordWrapCheck->setObjectName(QStringLiteral("wordWrap"));
    TitleHeightSpin = new QSpinBox(title);
    TitleHeightSpin->setObjectName(QStringLiteral("titleHeight"));
    TitleHeightSpin->setRange(0, 1000);
    TitleHeightSpin->setSuffix(QStringLiteral(" %"));
    TitleHeightSpin->setMaximumWidth(120);
    tl->addRow(WordWrapCheck);
    tl->addRow(Lang("TitleRowHeightProc"), TitleHeightSpin);
    layout->addWidget(title);
    layout->addStretch(1);
    const auto tie = [this](QCheckBox* c, bool TGridProps::*flag) {
        connect(c, &QCheckBox::toggled, this, [this, flag](bool on) { GridEdited([&](TGridProps& g) { g.*flag = on; }); });
    };
    tie(ColumnLinesCheck, &TGridProps::ColumnLines);
    tie(RowLinesCheck, &TGridProps::RowLines);
    tie(RowIndicatorCheck, &TGridProps::RowIndicator);
    tie(AlwaysShowSelectionCheck, &TGridProps::AlwaysShowSelection);
    tie(XpThemesCheck, &TGridProps::UseXPThemes);
    tie(DotNetCheck, &TGridProps::DotNetHighlighting);
    tie(WordWrapCheck, &TGridProps::WordWrap);
    connect(TitleHeightSpin, &QSpinBox::valueChanged, this,
            [this](int v) { GridEdited([v](TGridProps& g) { g.TitleRowHeight = static_cast<quint16>(v); }); });
    return page;
}

// ================================================================================================ loading

bool TFormAdminViews::Execute(const QString& table, const QString& view, const QString& mode, const QString& caller,
                              qint64 currentId) {
    Shell().HelpTopic = HelpTopic();
    try {
        model_.Load(dm_, table, view, mode, caller, currentId);
    } catch (const sql::Error& e) {
        ShowError(nullptr, e.Message());
        deleteLater();
        return false;
    }
    filling_ = true;
    for (QLineEdit* e : findChildren<QLineEdit*>()) {
        const QString role = e->property("role").toString();
        if (role == u"table") e->setText(model_.Table);
        else if (role == u"tableName") e->setText(model_.TableName);
        else if (role == u"view") e->setText(model_.View);
    }
    ViewNameEdit->setText(model_.ViewName);
    ViewCaptionEdit->setText(model_.ViewCaption);
    setWindowTitle(Lang("FormAdminViews") + QStringLiteral(" \"") + model_.TableName + QLatin1Char('"'));
    RefCombo->clear();
    RefCombo->addItem(QString(), QString());
    for (const designers::TRefTable& t : model_.RefTables) RefCombo->addItem(t.Name, t.Alias);
    filling_ = false;
    Pages->setCurrentIndex(0);
    ShowGrid();
    Frame->InitFrame(QStringLiteral("panellist"), model_.Tree);
    FillColumnList(0);
    FillRuleList(0);
    ColumnSide->setCurrentIndex(0);
    if (model_.FromList) {
        Pages->setTabEnabled(2, false);
        ViewNameEdit->setEnabled(false);
        ViewCaptionEdit->setEnabled(false);
    }
    OkButton->setEnabled(model_.Found);
    model_.ClearChanged();
    ShowInMain();
    ColumnList->setFocus();
    return true;
}

// ================================================================================================ columns

TInfoGrid* TFormAdminViews::CurrentColumn() {
    const int row = ColumnList->currentRow();
    return row >= 0 && row < model_.Columns.size() ? &model_.Columns[row] : nullptr;
}

void TFormAdminViews::ColumnEdited(const std::function<void(TInfoGrid&)>& edit) {
    if (filling_) return;
    if (TInfoGrid* c = CurrentColumn()) {
        edit(*c);
        model_.ColumnsChanged = true;
    }
}

void TFormAdminViews::FillColumnList(int select) {
    filling_ = true;
    ColumnList->clear();
    for (const TInfoGrid& c : model_.Columns) ColumnList->addItem(c.Caption.isEmpty() ? c.Name : c.Caption);
    filling_ = false;
    ColumnList->setCurrentRow(qMin(select, ColumnList->count() - 1));
    ShowColumn();
}

void TFormAdminViews::UpdateColumnCounter() {
    ColumnCounter->setText(designers::CounterText(Lang("Columns") + QLatin1Char(' '), ColumnList->currentRow(),
                                                  ColumnList->count()));
    const int row = ColumnList->currentRow();
    ColumnDelete->setEnabled(row >= 0);
    ColumnUp->setEnabled(row > 0);
    ColumnDown->setEnabled(row >= 0 && row < ColumnList->count() - 1);
}

void TFormAdminViews::ShowColumn() {
    UpdateColumnCounter();
    ColumnSide->setCurrentIndex(0);
    const TInfoGrid* c = CurrentColumn();
    ColumnSide->widget(0)->setEnabled(c != nullptr);
    if (!c) return;
    filling_ = true;
    FieldEdit->setText(c->Name);
    ColumnCaptionEdit->setText(c->Caption);
    WidthSpin->setValue(c->Width);
    AlignCombo->setCurrentIndex(qBound(0, static_cast<int>(c->Align), 2));
    FormatCombo->setCurrentIndex(designers::ColumnFormatIndex(c->Mode));
    EmptyZeroCheck->setChecked(c->ZeroEmpty);
    SubjectGroup->setChecked(!c->Ref.isEmpty());
    const int ref = RefCombo->findData(TViewDesignerModel::ReferenceShown(*c), Qt::UserRole,
                                       Qt::MatchFixedString);
    RefCombo->setCurrentIndex(qMax(ref, 0));
    RefFieldsEdit->setText(c->Fields);
    DateCombo->setCurrentIndex(c->Date == u"now" ? 1 : c->Date == u"prior" ? 2 : 0);
    SortGroup->setChecked(c->Sort);
    SortFieldsEdit->setText(c->FieldsSort);
    filling_ = false;
}

void TFormAdminViews::ShowAddPanel() {
    if (!model_.Found) return;
    FillAddList();
    ColumnSide->setCurrentIndex(1);
    AddList->setFocus();
}

void TFormAdminViews::FillAddList() {
    AddList->clear();
    for (int f : model_.AddEntries(OnlyNewCheck->isChecked())) {
        auto* item = new QListWidgetItem(designers::AddPanelLine(model_.Fields[f], model_.Columns), AddList);
        item->setData(Qt::UserRole, f);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(Qt::Unchecked);
    }
    if (AddList->count() > 0) AddList->setCurrentRow(0);
    UpdateAddCounter();
}

void TFormAdminViews::UpdateAddCounter() {
    int ticked = 0;
    for (int i = 0; i < AddList->count(); ++i)
        if (AddList->item(i)->checkState() == Qt::Checked) ++ticked;
    AddCounter->setText(designers::CounterText(QString(), AddList->currentRow(), AddList->count(), ticked));
}

void TFormAdminViews::AddChosenFields() {
    std::vector<int> fields;
    for (int i = 0; i < AddList->count(); ++i)
        if (AddList->item(i)->checkState() == Qt::Checked) fields.push_back(AddList->item(i)->data(Qt::UserRole).toInt());
    if (fields.empty() && AddList->currentItem()) fields.push_back(AddList->currentItem()->data(Qt::UserRole).toInt());
    const int last = model_.AddColumns(fields);
    ColumnSide->setCurrentIndex(0);
    if (last >= 0) FillColumnList(last);
    ColumnList->setFocus();
}

void TFormAdminViews::DeleteColumn() {
    const int row = ColumnList->currentRow();
    if (row < 0) return;
    FillColumnList(model_.DeleteColumn(row));
}

void TFormAdminViews::MoveColumn(bool up) {
    const int row = ColumnList->currentRow();
    const int to = up ? row - 1 : row + 1;
    if (model_.SwapColumns(row, to)) FillColumnList(to);
}

// ================================================================================================ colours

TInfoColors* TFormAdminViews::CurrentRule() {
    const int row = RuleList->currentRow();
    return row >= 0 && row < model_.Colors.size() ? &model_.Colors[row] : nullptr;
}

void TFormAdminViews::RuleEdited(const std::function<void(TInfoColors&)>& edit) {
    if (filling_) return;
    if (TInfoColors* r = CurrentRule()) {
        edit(*r);
        model_.ColorsChanged = true;
        ShowSample();
    }
}

void TFormAdminViews::FillRuleList(int select) {
    filling_ = true;
    RuleList->clear();
    for (const TInfoColors& r : model_.Colors) RuleList->addItem(r.Name);
    filling_ = false;
    RuleList->setCurrentRow(qMin(select, RuleList->count() - 1));
    ShowRule();
}

void TFormAdminViews::ShowRule() {
    const int row = RuleList->currentRow();
    const int count = RuleList->count();
    RuleCounter->setText(designers::CounterText(QStringLiteral("Условие "), row, count));
    RuleDelete->setEnabled(designers::RuleMayDelete(row));
    RuleUp->setEnabled(designers::RuleMayMoveUp(row));
    RuleDown->setEnabled(designers::RuleMayMoveDown(row, count));
    const TInfoColors* r = CurrentRule();
    for (QWidget* w : {static_cast<QWidget*>(CommentEdit), static_cast<QWidget*>(RuleFont),
                       static_cast<QWidget*>(RuleBackground)})
        w->setEnabled(r != nullptr);
    // Rule 1 is the list's main look: no condition and no highlight choice.
    ConditionEdit->setEnabled(r && row > 0);
    HighlightRow->setEnabled(r && row > 0);
    HighlightColumn->setEnabled(r && row > 0);
    if (!r) return;
    filling_ = true;
    CommentEdit->setText(r->Name);
    ConditionEdit->setText(r->Condition);
    RuleFont->SetLook(RuleLook(*r));
    RuleBackground->SetColor(r->Background);
    (r->Column != 0 ? HighlightColumn : HighlightRow)->setChecked(true);
    ColumnSpin->setValue(qMax(r->Column, 1));
    ColumnSpin->setEnabled(r->Column != 0 && row > 0);
    filling_ = false;
    ShowSample();
}

void TFormAdminViews::ShowSample() {
    const TInfoColors* r = CurrentRule();
    if (!r) return;
    Sample->setText(designers::RuleSample(*r));
    Sample->setFont(TFontChooser::ToFont(RuleLook(*r), font()));
    QPalette p = Sample->palette();
    p.setColor(QPalette::Window, TColorToDisplayColor(r->Background, palette()));
    if (r->FontColor != 0) p.setColor(QPalette::WindowText, TColorToDisplayColor(r->FontColor, palette()));
    Sample->setPalette(p);
}

void TFormAdminViews::NewRule() {
    FillRuleList(model_.AddRule(Lang("Font and background when the condition")));
}

void TFormAdminViews::DeleteRule() {
    const int row = RuleList->currentRow();
    if (!designers::RuleMayDelete(row)) return;
    FillRuleList(model_.DeleteRule(row));
}

void TFormAdminViews::MoveRule(bool up) {
    const int row = RuleList->currentRow();
    if (model_.MoveRule(row, up)) FillRuleList(up ? row - 1 : row + 1);
}

// ================================================================================================ buttons

TMyInterface* TFormAdminViews::CurrentButton() {
    return model_.Tree.Contains(buttonNode_) ? &model_.Tree.Item(buttonNode_) : nullptr;
}

void TFormAdminViews::ButtonEdited(const std::function<void(TMyInterface&)>& edit) {
    if (filling_) return;
    if (TMyInterface* b = CurrentButton()) {
        edit(*b);
        model_.ButtonsChanged = true;
    }
}

void TFormAdminViews::ShowClickIcon() {
    const TMyInterface* b = CurrentButton();
    const bool script = b && !b->OnClick.trimmed().isEmpty();
    // The icon set of the base may stop before the script mark; the style's own mark stands in for it.
    QPixmap mark = ProgramIcon(kClickIcon, 16);
    const QIcon icon = mark.isNull() ? style()->standardIcon(QStyle::SP_FileDialogContentsView) : QIcon(mark);
    ButtonPages->setTabIcon(0, script ? icon : QIcon());
}

void TFormAdminViews::ShowButton(int node) {
    // What was typed into the script of the node left is kept.
    if (buttonNode_ != node) ScriptLeft();
    buttonNode_ = node;
    const QString kind = model_.Tree.Kind(node);
    const TMyInterface* b = CurrentButton();
    filling_ = true;
    ButtonType->setCurrentIndex(designers::ButtonTypeIndex(kind));
    const bool known = b && ButtonType->currentIndex() >= 0;
    ButtonName->setEnabled(known && kind == u"button");
    for (QWidget* w : std::initializer_list<QWidget*>{ButtonCaption, ButtonPrompt, ShowTitleCheck, ButtonEnabled,
                                                      ButtonVisible, ClickScript})
        w->setEnabled(known);
    ShowSearchCheck->setVisible(b && b->Name.compare(QStringLiteral("find"), Qt::CaseInsensitive) == 0);
    ButtonName->setText(b ? b->Name : QString());
    ButtonCaption->setText(b ? model_.Tree.Text(node) : QString());
    ButtonPrompt->setText(b ? b->Hint : QString());
    ShowTitleCheck->setChecked(b && b->UseCaption);
    ShowSearchCheck->setChecked(b && b->Panel);
    ButtonEnabled->setChecked(!b || b->Enabled);
    ButtonVisible->setChecked(!b || b->Visible);
    ClickScript->SetText(b ? b->OnClick : QString());
    filling_ = false;
    ShowClickIcon();
}

bool TFormAdminViews::ButtonNameLeft() {
    TMyInterface* b = CurrentButton();
    if (!b || !ButtonName->isEnabled() || filling_) return true;
    const QString name = ButtonName->text().trimmed();
    if (name == b->Name) return true;
    if (!model_.ButtonNameAccepted(buttonNode_, name)) {
        ShowLangError(ButtonName, QStringLiteral("WrongNameID"), QString());
        ButtonName->setFocus();
        return false;
    }
    b->Name = name;
    model_.ButtonsChanged = true;
    Frame->RefreshNode(buttonNode_);
    return true;
}

void TFormAdminViews::ScriptLeft() {
    if (filling_) return;
    TMyInterface* b = CurrentButton();
    if (!b || b->OnClick == ClickScript->Text()) return;
    b->OnClick = ClickScript->Text();
    model_.ButtonsChanged = true;
    ShowClickIcon();
}

// ================================================================================================ grid

void TFormAdminViews::ShowGrid() {
    filling_ = true;
    const TGridProps& g = model_.Grid;
    ColumnLinesCheck->setChecked(g.ColumnLines);
    RowLinesCheck->setChecked(g.RowLines);
    RowIndicatorCheck->setChecked(g.RowIndicator);
    AlwaysShowSelectionCheck->setChecked(g.AlwaysShowSelection);
    XpThemesCheck->setChecked(g.UseXPThemes);
    DotNetCheck->setChecked(g.DotNetHighlighting);
    WordWrapCheck->setChecked(g.WordWrap);
    TitleHeightSpin->setValue(g.TitleRowHeight);
    filling_ = false;
}

void TFormAdminViews::GridEdited(const std::function<void(TGridProps&)>& edit) {
    if (filling_) return;
    edit(model_.Grid);
    model_.GridChanged = true;
}

// ================================================================================================ saving, closing

bool TFormAdminViews::SaveClick() {
    if (!model_.Found) return false;
    ScriptLeft();
    if (!ButtonNameLeft()) return false;
    QString error;
    if (!model_.Save(dm_, error)) {
        ShowError(nullptr, Lang("ErrCorTableEntries") + QStringLiteral(" \"FormL\". ") + Or(CapError, "Error") +
                               QLatin1Char(' ') + error);
        return false;
    }
    CloseWindow();
    return true;
}

void TFormAdminViews::closeEvent(QCloseEvent* event) {
    ScriptLeft();
    if (model_.Found && model_.AsksOnClose()) {
        const int answer = AskYesNoCancel(nullptr, Lang("SaveChangesFormList?"));
        if (answer == mrYes) {
            QString error;
            if (!model_.Save(dm_, error)) {
                ShowError(nullptr, Lang("ErrCorTableEntries") + QStringLiteral(" \"FormL\". ") +
                                       Or(CapError, "Error") + QLatin1Char(' ') + error);
                event->ignore();
                return;
            }
        } else if (answer != mrNo) {
            event->ignore();
            return;
        }
        model_.ClearChanged();
    }
    TWorkWindow::closeEvent(event);
}

bool TFormAdminViews::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress && (watched == ColumnList || watched == RuleList)) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Insert) {
            if (watched == ColumnList) ShowAddPanel();
            else NewRule();
            return true;
        }
        if (key == Qt::Key_Delete) {
            if (watched == ColumnList) DeleteColumn();
            else DeleteRule();
            return true;
        }
    }
    return TWorkWindow::eventFilter(watched, event);
}

// ================================================================================================ registration

void RegisterListViewDesigner(WindowFactory& factory, TDMform& dm) {
    factory.Register(QLatin1String(winname::kListViewDesigner), [&dm](const QVariantMap& args) {
        // A view is shared by every user of the base: only administrators change it.
        if (dm.AuthorLevel > 1) {
            ShowError(nullptr, Lang("NoAuthority"));
            return false;
        }
        return (new TFormAdminViews(dm))
            ->Execute(args.value(QStringLiteral("Table")).toString(), args.value(QStringLiteral("View")).toString(),
                      args.value(QStringLiteral("Mode"), QStringLiteral("e")).toString(),
                      args.value(QStringLiteral("Caller")).toString(), args.value(QStringLiteral("Id")).toLongLong());
    });
}

/*
 * Builds and runs the window that edits one list view of a table: its columns, colour rules,
 * toolbar buttons and grid look. The model holds the state; Execute loads it, fills the editors,
 * and from then on each editor's signal writes straight into the model's record and raises the
 * mark of its part. The shared flag filling_ tells the two directions apart: while it is set, the
 * handlers write nothing, since the editors are only being shown the model's values. The Fill
 * functions reset a list, select a row and call the matching Show function, which loads that row's
 * record into the editors. Saving and closing first collect the script text, and they end in the
 * model's Save.
 */
#include "designers/listview_designer_window.h"

#include "database/db_session.h"
#include "designers/admin_menu_window.h"

#include "common/captions.h"
#include "common/files_helpers.h"
#include "common/lang.h"
#include "common/messages.h"
#include "common/shell_services.h"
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
#include <QListView>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QSplitter>
#include <QStackedWidget>
#include <QStyle>
#include <QTabWidget>
#include <QToolButton>
#include <QTreeView>
#include <QVBoxLayout>

using designers::TToolbarTree;
using designers::TViewDesignerModel;

namespace {

// The loaded caption wins; an empty one falls back to looking up the key, so a label is not left
// blank when the caption has not been filled.
QString Or(const QString& caption, const char* key) { return caption.isEmpty() ? Lang(key) : caption; }
// The words before the server's message when a save is refused.
QString SaveFailedLead() {
    // The trailing blank separates the lead from the server's message, which is put after it.
    return Lang("ErrCorTableEntries") + QStringLiteral(" \"FormL\". ") + Or(CapError, "Error") + QLatin1Char(' ');
}

// Program icon number of the mark that ShowClickIcon puts on the script tab.
constexpr int kClickIcon = 104;

// With an icon number of 0 or more the button shows icon and text. A negative number leaves only
// the tooltip, and the caller then gives the button an arrow.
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

// The values are listed by position, so their order must follow the members of TFontLook. The font
// chooser and the sample both take a rule's font from here and so agree.
TFontLook RuleLook(const TInfoColors& r) {
    return {r.FontName, r.FontSize, r.FontColor, r.FontBold, r.FontItalic, r.FontUnderline, r.FontStrikeOut};
}

}  // namespace

// The tab order fixes the page numbers used elsewhere: 0 columns, 1 colours, 2 buttons, 3 grid.
// Moving a tab means changing the page-change handler, Execute and the callers of ShowPage.
TFormAdminViews::TFormAdminViews(TDbSession& dm, QWidget* parent)
    : TWorkWindow(QStringLiteral("FormAdminViews"), QStringLiteral("mvqadminlist.htm"), parent), dm_(dm) {
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(BuildHeader());
    pages_ = new QTabWidget(this);
    pages_->setObjectName(QStringLiteral("pages"));
    pages_->addTab(BuildColumnsPage(), Lang("Columns"));
    pages_->addTab(BuildColorsPage(), Lang("Colors"));
    pages_->addTab(BuildButtonsPage(), Lang("Buttons"));
    pages_->addTab(BuildGridPage(), Lang("Grid"));
    layout->addWidget(pages_, 1);
    auto* row = new QHBoxLayout;
    row->addStretch(1);
    okButton_ = new QPushButton(Or(CapOk, "Ok"), this);
    okButton_->setObjectName(QStringLiteral("okButton"));
    helpButton_ = new QPushButton(Or(CapHelp, "Help"), this);
    helpButton_->setObjectName(QStringLiteral("helpButton"));
    cancelButton_ = new QPushButton(Or(CapCancel, "Cancel"), this);
    cancelButton_->setObjectName(QStringLiteral("cancelButton"));
    row->addWidget(okButton_);
    row->addWidget(helpButton_);
    row->addWidget(cancelButton_);
    layout->addLayout(row);
    SetDefaultButton(okButton_);
    connect(okButton_, &QPushButton::clicked, this, [this] { SaveClick(); });
    connect(helpButton_, &QPushButton::clicked, this, [this] { ShowHelpTopic(HelpTopic()); });
    connect(cancelButton_, &QPushButton::clicked, this, [this] { CloseWindow(); });
    // Connected after the tabs are added, because adding the first tab already changes the current
    // page, before the editors hold anything to show. Entering the colours or buttons page loads
    // its current record again.
    connect(pages_, &QTabWidget::currentChanged, this, [this](int page) {
        if (page == 1) ShowRule();
        if (page == 2) ShowButton(frame_->Selected());
    });
    // The named controls of the window for the test interface (the toolbar frame and the script pane keep theirs).
    for (QWidget* w : findChildren<QWidget*>())
        if (!w->objectName().isEmpty() && !frame_->isAncestorOf(w) && !clickScript_->isAncestorOf(w))
            fields_.insert(w->objectName(), w);
}

// ================================================================================================ building

QWidget* TFormAdminViews::BuildHeader() {
    auto* box = new QWidget(this);
    auto* grid = new QGridLayout(box);
    grid->setContentsMargins(0, 0, 0, 0);
    // The object name given here is also the key under which FieldValue and SetFieldValue find the
    // editor.
    const auto field = [box](const QString& name, bool enabled) {
        auto* e = new QLineEdit(box);
        e->setObjectName(name);
        e->setEnabled(enabled);
        return e;
    };
    auto* tableAlias = field(QStringLiteral("tableAlias"), false);
    auto* tableName = field(QStringLiteral("tableName"), false);
    auto* viewAlias = field(QStringLiteral("viewAlias"), false);
    viewNameEdit_ = field(QStringLiteral("viewName"), true);
    viewCaptionEdit_ = field(QStringLiteral("viewCaption"), true);
    grid->addWidget(new QLabel(Or(CapTable, "Table"), box), 0, 0);
    grid->addWidget(tableAlias, 0, 1);
    grid->addWidget(tableName, 0, 2, 1, 2);
    grid->addWidget(new QLabel(Or(CapAlias, "Alias"), box), 1, 0);
    grid->addWidget(viewAlias, 1, 1);
    grid->addWidget(new QLabel(Or(CapName, "Name"), box), 1, 2);
    grid->addWidget(viewNameEdit_, 1, 3);
    grid->addWidget(new QLabel(Or(CapCaption, "Caption"), box), 2, 0);
    grid->addWidget(viewCaptionEdit_, 2, 1, 1, 3);
    grid->setColumnStretch(1, 1);
    grid->setColumnStretch(3, 2);
    // textEdited comes from typing and not from setText(), so filling the header in Execute does
    // not mark it as changed.
    connect(viewNameEdit_, &QLineEdit::textEdited, this, [this](const QString& t) {
        model_.ViewName = t;
        model_.HeaderChanged = true;
    });
    connect(viewCaptionEdit_, &QLineEdit::textEdited, this, [this](const QString& t) {
        model_.ViewCaption = t;
        model_.HeaderChanged = true;
    });
    // These three edits have no member of their own; Execute finds them again by this property. A
    // changed role word must be changed there too, or the edit stays empty.
    tableAlias->setProperty("role", QStringLiteral("table"));
    tableName->setProperty("role", QStringLiteral("tableName"));
    viewAlias->setProperty("role", QStringLiteral("view"));
    return box;
}

// The left side holds the column list with its tools. The right side is a stack that shows either
// the properties of the current column or the panel for adding fields.
QWidget* TFormAdminViews::BuildColumnsPage() {
    auto* page = new QWidget(this);
    auto* split = new QHBoxLayout(page);
    auto* left = new QVBoxLayout;
    auto* tools = new QHBoxLayout;
    columnNew_ = ListTool(page, QStringLiteral("columnNew"), Or(CapNew, "New"), 0);
    columnDelete_ = ListTool(page, QStringLiteral("columnDelete"), Or(CapDelete, "Delete"), 2);
    columnUp_ = ListTool(page, QStringLiteral("columnUp"), Or(CapUp, "Up"), -1);
    columnUp_->setArrowType(Qt::UpArrow);
    columnDown_ = ListTool(page, QStringLiteral("columnDown"), Or(CapDown, "Down"), -1);
    columnDown_->setArrowType(Qt::DownArrow);
    for (QToolButton* b : {columnNew_, columnDelete_, columnUp_, columnDown_}) tools->addWidget(b);
    tools->addStretch(1);
    columnCounter_ = new QLabel(page);
    columnCounter_->setObjectName(QStringLiteral("columnCounter"));
    tools->addWidget(columnCounter_);
    left->addLayout(tools);
    columnList_ = new QListView(page);
    columnList_->setObjectName(QStringLiteral("columnList"));
    // The list looks directly at the model's rows, so a change of Columns reaches the screen only
    // through a Reset or RowChanged of ColumnRows.
    columnList_->setModel(&model_.ColumnRows());
    // Lets eventFilter see Insert and Delete pressed in the list.
    columnList_->installEventFilter(this);
    left->addWidget(columnList_, 1);
    split->addLayout(left, 2);

    // Page 0 is the properties and page 1 the add panel, in the order they are added below.
    // ShowColumn, ShowAddPanel and AddPanelShown use these numbers.
    columnSide_ = new QStackedWidget(page);
    auto* props = new QWidget(columnSide_);
    auto* form = new QFormLayout(props);
    fieldEdit_ = new QLineEdit(props);
    fieldEdit_->setObjectName(QStringLiteral("fieldDb"));
    // A column keeps the field it was made for; showing another field means adding another column.
    fieldEdit_->setReadOnly(true);
    columnCaptionEdit_ = new QLineEdit(props);
    columnCaptionEdit_->setObjectName(QStringLiteral("columnCaption"));
    widthSpin_ = new QSpinBox(props);
    widthSpin_->setObjectName(QStringLiteral("widthSpin"));
    // A spin box stops at 99 by default, which would cut ordinary widths such as 200 when
    // ShowColumn sets them.
    widthSpin_->setRange(0, 999999);
    alignCombo_ = new QComboBox(props);
    alignCombo_->setObjectName(QStringLiteral("alignCombo"));
    // The position in the list is the stored value: Align 0 is left, 1 centre, 2 right.
    alignCombo_->addItems({Or(CapLeft, "Left"), Or(CapCenter, "Center"), Or(CapRight, "Right")});
    formatCombo_ = new QComboBox(props);
    formatCombo_->setObjectName(QStringLiteral("formatCombo"));
    // The order must match ColumnFormatIndex and ColumnFormatMode: 0 default, 1 "F-XXX", 2 "L".
    formatCombo_->addItems({Lang("Default"), QStringLiteral("999 999 999.99"), Lang("Logical (Yes/No)")});
    emptyZeroCheck_ = new QCheckBox(Lang("EmptyZero"), props);
    emptyZeroCheck_->setObjectName(QStringLiteral("emptyZero"));
    form->addRow(Lang("FieldDB"), fieldEdit_);
    form->addRow(Or(CapCaption, "Caption"), columnCaptionEdit_);
    form->addRow(Or(CapWidth, "Width"), widthSpin_);
    form->addRow(Lang("Alignment"), alignCombo_);
    form->addRow(Or(CapFormat, "Format"), formatCombo_);
    form->addRow(QString(), emptyZeroCheck_);
    subjectGroup_ = new QGroupBox(Lang("ShowAsSubject"), props);
    subjectGroup_->setObjectName(QStringLiteral("subjectGroup"));
    // Qt disables the contents of an unticked group box, so the reference editors can be used only
    // while the group is ticked.
    subjectGroup_->setCheckable(true);
    auto* subject = new QFormLayout(subjectGroup_);
    refCombo_ = new QComboBox(subjectGroup_);
    refCombo_->setObjectName(QStringLiteral("refCombo"));
    refFieldsEdit_ = new QLineEdit(subjectGroup_);
    refFieldsEdit_->setObjectName(QStringLiteral("refFields"));
    dateCombo_ = new QComboBox(subjectGroup_);
    dateCombo_->setObjectName(QStringLiteral("dateCombo"));
    // The order must match ColumnDateIndex and ColumnDateWord: 0 none, 1 "now", 2 "prior".
    dateCombo_->addItems({QString(), QStringLiteral("Текущая"), QStringLiteral("Предыдущая")});
    subject->addRow(Or(CapTable, "Table"), refCombo_);
    subject->addRow(Lang("FieldsDB"), refFieldsEdit_);
    subject->addRow(Or(CapDate, "Date"), dateCombo_);
    form->addRow(subjectGroup_);
    sortGroup_ = new QGroupBox(Lang("Sort"), props);
    sortGroup_->setObjectName(QStringLiteral("sortGroup"));
    sortGroup_->setCheckable(true);
    auto* sort = new QFormLayout(sortGroup_);
    sortFieldsEdit_ = new QLineEdit(sortGroup_);
    sortFieldsEdit_->setObjectName(QStringLiteral("sortFields"));
    sort->addRow(Lang("FieldsDB"), sortFieldsEdit_);
    form->addRow(sortGroup_);
    columnSide_->addWidget(props);

    auto* add = new QWidget(columnSide_);
    auto* addLayout = new QVBoxLayout(add);
    addList_ = new QListView(add);
    addList_->setObjectName(QStringLiteral("addList"));
    addList_->setModel(&model_.AddRows());
    onlyNewCheck_ = new QCheckBox(Lang("OnlyNewItems"), add);
    onlyNewCheck_->setObjectName(QStringLiteral("onlyNew"));
    addCounter_ = new QLabel(add);
    addCounter_->setObjectName(QStringLiteral("addCounter"));
    auto* addRow = new QHBoxLayout;
    addButton_ = new QPushButton(Or(CapAdd, "Add"), add);
    addButton_->setObjectName(QStringLiteral("addButton"));
    addClose_ = new QPushButton(Or(CapClose, "Close"), add);
    addClose_->setObjectName(QStringLiteral("addClose"));
    addRow->addWidget(addCounter_, 1);
    addRow->addWidget(addButton_);
    addRow->addWidget(addClose_);
    addLayout->addWidget(onlyNewCheck_);
    addLayout->addWidget(addList_, 1);
    addLayout->addLayout(addRow);
    columnSide_->addWidget(add);
    split->addWidget(columnSide_, 3);

    // The selection model exists only once the list has its model, so this must follow setModel().
    // Setting another model later would create a new selection model, and this connection would
    // stay with the old one.
    connect(columnList_->selectionModel(), &QItemSelectionModel::currentRowChanged, this, [this] {
        if (!filling_) ShowColumn();
    });
    connect(columnNew_, &QToolButton::clicked, this, [this] { ShowAddPanel(); });
    connect(columnDelete_, &QToolButton::clicked, this, [this] { DeleteColumn(); });
    connect(columnUp_, &QToolButton::clicked, this, [this] { MoveColumn(true); });
    connect(columnDown_, &QToolButton::clicked, this, [this] { MoveColumn(false); });
    connect(columnCaptionEdit_, &QLineEdit::textEdited, this, [this](const QString& t) {
        // The lambda may hold the text by reference because ColumnEdited runs it before returning.
        ColumnEdited([&](TInfoGrid& c) { c.Caption = t; });
        // The list shows the caption, so its line is redrawn as the user types. The record must be
        // changed first.
        model_.ColumnRows().RowChanged(CurrentRow(columnList_));
    });
    // Unlike textEdited, valueChanged also fires when ShowColumn sets the value; the filling_ test
    // in ColumnEdited keeps that from counting as an edit. The combo and check box signals below
    // rely on it too.
    connect(widthSpin_, &QSpinBox::valueChanged, this, [this](int v) { ColumnEdited([v](TInfoGrid& c) { c.Width = v; }); });
    // A combo without a choice reports -1, which would become 255 in the unsigned byte, so it is
    // raised to 0.
    connect(alignCombo_, &QComboBox::currentIndexChanged, this,
            [this](int i) { ColumnEdited([i](TInfoGrid& c) { c.Align = static_cast<quint8>(qMax(i, 0)); }); });
    connect(formatCombo_, &QComboBox::currentIndexChanged, this,
            [this](int i) { ColumnEdited([i](TInfoGrid& c) { c.Mode = designers::ColumnFormatMode(i); }); });
    connect(emptyZeroCheck_, &QCheckBox::toggled, this, [this](bool on) { ColumnEdited([on](TInfoGrid& c) { c.ZeroEmpty = on; }); });
    // activated reports only a choice of the user, not setCurrentIndex(). The choice goes through
    // the model and not ColumnEdited, because an enumeration is stored as "listings" with its own
    // IdEnum and not as a plain alias.
    connect(refCombo_, &QComboBox::activated, this, [this](int i) {
        if (filling_ || CurrentRow(columnList_) < 0) return;
        model_.SetColumnReference(CurrentRow(columnList_), refCombo_->itemData(i).toString());
    });
    // The names go into the record trimmed and in lower case, while the editor keeps what was
    // typed until the column is shown again.
    connect(refFieldsEdit_, &QLineEdit::textEdited, this,
            [this](const QString& t) { ColumnEdited([&](TInfoGrid& c) { c.Fields = t.trimmed().toLower(); }); });
    connect(dateCombo_, &QComboBox::currentIndexChanged, this, [this](int i) {
        ColumnEdited([i](TInfoGrid& c) { c.Date = designers::ColumnDateWord(i); });
    });
    // The reference group's own tick changes nothing: a chosen reference stays.
    connect(subjectGroup_, &QGroupBox::toggled, this, [this] {
        if (filling_) return;
        // setChecked() below would fire toggled again and re-enter this handler.
        const QSignalBlocker block(subjectGroup_);
        // With a Ref of "goods", unticking gives true || false, and the tick comes back. With an
        // empty Ref the group keeps the state just clicked, so the user can tick it to reach the
        // table choice.
        if (TInfoGrid* c = CurrentColumn()) subjectGroup_->setChecked(!c->Ref.isEmpty() || subjectGroup_->isChecked());
    });
    connect(sortGroup_, &QGroupBox::toggled, this, [this](bool on) { ColumnEdited([on](TInfoGrid& c) { c.Sort = on; }); });
    connect(sortFieldsEdit_, &QLineEdit::textEdited, this,
            [this](const QString& t) { ColumnEdited([&](TInfoGrid& c) { c.FieldsSort = t.trimmed().toLower(); }); });
    // Switching the filter builds the entries anew, so ticks set before are lost.
    connect(onlyNewCheck_, &QCheckBox::toggled, this, [this] { FillAddList(); });
    connect(addList_->selectionModel(), &QItemSelectionModel::currentRowChanged, this, [this] { UpdateAddCounter(); });
    // A tick changes the model's data and not the current row, so the counter needs this signal as
    // well as the one above.
    connect(&model_.AddRows(), &QAbstractItemModel::dataChanged, this, [this] { UpdateAddCounter(); });
    // Enter or a double click on a field adds it (with the ticked ones).
    connect(addList_, &QListView::activated, this, [this] { AddChosenFields(); });
    connect(addButton_, &QPushButton::clicked, this, [this] { AddChosenFields(); });
    // Leaves the panel without adding; ticks are dropped when it is next opened, since
    // ShowAddPanel fills it again.
    connect(addClose_, &QPushButton::clicked, this, [this] { columnSide_->setCurrentIndex(0); });
    return page;
}

// Built like the columns page, with a list on the left and the editors of its current row on the
// right. The editors write through RuleEdited, which also redraws the sample.
QWidget* TFormAdminViews::BuildColorsPage() {
    auto* page = new QWidget(this);
    auto* split = new QHBoxLayout(page);
    auto* left = new QVBoxLayout;
    auto* tools = new QHBoxLayout;
    ruleNew_ = ListTool(page, QStringLiteral("ruleNew"), Or(CapNew, "New"), 0);
    ruleDelete_ = ListTool(page, QStringLiteral("ruleDelete"), Or(CapDelete, "Delete"), 2);
    ruleUp_ = ListTool(page, QStringLiteral("ruleUp"), Or(CapUp, "Up"), -1);
    ruleUp_->setArrowType(Qt::UpArrow);
    ruleDown_ = ListTool(page, QStringLiteral("ruleDown"), Or(CapDown, "Down"), -1);
    ruleDown_->setArrowType(Qt::DownArrow);
    for (QToolButton* b : {ruleNew_, ruleDelete_, ruleUp_, ruleDown_}) tools->addWidget(b);
    tools->addStretch(1);
    ruleCounter_ = new QLabel(page);
    ruleCounter_->setObjectName(QStringLiteral("ruleCounter"));
    tools->addWidget(ruleCounter_);
    left->addLayout(tools);
    ruleList_ = new QListView(page);
    ruleList_->setObjectName(QStringLiteral("ruleList"));
    ruleList_->setModel(&model_.RuleRows());
    ruleList_->installEventFilter(this);
    left->addWidget(ruleList_, 1);
    split->addLayout(left, 2);

    auto* right = new QWidget(page);
    auto* form = new QFormLayout(right);
    commentEdit_ = new QLineEdit(right);
    commentEdit_->setObjectName(QStringLiteral("ruleComment"));
    conditionEdit_ = new QLineEdit(right);
    conditionEdit_->setObjectName(QStringLiteral("ruleCondition"));
    ruleFont_ = new TFontChooser(right);
    ruleFont_->setObjectName(QStringLiteral("ruleFont"));
    ruleBackground_ = new TColorChooser(right);
    ruleBackground_->setObjectName(QStringLiteral("ruleBackground"));
    auto* highlight = new QGroupBox(Lang("Highlight"), right);
    auto* hl = new QHBoxLayout(highlight);
    highlightRow_ = new QRadioButton(Lang("Row"), highlight);
    highlightRow_->setObjectName(QStringLiteral("highlightRow"));
    highlightColumn_ = new QRadioButton(Lang("Column"), highlight);
    highlightColumn_->setObjectName(QStringLiteral("highlightColumn"));
    columnSpin_ = new QSpinBox(highlight);
    columnSpin_->setObjectName(QStringLiteral("columnSpin"));
    // Starts at 1 because a stored Column of 0 means that the whole row is highlighted.
    columnSpin_->setRange(1, 999);
    hl->addWidget(highlightRow_);
    hl->addWidget(highlightColumn_);
    hl->addWidget(columnSpin_);
    hl->addStretch(1);
    sample_ = new QLabel(right);
    sample_->setObjectName(QStringLiteral("sample"));
    // Without this a label does not paint its palette's window colour, and the rule's background
    // would not appear in the sample.
    sample_->setAutoFillBackground(true);
    sample_->setFrameShape(QFrame::Box);
    sample_->setMinimumHeight(36);
    form->addRow(Or(CapComment, "Comment"), commentEdit_);
    form->addRow(Lang("Condition"), conditionEdit_);
    form->addRow(Or(CapFont, "Font") + QStringLiteral("..."), ruleFont_);
    form->addRow(Or(CapBackground, "Background") + QStringLiteral("..."), ruleBackground_);
    form->addRow(highlight);
    form->addRow(Lang("Sample"), sample_);
    split->addWidget(right, 3);

    connect(ruleList_->selectionModel(), &QItemSelectionModel::currentRowChanged, this, [this] {
        if (!filling_) ShowRule();
    });
    connect(ruleNew_, &QToolButton::clicked, this, [this] { NewRule(); });
    connect(ruleDelete_, &QToolButton::clicked, this, [this] { DeleteRule(); });
    connect(ruleUp_, &QToolButton::clicked, this, [this] { MoveRule(true); });
    connect(ruleDown_, &QToolButton::clicked, this, [this] { MoveRule(false); });
    connect(commentEdit_, &QLineEdit::textEdited, this, [this](const QString& t) {
        RuleEdited([&](TInfoColors& r) { r.Name = t; });
        // The list shows the comment, so its line follows the typing.
        model_.RuleRows().RowChanged(CurrentRow(ruleList_));
    });
    connect(conditionEdit_, &QLineEdit::textEdited, this,
            [this](const QString& t) { RuleEdited([&](TInfoColors& r) { r.Condition = t; }); });
    // The chooser reports that something in the font changed but not what, so the whole look is
    // copied into the rule.
    connect(ruleFont_, &TFontChooser::FontChanged, this, [this] {
        const TFontLook s = ruleFont_->Look();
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
    // The colour part inside the font chooser has a signal of its own and is tied separately.
    connect(ruleFont_->ColorChooser(), &TColorChooser::ColorChanged, this,
            [this](int c) { RuleEdited([c](TInfoColors& r) { r.FontColor = c; }); });
    connect(ruleBackground_, &TColorChooser::ColorChanged, this,
            [this](int c) { RuleEdited([c](TInfoColors& r) { r.Background = c; }); });
    // The two radio buttons share a parent and exclude each other, so one click fires toggled on
    // both. Only the button that was switched on writes, so the rule is set once.
    connect(highlightRow_, &QRadioButton::toggled, this, [this](bool on) {
        columnSpin_->setEnabled(!on && CurrentRow(ruleList_) > 0);
        if (on) RuleEdited([](TInfoColors& r) { r.Column = 0; });
    });
    connect(highlightColumn_, &QRadioButton::toggled, this, [this](bool on) {
        columnSpin_->setEnabled(on);
        // Going back to column highlighting takes the number still standing in the spin box, which
        // is at least 1.
        if (on) RuleEdited([this](TInfoColors& r) { r.Column = columnSpin_->value(); });
    });
    connect(columnSpin_, &QSpinBox::valueChanged, this, [this](int v) {
        // With the row chosen, a spin box going to 3 must leave Column at 0; otherwise the rule
        // would turn into a column highlight while the row button stays ticked.
        if (highlightColumn_->isChecked()) RuleEdited([v](TInfoColors& r) { r.Column = v; });
    });
    return page;
}

// The toolbar frame on the left works on the model's own tree. The editors on the right show the
// node in buttonNode_ and write to it through ButtonEdited.
QWidget* TFormAdminViews::BuildButtonsPage() {
    auto* page = new QWidget(this);
    auto* split = new QHBoxLayout(page);
    frame_ = new TFrameInterface(page);
    frame_->AddButtonAction->setText(Lang("Tool button"));
    frame_->AddSpacerAction->setText(Lang("Spacer"));
    frame_->AddToolbarAction->setText(Lang("Toolbar"));
    split->addWidget(frame_, 2);
    auto* right = new QVBoxLayout;
    auto* form = new QFormLayout;
    buttonType_ = new QComboBox(page);
    buttonType_->setObjectName(QStringLiteral("buttonType"));
    // The order must match ButtonTypeIndex, from 0 for "button" to 4 for "toolbar".
    buttonType_->addItems({QStringLiteral("Кнопка"), QStringLiteral("Стандартная кнопка"), QStringLiteral("Разделитель"),
                          QStringLiteral("Группа"), QStringLiteral("Панель инструментов")});
    // Shows the kind only; the kind of an existing node is not changed here.
    buttonType_->setEnabled(false);
    buttonName_ = new QLineEdit(page);
    buttonName_->setObjectName(QStringLiteral("buttonName"));
    buttonCaption_ = new QLineEdit(page);
    buttonCaption_->setObjectName(QStringLiteral("buttonCaption"));
    buttonPrompt_ = new QLineEdit(page);
    buttonPrompt_->setObjectName(QStringLiteral("buttonPrompt"));
    showTitleCheck_ = new QCheckBox(Lang("ShowTitle"), page);
    showTitleCheck_->setObjectName(QStringLiteral("showTitle"));
    showSearchCheck_ = new QCheckBox(Lang("ShowSearchBox"), page);
    showSearchCheck_->setObjectName(QStringLiteral("showSearch"));
    buttonEnabled_ = new QCheckBox(Or(CapEnabled, "Enabled"), page);
    buttonEnabled_->setObjectName(QStringLiteral("buttonEnabled"));
    buttonVisible_ = new QCheckBox(Or(CapVisible, "Visible"), page);
    buttonVisible_->setObjectName(QStringLiteral("buttonVisible"));
    form->addRow(Or(CapType, "Type"), buttonType_);
    form->addRow(Or(CapName, "Name"), buttonName_);
    form->addRow(Or(CapCaption, "Caption"), buttonCaption_);
    form->addRow(Or(CapPrompt, "Prompt"), buttonPrompt_);
    auto* checks = new QGridLayout;
    checks->addWidget(showTitleCheck_, 0, 0);
    checks->addWidget(showSearchCheck_, 0, 1);
    checks->addWidget(buttonEnabled_, 1, 0);
    checks->addWidget(buttonVisible_, 1, 1);
    form->addRow(checks);
    right->addLayout(form);
    buttonPages_ = new QTabWidget(page);
    buttonPages_->setObjectName(QStringLiteral("buttonPages"));
    clickScript_ = new TScriptPane(buttonPages_);
    clickScript_->setObjectName(QStringLiteral("clickScript"));
    buttonPages_->addTab(clickScript_, Lang("Click"));
    right->addWidget(buttonPages_, 1);
    split->addLayout(right, 3);

    connect(frame_, &TFrameInterface::NodeSelected, this, [this](int node) { ShowButton(node); });
    connect(frame_, &TFrameInterface::Changed, this, [this] { model_.ButtonsChanged = true; });
    // Edit opens the item property dialog of the menu-set designer on the button; OK puts the edited record back.
    frame_->EditItem = [this](int node) {
        // A node number is just a key into the tree, so it is checked before the record behind it
        // is used.
        if (!model_.Tree.Contains(node)) return;
        // Made at the first Edit and reused afterwards. The window is its parent and destroys it.
        if (!itemDialog_) itemDialog_ = new TFormAdminMenu(dm_, this);
        // Set at each Edit because the check is bound to the node being edited and has to leave
        // out that node's own name.
        itemDialog_->Model().CheckName = [this, node](const QString& name) {
            return designers::CheckItemName(model_.Tree.Items(), node, name);
        };
        const bool spacer = model_.Tree.Kind(node) == u"spacer";
        const bool children = !model_.Tree.Children(node).empty();
        itemDialog_->Execute(model_.Tree.Item(node), designers::ItemTreeKind::Panel, spacer, children,
                             [this, node](const TMyInterface& item) {
                                 // The answer comes through a callback, and the node is looked up
                                 // again before its record is replaced.
                                 if (!model_.Tree.Contains(node)) return;
                                 model_.Tree.Item(node) = item;
                                 model_.ButtonsChanged = true;
                                 frame_->RefreshNode(node);
                                 // The editors still hold the old values. When the node is the one
                                 // already shown, ShowButton does not collect the script pane
                                 // first, so the old script cannot overwrite the one just
                                 // accepted.
                                 ShowButton(node);
                             });
    };
    // The name is checked when the field is left and not at each key, since a half-typed name may
    // be refused or match another button.
    connect(buttonName_, &QLineEdit::editingFinished, this, [this] { ButtonNameLeft(); });
    connect(buttonCaption_, &QLineEdit::textEdited, this, [this](const QString& t) {
        ButtonEdited([&](TMyInterface& b) { b.Caption = t; });
        // The tree shows the caption, so its line is redrawn from the changed record.
        frame_->RefreshNode(buttonNode_);
    });
    connect(buttonPrompt_, &QLineEdit::textEdited, this,
            [this](const QString& t) { ButtonEdited([&](TMyInterface& b) { b.Hint = t; }); });
    connect(showTitleCheck_, &QCheckBox::toggled, this, [this](bool on) { ButtonEdited([on](TMyInterface& b) { b.UseCaption = on; }); });
    connect(showSearchCheck_, &QCheckBox::toggled, this, [this](bool on) { ButtonEdited([on](TMyInterface& b) { b.Panel = on; }); });
    connect(buttonEnabled_, &QCheckBox::toggled, this, [this](bool on) { ButtonEdited([on](TMyInterface& b) { b.Enabled = on; }); });
    connect(buttonVisible_, &QCheckBox::toggled, this, [this](bool on) { ButtonEdited([on](TMyInterface& b) { b.Visible = on; }); });
    // Each change of the text goes into the record at once, which also keeps the mark on the tab
    // up to date.
    connect(clickScript_, &TScriptPane::TextChanged, this, [this] { ScriptLeft(); });
    return page;
}

QWidget* TFormAdminViews::BuildGridPage() {
    auto* page = new QWidget(this);
    auto* layout = new QVBoxLayout(page);
    // Makes a ticked line of the page: the name is the key of the field map, and the key is looked
    // up for the text.
    const auto check = [page, layout](const QString& name, const char* key) {
        auto* c = new QCheckBox(Lang(key), page);
        c->setObjectName(name);
        layout->addWidget(c);
        return c;
    };
    columnLinesCheck_ = check(QStringLiteral("columnLines"), "ColumnLines");
    rowLinesCheck_ = check(QStringLiteral("rowLines"), "RowLines");
    rowIndicatorCheck_ = check(QStringLiteral("rowIndicator"), "RowIndicator");
    alwaysShowSelectionCheck_ = check(QStringLiteral("alwaysShowSelection"), "AlwaysShowSelection");
    xpThemesCheck_ = check(QStringLiteral("xpThemes"), "UseXPThemes");
    dotNetCheck_ = check(QStringLiteral("dotNet"), "DotNetHighlighting");
    auto* title = new QGroupBox(Lang("Title"), page);
    auto* tl = new QFormLayout(title);
    wordWrapCheck_ = new QCheckBox(Lang("WordWrap"), title);
    wordWrapCheck_->setObjectName(QStringLiteral("wordWrap"));
    titleHeightSpin_ = new QSpinBox(title);
    titleHeightSpin_->setObjectName(QStringLiteral("titleHeight"));
    // The range of 0 to 1000 fits the 16-bit field, so the cast in the handler below loses
    // nothing.
    titleHeightSpin_->setRange(0, 1000);
    titleHeightSpin_->setSuffix(QStringLiteral(" %"));
    titleHeightSpin_->setMaximumWidth(120);
    tl->addRow(wordWrapCheck_);
    tl->addRow(Lang("TitleRowHeightProc"), titleHeightSpin_);
    layout->addWidget(title);
    layout->addStretch(1);
    // The pointer to member names the flag a check box writes. It is captured by value because the
    // handler runs long after this call has ended.
    const auto tie = [this](QCheckBox* c, bool TGridProps::*flag) {
        connect(c, &QCheckBox::toggled, this, [this, flag](bool on) { GridEdited([&](TGridProps& g) { g.*flag = on; }); });
    };
    tie(columnLinesCheck_, &TGridProps::ColumnLines);
    tie(rowLinesCheck_, &TGridProps::RowLines);
    tie(rowIndicatorCheck_, &TGridProps::RowIndicator);
    tie(alwaysShowSelectionCheck_, &TGridProps::AlwaysShowSelection);
    tie(xpThemesCheck_, &TGridProps::UseXPThemes);
    tie(dotNetCheck_, &TGridProps::DotNetHighlighting);
    tie(wordWrapCheck_, &TGridProps::WordWrap);
    connect(titleHeightSpin_, &QSpinBox::valueChanged, this,
            [this](int v) { GridEdited([v](TGridProps& g) { g.TitleRowHeight = static_cast<quint16>(v); }); });
    return page;
}

// ================================================================================================ loading

bool TFormAdminViews::Execute(const QString& table, const QString& view, const QString& mode, const QString& caller,
                              qint64 currentId) {
    // Fills the window in a fixed order: load, header and reference choice, grid, tree, then the
    // two lists. The lists come after the reference choice because ShowColumn looks up a column's
    // table among its entries.
    Shell().SetHelpTopic(HelpTopic());
    if (!ShowResult(nullptr, model_.Load(dm_, table, view, mode, caller, currentId))) {
        // The caller keeps no pointer to the window it created, so a refused load has to dispose
        // of it here.
        deleteLater();
        return false;
    }
    // Covers the texts and the refilling of the combo below; the Show functions called later set
    // the flag for themselves.
    filling_ = true;
    for (QLineEdit* e : findChildren<QLineEdit*>()) {
        const QString role = e->property("role").toString();
        if (role == u"table") e->setText(model_.Table);
        else if (role == u"tableName") e->setText(model_.TableName);
        else if (role == u"view") e->setText(model_.View);
    }
    viewNameEdit_->setText(model_.ViewName);
    viewCaptionEdit_->setText(model_.ViewCaption);
    setWindowTitle(Lang("FormAdminViews") + QStringLiteral(" \"") + model_.TableName + QLatin1Char('"'));
    refCombo_->clear();
    // The empty entry stands for "no reference". It must stay first, because ShowColumn falls back
    // to index 0 when it finds no match.
    refCombo_->addItem(QString(), QString());
    for (const designers::TRefTable& t : model_.RefTables) refCombo_->addItem(t.Name, t.Alias);
    filling_ = false;
    pages_->setCurrentIndex(0);
    ShowGrid();
    frame_->InitFrame(QStringLiteral("panellist"), model_.Tree);
    // 0 also works for an empty list: FillColumnList lowers it to -1, which selects nothing.
    FillColumnList(0);
    FillRuleList(0);
    columnSide_->setCurrentIndex(0);
    // Opened from a list window, only the columns, colours and grid can be changed; the buttons
    // page and the view's name and caption are locked.
    if (model_.FromList) {
        pages_->setTabEnabled(2, false);
        viewNameEdit_->setEnabled(false);
        viewCaptionEdit_->setEnabled(false);
    }
    // Without the view's row there is nothing to update. SaveClick, ShowAddPanel and closeEvent
    // test Found as well.
    okButton_->setEnabled(model_.Found);
    // Must come after the filling, so that a mark raised while the editors were being set does not
    // make an untouched window ask on closing.
    model_.ClearChanged();
    ScrollContents();
    ShowInMain();
    // With the focus in the list, Insert and Delete work at once.
    columnList_->setFocus();
    return true;
}

// ================================================================================================ columns

int TFormAdminViews::CurrentRow(const QListView* list) {
    // -1 stands for "no current row" throughout this window, and the functions taking a row rely
    // on it.
    const QModelIndex current = list->currentIndex();
    return current.isValid() ? current.row() : -1;
}

// A row outside the list, such as -1, gives an invalid index, and setting that clears the current
// row.
void TFormAdminViews::SelectRow(QListView* list, int row) { list->setCurrentIndex(list->model()->index(row, 0)); }

// The pointer leads into the model's array. Use it at once and do not keep it across an add,
// delete or swap of columns.
TInfoGrid* TFormAdminViews::CurrentColumn() {
    const int row = CurrentRow(columnList_);
    return row >= 0 && row < model_.Columns.size() ? &model_.Columns[row] : nullptr;
}

// The one way the property editors change a column. It does nothing while the editors are being
// filled or when no column is current, and the mark is raised even if the new value equals the
// old.
void TFormAdminViews::ColumnEdited(const std::function<void(TInfoGrid&)>& edit) {
    if (filling_) return;
    if (TInfoGrid* c = CurrentColumn()) {
        edit(*c);
        model_.ColumnsChanged = true;
    }
}

// Call after columns are added, removed or swapped. The row is capped at the last one: with 3
// columns left, a wish for 5 selects 2.
void TFormAdminViews::FillColumnList(int select) {
    filling_ = true;
    model_.ColumnRows().Reset();
    filling_ = false;
    SelectRow(columnList_, qMin(select, int(model_.Columns.size()) - 1));
    // An empty list reports no change of the current row, so without this direct call the editors
    // and tool buttons would keep the state of the deleted column.
    ShowColumn();
}

void TFormAdminViews::UpdateColumnCounter() {
    const int row = CurrentRow(columnList_);
    const int count = int(model_.Columns.size());
    // The row is 0-based and the counter 1-based: row 1 of 3 reads "2:3" after the word.
    columnCounter_->setText(designers::CounterText(Lang("Columns") + QLatin1Char(' '), row, count));
    columnDelete_->setEnabled(row >= 0);
    columnUp_->setEnabled(row > 0);
    // On the last of 3 columns, 2 < 2 is false and Down is off.
    columnDown_->setEnabled(row >= 0 && row < count - 1);
}

// Also closes the add panel by turning the stack back to the properties.
void TFormAdminViews::ShowColumn() {
    UpdateColumnCounter();
    columnSide_->setCurrentIndex(0);
    const TInfoGrid* c = CurrentColumn();
    columnSide_->widget(0)->setEnabled(c != nullptr);
    // With no column the editors keep their last contents, but the page holding them is already
    // disabled.
    if (!c) return;
    filling_ = true;
    fieldEdit_->setText(c->Name);
    columnCaptionEdit_->setText(c->Caption);
    widthSpin_->setValue(c->Width);
    // Align is a stored byte and may lie outside the three choices; such a value shows as
    // right-aligned. The record keeps it until the user picks another.
    alignCombo_->setCurrentIndex(qBound(0, static_cast<int>(c->Align), 2));
    formatCombo_->setCurrentIndex(designers::ColumnFormatIndex(c->Mode));
    emptyZeroCheck_->setChecked(c->ZeroEmpty);
    subjectGroup_->setChecked(!c->Ref.isEmpty());
    // MatchFixedString compares without regard to case, so an alias stored as "Goods" finds the
    // entry "goods". For an enumeration the search is by its IdEnum.
    const int ref = refCombo_->findData(TViewDesignerModel::ReferenceShown(*c), Qt::UserRole,
                                       Qt::MatchFixedString);
    // A table that is not among the choices gives -1 and shows as the empty entry. The column's
    // own Ref stays, because filling_ is set and setCurrentIndex() does not fire activated.
    refCombo_->setCurrentIndex(qMax(ref, 0));
    refFieldsEdit_->setText(c->Fields);
    dateCombo_->setCurrentIndex(designers::ColumnDateIndex(c->Date));
    sortGroup_->setChecked(c->Sort);
    sortFieldsEdit_->setText(c->FieldsSort);
    filling_ = false;
}

void TFormAdminViews::ShowAddPanel() {
    // Insert reaches this through eventFilter whether or not the view was found, so the test
    // stands here.
    if (!model_.Found) return;
    FillAddList();
    columnSide_->setCurrentIndex(1);
    addList_->setFocus();
}

// Starts with no ticks and the first entry current, so pressing Add straight away takes that
// entry.
void TFormAdminViews::FillAddList() {
    model_.FillAddPanel(onlyNewCheck_->isChecked());
    SelectRow(addList_, 0);
    // Called directly because an empty list may report no change of row, and the count must still
    // be shown.
    UpdateAddCounter();
}

void TFormAdminViews::UpdateAddCounter() {
    // With the second of 12 entries current and 3 ticked this reads "2:12 / 3"; with none ticked,
    // "2:12".
    addCounter_->setText(designers::CounterText(QString(), CurrentRow(addList_), model_.AddRows().rowCount(),
                                                model_.TickedCount()));
}

void TFormAdminViews::AddChosenFields() {
    // The ticked fields are taken, or the current row if none is ticked. The result is the last
    // new column, or -1 when nothing was added.
    const int last = model_.AddColumns(model_.FieldsToAdd(CurrentRow(addList_)));
    columnSide_->setCurrentIndex(0);
    // Selects the last new column. After -1 the list is left alone, and only the panel is closed.
    if (last >= 0) FillColumnList(last);
    columnList_->setFocus();
}

void TFormAdminViews::DeleteColumn() {
    const int row = CurrentRow(columnList_);
    if (row < 0) return;
    // The model answers with the row to select next, or -1 once the last column is gone.
    FillColumnList(model_.DeleteColumn(row));
}

void TFormAdminViews::MoveColumn(bool up) {
    const int row = CurrentRow(columnList_);
    const int to = up ? row - 1 : row + 1;
    // The limits are not tested here: moving the first column up asks for row -1, and the list is
    // refilled only if SwapColumns accepts. The selection follows the moved column.
    if (model_.SwapColumns(row, to)) FillColumnList(to);
}

// ================================================================================================ colours

TInfoColors* TFormAdminViews::CurrentRule() {
    // As with CurrentColumn, the pointer ends its use before the rules are added, deleted or
    // moved.
    const int row = CurrentRow(ruleList_);
    return row >= 0 && row < model_.Colors.size() ? &model_.Colors[row] : nullptr;
}

// The one way the rule editors change a rule. The sample is redrawn after the edit, so it shows
// the new values.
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
    model_.RuleRows().Reset();
    filling_ = false;
    SelectRow(ruleList_, qMin(select, int(model_.Colors.size()) - 1));
    // Needed when the selection causes no change of row, so that the buttons and editors still
    // match the list.
    ShowRule();
}

void TFormAdminViews::ShowRule() {
    const int row = CurrentRow(ruleList_);
    const int count = int(model_.Colors.size());
    ruleCounter_->setText(designers::CounterText(QStringLiteral("Условие "), row, count));
    // In a list of 3, the second rule may go down but not up, since that would displace rule 1;
    // the third may go up but not down.
    ruleDelete_->setEnabled(designers::RuleMayDelete(row));
    ruleUp_->setEnabled(designers::RuleMayMoveUp(row));
    ruleDown_->setEnabled(designers::RuleMayMoveDown(row, count));
    const TInfoColors* r = CurrentRule();
    for (QWidget* w : {static_cast<QWidget*>(commentEdit_), static_cast<QWidget*>(ruleFont_),
                       static_cast<QWidget*>(ruleBackground_)})
        w->setEnabled(r != nullptr);
    // Rule 1 is the list's main look: no condition and no highlight choice.
    conditionEdit_->setEnabled(r && row > 0);
    highlightRow_->setEnabled(r && row > 0);
    highlightColumn_->setEnabled(r && row > 0);
    if (!r) return;
    filling_ = true;
    commentEdit_->setText(r->Name);
    conditionEdit_->setText(r->Condition);
    ruleFont_->SetLook(RuleLook(*r));
    ruleBackground_->SetColor(r->Background);
    (r->Column != 0 ? highlightColumn_ : highlightRow_)->setChecked(true);
    // Column is 0 for a row highlight, which is below the spin box's range, so 1 is shown as the
    // number to start from.
    columnSpin_->setValue(qMax(r->Column, 1));
    // The radio buttons' handlers switch this spin box even while filling_ is set, so its final
    // state must be set after them. It also keeps the box off for rule 1.
    columnSpin_->setEnabled(r->Column != 0 && row > 0);
    filling_ = false;
    // filling_ held back the handlers that would have redrawn the sample.
    ShowSample();
}

void TFormAdminViews::ShowSample() {
    const TInfoColors* r = CurrentRule();
    if (!r) return;
    sample_->setText(designers::RuleSample(*r));
    sample_->setFont(TFontChooser::ToFont(RuleLook(*r), font()));
    QPalette p = sample_->palette();
    p.setColor(QPalette::Window, TColorToDisplayColor(r->Background, palette()));
    if (r->FontColor != 0) p.setColor(QPalette::WindowText, TColorToDisplayColor(r->FontColor, palette()));
    sample_->setPalette(p);
}

void TFormAdminViews::NewRule() {
    // AddRule returns the position of the new rule, which becomes the current one.
    FillRuleList(model_.AddRule(Lang("Font and background when the condition")));
}

void TFormAdminViews::DeleteRule() {
    const int row = CurrentRow(ruleList_);
    // The Delete key arrives here past the disabled button, so rule 1 has to be protected again.
    if (!designers::RuleMayDelete(row)) return;
    FillRuleList(model_.DeleteRule(row));
}

void TFormAdminViews::MoveRule(bool up) {
    const int row = CurrentRow(ruleList_);
    // When the model refuses the move, nothing was changed and the list needs no refill.
    if (model_.MoveRule(row, up)) FillRuleList(up ? row - 1 : row + 1);
}

// ================================================================================================ buttons

TMyInterface* TFormAdminViews::CurrentButton() {
    // A node that has been deleted, or none selected, gives null. The pointer leads into the tree,
    // so take it anew after the tree changes.
    return model_.Tree.Contains(buttonNode_) ? &model_.Tree.Item(buttonNode_) : nullptr;
}

// The one way the button editors change a record, except for the name and the script, which are
// checked or compared first.
void TFormAdminViews::ButtonEdited(const std::function<void(TMyInterface&)>& edit) {
    if (filling_) return;
    if (TMyInterface* b = CurrentButton()) {
        edit(*b);
        model_.ButtonsChanged = true;
    }
}

void TFormAdminViews::ShowClickIcon() {
    const TMyInterface* b = CurrentButton();
    // Blanks and line breaks alone do not count as a script. The record is read and not the pane,
    // so OnClick must be written before this call.
    const bool script = b && !b->OnClick.trimmed().isEmpty();
    // The icon set of the base may stop before the script mark; the style's own mark stands in for it.
    QPixmap mark = ProgramIcon(kClickIcon, 16);
    const QIcon icon = mark.isNull() ? style()->standardIcon(QStyle::SP_FileDialogContentsView) : QIcon(mark);
    buttonPages_->setTabIcon(0, script ? icon : QIcon());
}

void TFormAdminViews::ShowButton(int node) {
    // What was typed into the script of the node left is kept.
    if (buttonNode_ != node) ScriptLeft();
    buttonNode_ = node;
    const QString kind = model_.Tree.Kind(node);
    const TMyInterface* b = CurrentButton();
    filling_ = true;
    buttonType_->setCurrentIndex(designers::ButtonTypeIndex(kind));
    // A kind outside the five gives index -1, and its editors stay disabled.
    const bool known = b && buttonType_->currentIndex() >= 0;
    // Only a plain "button" can be renamed; for the other kinds the name is just shown.
    buttonName_->setEnabled(known && kind == u"button");
    for (QWidget* w : std::initializer_list<QWidget*>{buttonCaption_, buttonPrompt_, showTitleCheck_, buttonEnabled_,
                                                      buttonVisible_, clickScript_})
        w->setEnabled(known);
    // The search box option has a meaning only for the button named "find", in any letter case,
    // and is hidden for the others.
    showSearchCheck_->setVisible(b && b->Name.compare(QStringLiteral("find"), Qt::CaseInsensitive) == 0);
    buttonName_->setText(b ? b->Name : QString());
    buttonCaption_->setText(b ? model_.Tree.Text(node) : QString());
    buttonPrompt_->setText(b ? b->Hint : QString());
    showTitleCheck_->setChecked(b && b->UseCaption);
    showSearchCheck_->setChecked(b && b->Panel);
    // With no node selected these two boxes show ticked, though disabled; the title and search
    // boxes show unticked.
    buttonEnabled_->setChecked(!b || b->Enabled);
    buttonVisible_->setChecked(!b || b->Visible);
    // This must happen under filling_, or a change signal from the pane would count as an edit of
    // the script.
    clickScript_->SetText(b ? b->OnClick : QString());
    filling_ = false;
    ShowClickIcon();
}

// False only when a changed name was refused; nothing to check counts as true. SaveClick uses the
// answer to stop.
bool TFormAdminViews::ButtonNameLeft() {
    TMyInterface* b = CurrentButton();
    if (!b || !buttonName_->isEnabled() || filling_) return true;
    const QString name = buttonName_->text().trimmed();
    // Compared after trimming, so blanks around an unchanged name neither mark a change nor start
    // the check.
    if (name == b->Name) return true;
    if (!model_.ButtonNameAccepted(buttonNode_, name)) {
        ShowLangError(buttonName_, QStringLiteral("WrongNameID"), QString());
        buttonName_->setFocus();
        // The record keeps its old name while the refused text stays in the field for correction.
        return false;
    }
    b->Name = name;
    model_.ButtonsChanged = true;
    frame_->RefreshNode(buttonNode_);
    return true;
}

void TFormAdminViews::ScriptLeft() {
    if (filling_) return;
    TMyInterface* b = CurrentButton();
    // Equal text returns early, so calling this on a change of node, before saving and on closing
    // does not mark untouched buttons as changed.
    if (!b || b->OnClick == clickScript_->Text()) return;
    b->OnClick = clickScript_->Text();
    model_.ButtonsChanged = true;
    ShowClickIcon();
}

// ================================================================================================ grid

void TFormAdminViews::ShowGrid() {
    // g refers to the model's own record. Without the flag each setChecked() that changes a box
    // would run GridEdited and mark the grid as changed.
    filling_ = true;
    const TGridProps& g = model_.Grid;
    columnLinesCheck_->setChecked(g.ColumnLines);
    rowLinesCheck_->setChecked(g.RowLines);
    rowIndicatorCheck_->setChecked(g.RowIndicator);
    alwaysShowSelectionCheck_->setChecked(g.AlwaysShowSelection);
    xpThemesCheck_->setChecked(g.UseXPThemes);
    dotNetCheck_->setChecked(g.DotNetHighlighting);
    wordWrapCheck_->setChecked(g.WordWrap);
    titleHeightSpin_->setValue(g.TitleRowHeight);
    filling_ = false;
}

// The grid look is a single record of the view, so no current row is needed here.
void TFormAdminViews::GridEdited(const std::function<void(TGridProps&)>& edit) {
    if (filling_) return;
    edit(model_.Grid);
    model_.GridChanged = true;
}

// ================================================================================================ saving, closing

bool TFormAdminViews::SaveClick() {
    if (!model_.Found) return false;
    // The script is collected before the name is checked, so it is in the record even if the name
    // is refused and the window stays open.
    ScriptLeft();
    if (!ButtonNameLeft()) return false;
    // On a failure the window stays open with the edits and their marks, so the user can try
    // again.
    if (!ShowResult(nullptr, model_.Save(dm_), SaveFailedLead())) return false;
    // A successful Save has cleared the marks, so closing does not ask about changes.
    CloseWindow();
    return true;
}

void TFormAdminViews::closeEvent(QCloseEvent* event) {
    // Collected before AsksOnClose, so that a script change still only in the pane counts.
    ScriptLeft();
    if (model_.Found && model_.AsksOnClose()) {
        const int answer = AskYesNoCancel(nullptr, Lang("SaveChangesFormList?"));
        if (answer == mrYes) {
            if (!ShowResult(nullptr, model_.Save(dm_), SaveFailedLead())) {
                // Ignoring the event keeps the window open, so a failed save does not lose the
                // edits.
                event->ignore();
                return;
            }
        } else if (answer != mrNo) {
            event->ignore();
            return;
        }
        // After Yes or No the changes are settled; a further close event would otherwise ask
        // again.
        model_.ClearChanged();
    }
    TWorkWindow::closeEvent(event);
}

bool TFormAdminViews::eventFilter(QObject* watched, QEvent* event) {
    // The filter sits on the two lists only, so Delete in a text field still deletes text.
    if (event->type() == QEvent::KeyPress && (watched == columnList_ || watched == ruleList_)) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Insert) {
            if (watched == columnList_) ShowAddPanel();
            else NewRule();
            // Returning true ends the key here, and the list does not handle it too.
            return true;
        }
        if (key == Qt::Key_Delete) {
            if (watched == columnList_) DeleteColumn();
            else DeleteRule();
            return true;
        }
    }
    return TWorkWindow::eventFilter(watched, event);
}

// ================================================================================================ for tests

QVariant TFormAdminViews::FieldValue(const QString& key) const {
    // An unknown key gives a null widget. Every cast of it fails, and the result is an invalid
    // QVariant.
    QWidget* field = fields_.value(key);
    if (auto* edit = qobject_cast<QLineEdit*>(field)) return edit->text();
    if (auto* label = qobject_cast<QLabel*>(field)) return label->text();
    // A combo answers with its index; FieldText gives the shown text.
    if (auto* combo = qobject_cast<QComboBox*>(field)) return combo->currentIndex();
    if (auto* spin = qobject_cast<QSpinBox*>(field)) return spin->value();
    if (auto* button = qobject_cast<QAbstractButton*>(field)) return button->isChecked();
    if (auto* group = qobject_cast<QGroupBox*>(field)) return group->isChecked();
    return {};
}

void TFormAdminViews::SetFieldValue(const QString& key, const QVariant& value) {
    QWidget* field = fields_.value(key);
    if (auto* edit = qobject_cast<QLineEdit*>(field)) {
        // setText() would not fire textEdited, and the handlers would miss the value. insert()
        // goes the way of typing, so inserted text reaches the model.
        edit->clear();
        edit->insert(value.toString());
    } else if (auto* combo = qobject_cast<QComboBox*>(field)) {
        // Enough for combos tied to currentIndexChanged. The reference combo listens to activated
        // and needs ChooseColumnReference.
        combo->setCurrentIndex(value.toInt());
    } else if (auto* spin = qobject_cast<QSpinBox*>(field)) {
        spin->setValue(value.toInt());
    } else if (auto* button = qobject_cast<QAbstractButton*>(field)) {
        button->setChecked(value.toBool());
    } else if (auto* group = qobject_cast<QGroupBox*>(field)) {
        group->setChecked(value.toBool());
    }
}

QString TFormAdminViews::FieldText(const QString& key) const {
    if (auto* combo = qobject_cast<QComboBox*>(fields_.value(key))) return combo->currentText();
    return FieldValue(key).toString();
}

bool TFormAdminViews::FieldShown(const QString& key) const {
    QWidget* field = fields_.value(key);
    // Asks whether the field would show if the window did, so it also works before the window is
    // on screen. A field on a page that is not current counts as hidden.
    return field && field->isVisibleTo(this);
}

bool TFormAdminViews::FieldEnabled(const QString& key) const {
    QWidget* field = fields_.value(key);
    // Also false when a parent is disabled, for example inside an unticked group.
    return field && field->isEnabled();
}

bool TFormAdminViews::OkEnabled() const { return okButton_->isEnabled(); }
int TFormAdminViews::CurrentPage() const { return pages_->currentIndex(); }
void TFormAdminViews::ShowPage(int page) { pages_->setCurrentIndex(page); }
bool TFormAdminViews::PageEnabled(int page) const { return pages_->isTabEnabled(page); }
int TFormAdminViews::CurrentColumnRow() const { return CurrentRow(columnList_); }
bool TFormAdminViews::AddPanelShown() const { return columnSide_->currentIndex() == 1; }

void TFormAdminViews::TickAddLine(int row) { model_.TickAddEntry(row, true); }

void TFormAdminViews::ChooseColumnReference(const QString& alias) {
    // Here the case must match. An alias not found gives -1, which has no data, so the model is
    // handed an empty alias.
    const int row = refCombo_->findData(alias);
    refCombo_->setCurrentIndex(row);
    // setCurrentIndex() does not fire activated, so the user's choice is signalled by hand.
    emit refCombo_->activated(row);
}

void TFormAdminViews::PickRuleBackground(const QColor& color) {
    // Replaces the asking for a colour with a ready answer, so that Choose() takes its usual way.
    // The replacement stays in place for later choices in this window.
    ruleBackground_->PickColor = [color](QColor& c) {
        c = color;
        return true;
    };
    ruleBackground_->Choose();
}

void TFormAdminViews::SelectButtonNode(int node) {
    frame_->Select(node);
    // A negative node stands for no selection, and the tree's current line is cleared explicitly.
    if (node < 0) frame_->Tree()->setCurrentIndex({});
}

int TFormAdminViews::SelectedButtonNode() const { return frame_->Selected(); }
void TFormAdminViews::AddToolButton() { frame_->AddNode(TToolbarTree::AddKind::Button); }
void TFormAdminViews::EditButtonNode() {
    // Edits only when the frame allows it for the current node.
    if (frame_->EditEnabled()) frame_->EditSelected();
}
bool TFormAdminViews::EditButtonEnabled() const { return frame_->EditEnabled(); }
bool TFormAdminViews::DeleteButtonEnabled() const { return frame_->DeleteEnabled(); }

QString TFormAdminViews::CurrentButtonText() const {
    return frame_->Tree()->currentIndex().data().toString();
}

void TFormAdminViews::SetClickScript(const QString& text) { clickScript_->SetText(text); }
bool TFormAdminViews::ClickScriptMarked() const { return !buttonPages_->tabIcon(0).isNull(); }

// ================================================================================================ registration

void RegisterListViewDesigner(WindowFactory& factory, TDbSession& dm) {
    // The session is held by reference, so it must outlive the factory's use of this function.
    factory.Register(QLatin1String(winname::kListViewDesigner), [&dm](const QVariantMap& args) {
        // A view is shared by every user of the base: only administrators change it.
        if (dm.AuthorLevel() > 1) {
            ShowError(nullptr, Lang("NoAuthority"));
            return false;
        }
        // The window has no parent and nothing here keeps it; Execute disposes of it when the load
        // is refused.
        return (new TFormAdminViews(dm))
            ->Execute(args.value(QStringLiteral("Table")).toString(), args.value(QStringLiteral("View")).toString(),
                      args.value(QStringLiteral("Mode"), QStringLiteral("e")).toString(),
                      args.value(QStringLiteral("Caller")).toString(), args.value(QStringLiteral("Id")).toLongLong());
    });
}

/*
 * Edits a list of columns: a list view on one side, the fields of the selected column on the
 * other. The base class owns the shared widgets and the flow, and the two derived editors add
 * their own fields through virtual methods. Selecting a row sets the list's Selected, and
 * ShowColumn copies that column into the widgets; edits travel back through NameEdited,
 * TypeChosen, NumberLeft and FieldLeft. Actions that change the list go through FillList, which
 * shows everything again. The flag filling_ is on while code fills the widgets, so that their
 * signals are not taken for edits.
 */
#include "designers/report_column_editors.h"

#include "common/captions.h"
#include "common/lang.h"
#include "platform/tdatetime.h"
#include "windows/designer_widgets.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QSpinBox>
#include <QToolButton>
#include <QVBoxLayout>

using designers::Output;

namespace reportui {

QString CaptionOr(const QString& caption, const char* key) { return caption.isEmpty() ? Lang(key) : caption; }

QToolButton* ToolButton(QWidget* parent, const QString& text) {
    auto* b = new QToolButton(parent);
    b->setText(text);
    b->setToolTip(text);
    b->setAutoRaise(true);
    return b;
}

QSpinBox* SpinBox(QWidget* parent, int min, int max) {
    auto* s = new QSpinBox(parent);
    s->setRange(min, max);
    return s;
}

}  // namespace reportui

using reportui::CaptionOr;
using reportui::SpinBox;
using reportui::ToolButton;

// ================================================================================================ the list tab

TReportColumnEditor::TReportColumnEditor(designers::TColumnList& list, QWidget* parent)
    : QWidget(parent), list_(list) {}

// Calls the pure virtual AddRowsAfterWidth and AddChecks, so it can run only from a derived
// constructor; while the base constructor runs, the derived part does not exist yet.
void TReportColumnEditor::Build(const QString& listName) {
    auto* h = new QHBoxLayout(this);
    auto* left = new QVBoxLayout;
    auto* tools = new QHBoxLayout;
    add_ = ToolButton(this, Lang("Add"));
    delete_ = ToolButton(this, Lang("Delete"));
    up_ = ToolButton(this, Lang("Up"));
    down_ = ToolButton(this, Lang("Down"));
    for (QToolButton* b : {add_, delete_, up_, down_}) tools->addWidget(b);
    tools->addStretch(1);
    left->addLayout(tools);
    listView_ = new QListView(this);
    listView_->setObjectName(listName);
    listView_->setModel(&list_.Rows());
    left->addWidget(listView_, 1);
    h->addLayout(left, 1);

    auto* panel = new QVBoxLayout;
    auto* form = new QFormLayout;
    name_ = new QLineEdit(this);
    type_ = new QComboBox(this);
    type_->addItems(designers::ColumnTypeNames(list_.Results()));
    // The range also protects the store: the value is later cast to quint16, and 0 to 255 fits
    // without loss.
    width_ = SpinBox(this, 0, 255);
    decimals_ = SpinBox(this, 0, 10);
    format_ = new QComboBox(this);
    format_->setMaxVisibleItems(16);
    output_ = new QComboBox(this);
    number_ = SpinBox(this, 0, 9999);
    form->addRow(CaptionOr(CapName, "Name"), name_);
    form->addRow(CaptionOr(CapType, "Type"), type_);
    auto* sizes = new QHBoxLayout;
    sizes->addWidget(width_);
    sizes->addWidget(new QLabel(Lang("decimal"), this));
    sizes->addWidget(decimals_);
    form->addRow(CaptionOr(CapWidth, "Width"), sizes);
    AddRowsAfterWidth(form);
    form->addRow(CaptionOr(CapFormat, "Format"), format_);
    auto* output = new QHBoxLayout;
    output->addWidget(output_, 1);
    output->addWidget(number_);
    form->addRow(QStringLiteral("Выводить"), output);
    panel->addLayout(form);
    // AddChecks has to create sum_, because the connection to its click further down uses the
    // pointer.
    AddChecks(panel);
    panel->addWidget(new QLabel(QStringLiteral("Алгоритм расчета:"), this));
    formula_ = new TScriptPane(this);
    panel->addWidget(formula_, 1);
    h->addLayout(panel, 2);

    // While FillList puts the current row back, filling_ is on, so this handler neither rewrites
    // Selected nor shows the column an extra time.
    connect(listView_->selectionModel(), &QItemSelectionModel::currentRowChanged, this, [this](const QModelIndex& row) {
        if (filling_) return;
        list_.Selected = row.isValid() ? row.row() : -1;
        ShowColumn();
    });
    connect(add_, &QToolButton::clicked, this, [this] { AddColumn(); });
    connect(delete_, &QToolButton::clicked, this, [this] { DeleteColumn(); });
    connect(up_, &QToolButton::clicked, this, [this] { MoveColumn(true); });
    connect(down_, &QToolButton::clicked, this, [this] { MoveColumn(false); });
    // textEdited and activated come from the user's actions only, not from setText or
    // setCurrentIndex. Filling the fields therefore does not trigger these handlers, and methods
    // that set a value from code call the handler themselves.
    connect(name_, &QLineEdit::textEdited, this, [this](const QString& t) { NameEdited(t); });
    connect(type_, &QComboBox::activated, this, [this] { TypeChosen(); });
    connect(output_, &QComboBox::activated, this, [this] { OutputChosen(); });
    connect(number_, &QSpinBox::editingFinished, this, [this] { NumberLeft(); });
    // Each field reaches the column when it is left (a type change shows a width that only leaving the width
    // stores).
    for (QSpinBox* s : {width_, decimals_})
        connect(s, &QSpinBox::editingFinished, this, [this, s] { FieldLeft(s); });
    connect(format_, &QComboBox::activated, this, [this] { FieldLeft(format_); });
    connect(sum_, &QCheckBox::clicked, this, [this] { FieldLeft(sum_); });
    // The formula is stored at each change, not when the pane is left. The filling_ check keeps
    // the trimmed text that ShowColumn puts in the pane from replacing the column's own text.
    connect(formula_, &TScriptPane::TextChanged, this, [this] {
        if (filling_) return;
        if (TInfoColumn* col = list_.Current()) col->Formula = formula_->Text();
    });
    listView_->installEventFilter(this);
}

// The list's Selected is the source of truth here: the rows are reset first, then the view's
// current row is set from it. ShowColumn comes last, after filling_ is cleared, because it
// switches the flag on and off itself.
void TReportColumnEditor::FillList() {
    filling_ = true;
    list_.Rows().Reset();
    SelectRow(list_.Selected);
    filling_ = false;
    ShowColumn();
}

void TReportColumnEditor::EnableSums(const QString& type) {
    for (QCheckBox* b : SumChecks()) b->setEnabled(type == u"N");
}

// Copies the selected column into the widgets and does not change the column. General enabling
// comes first, and the lines after it narrow it by type, so their order matters: width_ and
// decimals_ are switched on for a column and may be switched off again below.
void TReportColumnEditor::ShowColumn() {
    const TInfoColumn* col = list_.Current();
    filling_ = true;
    for (QWidget* w : std::initializer_list<QWidget*>{name_, type_, width_, decimals_, delete_, formula_, format_,
                                                      output_})
        w->setEnabled(col != nullptr);
    EnableOwnFields(col != nullptr);
    up_->setEnabled(list_.MayMoveUp());
    down_->setEnabled(list_.MayMoveDown());
    // With no column the text and sizes are emptied, while the type, format and output boxes keep
    // their items and are just disabled. ColumnShown is still emitted, so listeners learn that
    // nothing is selected.
    if (!col) {
        name_->clear();
        ClearOwnFields();
        width_->clear();
        decimals_->clear();
        formula_->SetText(QString());
        for (QCheckBox* b : SumChecks()) b->setEnabled(false);
        number_->setEnabled(false);
        filling_ = false;
        emit ColumnShown();
        return;
    }
    const bool results = list_.Results();
    const QString type = designers::ShownType(col->Type, results);
    name_->setText(col->Name);
    ShowOwnFields(*col);
    // A type that is not in the list gives -1, which leaves the box without a selection.
    type_->setCurrentIndex(int(designers::ColumnTypes(results).indexOf(type)));
    // The choices depend on the type, so the box is refilled for each column before its current
    // entry is set.
    output_->clear();
    output_->addItems(designers::OutputChoices(type, results));
    width_->setValue(col->Len);
    width_->setEnabled(designers::TypeLook(type).LenEnabled);
    decimals_->setEnabled(type == u"N");
    // For a type other than N the box shows 0, but the column's Dec is left alone: a stored 2
    // stays 2.
    decimals_->setValue(type == u"N" ? col->Dec : 0);
    formula_->SetText(col->Formula.trimmed());
    sum_->setChecked(col->Sum == 1);
    EnableSums(type);
    format_->clear();
    format_->addItems(designers::FillFormatList(type, tdt::Today()));
    // Format is a position in the list just filled. With 4 entries, a stored 3 selects the last
    // one and a stored 5 selects nothing; FieldLeft ignores an empty selection, so the 5 is kept.
    format_->setCurrentIndex(col->Format < format_->count() ? col->Format : -1);
    const Output out = designers::OutputOf(*col);
    const auto kinds = designers::OutputKinds(type, results);
    const auto at = std::find(kinds.begin(), kinds.end(), out);
    // The position in OutputKinds is used as the position in the box, so OutputKinds and
    // OutputChoices must keep the same order. A kind found third selects index 2; one not found
    // falls back to index 0.
    output_->setCurrentIndex(at == kinds.end() ? 0 : int(at - kinds.begin()));
    number_->setValue(designers::OutputNumber(*col));
    number_->setEnabled(out != Output::Result);
    filling_ = false;
    emit ColumnShown();
}

void TReportColumnEditor::NameEdited(const QString& name) {
    TInfoColumn* col = list_.Current();
    if (!col) return;
    col->Name = name;
    // Refreshes the row in the list while the user types, without the reset that FillList would
    // do.
    list_.Rows().RowChanged(list_.Selected);
}

// Only Type is stored here. The width, decimals, output and format shown for the new type are
// proposals: the column keeps its old values until the matching field is left or chosen. With no
// type selected, N is used.
void TReportColumnEditor::TypeChosen() {
    TInfoColumn* col = list_.Current();
    if (!col) return;
    const QString type = designers::ColumnTypes(list_.Results()).value(type_->currentIndex(), QStringLiteral("N"));
    col->Type = type;
    const designers::TTypeLook look = designers::TypeLook(type);
    filling_ = true;
    width_->setValue(look.Len);
    width_->setEnabled(look.LenEnabled);
    decimals_->setValue(0);
    decimals_->setEnabled(look.DecEnabled);
    EnableSums(type);
    output_->clear();
    output_->addItems(designers::OutputChoices(type, list_.Results()));
    output_->setCurrentIndex(0);
    number_->setEnabled(type == u"G");
    format_->clear();
    format_->addItems(designers::FillFormatList(type, tdt::Today()));
    filling_ = false;
}

// Reads the box's index as a position in OutputKinds. With 3 kinds, indexes 0 to 2 pick a kind;
// -1, for no selection, gives Result.
Output TReportColumnEditor::ChosenOutput(const QString& type) const {
    const auto kinds = designers::OutputKinds(type, list_.Results());
    const int i = output_->currentIndex();
    return i >= 0 && i < int(kinds.size()) ? kinds[std::size_t(i)] : Output::Result;
}

void TReportColumnEditor::OutputChosen() {
    const bool results = list_.Results();
    const Output out = ChosenOutput(designers::ShownType(
        type_->currentIndex() >= 0 ? designers::ColumnTypes(results)[type_->currentIndex()] : QStringLiteral("N"),
        results));
    // The number is zeroed before NumberLeft reads it: going from number 12 to Result hands 0 to
    // StoreOutput, not 12. NumberLeft is called explicitly, because setValue does not emit
    // editingFinished.
    if (out == Output::Result) number_->setValue(0);
    number_->setEnabled(out != Output::Result);
    NumberLeft();
}

// Output kind and number are stored together, so this serves both a change of the number and a new
// choice of output.
void TReportColumnEditor::NumberLeft() {
    TInfoColumn* col = list_.Current();
    if (!col || filling_) return;
    const QString type = designers::ColumnTypes(list_.Results()).value(type_->currentIndex(), QStringLiteral("N"));
    designers::StoreOutput(*col, ChosenOutput(type), number_->value());
}

// Tells the fields apart by widget pointer. The shared ones are handled here and the rest go to
// the derived editor's StoreOwnField, so a new shared field needs a branch before the last else.
void TReportColumnEditor::FieldLeft(QObject* field) {
    TInfoColumn* col = list_.Current();
    if (!col || filling_) return;
    if (field == width_) {
        col->Len = quint16(width_->value());
    } else if (field == decimals_) {
        // The list decides which decimals are accepted for the width shown. If it answers 3 to an
        // entered 9, the box is corrected to 3 and Dec becomes 3, so screen and column agree.
        const int dec = list_.LeftDecimals(width_->value(), decimals_->value());
        if (dec != decimals_->value()) {
            filling_ = true;
            decimals_->setValue(dec);
            filling_ = false;
        }
        col->Dec = quint16(dec);
    } else if (field == format_) {
        // An index of -1 means nothing is selected, and the cast would turn it into 65535; the
        // stored format is kept instead.
        if (format_->currentIndex() >= 0) col->Format = quint16(format_->currentIndex());
    } else if (field == sum_) {
        col->Sum = quint16(sum_->isChecked() ? 1 : 0);
    } else {
        StoreOwnField(field, *col);
    }
}

void TReportColumnEditor::AddColumn() {
    // Moving the focus first makes a spin box or line edit still being edited finish, so its value
    // reaches the column selected until now. After Add, the selection may be another column.
    listView_->setFocus();
    list_.Add();
    FillList();
}

void TReportColumnEditor::DeleteColumn() {
    list_.Delete();
    FillList();
}

void TReportColumnEditor::MoveColumn(bool up) {
    list_.Move(up);
    FillList();
}

void TReportColumnEditor::FocusList() { listView_->setFocus(); }

// Takes Ins and Del pressed in the list and returns true, so the view does not see them. Other
// events go on to the base class, which keeps the arrow keys working.
bool TReportColumnEditor::eventFilter(QObject* watched, QEvent* event) {
    if (watched == listView_ && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Insert || key == Qt::Key_Delete) {
            key == Qt::Key_Insert ? AddColumn() : DeleteColumn();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

int TReportColumnEditor::CurrentRow() const {
    const QModelIndex current = listView_->currentIndex();
    return current.isValid() ? current.row() : -1;
}

void TReportColumnEditor::SelectRow(int row) { listView_->setCurrentIndex(list_.Rows().index(row, 0)); }

// setText does not emit textEdited, so the handler is called by hand, as typing would do.
void TReportColumnEditor::TypeName(const QString& name) {
    name_->setText(name);
    NameEdited(name);
}

void TReportColumnEditor::SetFormula(const QString& text) { formula_->SetText(text); }

void TReportColumnEditor::ChooseType(int index) {
    type_->setCurrentIndex(index);
    TypeChosen();
}

// The box limits the value before it is stored: 300 becomes 255, the top of its range.
void TReportColumnEditor::LeaveWidth(int width) {
    width_->setValue(width);
    FieldLeft(width_);
}

void TReportColumnEditor::LeaveDecimals(int decimals) {
    decimals_->setValue(decimals);
    FieldLeft(decimals_);
}

void TReportColumnEditor::LeaveNumber(int number) {
    number_->setValue(number);
    NumberLeft();
}

// Reads the widgets, not the column, so it also reveals values shown but not yet stored, such as
// the width after a change of type.
TReportColumnEditor::TShown TReportColumnEditor::Shown() const {
    TShown s;
    s.TypeCount = type_->count();
    s.Width = width_->value();
    s.WidthEnabled = width_->isEnabled();
    s.Decimals = decimals_->value();
    s.DecimalsEnabled = decimals_->isEnabled();
    s.FormatCount = format_->count();
    s.OutputCount = output_->count();
    s.NumberEnabled = number_->isEnabled();
    return s;
}

// ================================================================================================ Columns

TReportColumnsEditor::TReportColumnsEditor(designers::TColumnList& list, QWidget* parent)
    : TReportColumnEditor(list, parent) {
    // Has to come first: it creates the group field, checks and boxes connected below. It also
    // connects sum_, which is why that check is missing from the loop.
    Build(QStringLiteral("columns"));
    connect(group_, &QLineEdit::editingFinished, this, [this] { FieldLeft(group_); });
    for (QCheckBox* b : {sort_, sumPage_, sumReport_, keyGroup_, keyItog_})
        connect(b, &QCheckBox::clicked, this, [this, b] { FieldLeft(b); });
    for (QComboBox* b : {align_, valign_})
        connect(b, &QComboBox::activated, this, [this, b] { FieldLeft(b); });
}

void TReportColumnsEditor::AddRowsAfterWidth(QFormLayout* form) {
    group_ = new QLineEdit(this);
    form->addRow(CaptionOr(CapGroup, "Group"), group_);
}

void TReportColumnsEditor::AddChecks(QVBoxLayout* panel) {
    sort_ = new QCheckBox(QStringLiteral("Предлагать для сортировки"), this);
    panel->addWidget(sort_);
    auto* align = new QHBoxLayout;
    align_ = new QComboBox(this);
    // The item's position is what the column stores in Align: 0 for Влево, 1 for По центру, 2 for
    // Вправо, 3 for by type. Reordering the items would change the meaning of stored columns; the
    // same holds for VAlign below.
    align_->addItems({QStringLiteral("Влево"), QStringLiteral("По центру"), QStringLiteral("Вправо"),
                      QStringLiteral("В соответствии с типом")});
    valign_ = new QComboBox(this);
    valign_->addItems({QStringLiteral("Вверх"), QStringLiteral("По центру"), QStringLiteral("Вниз")});
    align->addWidget(new QLabel(QStringLiteral("Горизонтальное"), this));
    align->addWidget(align_);
    align->addWidget(new QLabel(QStringLiteral("Вертикальное"), this));
    align->addWidget(valign_);
    panel->addLayout(align);
    auto* checks = new QGridLayout;
    sum_ = new QCheckBox(QStringLiteral("Суммировать"), this);
    sumPage_ = new QCheckBox(QStringLiteral("Суммировать итого на листе"), this);
    sumReport_ = new QCheckBox(QStringLiteral("Суммировать общий итог"), this);
    keyGroup_ = new QCheckBox(QStringLiteral("Группировать"), this);
    keyItog_ = new QCheckBox(QStringLiteral("Подбивать итоги"), this);
    checks->addWidget(sum_, 0, 0);
    checks->addWidget(sumPage_, 1, 0);
    checks->addWidget(sumReport_, 2, 0);
    checks->addWidget(keyGroup_, 0, 1);
    checks->addWidget(keyItog_, 1, 1);
    panel->addLayout(checks);
}

// The sum checks are left out because their state depends on the type as well; the base class sets
// it through SumChecks.
void TReportColumnsEditor::EnableOwnFields(bool on) {
    for (QWidget* w : std::initializer_list<QWidget*>{group_, sort_, align_, valign_, keyGroup_, keyItog_})
        w->setEnabled(on);
}

void TReportColumnsEditor::ClearOwnFields() { group_->clear(); }

// Runs inside ShowColumn, which sets sum_ itself. setChecked does not emit clicked, so showing a
// value does not store it. Only the value 1 counts as checked.
void TReportColumnsEditor::ShowOwnFields(const TInfoColumn& column) {
    group_->setText(column.Group);
    sort_->setChecked(column.Sort == 1);
    align_->setCurrentIndex(column.Align);
    valign_->setCurrentIndex(column.VAlign);
    keyGroup_->setChecked(column.KeyGroup == 1);
    keyItog_->setChecked(column.KeyItog == 1);
    sumPage_->setChecked(column.SumPage == 1);
    sumReport_->setChecked(column.SumReport == 1);
}

// Checks are stored as 1 or 0, matching the comparison with 1 in ShowOwnFields. An alignment box
// without a selection leaves the column's value as it was, and an unknown field returns false with
// nothing changed.
bool TReportColumnsEditor::StoreOwnField(QObject* field, TInfoColumn& column) {
    const auto flag = [](QCheckBox* b) { return quint16(b->isChecked() ? 1 : 0); };
    if (field == group_) {
        column.Group = group_->text();
    } else if (field == sort_) {
        column.Sort = flag(sort_);
    } else if (field == align_) {
        if (align_->currentIndex() >= 0) column.Align = align_->currentIndex();
    } else if (field == valign_) {
        if (valign_->currentIndex() >= 0) column.VAlign = valign_->currentIndex();
    } else if (field == sumPage_) {
        column.SumPage = flag(sumPage_);
    } else if (field == sumReport_) {
        column.SumReport = flag(sumReport_);
    } else if (field == keyGroup_) {
        column.KeyGroup = flag(keyGroup_);
    } else if (field == keyItog_) {
        column.KeyItog = flag(keyItog_);
    } else {
        return false;
    }
    return true;
}

std::vector<QCheckBox*> TReportColumnsEditor::SumChecks() const { return {sum_, sumPage_, sumReport_}; }

// click() emits clicked and so stores the value, which setChecked would not do; on a disabled
// check it has no effect.
void TReportColumnsEditor::ClickSort() { sort_->click(); }

// ================================================================================================ Results

TReportResultsEditor::TReportResultsEditor(designers::TColumnList& list, QWidget* parent)
    : TReportColumnEditor(list, parent) {
    Build(QStringLiteral("results"));
}

// This tab adds no fields beyond sum_, which the base class shows and stores, so the hooks for own
// fields are empty and StoreOwnField claims none.
void TReportResultsEditor::AddRowsAfterWidth(QFormLayout*) {}

void TReportResultsEditor::AddChecks(QVBoxLayout* panel) {
    sum_ = new QCheckBox(QStringLiteral("Суммировать общий итог"), this);
    panel->addWidget(sum_);
}

void TReportResultsEditor::EnableOwnFields(bool) {}
void TReportResultsEditor::ClearOwnFields() {}
void TReportResultsEditor::ShowOwnFields(const TInfoColumn&) {}
bool TReportResultsEditor::StoreOwnField(QObject*, TInfoColumn&) { return false; }
// Listing sum_ here is what lets the base class enable it for type N and disable it for other
// types or without a column.
std::vector<QCheckBox*> TReportResultsEditor::SumChecks() const { return {sum_}; }

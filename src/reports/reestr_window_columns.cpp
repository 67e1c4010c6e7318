// The register builder window: the Columns page (the column list, the structure panel, the column editor).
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

// Builds the page where a register's columns are listed, added from the table structure,
// reordered, deleted and edited, and keeps its widgets in step with model_. currentColumn_ is the
// column the editor works on: SelectColumn loads it from the model into the widgets, and
// WriteColumnEditor stores the widgets back. Both use showing_ to mark changes made by code, so
// that the signals these raise are not taken for user edits. Adding, deleting and moving change
// the model first, then rebuild the list, select a row and redraw the preview. The builder has to
// run before the other methods, which use the widgets it creates.
QWidget* TFormAdminReestr::BuildColumnsPage() {
    auto* page = new QWidget;
    auto* h = new QHBoxLayout(page);
    auto* split = new QSplitter(page);
    h->addWidget(split);

    auto* left = new QWidget(split);
    auto* lv = new QVBoxLayout(left);
    lv->setContentsMargins(0, 0, 0, 0);
    columnList_ = new QListView(left);
    columnList_->setObjectName(QStringLiteral("ListColumns"));
    columnList_->setModel(&model_.ColumnRows());
    // Only the type icon comes from here; other roles get an empty QVariant. The column is looked
    // up each time the callback is asked, so list rows and model_.Columns() must stay in step or
    // row would point past the columns.
    model_.ColumnRows().SetLook([this](int row, int, int role) {
        return role == Qt::DecorationRole ? QVariant(TypePicture(model_.Columns().at(row).Type)) : QVariant();
    });
    columnList_->installEventFilter(this);
    lv->addWidget(columnList_, 1);
    columnsLabel_ = new QLabel(left);
    lv->addWidget(columnsLabel_);
    auto* buttons = new QHBoxLayout;
    newColumnButton_ = new QPushButton(Lang("New"), left);
    deleteColumnButton_ = new QPushButton(Lang("Delete"), left);
    upButton_ = new QPushButton(QStringLiteral("▲"), left);
    downButton_ = new QPushButton(QStringLiteral("▼"), left);
    upButton_->setToolTip(Lang("Up"));
    downButton_->setToolTip(Lang("Down"));
    for (QPushButton* b : {newColumnButton_, deleteColumnButton_, upButton_, downButton_}) buttons->addWidget(b);
    lv->addLayout(buttons);
    structPanel_ = new QGroupBox(Lang("DescTableStruc"), left);
    auto* sv = new QVBoxLayout(structPanel_);
    structList_ = new QListView(structPanel_);
    structList_->setModel(&model_.StructRows());
    model_.StructRows().SetLook([this](int row, int, int role) {
        return role == Qt::DecorationRole ? QVariant(TypePicture(model_.StructLine(row).Type)) : QVariant();
    });
    sv->addWidget(structList_, 1);
    auto* sh = new QHBoxLayout;
    onlyNewCheck_ = new QCheckBox(Lang("OnlyNewItems"), structPanel_);
    // Ticked before toggled is connected further down, so this doesn't start FillStructPanel while
    // the page is still being built.
    onlyNewCheck_->setChecked(true);
    sh->addWidget(onlyNewCheck_);
    structLabel_ = new QLabel(structPanel_);
    sh->addWidget(structLabel_, 1);
    auto* add = new QPushButton(QStringLiteral("→"), structPanel_);
    add->setToolTip(Lang("Add"));
    sh->addWidget(add);
    sv->addLayout(sh);
    structPanel_->hide();
    lv->addWidget(structPanel_, 1);

    columnPages_ = new QTabWidget(split);
    auto* editor = new QWidget;
    auto* form = new QGridLayout(editor);
    captionEdit_ = new QLineEdit(editor);
    groupEdit_ = new QLineEdit(editor);
    widthSpin_ = Spin(0, 2000, editor);
    typeCombo_ = new QComboBox(editor);
    typeCombo_->addItems(TypeChoices());
    // A combo index stands for a type through FieldTypeOfChoice, and SelectColumn goes the other
    // way with TypeChoiceOf. The order of TypeChoices() therefore matters, and choice 0 is the one
    // that enables decimals and totals.
    for (int i = 0; i < typeCombo_->count(); ++i) typeCombo_->setItemIcon(i, TypePicture(FieldTypeOfChoice(i)));
    lengthSpin_ = Spin(0, 65535, editor);
    decimalsSpin_ = Spin(0, 18, editor);
    alignCombo_ = new QComboBox(editor);
    alignCombo_->addItems({Lang("AlignLeft"), Lang("AlignCenter"), Lang("AlignRight")});
    sortCheck_ = new QCheckBox(Lang("Sort"), editor);
    sumCheck_ = new QCheckBox(Lang("SumResults"), editor);
    activeCheck_ = new QCheckBox(QStringLiteral("Excel"), editor);
    form->addWidget(new QLabel(Lang("Caption") + QLatin1Char(':')), 0, 0);
    form->addWidget(captionEdit_, 0, 1, 1, 3);
    form->addWidget(new QLabel(Lang("Group") + QLatin1Char(':')), 1, 0);
    form->addWidget(groupEdit_, 1, 1, 1, 3);
    form->addWidget(new QLabel(Lang("Type") + QLatin1Char(':')), 2, 0);
    form->addWidget(typeCombo_, 2, 1);
    form->addWidget(new QLabel(Lang("Width") + QLatin1Char(':')), 2, 2);
    form->addWidget(widthSpin_, 2, 3);
    form->addWidget(new QLabel(Lang("Length") + QLatin1Char(':')), 3, 0);
    form->addWidget(lengthSpin_, 3, 1);
    form->addWidget(new QLabel(Lang("Decimals") + QLatin1Char(':')), 3, 2);
    form->addWidget(decimalsSpin_, 3, 3);
    form->addWidget(new QLabel(Lang("Alignment") + QLatin1Char(':')), 4, 0);
    form->addWidget(alignCombo_, 4, 1);
    auto* flags = new QHBoxLayout;
    flags->addWidget(sortCheck_);
    flags->addWidget(sumCheck_);
    flags->addWidget(activeCheck_);
    flags->addStretch(1);
    form->addLayout(flags, 4, 2, 1, 2);
    form->addWidget(new QLabel(Lang("Formula") + QLatin1Char(':')), 5, 0, 1, 4);
    formulaEdit_ = NewScriptEditor(editor);
    formulaEdit_->setObjectName(QStringLiteral("SynMemoFormula"));
    form->addWidget(formulaEdit_, 6, 0, 1, 4);
    form->setRowStretch(6, 1);
    columnPages_->addTab(editor, Lang("Column"));
    // Created without a parent; addTab hands it over to the tab widget, which then owns it.
    cycleEdit_ = NewScriptEditor(nullptr);
    cycleEdit_->setObjectName(QStringLiteral("SynMemoCalc"));
    columnPages_->addTab(cycleEdit_, Lang("Logic"));
    split->setStretchFactor(0, 2);
    split->setStretchFactor(1, 3);

    // This button adds no column itself: it shows or hides the structure panel, and the arrow
    // button there does the adding. The panel is refilled at each showing because the columns may
    // have changed while it was hidden.
    connect(newColumnButton_, &QPushButton::clicked, this, [this] {
        structPanel_->setVisible(!structPanel_->isVisible());
        if (structPanel_->isVisible()) FillStructPanel();
    });
    connect(onlyNewCheck_, &QCheckBox::toggled, this, [this] { FillStructPanel(); });
    connect(add, &QPushButton::clicked, this, &TFormAdminReestr::AddFieldColumns);
    // Shows the current row and the total, then the number of ticked lines if there are some: the
    // third of 40 lines with two ticked reads "3:40 / 2". With no current line, row() is -1 and
    // the text starts with 0.
    auto structLabel = [this] {
        const int checked = model_.TickedStructCount();
        QString t = QString::number(structList_->currentIndex().row() + 1) + QLatin1Char(':') +
                    QString::number(model_.StructRows().rowCount());
        if (checked > 0) t += QStringLiteral(" / ") + QString::number(checked);
        structLabel_->setText(t);
    };
    // The selection model belongs to the model set above. Calling setModel again on the list would
    // bring a new one, and this connection would no longer follow the list.
    connect(structList_->selectionModel(), &QItemSelectionModel::currentRowChanged, this, structLabel);
    connect(&model_.StructRows(), &QAbstractItemModel::dataChanged, this, structLabel);
    connect(deleteColumnButton_, &QPushButton::clicked, this, &TFormAdminReestr::DeleteColumn);
    connect(upButton_, &QPushButton::clicked, this, [this] { MoveColumn(-1); });
    connect(downButton_, &QPushButton::clicked, this, [this] { MoveColumn(1); });
    // An invalid index means that no row is current; it is passed on as -1, which disables the
    // editor.
    connect(columnList_->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex& row) { SelectColumn(row.isValid() ? row.row() : -1); });
    // A tick in the list is the column's sorting: the editor shows it.
    connect(&model_.ColumnRows(), &QAbstractItemModel::dataChanged, this, [this](const QModelIndex& row) {
        // WriteColumnEditor announces its own row change with showing_ set, and the first test
        // ignores that echo. A currentColumn_ of -1 needs no test of its own, as it can't equal
        // the row of a valid index.
        if (showing_ || row.row() != currentColumn_ || currentColumn_ >= model_.Columns().size()) return;
        sortCheck_->setChecked(model_.Columns()[currentColumn_].Sorting);
    });
    // The caption is stored when editing ends, by Enter or by leaving the field, while the group
    // is stored at each keystroke. textEdited, used for the group, isn't raised by setText.
    connect(captionEdit_, &QLineEdit::editingFinished, this, &TFormAdminReestr::WriteColumnEditor);
    for (QLineEdit* e : {groupEdit_}) connect(e, &QLineEdit::textEdited, this, &TFormAdminReestr::WriteColumnEditor);
    // valueChanged is raised by setValue too, so loading a column would write back half-filled
    // widgets if showing_ were not set. The check boxes' toggled and the formula's textChanged
    // behave the same way.
    for (QSpinBox* s : {widthSpin_, lengthSpin_, decimalsSpin_})
        connect(s, &QSpinBox::valueChanged, this, &TFormAdminReestr::WriteColumnEditor);
    // activated comes only from a choice by the user, not from setCurrentIndex, so loading a
    // column doesn't count as choosing a type.
    connect(typeCombo_, &QComboBox::activated, this, &TFormAdminReestr::TypeChosen);
    connect(alignCombo_, &QComboBox::activated, this, &TFormAdminReestr::WriteColumnEditor);
    for (QCheckBox* c : {sortCheck_, sumCheck_, activeCheck_})
        connect(c, &QCheckBox::toggled, this, &TFormAdminReestr::WriteColumnEditor);
    connect(formulaEdit_, &QPlainTextEdit::textChanged, this, &TFormAdminReestr::WriteColumnEditor);
    // The script is stored without a column index and without a showing_ test, so text put in by
    // code reaches the model as well.
    connect(cycleEdit_, &QPlainTextEdit::textChanged, this, [this] { model_.SetCycleScript(cycleEdit_->toPlainText()); });
    for (QPlainTextEdit* e : {formulaEdit_, cycleEdit_}) {
        e->installEventFilter(this);
        connect(e, &QPlainTextEdit::cursorPositionChanged, this, &TFormAdminReestr::UpdateCaret);
    }
    return page;
}

// ---------------------------------------------------------------------------------------------- columns

void TFormAdminReestr::RefreshColumnList() {
    // The old value is put back instead of false, so a caller that has already set showing_ keeps
    // its protection after this returns.
    const bool was = showing_;
    showing_ = true;
    // Read before the reset, because the view's current row can't be relied on afterwards.
    const int row = ColumnRow();
    model_.ColumnRows().Reset();
    // Drops currentColumn_ and disables the editor, so nothing can be written to an index that may
    // now hold another column.
    SelectColumn(-1);
    showing_ = was;
    // The row number is restored, not the column: after a move or a deletion it may hold a
    // different one. Callers that want another row select it after this method.
    if (row >= 0 && row < model_.Columns().size()) SelectColumnRow(row);
    columnsLabel_->setText(Lang("Columns") + QLatin1Char(' ') + QString::number(ColumnRow() + 1) +
                           QLatin1Char(':') + QString::number(model_.Columns().size()));
}

// Makes index the current column and loads it into the editor. With -1 or an index past the end
// the widgets are disabled but keep their old contents. The label counts from 1, so index 2 of 7
// columns reads "3:7" and -1 reads "0:7".
void TFormAdminReestr::SelectColumn(int index) {
    const TArrInfoColumn& columns = model_.Columns();
    currentColumn_ = index;
    columnsLabel_->setText(Lang("Columns") + QLatin1Char(' ') + QString::number(index + 1) + QLatin1Char(':') +
                           QString::number(columns.size()));
    const bool valid = index >= 0 && index < columns.size();
    // This enables all the editor's fields at once, so the narrower setEnabled calls for type,
    // decimals and totals have to come after it.
    for (QWidget* w : std::initializer_list<QWidget*>{captionEdit_, groupEdit_, widthSpin_, typeCombo_, lengthSpin_,
                                                      decimalsSpin_, alignCombo_, sortCheck_, sumCheck_, activeCheck_,
                                                      formulaEdit_})
        w->setEnabled(valid);
    if (!valid) return;
    const bool was = showing_;
    showing_ = true;
    const TInfoColumn c = columns[index];
    captionEdit_->setText(c.Name);
    groupEdit_->setText(c.Group);
    widthSpin_->setValue(c.Width);
    const int type = TypeChoiceOf(c.Type);
    typeCombo_->setCurrentIndex(type);
    // Whether the type is fixed is decided by the column's position alone, as only the index is
    // passed.
    typeCombo_->setEnabled(!TReestrModel::TypeFixed(index));
    lengthSpin_->setValue(c.Len);
    decimalsSpin_->setValue(c.Dec);
    decimalsSpin_->setEnabled(type == 0);
    alignCombo_->setCurrentIndex(ColumnAlign(c));
    sortCheck_->setChecked(c.Sorting);
    // WriteColumnEditor checks isEnabled as well, so the next write of a column with a type other
    // than choice 0 stores SumResult as false.
    sumCheck_->setEnabled(type == 0);
    sumCheck_->setChecked(type == 0 && c.SumResult);
    activeCheck_->setChecked(c.Active);
    formulaEdit_->setPlainText(c.Formula);
    showing_ = was;
}

// Stores all the editor's fields, whichever one changed. It starts from a copy of the stored
// column, so what the editor doesn't set here, such as Type, is kept; the type goes through
// TypeChosen.
void TFormAdminReestr::WriteColumnEditor() {
    if (!opened_ || showing_ || currentColumn_ < 0 || currentColumn_ >= model_.Columns().size()) return;
    TInfoColumn c = model_.Columns()[currentColumn_];
    const QString caption = captionEdit_->text();
    c.Group = groupEdit_->text();
    // The spin box limits of 2000, 65535 and 18 keep these casts from wrapping. With a higher
    // limit, 65536 would be stored as 0.
    c.Width = quint16(widthSpin_->value());
    c.Len = quint16(lengthSpin_->value());
    c.Dec = quint16(decimalsSpin_->value());
    c.Align = alignCombo_->currentIndex();
    c.Sorting = sortCheck_->isChecked();
    c.SumResult = sumCheck_->isEnabled() && sumCheck_->isChecked();
    c.Active = activeCheck_->isChecked();
    c.Formula = formulaEdit_->toPlainText();
    const bool renamed = c.Name != caption;
    c.Name = caption;
    model_.SetColumn(currentColumn_, c);
    RedrawPreview();
    const bool was = showing_;
    showing_ = true;
    model_.ColumnRows().RowChanged(currentColumn_);
    showing_ = was;
}

void TFormAdminReestr::TypeChosen(int choice) {
    if (!model_.SetColumnType(currentColumn_, choice)) return;
    // Loads the column again because the type decides which fields are enabled: going from choice
    // 0 to another switches off decimals and totals.
    SelectColumn(currentColumn_);
}

void TFormAdminReestr::FillStructPanel() {
    model_.FillStructRows(onlyNewCheck_->isChecked());
    // In an empty list this index is invalid, so no line becomes current.
    structList_->setCurrentIndex(model_.StructRows().index(0, 0));
}

void TFormAdminReestr::AddFieldColumns() {
    model_.AddFieldColumns(model_.StructFieldsToAdd(structList_->currentIndex().row()));
    RefreshColumnList();
    // RefreshColumnList brings back the earlier row, so the last column has to be selected after
    // it.
    SelectColumnRow(int(model_.Columns().size()) - 1);
    FillStructPanel();
    RedrawPreview();
}

void TFormAdminReestr::DeleteColumn() {
    const int i = ColumnRow();
    if (!model_.DeleteColumn(i)) return;
    RefreshColumnList();
    // Selects the column that moved into the gap, or the new last one: deleting index 4 of 5
    // selects 3, and deleting the only column gives -1.
    SelectColumnRow(std::min<int>(i, model_.Columns().size() - 1));
    RedrawPreview();
}

void TFormAdminReestr::MoveColumn(int delta) {
    const int i = ColumnRow();
    if (!model_.MoveColumn(i, delta)) return;
    RefreshColumnList();
    // Follows the moved column, since the refresh restored row i, which now holds its neighbour.
    // Moving index 3 up selects 2.
    SelectColumnRow(i + delta);
    RedrawPreview();
}

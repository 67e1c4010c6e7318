// The register builder window: the Filter page (the field list, the condition panel, the filter text).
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

// Builds the page that composes a register's filter, typed by hand or put together from a field, a
// comparison and a value. Clicking a field runs OpenConditionPanel, which asks the model what kind
// of value the field takes and shows the matching page of valueEditors_. AddFilterCondition reads
// that same page into a TConditionInput, and the model's resulting text goes into filterEdit_. The
// textChanged handler there passes the text to the model, so typed and generated text take one
// path. Page numbers 0 to 4 are shared by the builder and both methods and must change together.
QWidget* TFormAdminReestr::BuildFilterPage() {
    auto* page = new QWidget;
    auto* h = new QHBoxLayout(page);
    auto* left = new QVBoxLayout;
    fieldList_ = new QListView(page);
    fieldList_->setModel(&model_.FieldRows());
    model_.FieldRows().SetLook([this](int row, int, int role) {
        return role == Qt::DecorationRole ? QVariant(TypePicture(model_.FieldLine(row).Type)) : QVariant();
    });
    fieldList_->setAlternatingRowColors(true);
    fieldList_->setStyleSheet(QStringLiteral("QListView { alternate-background-color: #E6E6FA; }"));
    fieldList_->installEventFilter(this);
    left->addWidget(fieldList_, 1);
    auto* lb = new QHBoxLayout;
    allItemsCheck_ = new QCheckBox(Lang("AllItemsTable"), page);
    lb->addWidget(allItemsCheck_);
    auto* sort = new QPushButton(Lang("Sort"), page);
    lb->addWidget(sort);
    left->addLayout(lb);
    h->addLayout(left, 2);

    auto* right = new QVBoxLayout;
    conditionPanel_ = new QGroupBox(page);
    auto* cg = new QGridLayout(conditionPanel_);
    compareCombo_ = new QComboBox(conditionPanel_);
    compareCombo_->addItems({"=", ">", "<", ">=", "<=", "<>"});
    cg->addWidget(compareCombo_, 0, 0);
    valueEditors_ = new QStackedWidget(conditionPanel_);
    // 0 text
    auto* textPage = new QWidget;
    auto* tl = new QHBoxLayout(textPage);
    tl->setContentsMargins(0, 0, 0, 0);
    valueTextEdit_ = new QLineEdit(textPage);
    matchCombo_ = new QComboBox(textPage);
    // AddFilterCondition casts the index straight to TMatchMode, so these items must stay in the
    // order of that enum.
    matchCombo_->addItems({Lang("Exact"), Lang("Left"), Lang("Right"), Lang("Substr")});
    caseCheck_ = new QCheckBox(Lang("CaseInsensitive"), textPage);
    caseCheck_->setChecked(true);
    tl->addWidget(valueTextEdit_, 1);
    tl->addWidget(matchCombo_);
    tl->addWidget(caseCheck_);
    valueEditors_->addWidget(textPage);
    // 1 pick list
    pickCombo_ = new QComboBox;
    // Created without a parent; the stack takes ownership here, as it does for the other pages.
    valueEditors_->addWidget(pickCombo_);
    // 2 number
    valueNumberEdit_ = new QLineEdit;
    // All parts of the pattern are optional: "-12.5" and ".5" pass, and so do an empty text and a
    // lone "-". The decimal separator is a point; a comma can't be typed.
    valueNumberEdit_->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("-?\\d*(\\.\\d*)?")), valueNumberEdit_));
    valueEditors_->addWidget(valueNumberEdit_);
    // 3 logical
    valueLogicalCheck_ = new QCheckBox;
    valueEditors_->addWidget(valueLogicalCheck_);
    // 4 date
    auto* datePage = new QWidget;
    auto* dl = new QHBoxLayout(datePage);
    dl->setContentsMargins(0, 0, 0, 0);
    datePartCombo_ = new QComboBox(datePage);
    // The index is cast to TDatePart, so the order must match that enum. Index 0 means the whole
    // date; the others use the spin box.
    datePartCombo_->addItems({Lang("Date"), Lang("Year"), Lang("Month"), Lang("Day")});
    valueDateEdit_ = new QDateEdit(datePage);
    valueDateEdit_->setDisplayFormat(QStringLiteral("dd.MM.yyyy"));
    valueDateEdit_->setCalendarPopup(true);
    datePartSpin_ = Spin(0, 9999, datePage);
    // Hidden by hand to match part 0, because the handler that switches the two editors is
    // connected only later.
    datePartSpin_->hide();
    dl->addWidget(datePartCombo_);
    dl->addWidget(valueDateEdit_, 1);
    dl->addWidget(datePartSpin_, 1);
    valueEditors_->addWidget(datePage);
    cg->addWidget(valueEditors_, 0, 1);
    addConditionButton_ = new QPushButton(Lang("Add"), conditionPanel_);
    cg->addWidget(addConditionButton_, 0, 2);
    cg->setColumnStretch(1, 1);
    // Stays disabled until OpenConditionPanel has opened a field, which also blocks the Add button
    // and Enter in the value fields, as they sit inside this panel.
    conditionPanel_->setEnabled(false);
    right->addWidget(conditionPanel_);
    right->addWidget(new QLabel(Lang("Filter") + QLatin1Char(':'), page));
    filterEdit_ = NewScriptEditor(page);
    filterEdit_->setObjectName(QStringLiteral("SynMemoFilter"));
    filterEdit_->installEventFilter(this);
    right->addWidget(filterEdit_, 1);
    clearFilterButton_ = new QPushButton(Lang("Clear"), page);
    clearFilterButton_->setEnabled(false);
    auto* rb = new QHBoxLayout;
    rb->addStretch(1);
    rb->addWidget(clearFilterButton_);
    right->addLayout(rb);
    h->addLayout(right, 3);

    connect(sort, &QPushButton::clicked, this, [this] { model_.SortFieldRows(); });
    connect(allItemsCheck_, &QCheckBox::toggled, this, &TFormAdminReestr::FillFieldList);
    connect(fieldList_, &QListView::doubleClicked, this, &TFormAdminReestr::OpenConditionPanel);
    connect(fieldList_, &QListView::clicked, this, [this] { OpenConditionPanel(); });
    connect(addConditionButton_, &QPushButton::clicked, this, &TFormAdminReestr::AddFilterCondition);
    for (QLineEdit* e : {valueTextEdit_, valueNumberEdit_})
        connect(e, &QLineEdit::returnPressed, this, &TFormAdminReestr::AddFilterCondition);
    connect(datePartCombo_, &QComboBox::currentIndexChanged, this, [this](int part) {
        valueDateEdit_->setVisible(part == 0);
        datePartSpin_->setVisible(part != 0);
        // Years run from 0 to 9999, months from 1 to 12, days from 1 to 31. setRange pulls the old
        // value into the new limits, so 2020 entered as a year becomes 12 when the part changes to
        // month.
        datePartSpin_->setRange(part == 1 ? 0 : 1, part == 1 ? 9999 : (part == 2 ? 12 : 31));
    });
    connect(filterEdit_, &QPlainTextEdit::textChanged, this, [this] {
        model_.SetFilterText(filterEdit_->toPlainText());
        // The trimmed text is tested, so a filter of blanks and line breaks alone leaves the
        // button disabled.
        clearFilterButton_->setEnabled(!model_.FilterText().trimmed().isEmpty());
    });
    connect(filterEdit_, &QPlainTextEdit::cursorPositionChanged, this, &TFormAdminReestr::UpdateCaret);
    connect(clearFilterButton_, &QPushButton::clicked, this, [this] {
        // Clearing the editor raises textChanged, so the model's text is already empty and the
        // button disabled when ClearFilter runs.
        filterEdit_->clear();
        model_.ClearFilter();
    });
    return page;
}

// ---------------------------------------------------------------------------------------------- filter

void TFormAdminReestr::FillFieldList() {
    model_.FillFieldRows(allItemsCheck_->isChecked());
}

void TFormAdminReestr::OpenConditionPanel() {
    const QModelIndex current = fieldList_->currentIndex();
    if (!current.isValid()) return;
    TConditionField field;
    // If the model doesn't open the field, the panel stays as it was, still set up for the field
    // opened before.
    if (!model_.OpenConditionField(model_.FieldLine(current.row()).Name, field)) return;
    conditionPanel_->setEnabled(true);
    conditionPanel_->setTitle(field.Title);
    switch (field.Editor) {
    case TValueEditor::Text:
        // Text left from the previous field is kept but cut to the new limit: "ABCDEFG" becomes
        // "ABCDE" when MaxLength is 5.
        valueTextEdit_->setMaxLength(field.MaxLength);
        valueEditors_->setCurrentIndex(0);
        break;
    case TValueEditor::Pick:
        // Emptied first, or the choices of the previous field would stay in the list. Each item
        // shows its text and carries its key as data, and it is the key that AddFilterCondition
        // sends.
        pickCombo_->clear();
        for (const auto& [text, key] : field.Picks) pickCombo_->addItem(text, key);
        valueEditors_->setCurrentIndex(1);
        break;
    case TValueEditor::Number:
        valueNumberEdit_->clear();
        valueEditors_->setCurrentIndex(2);
        break;
    case TValueEditor::Logical:
        valueLogicalCheck_->setText(field.Caption);
        valueEditors_->setCurrentIndex(3);
        break;
    case TValueEditor::Date:
        valueDateEdit_->setDate(QDate::currentDate());
        // Going back to part 0 from another part raises currentIndexChanged, which shows the date
        // editor again and hides the spin box.
        datePartCombo_->setCurrentIndex(0);
        valueEditors_->setCurrentIndex(4);
        break;
    }
}

void TFormAdminReestr::AddFilterCondition() {
    // No field name is put in, so the model has to supply it from the field that
    // OpenConditionField opened.
    TConditionInput in;
    in.Comparison = compareCombo_->currentText();
    switch (valueEditors_->currentIndex()) {
    case 0:
        in.Text = valueTextEdit_->text();
        in.Match = static_cast<TMatchMode>(matchCombo_->currentIndex());
        in.CaseInsensitive = caseCheck_->isChecked();
        break;
    case 1: in.Text = pickCombo_->currentData().toString(); break;
    case 2: in.Text = valueNumberEdit_->text(); break;
    case 3: in.Logical = valueLogicalCheck_->isChecked(); break;
    // The date page. Both the date and the number are sent, and DatePart tells which of them the
    // user could see: for month 5 the part is index 2 and Number is 5, while Date still holds the
    // hidden date editor's value.
    default: {
        const QDate d = valueDateEdit_->date();
        in.Date = tdt::EncodeDate(d.year(), d.month(), d.day());
        in.DatePart = static_cast<TDatePart>(datePartCombo_->currentIndex());
        in.Number = datePartSpin_->value();
    }
    }
    // When the model rejects the input, the filter text and the value entered stay untouched.
    if (!model_.AddFilterCondition(in)) return;
    const QString filter = model_.FilterText();
    // Replaces the whole text, which also drops the editor's undo history. textChanged then sends
    // the same text back through SetFilterText and updates the Clear button.
    filterEdit_->setPlainText(filter);
}

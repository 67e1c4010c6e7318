// The list filter window.
#include "windows/list_filter_window.h"

#include "common/messages.h"
#include "common/shell_services.h"
#include "common/text_helpers.h"
#include "database/db_session.h"
#include "shell/window_factory.h"
#include "shell/window_names.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDate>
#include <QDoubleSpinBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPainter>
#include <QPushButton>
#include <QSpinBox>
#include <QSignalBlocker>
#include <QStackedWidget>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

#include <climits>
#include <cmath>

namespace {

// The values are page indexes of PanelValue, so their order has to equal the order in which the
// constructor adds the editors; StoreValue picks the editor to read by them.
enum ValuePage { PageText, PageCheck, PageDate, PageNumber, PageSpin, PageRef };

// A small badge with the type letter of a field, in the colour of its kind.
QIcon TypeIcon(const TStrucDb& field) {
    // The badge depends on nothing but the type and whether there is a reference, which is just
    // what the key holds. The list asks for an icon whenever it paints a row, so each kind is
    // drawn once and then reused.
    static QHash<QString, QIcon> cache;
    const bool ref = !field.Ref.isEmpty();
    const QString key = field.Type + (ref ? QStringLiteral("+") : QString());
    if (const auto it = cache.constFind(key); it != cache.constEnd()) return it.value();
    QColor colour(0x70, 0x70, 0x70);
    // One letter is taken, so D and DT both show D; a field with a reference shows R whatever its
    // type.
    QString letter = field.Type.left(1);
    if (field.Type == u"C") colour = QColor(0x1F, 0x6F, 0xB5);
    else if (field.Type == u"N") colour = ref ? QColor(0x8A, 0x4F, 0xB0) : QColor(0x2E, 0x8B, 0x57);
    else if (field.Type == u"D" || field.Type == u"DT") colour = QColor(0xC0, 0x6A, 0x10);
    else if (field.Type == u"L") colour = QColor(0xB0, 0x30, 0x30);
    if (ref) letter = QStringLiteral("R");
    QPixmap pm(16, 16);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(colour);
    p.setPen(Qt::NoPen);
    p.drawRoundedRect(QRectF(1, 1, 14, 14), 3, 3);
    QFont f = p.font();
    f.setPixelSize(10);
    f.setBold(true);
    p.setFont(f);
    p.setPen(Qt::white);
    p.drawText(QRect(0, 0, 16, 16), Qt::AlignCenter, letter);
    // Painting has to end before the pixmap is handed to the icon, as a pixmap should not be
    // copied while a painter is active on it.
    p.end();
    return cache.insert(key, QIcon(pm)).value();
}

QToolButton* TextButton(QWidget* parent, const QString& name, const QString& text, QStyle::StandardPixmap icon) {
    auto* b = new QToolButton(parent);
    b->setObjectName(name);
    b->setText(text);
    b->setIcon(parent->style()->standardIcon(icon));
    b->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    b->setAutoRaise(false);
    return b;
}

// Has to agree with the date test in list_filter.cpp: MakeFilter stores a date mode by that one,
// while this one decides whether the date modes are offered.
bool IsDate(const QString& type) { return type == u"D" || type == u"DT"; }

}  // namespace

// The field list's model is given callbacks that read shown_ at the time of the call, so a change
// of shown_ must be followed by a Reset of the model. The signals are connected at the end, after
// the boxes are filled, so that building the window runs no handler on half-made controls.
TFormAdminFilter::TFormAdminFilter(TDbSession& dm, QWidget* parent)
    : TWorkWindow(QStringLiteral("FormAdminFilter"), QStringLiteral("mvqfilter.htm"), parent), dm_(dm),
      fieldRows_({QString()}, [this] { return int(shown_.size()); },
                 [this](int row, int, int role) {
                     if (role == Qt::DisplayRole) return QVariant(shown_[row].Caption);
                     if (role == Qt::DecorationRole) return QVariant(TypeIcon(shown_[row]));
                     if (role == Qt::BackgroundRole && row % 2 == 1) return QVariant(QBrush(QColor(0xE6, 0xE6, 0xFA)));
                     return QVariant();
                 }) {
    setWindowTitle(Lang(QStringLiteral("Filters")));

    // ---- the field list
    JvCheckBoxAllItems = new QCheckBox(Lang(QStringLiteral("AllItemsTable")), this);
    JvCheckBoxAllItems->setObjectName(QStringLiteral("JvCheckBoxAllItems"));
    SbSort = new QToolButton(this);
    SbSort->setObjectName(QStringLiteral("SbSort"));
    SbSort->setText(Lang(QStringLiteral("Sort")));
    SbSort->setToolTip(Lang(QStringLiteral("Sort")));
    SbSort->setCheckable(true);
    SbSort->setIcon(style()->standardIcon(QStyle::SP_ArrowDown));
    SbSort->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    ListBoxFields = new QListView(this);
    ListBoxFields->setObjectName(QStringLiteral("ListBoxFields"));
    ListBoxFields->setModel(&fieldRows_);
    ListBoxFields->setIconSize(QSize(16, 16));
    ListBoxFields->setMinimumWidth(230);

    auto* left = new QVBoxLayout;
    auto* leftTop = new QHBoxLayout;
    leftTop->addWidget(JvCheckBoxAllItems, 1);
    leftTop->addWidget(SbSort);
    left->addLayout(leftTop);
    left->addWidget(ListBoxFields, 1);

    // ---- the field's editor
    GroupBoxField = new QGroupBox(this);
    GroupBoxField->setObjectName(QStringLiteral("GroupBoxField"));
    EditField = new QLineEdit(GroupBoxField);
    EditField->setObjectName(QStringLiteral("EditField"));
    EditField->setReadOnly(true);
    EditField->setFocusPolicy(Qt::NoFocus);
    ComboBoxOperator = new QComboBox(GroupBoxField);
    ComboBoxOperator->setObjectName(QStringLiteral("ComboBoxOperator"));
    ComboBoxOperator->addItems(FilterOperators());
    ComboBoxOperator->setMinimumWidth(64);

    PanelValue = new QStackedWidget(GroupBoxField);
    PanelValue->setObjectName(QStringLiteral("PanelValue"));
    EditValue = new QLineEdit(PanelValue);
    EditValue->setObjectName(QStringLiteral("EditValue"));
    CheckBoxValue = new QCheckBox(PanelValue);
    CheckBoxValue->setObjectName(QStringLiteral("CheckBoxValue"));
    DateEditValue = new QLineEdit(PanelValue);
    DateEditValue->setObjectName(QStringLiteral("DateEditValue"));
    // A date that is not fully typed does not parse in StoreValue and is kept there as an empty
    // value.
    DateEditValue->setInputMask(QStringLiteral("99.99.9999;_"));
    DateEditValue->setMaximumWidth(110);
    NumberEdit = new QDoubleSpinBox(PanelValue);
    NumberEdit->setObjectName(QStringLiteral("NumberEdit"));
    // A double spin box would otherwise stop at its default maximum of 99.99.
    NumberEdit->setRange(-1e12, 1e12);
    NumberEdit->setMaximumWidth(180);
    SpinEdit = new QSpinBox(PanelValue);
    SpinEdit->setObjectName(QStringLiteral("SpinEdit"));
    SpinEdit->setMaximumWidth(180);
    RefCombo = new QComboBox(PanelValue);
    RefCombo->setObjectName(QStringLiteral("RefCombo"));
    // Each page holds its editor at the top left, so a narrow editor does not stretch over the whole panel.
    for (QWidget* editor : std::initializer_list<QWidget*>{EditValue, CheckBoxValue, DateEditValue, NumberEdit,
                                                           SpinEdit, RefCombo}) {
        auto* page = new QWidget(PanelValue);
        auto* l = new QHBoxLayout(page);
        l->setContentsMargins(0, 0, 0, 0);
        // The editor becomes a direct child of its page. ValueEditorShown finds the page through
        // this parent, and the Enter key in the field list looks for direct children of the page.
        editor->setParent(page);
        l->addWidget(editor, editor == EditValue || editor == RefCombo || editor == CheckBoxValue ? 1 : 0);
        if (editor != EditValue && editor != RefCombo && editor != CheckBoxValue) l->addStretch(1);
        PanelValue->addWidget(page);
    }
    // The height is fixed to that of a line edit so that the rows below do not move when another
    // page is shown.
    PanelValue->setFixedHeight(EditValue->sizeHint().height() + 2);

    ComboBoxMode = new QComboBox(GroupBoxField);
    ComboBoxMode->setObjectName(QStringLiteral("ComboBoxMode"));
    CheckBoxCase = new QCheckBox(Lang(QStringLiteral("CaseInsensitive")), GroupBoxField);
    CheckBoxCase->setObjectName(QStringLiteral("CheckBoxCase"));
    SbAdd = TextButton(GroupBoxField, QStringLiteral("SbAdd"), Lang(QStringLiteral("Add")), QStyle::SP_ArrowDown);

    auto* g = new QGridLayout(GroupBoxField);
    g->setColumnStretch(0, 1);
    g->addWidget(EditField, 0, 0);
    g->addWidget(ComboBoxOperator, 0, 1);
    g->addWidget(PanelValue, 1, 0, 1, 2);
    auto* modeRow = new QHBoxLayout;
    modeRow->addWidget(ComboBoxMode, 1);
    modeRow->addWidget(CheckBoxCase);
    g->addLayout(modeRow, 2, 0, 1, 2);
    auto* addRow = new QHBoxLayout;
    addRow->addStretch(1);
    addRow->addWidget(SbAdd);
    g->addLayout(addRow, 3, 0, 1, 2);

    // ---- the conditions
    auto* conditions = new QGroupBox(Lang(QStringLiteral("Filter")), this);
    conditions->setObjectName(QStringLiteral("GroupBoxFilter"));
    cbAndOr = new QComboBox(conditions);
    cbAndOr->setObjectName(QStringLiteral("cbAndOr"));
    // The box shows the translated word and carries the SQL word as data; AddClick reads the data,
    // because the connector is written into the statement.
    cbAndOr->addItem(Lang(QStringLiteral("and")), QStringLiteral("and"));
    cbAndOr->addItem(Lang(QStringLiteral("or")), QStringLiteral("or"));
    SbDel = TextButton(conditions, QStringLiteral("SbDel"), Lang(QStringLiteral("Delete")), QStyle::SP_DialogDiscardButton);
    SbClear = TextButton(conditions, QStringLiteral("SbClear"), Lang(QStringLiteral("Clear")), QStyle::SP_TrashIcon);
    ListBoxFilter = new QListView(conditions);
    ListBoxFilter->setObjectName(QStringLiteral("ListBoxFilter"));
    ListBoxFilter->setModel(&conditionRows_);
    auto* c = new QVBoxLayout(conditions);
    auto* cTop = new QHBoxLayout;
    cTop->addWidget(cbAndOr);
    cTop->addStretch(1);
    cTop->addWidget(SbDel);
    cTop->addWidget(SbClear);
    c->addLayout(cTop);
    c->addWidget(ListBoxFilter, 1);

    auto* right = new QVBoxLayout;
    right->addWidget(GroupBoxField);
    right->addWidget(conditions, 1);

    // ---- buttons
    BitBtnHelp = new QPushButton(style()->standardIcon(QStyle::SP_DialogHelpButton), Lang(QStringLiteral("Help")), this);
    BitBtnHelp->setObjectName(QStringLiteral("BitBtnHelp"));
    BitBtnOk = new QPushButton(style()->standardIcon(QStyle::SP_DialogOkButton), QStringLiteral("OK"), this);
    BitBtnOk->setObjectName(QStringLiteral("BitBtnOk"));
    BitBtnCancel = new QPushButton(style()->standardIcon(QStyle::SP_DialogCancelButton), Lang(QStringLiteral("Cancel")), this);
    BitBtnCancel->setObjectName(QStringLiteral("BitBtnCancel"));
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(BitBtnHelp);
    buttons->addStretch(1);
    buttons->addWidget(BitBtnOk);
    buttons->addWidget(BitBtnCancel);
    SetDefaultButton(BitBtnOk);

    auto* body = new QHBoxLayout;
    body->addLayout(left, 2);
    body->addLayout(right, 3);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(body, 1);
    layout->addLayout(buttons);

    connect(JvCheckBoxAllItems, &QCheckBox::toggled, this, [this] { FillFieldList(); });
    connect(SbSort, &QToolButton::toggled, this, [this] { FillFieldList(); });
    // This connection has to come after setModel, which gives the view a new selection model.
    connect(ListBoxFields->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex& current) { SelectField(current.row()); });
    connect(ListBoxFields, &QListView::doubleClicked, this, [this] { PanelValue->currentWidget()->setFocus(); });
    connect(ComboBoxMode, &QComboBox::currentIndexChanged, this, &TFormAdminFilter::ModeChanged);
    connect(EditValue, &QLineEdit::textChanged, this, &TFormAdminFilter::StoreValue);
    connect(DateEditValue, &QLineEdit::textChanged, this, &TFormAdminFilter::StoreValue);
    connect(NumberEdit, &QDoubleSpinBox::valueChanged, this, &TFormAdminFilter::StoreValue);
    connect(SpinEdit, &QSpinBox::valueChanged, this, &TFormAdminFilter::StoreValue);
    connect(RefCombo, &QComboBox::currentIndexChanged, this, &TFormAdminFilter::StoreValue);
    // Connected to clicked, not toggled, so that setChecked from the program stores nothing.
    // StoreValue has no case for this page, so a user's change of a logical value is recorded
    // here.
    connect(CheckBoxValue, &QCheckBox::clicked, this, [this](bool on) {
        if (const TStrucDb* f = Current()) values_[f->Name] = on ? QStringLiteral("Yes") : QStringLiteral("No");
    });
    connect(SbAdd, &QToolButton::clicked, this, &TFormAdminFilter::AddClick);
    connect(SbDel, &QToolButton::clicked, this, &TFormAdminFilter::DeleteClick);
    connect(SbClear, &QToolButton::clicked, this, &TFormAdminFilter::ClearClick);
    connect(BitBtnOk, &QPushButton::clicked, this, [this] { OkClick(); });
    connect(BitBtnCancel, &QPushButton::clicked, this, &TWorkWindow::CloseWindow);
    connect(BitBtnHelp, &QPushButton::clicked, this, [] { ShowHelpTopic(QStringLiteral("mvqfilter.htm")); });
    resize(760, 470);
}

QString TFormAdminFilter::Lang(const QString& key) const { return dm_.Shell().GetLangItem(key); }

// Reads the table's name and fields, fills the lists and shows the window last, so a table that
// cannot be read or has no structure ends with a message and false before anything appears. The
// command is kept whole because OkClick passes it on to the list window.
bool TFormAdminFilter::Execute(const TExecute& exec) {
    exec_ = exec;
    table_ = LowerText(exec.ObjectAlias);
    dm_.Shell().SetHelpTopic(HelpTopic());
    filters_.clear();
    const ModelResult<TFilterTable> read = ReadFilterTable(dm_, table_);
    if (!ShowResult(nullptr, read)) return false;
    setWindowTitle(windowTitle() + QStringLiteral(" \"") + read->Name + QLatin1Char('"'));
    if (!read->Structured) {
        ShowLangError(nullptr, QStringLiteral("ErrorStruct"), QString());
        return false;
    }
    all_ = read->Fields;
    // Set once for the window: moving between fields hides or shows the box but leaves its state.
    // It may be ticked for a number or date as well, where BuildFilterWhere does not look at it.
    CheckBoxCase->setChecked(true);
    FillFieldList();
    RefreshConditions();
    ScrollContents();
    ShowInMain();
    ListBoxFields->setFocus();
    return true;
}

// Rebuilds shown_ from all_ with the two switches applied and returns to the field chosen before,
// or to the first row if that field is no longer listed.
void TFormAdminFilter::FillFieldList() {
    // The name is copied before shown_ is cleared, because Current points into that list.
    const QString selected = Current() ? Current()->Name : QString();
    shown_.clear();
    const bool all = JvCheckBoxAllItems->isChecked();
    static const QStringList standard{"idowner", "parent", "isfolder", "ismark", "name", "picture", "comment",
                                      "date_ins", "date_upd", "author"};
    for (const TStrucDb& f : all_) {
        if (f.Name.isEmpty()) continue;
        if (!all && standard.contains(LowerText(f.Name))) continue;
        TStrucDb shown = f;
        // The name stands in for a missing caption on the copy, so both the sort and the list have
        // a text; all_ keeps the field as it was read.
        if (shown.Caption.isEmpty()) shown.Caption = shown.Name;
        shown_ << shown;
    }
    // Fields with equal captions keep their structure order. With the button up the structure
    // order comes back, as the list is refilled from all_ each time.
    if (SbSort->isChecked())
        std::stable_sort(shown_.begin(), shown_.end(), [](const TStrucDb& a, const TStrucDb& b) {
            return LowerText(a.Caption) < LowerText(b.Caption);
        });
    // While the model resets, SelectField must not react to a change of the current row.
    loading_ = true;
    fieldRows_.Reset();
    int select = 0;
    for (qsizetype i = 0; i < shown_.size(); ++i)
        if (shown_[i].Name == selected) select = static_cast<int>(i);
    loading_ = false;
    if (!shown_.isEmpty()) {
        ChooseFieldRow(select);
        // Called directly as well, so the editor is loaded even if choosing the row reported no
        // change. A second load does no harm, since it starts from the same stored values.
        SelectField(select);
    }
}

// The pointer goes into shown_ and is valid until FillFieldList runs again. Null when no row is
// chosen, which the handlers check first.
const TStrucDb* TFormAdminFilter::Current() const {
    const int row = ChosenFieldRow();
    return row >= 0 && row < shown_.size() ? &shown_[row] : nullptr;
}

// The row is just checked here; ShowEditor takes the field from the list's current index, which
// already holds the new row when the signal arrives.
void TFormAdminFilter::SelectField(int row) {
    if (loading_ || row < 0 || row >= shown_.size()) return;
    ShowEditor();
}

// Loads the chosen field's working value, mode and key into the editor its type calls for. The
// three are kept by field name, so a field gets its own entries back when the user returns to it.
// loading_ is set throughout, because filling the controls emits the same signals as typing and
// StoreValue would overwrite entries with half-loaded contents.
void TFormAdminFilter::ShowEditor() {
    const TStrucDb* f = Current();
    if (!f) return;
    loading_ = true;
    GroupBoxField->setTitle(FilterFieldTitle(*f));
    EditField->setText(f->Caption);
    // The operator is not remembered by field. For a logical field the box is hidden, and the
    // reset makes AddClick read the equals sign from it.
    ComboBoxOperator->setCurrentIndex(0);
    ComboBoxOperator->setVisible(f->Type != u"L");
    const QSignalBlocker quiet(ComboBoxMode);  // filling the box chooses no mode
    ComboBoxMode->clear();
    const bool text = f->Type == u"C";
    const bool date = IsDate(f->Type);
    if (text) {
        for (const char* key : {"Exact", "Left", "Right", "Substr"}) ComboBoxMode->addItem(Lang(QLatin1String(key)));
    } else if (date) {
        for (const char* key : {"Date", "Year", "Month", "Day"}) ComboBoxMode->addItem(Lang(QLatin1String(key)));
    }
    ComboBoxMode->setVisible(text || date);
    CheckBoxCase->setVisible(text);
    const int mode = modes_.value(f->Name, 0);
    if (text || date) ComboBoxMode->setCurrentIndex(mode);
    const QString value = values_.value(f->Name);
    if (text) {
        // The limit is set before the text, otherwise the previous field's shorter limit could cut
        // this value. 32767 is the line edit's own default, used when the field has no length.
        EditValue->setMaxLength(f->Len > 0 ? f->Len : 32767);
        EditValue->setText(value);
        PanelValue->setCurrentIndex(PageText);
    } else if (f->Type == u"L") {
        CheckBoxValue->setText(f->Caption);
        CheckBoxValue->setChecked(value == u"Yes");
        // An unticked box that was not touched must count as No: MakeFilter turns an empty value
        // into Yes, but 0 into No.
        if (value.isEmpty()) values_[f->Name] = QStringLiteral("0");
        PanelValue->setCurrentIndex(PageCheck);
    } else if (f->Type == u"N" && !f->Ref.isEmpty()) {
        LoadReference(*f);
        const int at = RefCombo->findData(keys_.value(f->Name));
        // A key that is no longer among the rows, or none stored yet, falls back to the first row;
        // an empty list has no selection.
        RefCombo->setCurrentIndex(at >= 0 ? at : (RefCombo->count() > 0 ? 0 : -1));
        PanelValue->setCurrentIndex(PageRef);
    } else if (f->Type == u"N" && f->Dec > 0) {
        // Decimals go first, since setValue rounds to the number of decimals in force.
        NumberEdit->setDecimals(f->Dec);
        NumberEdit->setValue(value.toDouble());
        PanelValue->setCurrentIndex(PageNumber);
    } else if (f->Type == u"N") {
        // The maximum follows the field's length: length 4 allows 9999. Length 10 would give
        // 9999999999, more than an int holds, so it is cut to INT_MAX; a missing length counts as
        // 9 digits.
        const double max = std::pow(10.0, f->Len > 0 ? f->Len : 9) - 1;
        SpinEdit->setRange(0, max > INT_MAX ? INT_MAX : static_cast<int>(max));
        SpinEdit->setValue(value.toInt());
        PanelValue->setCurrentIndex(PageSpin);
    } else if (date) {
        // The mode box was filled with its signals blocked, so the page for the date mode is
        // chosen by this direct call; nothing is stored because loading_ is still set.
        ModeChanged(mode);
    } else {
        EditValue->setMaxLength(32767);
        EditValue->setText(value);
        PanelValue->setCurrentIndex(PageText);
    }
    loading_ = false;
    // Without this, Add on an untouched field would take an empty value while the editor shows 0
    // or the first reference row. Logical values have their own handling, and a date keeps what
    // was stored.
    if (f->Type != u"L" && !date) StoreValue();  // the value the editor shows is the working value
}

// Runs when the user picks a mode and also from ShowEditor. It remembers the mode for both text
// and date fields, but only a date changes its editor: the masked date for mode 0, the
// whole-number box for year, month and day.
void TFormAdminFilter::ModeChanged(int index) {
    const TStrucDb* f = Current();
    if (!f || index < 0) return;
    // The earlier state is put back at the end instead of false, so that a call from within
    // ShowEditor does not end that method's loading too soon.
    const bool wasLoading = loading_;
    loading_ = true;
    modes_[f->Name] = index;
    if (IsDate(f->Type)) {
        const QString value = values_.value(f->Name);
        if (index == 0) {
            // A value left from another mode, such as 2024 from the year mode, is no full date and
            // leaves the editor blank.
            const QDate d = QDate::fromString(value, QStringLiteral("yyyy-MM-dd"));
            DateEditValue->setText(d.isValid() ? d.toString(QStringLiteral("dd.MM.yyyy")) : QString());
            PanelValue->setCurrentIndex(PageDate);
        } else {
            // Years run from 0 to 9999, months from 1 to 12, days from 1 to 31. The range comes
            // before the value, which is clamped to it: 2024-05-01 is no whole number, so toInt
            // gives 0 and the month mode starts at 1.
            SpinEdit->setRange(index == 1 ? 0 : 1, index == 1 ? 9999 : index == 2 ? 12 : 31);
            SpinEdit->setValue(value.toInt());
            PanelValue->setCurrentIndex(PageSpin);
        }
    }
    loading_ = wasLoading;
    // After a choice by the user the value is stored again in the new mode's form, so that a full
    // date does not stay behind under the mode year.
    if (!loading_ && IsDate(f->Type)) StoreValue();
}

// Copies the visible page's editor into the field's working value, from which AddClick later
// builds the condition. It goes by the page and not by the field type, because a date field uses
// two different pages.
void TFormAdminFilter::StoreValue() {
    const TStrucDb* f = Current();
    if (loading_ || !f) return;
    QString value;
    switch (PanelValue->currentIndex()) {
    case PageText: value = EditValue->text(); break;
    case PageDate: {
        const QDate d = QDate::fromString(DateEditValue->text(), QStringLiteral("dd.MM.yyyy"));
        // Turns 01.05.2024 into 2024-05-01, the form the where text needs. An unfinished date
        // becomes empty, which BuildFilterWhere compares as the zero date.
        value = d.isValid() ? d.toString(QStringLiteral("yyyy-MM-dd")) : QString();
        break;
    }
    // Fixed notation with a decimal point, whatever the locale: 1234.5 with 2 decimals gives
    // 1234.50. An exponent or a comma would fail the number test in list_filter.cpp and end up as
    // a quoted text.
    case PageNumber: value = QString::number(NumberEdit->value(), 'f', NumberEdit->decimals()); break;
    case PageSpin: value = QString::number(SpinEdit->value()); break;
    case PageRef:
        value = RefCombo->currentText();
        // Text and key are stored together: the condition line shows the text, the where text
        // compares the key.
        keys_[f->Name] = RefCombo->currentData().toString();
        break;
    default: return;
    }
    values_[f->Name] = value;
}

// Call this with loading_ set, as ShowEditor does: clearing the box and adding the first row both
// change the current index, and StoreValue would then replace the stored key before it is looked
// up. The rows are read anew at each call.
void TFormAdminFilter::LoadReference(const TStrucDb& field) {
    RefCombo->clear();
    const QString ref = LowerText(field.Ref);
    const ModelResult<QList<TFilterRefEntry>> entries = FilterReferenceEntries(dm_, ref);
    ShowResult(RefCombo, entries);
    for (const TFilterRefEntry& e : entries.ValueOr()) RefCombo->addItem(e.Text, e.Key);
}

// Value, mode and key come from the stored entries; operator, connector and case come straight
// from their controls. Adding does not look for an equal condition, so pressing twice appends two.
void TFormAdminFilter::AddClick() {
    const TStrucDb* f = Current();
    if (!f) return;
    TFilterInput in;
    in.Field = *f;
    in.Connector = cbAndOr->currentData().toString();
    in.Operator = ComboBoxOperator->currentText();
    in.ModeIndex = modes_.value(f->Name, 0);
    in.CaseInsensitive = CheckBoxCase->isChecked();
    in.Value = values_.value(f->Name);
    in.KeyValue = keys_.value(f->Name);
    filters_ << MakeFilter(in);
    RefreshConditions();
}

// The row of the list is the index in filters_, as FilterLines makes one line for each condition.
// If the first condition goes, the next one takes its place and its connector is no longer used.
void TFormAdminFilter::DeleteClick() {
    const int row = ListBoxFilter->currentIndex().row();
    if (row < 0 || row >= filters_.size()) return;
    filters_.removeAt(row);
    RefreshConditions();
}

void TFormAdminFilter::ClearClick() {
    filters_.clear();
    RefreshConditions();
}

// The lines are rebuilt as a whole because a condition's connector stands at the end of the line
// before it. The last row becomes current; with an empty list the index is invalid and nothing is
// current. The connector box is off until there is a condition to connect to.
void TFormAdminFilter::RefreshConditions() {
    conditionRows_.SetItems(FilterLines(filters_, [this](const QString& key) { return Lang(key); }));
    ListBoxFilter->setCurrentIndex(conditionRows_.index(conditionRows_.rowCount() - 1, 0));
    const bool any = !filters_.isEmpty();
    SbDel->setEnabled(any);
    SbClear->setEnabled(any);
    cbAndOr->setEnabled(any);
}

// Tries the where text with a count first and opens the list window only when rows are found, so a
// refused text or an empty result is reported while the conditions are still there to change.
TFormAdminFilter::OkOutcome TFormAdminFilter::OkClick() {
    // OK without conditions takes the field being edited as the single one. The list can still be
    // empty after that, when no field is chosen.
    if (filters_.isEmpty()) AddClick();
    if (filters_.isEmpty()) return OkOutcome::NoConditions;
    const QString where = Where();
    const ModelResult<qint64> count = FilterRowCount(dm_, table_, where);
    // A where text the server refuses is said in a message of its own words.
    if (count.Refused()) ShowMessage(Lang(QStringLiteral("ErrorWhere")) + QLatin1Char(' ') + count.Message());
    // Covers a missing connection too: that message has already been shown by the session, so none
    // is added here.
    if (!count.Ok()) return OkOutcome::WhereError;
    if (count.Value() == 0) {
        ShowMessage(Lang(QStringLiteral("NoRecordsQuery!!!")));
        return OkOutcome::NoRows;
    }
    // The list window gets the command this window was opened with, plus the where text as a
    // separate argument.
    Windows().Open(QLatin1String(winname::kList),
                   {{QStringLiteral("Execute"), QVariant::fromValue(exec_)}, {QStringLiteral("Where"), where}});
    return OkOutcome::Opened;
}

// Enter in the field list moves to the value editor, and Enter in a value editor adds the
// condition. Both return true, so the key goes no further and does not reach the default OK
// button.
bool TFormAdminFilter::eventFilter(QObject* watched, QEvent* event) {
    // A key its widget ignores is passed on to the parents and could come by here again; the focus
    // test lets just the delivery to the focused widget count.
    if (event->type() == QEvent::KeyPress && watched == QApplication::focusWidget()) {
        auto* key = static_cast<QKeyEvent*>(event);
        // Enter on the number pad carries the keypad modifier, so that one is masked out; with
        // Shift, Ctrl or Alt the key is left to the base class.
        const bool enter = (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) &&
                           (key->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
        if (enter && watched == ListBoxFields) {
            if (QWidget* page = PanelValue->currentWidget()) {
                // The search covers nested widgets too, such as the line edit inside a spin box,
                // so the parent test picks the editor itself.
                for (QWidget* w : page->findChildren<QWidget*>())
                    if (w->isVisibleTo(page) && w->focusPolicy() != Qt::NoFocus && w->parentWidget() == page) {
                        w->setFocus();
                        break;
                    }
            }
            return true;
        }
        if (enter && (watched == EditValue || watched == DateEditValue || watched == NumberEdit ||
                      watched == SpinEdit || watched == CheckBoxValue || watched == RefCombo)) {
            AddClick();
            return true;
        }
    }
    return TWorkWindow::eventFilter(watched, event);
}

// The session is captured by reference and has to outlive the factory. Each opening makes a new
// window, which shows itself from Execute; if Execute fails, the window is deleted here and false
// tells the caller that nothing opened.
void RegisterListFilterWindow(WindowFactory& factory, TDbSession& dm) {
    factory.Register(QLatin1String(winname::kListFilter), [&dm](const QVariantMap& args) {
        auto* w = new TFormAdminFilter(dm);
        if (!w->Execute(args.value(QStringLiteral("Execute")).value<TExecute>())) {
            w->deleteLater();
            return false;
        }
        return true;
    });
}

// With nothing chosen the index is invalid and its row is -1, which Current turns into null.
int TFormAdminFilter::ChosenFieldRow() const { return ListBoxFields->currentIndex().row(); }
// Goes through the view, so a change of row also reaches SelectField by the selection model's
// signal.
void TFormAdminFilter::ChooseFieldRow(int row) { ListBoxFields->setCurrentIndex(fieldRows_.index(row, 0)); }
void TFormAdminFilter::SetAllItems(bool on) { JvCheckBoxAllItems->setChecked(on); }
void TFormAdminFilter::SetSorted(bool on) { SbSort->setChecked(on); }
bool TFormAdminFilter::CaseChecked() const { return CheckBoxCase->isChecked(); }

// Whole stands for the spin box shared by whole numbers and by the year, month and day of a date,
// so a date field can show either Date or Whole.
QWidget* TFormAdminFilter::EditorOf(ValueEditor editor) const {
    switch (editor) {
    case ValueEditor::Text: return EditValue;
    case ValueEditor::Logical: return CheckBoxValue;
    case ValueEditor::Date: return DateEditValue;
    case ValueEditor::Number: return NumberEdit;
    case ValueEditor::Whole: return SpinEdit;
    case ValueEditor::Reference: return RefCombo;
    }
    return nullptr;
}

// Compares pages, because the stack's current widget is the page around the editor and not the
// editor itself.
bool TFormAdminFilter::ValueEditorShown(ValueEditor editor) const {
    return PanelValue->currentWidget() == EditorOf(editor)->parentWidget();
}

// Setting the control emits its change signal, so the working value follows through StoreValue
// just as after typing; the date and whole-number setters below work the same way.
void TFormAdminFilter::SetTextValue(const QString& text) { EditValue->setText(text); }
void TFormAdminFilter::SetDateValue(const QString& text) { DateEditValue->setText(text); }
void TFormAdminFilter::SetWholeValue(int value) { SpinEdit->setValue(value); }
// The limit belongs to the field or mode loaded last, for example 31 for the day of a date.
int TFormAdminFilter::WholeMaximum() const { return SpinEdit->maximum(); }
void TFormAdminFilter::ClickLogical() { CheckBoxValue->click(); }
// Unlike ClickLogical this emits no clicked signal: the box changes, but the field's working value
// stays as it was.
void TFormAdminFilter::SetLogical(bool on) { CheckBoxValue->setChecked(on); }

// Focus has to come first, since eventFilter handles Enter only for the focused widget. Just the
// press is sent, without a release; sendEvent delivers it before returning, so the event can live
// on the stack.
void TFormAdminFilter::KeyInLogical(int key) {
    CheckBoxValue->setFocus();
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
    QApplication::sendEvent(CheckBoxValue, &press);
}

int TFormAdminFilter::RefCount() const { return RefCombo->count(); }
QString TFormAdminFilter::RefText(int index) const { return RefCombo->itemText(index); }
QString TFormAdminFilter::RefKey(int index) const { return RefCombo->itemData(index).toString(); }
// A changed index stores both the row's text and its key through StoreValue.
void TFormAdminFilter::ChooseRef(int index) { RefCombo->setCurrentIndex(index); }
int TFormAdminFilter::ModeCount() const { return ComboBoxMode->count(); }
int TFormAdminFilter::ModeIndex() const { return ComboBoxMode->currentIndex(); }
// A changed index runs ModeChanged, so a date field also switches its editor.
void TFormAdminFilter::SetMode(int index) { ComboBoxMode->setCurrentIndex(index); }
bool TFormAdminFilter::DeleteEnabled() const { return SbDel->isEnabled(); }
// Index 0 is and, 1 is or, in the order the constructor added them.
void TFormAdminFilter::SetConnector(int index) { cbAndOr->setCurrentIndex(index); }

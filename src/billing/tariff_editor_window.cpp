/*
 * Lets the user edit one tariff and its dated values in a single window; a value is written as
 * soon as it is confirmed, the properties on the final save. Execute must follow the constructor:
 * it takes the mode, rights and id, fills the fields and loads values_, which the grid reads back
 * through ValueCellData. The value editor has two states, told apart by newValue_: it mirrors the
 * grid's current row, or it holds a new period. After a write values_ is read again, and the
 * buttons and the error panel follow from it. quietRow_ silences the row handler while code moves
 * the selection.
 */
#include "billing/tariff_editor_window.h"

#include "common/dates.h"
#include "common/messages.h"
#include "common/numbers.h"
#include "common/shell_services.h"
#include "database/db_session.h"
#include "platform/tdatetime.h"
#include "shell/field_access.h"
#include "shell/window_factory.h"
#include "shell/window_names.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFocusEvent>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QRegularExpressionValidator>
#include <QSpinBox>
#include <QStyle>
#include <QScopedValueRollback>
#include <QTableView>
#include <QVBoxLayout>

namespace {

const QString kCaption = QStringLiteral("Данные тарифа или ставки");
const QString kCaptionNew = QStringLiteral("Ввод нового тарифа");
const QString kGroupValue = QStringLiteral("Значение и период действия тарифа");
const QString kGroupNewValue = QStringLiteral("Ввод нового значения и периода действия тарифа");
const QString kProperties = QStringLiteral("Свойства тарифа");
const QString kSaveChanges = QStringLiteral("Сохранить изменения");
// Shared by two buttons: ButtonAddValue carries it permanently, and ButtonSaveValue takes it while
// a new value is entered, until EditValueClick gives it kSaveChanges back.
const QString kAddValue = QStringLiteral("Добавить значение");
// The mask fixes the shape alone: 99.99.9999 can still be typed, so MarkDateField and
// ReadDateField have to check the date itself.
const QString kDateMask = QStringLiteral("99.99.9999");

// Works on a copy of the widget's font, so family and size stay as they were and just the weight
// changes.
void SetBold(QWidget* w, bool bold) {
    QFont f = w->font();
    f.setBold(bold);
    w->setFont(f);
}

// Used for the grid cells alone. The value editor formats through ShowValue instead, because its
// text has to be read back as a number.
QString GridValueText(double value, int len, int dec) { return FormatGrouped(len, dec, QStringLiteral("."), value, true).trimmed(); }

}  // namespace

// The model's two callbacks capture this and read values_, which is declared before valueRows_ and
// so already exists when they are made. ValueCellData also reads SpinLen and SpinDec, created
// further down; that holds because values_ is still empty here and no cell is asked for.
TFormTarEdit::TFormTarEdit(TDbSession& dm, QWidget* parent)
    : TWorkWindow(QStringLiteral("FormTarEdit"), QStringLiteral("mvqtaredit.htm"), parent), dm_(dm), store_(dm),
      valueRows_({QStringLiteral("Значение"), QStringLiteral("Период")}, [this] { return int(values_.size()); },
                 [this](int row, int column, int role) { return ValueCellData(row, column, role); }) {
    setWindowTitle(kCaption);

    GridValues = new QTableView(this);
    GridValues->setObjectName(QStringLiteral("GridValues"));
    GridValues->setModel(&valueRows_);
    GridValues->horizontalHeader()->setDefaultAlignment(Qt::AlignCenter);
    // The widths come after setModel, since a header ignores the size of a column it does not have
    // yet.
    GridValues->setColumnWidth(0, 100);
    GridValues->setColumnWidth(1, 200);
    GridValues->horizontalHeader()->setStretchLastSection(true);
    GridValues->verticalHeader()->hide();
    GridValues->verticalHeader()->setDefaultSectionSize(22);
    GridValues->setSelectionBehavior(QAbstractItemView::SelectRows);
    GridValues->setSelectionMode(QAbstractItemView::SingleSelection);
    GridValues->setEditTriggers(QAbstractItemView::NoEditTriggers);
    GridValues->setMinimumWidth(320);

    // The value editor.
    GroupValue = new QGroupBox(kGroupValue, this);
    EditValue = new QLineEdit(GroupValue);
    EditValue->setObjectName(QStringLiteral("EditValue"));
    EditValue->setAlignment(Qt::AlignRight);
    EditDateStart = new QLineEdit(GroupValue);
    EditDateEnd = new QLineEdit(GroupValue);
    for (QLineEdit* e : {EditDateStart, EditDateEnd}) {
        e->setInputMask(kDateMask);
        e->setFixedWidth(110);
    }
    EditDateStart->setObjectName(QStringLiteral("EditDateStart"));
    EditDateEnd->setObjectName(QStringLiteral("EditDateEnd"));
    ButtonAddValue = new QPushButton(kAddValue, GroupValue);
    ButtonEditValue = new QPushButton(QStringLiteral("Править значение тарифа"), GroupValue);
    ButtonSaveValue = new QPushButton(kSaveChanges, GroupValue);
    ButtonDeleteValue = new QPushButton(QStringLiteral("Удалить"), GroupValue);
    {
        auto* grid = new QGridLayout(GroupValue);
        grid->addWidget(new QLabel(QStringLiteral("Значение"), GroupValue), 0, 0);
        grid->addWidget(EditValue, 0, 1, 1, 3);
        grid->addWidget(new QLabel(QStringLiteral("Период с"), GroupValue), 1, 0);
        auto* period = new QHBoxLayout;
        period->addWidget(EditDateStart);
        period->addWidget(new QLabel(QStringLiteral("по"), GroupValue));
        period->addWidget(EditDateEnd);
        period->addStretch(1);
        grid->addLayout(period, 1, 1, 1, 3);
        auto* buttons = new QGridLayout;
        buttons->addWidget(ButtonAddValue, 0, 0);
        buttons->addWidget(ButtonEditValue, 0, 1);
        buttons->addWidget(ButtonSaveValue, 1, 0);
        buttons->addWidget(ButtonDeleteValue, 1, 1);
        grid->addLayout(buttons, 2, 0, 1, 4);
        grid->setColumnStretch(3, 1);
    }

    // The properties.
    GroupProperties = new QGroupBox(kProperties, this);
    EditAlias = new QLineEdit(GroupProperties);
    EditAlias->setObjectName(QStringLiteral("EditAlias"));
    // The lengths are checked at the save (TariffTextsRefusal), so a paste is never cut unseen.
    EditName = new QLineEdit(GroupProperties);
    ComboService = new QComboBox(GroupProperties);
    ComboMeasure = new QComboBox(GroupProperties);
    for (QComboBox* c : {ComboService, ComboMeasure}) {
        // The width follows a fixed 24 characters and not the longest entry, so a long service
        // name cannot push the right-hand column wider.
        c->setMinimumContentsLength(24);
        c->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    }
    ButtonClearService = new QPushButton(QStringLiteral("Очистить"), GroupProperties);
    ButtonClearMeasure = new QPushButton(QStringLiteral("Очистить"), GroupProperties);
    SpinLen = new QSpinBox(GroupProperties);
    SpinLen->setRange(1, 20);
    SpinDec = new QSpinBox(GroupProperties);
    SpinDec->setRange(0, 5);  // `priceval`.`value` keeps five decimals
    CheckNds = new QCheckBox(QStringLiteral("Начислять НДС"), GroupProperties);
    {
        auto* form = new QFormLayout(GroupProperties);
        form->addRow(QStringLiteral("Идентификатор"), EditAlias);
        form->addRow(QStringLiteral("Название"), EditName);
        auto* service = new QHBoxLayout;
        service->addWidget(ComboService, 1);
        service->addWidget(ButtonClearService);
        form->addRow(QStringLiteral("Услуга"), service);
        auto* measure = new QHBoxLayout;
        measure->addWidget(ComboMeasure, 1);
        measure->addWidget(ButtonClearMeasure);
        form->addRow(QStringLiteral("Единица измерения"), measure);
        auto* size = new QHBoxLayout;
        size->addWidget(SpinLen);
        size->addWidget(SpinDec);
        size->addStretch(1);
        form->addRow(QStringLiteral("Длина, точность"), size);
        form->addRow(QString(), CheckNds);
    }

    // The error panel: a warning picture and the message in bold red.
    PanelError = new QWidget(this);
    auto* picture = new QLabel(PanelError);
    picture->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxWarning).pixmap(24, 24));
    LabelError = new QLabel(PanelError);
    LabelError->setObjectName(QStringLiteral("LabelError"));
    LabelError->setStyleSheet(QStringLiteral("color: rgb(255, 0, 0); font-weight: bold;"));
    LabelError->setWordWrap(true);
    {
        auto* h = new QHBoxLayout(PanelError);
        h->setContentsMargins(4, 2, 4, 2);
        h->addWidget(picture);
        h->addWidget(LabelError, 1);
    }
    // Stays hidden until CheckValueList has a message to show.
    PanelError->hide();

    ButtonSave = new QPushButton(QStringLiteral("Записать"), this);
    ButtonClose = new QPushButton(QStringLiteral("Закрыть"), this);
    auto* right = new QVBoxLayout;
    right->addWidget(GroupValue);
    right->addWidget(GroupProperties);
    right->addStretch(1);
    auto* body = new QHBoxLayout;
    body->addWidget(GridValues, 1);
    body->addLayout(right);
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(PanelError, 1);
    bottom->addStretch(0);
    bottom->addWidget(ButtonSave);
    bottom->addWidget(ButtonClose);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(body, 1);
    layout->addLayout(bottom);
    SetDefaultButton(ButtonSave);

    connect(GridValues->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex& current, const QModelIndex& previous) {
                // Moving between the two cells of one row changes nothing in the editor, and a row
                // set by code is skipped through quietRow_; those places call ShowCurrentRow
                // themselves where they need it.
                if (!quietRow_ && current.row() != previous.row() && current.row() >= 0) ShowCurrentRow();
            });
    connect(ButtonAddValue, &QPushButton::clicked, this, [this] { AddValueClick(); });
    connect(ButtonEditValue, &QPushButton::clicked, this, [this] { EditValueClick(); });
    connect(ButtonSaveValue, &QPushButton::clicked, this, [this] { SaveValueClick(); });
    connect(ButtonDeleteValue, &QPushButton::clicked, this, [this] { DeleteValueClick(); });
    connect(ButtonSave, &QPushButton::clicked, this, [this] { SaveClick(); });
    connect(ButtonClose, &QPushButton::clicked, this, [this] { CloseWindow(); });
    connect(ButtonClearService, &QPushButton::clicked, this, [this] {
        // Setting the index from code does not emit activated, so the stored key has to be cleared
        // by hand beside it.
        ComboService->setCurrentIndex(-1);
        serviceKey_ = -1;
    });
    connect(ButtonClearMeasure, &QPushButton::clicked, this, [this] {
        ComboMeasure->setCurrentIndex(-1);
        measureKey_ = -1;
    });
    // Listens to activated, which a user's choice emits and setCurrentIndex does not. Filling the
    // lists or showing a record therefore leaves serviceKey_ and measureKey_ alone.
    connect(ComboService, &QComboBox::activated, this, [this](int i) { serviceKey_ = ComboService->itemData(i).toInt(); });
    connect(ComboMeasure, &QComboBox::activated, this, [this](int i) { measureKey_ = ComboMeasure->itemData(i).toInt(); });
    connect(EditAlias, &QLineEdit::textChanged, this, [this] { UpdateSaveEnabled(); });
    connect(SpinDec, &QSpinBox::valueChanged, this, [this] { SetValueDecimals(); });
    // textChanged also fires for setText and clear, so the red frame follows dates filled in by
    // ShowCurrentRow and AddValueClick as well as typed ones.
    connect(EditDateStart, &QLineEdit::textChanged, this, [this] { MarkDateField(EditDateStart, false); });
    connect(EditDateEnd, &QLineEdit::textChanged, this, [this] { MarkDateField(EditDateEnd, true); });
}

// The members, valueRows_ among them, are destroyed before the QWidget base deletes the child
// widgets. GridValues thus briefly outlives its model, which Qt's views allow for by letting go of
// a destroyed model.
TFormTarEdit::~TFormTarEdit() = default;

// The order of the steps matters: the lists are filled before a key is looked up in them, the
// decimals are set before values are formatted, and the button states are worked out before
// AddValueClick, which does nothing while its button is disabled.
void TFormTarEdit::Execute(const QString& callerName, qint64 id, const TAccess& access, editor::TRecordMode mode) {
    callerName_ = callerName;
    mode_ = mode;
    access_ = access;
    id_ = id;
    // Opening: cleared fields, length 10 and two decimals, no service.
    TTariffRecord record;
    serviceKey_ = measureKey_ = -1;
    GroupProperties->setTitle(kProperties + QStringLiteral(" (%1)").arg(id));
    if (mode_ == editor::TRecordMode::Edit) {
        // A failed read does not stop the opening: the record is put back to its defaults and the
        // window shows those.
        if (!store_.ReadTariff(id, record)) record = TTariffRecord();
    } else if (mode_ == editor::TRecordMode::New) {
        // A new tariff has no row yet, so it works under id 0 until SaveClick takes over the id
        // from the store.
        id_ = 0;
    }
    LoadLookups();
    {
        // Without the blockers setText and setValue would run UpdateSaveEnabled and
        // SetValueDecimals halfway through the filling, the latter redrawing the grid from old
        // values. Both are called explicitly further down.
        const QSignalBlocker b1(EditAlias), b2(SpinDec);
        EditAlias->setText(record.Alias);
        EditName->setText(record.Name);
        SpinLen->setValue(record.SizeLen);
        SpinDec->setValue(record.SizeDec);
        CheckNds->setChecked(record.Nds);
    }
    // The keys are taken from the record and not from the boxes. If the service is not in the
    // list, findData gives -1 and the box looks empty, yet serviceKey_ still holds the stored key
    // and a save writes it back unchanged.
    serviceKey_ = record.Service;
    measureKey_ = record.Measure;
    ComboService->setCurrentIndex(ComboService->findData(serviceKey_));
    ComboMeasure->setCurrentIndex(ComboMeasure->findData(measureKey_));
    // Locks the identifier of a fixed tariff while that tariff is edited. eventFilter skips its
    // check on a read-only field, so the user is not held there by a text that cannot be changed.
    EditAlias->setReadOnly(IsFixedTariffIdentifier(record.Alias) && mode_ == editor::TRecordMode::Edit);
    SetValueDecimals();

    dm_.MarkChanged(QStringLiteral("price"), static_cast<int>(id_));
    ReloadValues(0);
    countAtOpening_ = static_cast<int>(values_.size());

    const bool edit = mode_ == editor::TRecordMode::Edit;
    GroupValue->setEnabled(edit);
    // ReloadValues has already set the dates, but MarkDateField also depends on whether GroupValue
    // is enabled, which was settled just above; the frames must be worked out again.
    MarkDateField(EditDateStart, false);
    MarkDateField(EditDateEnd, true);
    if (mode_ == editor::TRecordMode::New) setWindowTitle(kCaptionNew);
    EditValue->setReadOnly(!access_.Edit);
    ValueButtons();
    UpdateSaveEnabled();
    CheckValueList();
    ScrollContents();
    ShowInMain();
    // A tariff without values opens ready for its first one. Otherwise the focus goes to the value
    // when editing and to the identifier in the other modes, where GroupValue is disabled.
    if (edit && values_.empty()) AddValueClick();
    else if (edit) EditValue->setFocus();
    else EditAlias->setFocus();
}

void TFormTarEdit::LoadLookups() {
    ComboService->clear();
    ComboMeasure->clear();
    const ModelResult<TTariffLookups> lookups = ReadTariffLookups(dm_);
    // The outcome is shown but not tested, so a failed read of the lists does not keep the window
    // from opening.
    ShowResult(nullptr, lookups);
    for (const TChoice& service : lookups.ValueOr().Services) ComboService->addItem(service.Name, service.Id);
    for (const TChoice& measure : lookups.ValueOr().Measures) ComboMeasure->addItem(measure.Name, measure.Id);
    // Adding the first item to an empty combo box makes it current, which would look like a chosen
    // service; -1 takes that back.
    ComboService->setCurrentIndex(-1);
    ComboMeasure->setCurrentIndex(-1);
}

// Reads the values again and picks the current row: the one with selectId, or the last when
// selectId is 0 or not found. With three values and selectId 0 that is row 2; with none, row stays
// -1 and ShowCurrentRow empties the editor.
void TFormTarEdit::ReloadValues(qint64 selectId) {
    const ModelResult<TPriceValues> values = store_.ReadValues(id_);
    ShowResult(nullptr, values);
    values_ = values.ValueOr();
    FillGrid();
    int row = static_cast<int>(values_.size()) - 1;  // the last value is the current row
    for (size_t i = 0; i < values_.size(); ++i)
        if (selectId != 0 && values_[i].Id == selectId) row = static_cast<int>(i);
    if (row >= 0) {
        // The handler is silenced because ShowCurrentRow is called once below in either case: the
        // signal would not come for an unchanged row or an empty list, though the contents may be
        // new.
        const QScopedValueRollback quiet(quietRow_, true);
        GridValues->setCurrentIndex(valueRows_.index(row, 0));
    }
    ShowCurrentRow();
}

void TFormTarEdit::FillGrid() {
    // The current row stays where it was (the decimals changed) or is set by the caller (the values were read).
    const QScopedValueRollback quiet(quietRow_, true);
    // Read before Reset, because resetting a model makes the view forget its current index. If the
    // list has become shorter and the row is gone, no row is set here.
    const int row = GridValues->currentIndex().row();
    valueRows_.Reset();
    if (row >= 0 && row < valueRows_.rowCount()) GridValues->setCurrentIndex(valueRows_.index(row, 0));
}

QVariant TFormTarEdit::ValueCellData(int row, int column, int role) const {
    const TPriceValue& v = values_[static_cast<size_t>(row)];
    switch (role) {
    case Qt::DisplayRole:
        if (column == 0) return GridValueText(v.Value, SpinLen->value(), SpinDec->value());
        // An open end leaves the text after the dash empty, so the period ends in " - ".
        return DateToStr(v.DateStart) + QStringLiteral(" - ") + (v.OpenEnd() ? QString() : DateToStr(v.DateEnd));
    case Qt::TextAlignmentRole:
        return column == 0 ? QVariant(int(Qt::AlignRight | Qt::AlignVCenter)) : QVariant();
    // The value in force (an open end) is bold on a light background.
    case Qt::FontRole:
        if (v.OpenEnd()) {
            // Just the weight is set on this font; the delegate takes family and size from the
            // grid's own font.
            QFont f;
            f.setBold(true);
            return f;
        }
        return {};
    case Qt::BackgroundRole:
        return v.OpenEnd() ? QVariant(palette().brush(QPalette::Midlight)) : QVariant();
    default:
        return {};
    }
}

// Gives -1 when no row is current or the view's row lies beyond values_, which can differ from the
// view between the reading of new values and FillGrid. Callers test for a negative row before
// indexing values_.
int TFormTarEdit::CurrentRow() const {
    const int row = GridValues->currentIndex().row();
    return row >= 0 && row < static_cast<int>(values_.size()) ? row : -1;
}

void TFormTarEdit::ShowCurrentRow() {
    // While a new value is being entered the user may walk through the grid to compare; the typed
    // text must not be overwritten by the row passed over.
    if (newValue_) return;
    const int row = CurrentRow();
    if (row < 0) {
        ShowValue(0);
        EditDateStart->clear();
        EditDateEnd->clear();
        return;
    }
    const TPriceValue& v = values_[static_cast<size_t>(row)];
    ShowValue(v.Value);
    EditDateStart->setText(DateToStr(v.DateStart));
    if (v.OpenEnd()) EditDateEnd->clear();
    else EditDateEnd->setText(DateToStr(v.DateEnd));
}

// Writes the value with a point and as many decimals as SpinDec gives, the form that the validator
// set in SetValueDecimals accepts.
void TFormTarEdit::ShowValue(double value) {
    EditValue->setText(FormatFixed(0, SpinDec->value(), QStringLiteral("."), value, false).trimmed());
}

// Text that cannot be read counts as 0, so a 0 from here does not tell a typed zero from a bad
// text. SaveValueClick therefore puts the text through PriceValueRefusal first.
double TFormTarEdit::ValueTyped() const {
    double v = 0;
    return TryStrToFloat(EditValue->text(), v) ? v : 0;
}

void TFormTarEdit::SetValueDecimals() {
    const int dec = SpinDec->value();
    // The number is taken before the text is rewritten with the new decimals. Going from three
    // decimals to two turns 1.234 into 1.23, and going back does not restore the lost digit.
    const double value = ValueTyped();
    // With two decimals the pattern lets -12.34 be typed but not 12.345; with none the point
    // itself is refused. The digits are optional so that a half-typed text such as "-" is not
    // blocked.
    const QString pattern = dec > 0 ? QStringLiteral("-?\\d{0,12}(\\.\\d{0,%1})?").arg(dec) : QStringLiteral("-?\\d{0,12}");
    EditValue->setValidator(new QRegularExpressionValidator(QRegularExpression(pattern), EditValue));
    ShowValue(value);
    FillGrid();
}

void TFormTarEdit::MarkDateField(QLineEdit* field, bool blankIsValid) {
    // Red while the text is not a whole valid date (a blank end is valid), the usual frame otherwise.
    const QString text = field->displayText();
    const bool valid = (blankIsValid && IsBlankDateText(text)) || DatePartsValid(text, false) || !GroupValue->isEnabled();
    field->setStyleSheet(valid ? QString() : QStringLiteral("QLineEdit { border: 1px solid rgb(255, 0, 0); }"));
}

// Adding, changing and deleting need their own right and mode Edit, because a value is written
// under the id of a stored tariff. Changing and deleting also need a value in the list.
void TFormTarEdit::ValueButtons() {
    const bool edit = mode_ == editor::TRecordMode::Edit;
    const bool rows = !values_.empty();
    ButtonAddValue->setEnabled(access_.Insert && edit);
    ButtonEditValue->setEnabled(access_.Edit && edit && rows);
    ButtonDeleteValue->setEnabled(access_.Delete && edit && rows);
    ButtonSaveValue->setEnabled(access_.Edit && edit);
}

// Called when the identifier changes and at the end of Execute, as the result depends on the
// rights too.
void TFormTarEdit::UpdateSaveEnabled() { ButtonSave->setEnabled(access_.Edit && ValidTariffIdentifier(EditAlias->text())); }

// The message informs and does not block: SaveClick does not look at it.
void TFormTarEdit::CheckValueList() {
    const QString message = CheckPriceValues(values_);
    LabelError->setText(message);
    PanelError->setVisible(!message.isEmpty());
}

// isHidden asks whether the panel itself was hidden, so the answer does not depend on the window
// being on screen.
QString TFormTarEdit::PanelMessage() const { return PanelError->isHidden() ? QString() : LabelError->text(); }

void TFormTarEdit::OnActivate() {
    TWorkWindow::OnActivate();
    ValueButtons();
}

// Puts the value editor into its new-value state. The grid keeps its current row, and
// EditValueClick, by its button or after a successful save, brings that state to an end.
void TFormTarEdit::AddValueClick() {
    if (!ButtonAddValue->isEnabled()) return;
    newValue_ = true;
    SetBold(EditDateStart, true);
    SetBold(ButtonSaveValue, true);
    EditDateStart->setText(DateToStr(WorkPeriodDate(dm_.Month().WorkDate, QStringLiteral("min"))));
    EditDateEnd->clear();
    GroupValue->setTitle(kGroupNewValue);
    ButtonSaveValue->setText(kAddValue);
    ShowValue(0);
    EditValue->setFocus();
    EditValue->selectAll();
}

void TFormTarEdit::EditValueClick() {
    // Must be cleared before ShowCurrentRow below, which returns at once while a new value is
    // being entered.
    newValue_ = false;
    SetBold(EditDateStart, false);
    SetBold(ButtonSaveValue, false);
    GroupValue->setTitle(kGroupValue);
    ButtonSaveValue->setText(kSaveChanges);
    ShowCurrentRow();
    EditValue->setFocus();
}

bool TFormTarEdit::ReadDateField(QLineEdit* field, double& date) {
    date = 0;
    const QString text = field->displayText();
    const bool blank = IsBlankDateText(text);
    // A partly typed date is no date, even where the reader would complete it with the current year.
    if (!CheckDateText(text, true) || (!blank && !DatePartsValid(text, false))) {
        // The caller joins its two reads with ||, so when both dates are wrong the user gets one
        // message, for the start.
        ShowError(field, WrongDateText());
        field->setFocus();
        return false;
    }
    if (!blank) date = StrToDate(text);
    return true;
}

bool TFormTarEdit::SaveValueClick() {
    double start = 0, end = 0;
    if (!ReadDateField(EditDateStart, start) || !ReadDateField(EditDateEnd, end)) return false;
    // 0 stands for a blank field in both dates: for the start it means missing, for the end it
    // means open.
    if (start == 0) {
        // Lets SaveClick go on and store the properties of a tariff that has no values.
        if (values_.empty()) return true;  // nothing to save yet
        ShowError(EditDateStart, EmptyStartText());
        EditDateStart->setFocus();
        return false;
    }
    // Equal dates pass, so a period of a single day is possible.
    if (end != 0 && end < start) {
        ShowError(EditDateEnd, EndBeforeStartText());
        EditDateEnd->setFocus();
        return false;
    }
    const QString refusal = PriceValueRefusal(EditValue->text());
    if (!refusal.isEmpty()) {
        ShowError(EditValue, refusal);
        EditValue->setFocus();
        return false;
    }
    // Rounded to the five decimals the column keeps before it is compared with the stored value
    // below.
    const double value = RoundValue(5, ValueTyped());
    // A negative tariff is possible but rare: it is written only when the user says so (No is the default).
    const int current = CurrentRow();
    // Spares the user the question when the amount stays the same: changing just the end date of a
    // stored -5 asks nothing, while turning 5 into -5 or adding -5 does.
    const bool changed = newValue_ || current < 0 || values_[static_cast<size_t>(current)].Value != value;
    if (value < 0 && changed && !AskYesNoDefaultNo(EditValue, NegativeValueQuestion(value))) {
        EditValue->setFocus();
        return false;
    }
    qint64 selectId = 0;
    if (newValue_) {
        // Closing the value in force may not leave it ending before it starts.
        const int close = ValueToClose(values_, start, end);
        // DateOf drops the time, so whole days are compared. If the value to be closed starts on
        // 01.03, a new start of 01.03 is refused and 02.03 passes. A negative index means there is
        // nothing to close.
        if (close >= 0 && tdt::DateOf(start) <= tdt::DateOf(values_[static_cast<size_t>(close)].DateStart)) {
            ShowError(EditDateStart, StartNotAfterLastText(values_[static_cast<size_t>(close)].DateStart));
            EditDateStart->setFocus();
            return false;
        }
        const ModelResult<qint64> added = store_.AddValue(id_, start, end, value);
        if (!ShowResult(nullptr, added)) return false;
        selectId = added.Value();
    } else {
        const int row = CurrentRow();
        // With no row selected there is no stored value to change; true lets SaveClick carry on
        // with the properties.
        if (row < 0) return true;
        selectId = values_[static_cast<size_t>(row)].Id;
        if (!ShowResult(nullptr, store_.ChangeValue(id_, selectId, start, end, value))) return false;
    }
    dm_.MarkChanged(QStringLiteral("price"), static_cast<int>(id_));
    // Leaves the new-value state before the reload, or ShowCurrentRow would skip the value just
    // added and the next save would add another one.
    if (newValue_) EditValueClick();
    ReloadValues(selectId);
    ValueButtons();
    CheckValueList();
    return true;
}

void TFormTarEdit::DeleteValueClick() {
    const int row = CurrentRow();
    // The Delete key comes here without passing the button, so the button's state is checked as
    // the test of right and mode.
    if (row < 0 || !ButtonDeleteValue->isEnabled()) return;
    // A copy, because the id is needed after the question box has closed and should not hang on
    // values_.
    const TPriceValue v = values_[static_cast<size_t>(row)];
    if (!AskYesNo(ButtonDeleteValue, QStringLiteral("Значение тарифа ") + FloatToStr(v.Value) +
                                          QStringLiteral("\nбудет удалено. Подтвердите удаление !")))
        return;
    if (!ShowResult(nullptr, store_.DeleteValue(id_, v.Id))) return;
    dm_.MarkChanged(QStringLiteral("price"), static_cast<int>(id_));
    ReloadValues(0);
    ValueButtons();
    CheckValueList();
}

TTariffRecord TFormTarEdit::RecordOfFields() const {
    TTariffRecord r;
    r.Alias = EditAlias->text().trimmed();
    r.Name = EditName->text();
    // Service and measure come from the stored keys, not from the boxes, so a key that its list
    // does not contain survives the save.
    r.Service = serviceKey_;
    r.Measure = measureKey_;
    r.SizeLen = SpinLen->value();
    r.SizeDec = SpinDec->value();
    r.Nds = CheckNds->isChecked();
    return r;
}

// Writes the value first and then the tariff. A refused value stops everything and leaves the
// window open; a refusal of the texts comes later, when the value has already been stored.
bool TFormTarEdit::SaveClick() {
    if (!ButtonSave->isEnabled()) return false;
    dm_.MarkChanged(QStringLiteral("price"), static_cast<int>(id_));
    if (mode_ == editor::TRecordMode::Edit && !SaveValueClick()) return false;
    const TTariffRecord record = RecordOfFields();
    if (const QString refusal = TariffTextsRefusal(record); !refusal.isEmpty()) {
        // The refusal does not say which text is at fault, so the length of the identifier
        // decides: if it fits, the focus goes to the name.
        QLineEdit* field = record.Alias.size() > kTariffAliasWidth ? EditAlias : EditName;
        ShowError(field, refusal);
        field->setFocus();
        return false;
    }
    // The store works on a local copy of the id, and id_ takes it over after success, so a failed
    // save leaves the window's id as it was.
    qint64 id = id_;
    if (!ShowResult(nullptr, store_.SaveTariff(mode_, id, record))) return false;
    id_ = id;
    dm_.MarkChanged(QStringLiteral("price"), static_cast<int>(id_));
    // The working month's tariffs are read again, so charges see the change at once.
    ShowResult(nullptr, RereadWorkingTariffs(dm_));
    if (!callerName_.isEmpty()) Shell().ChildActive(callerName_.toUpper());
    // Comes last, after callerName_ has been used; no member is read once the window is closing.
    CloseWindow();
    return true;
}

// The base class watches every event of the program (its key preview); the identifier's focus and the grid's
// Delete key are picked from them.
bool TFormTarEdit::eventFilter(QObject* watched, QEvent* event) {
    if (watched == EditAlias && event->type() == QEvent::FocusOut) {
        // Leaving the identifier (but for "Закрыть") with an invalid text warns and returns to it.
        QWidget* next = QApplication::focusWidget();
        // When the focus leaves the program or goes to another window, next is null or not inside
        // this one, isAncestorOf gives false and no warning appears.
        if (next != ButtonClose && isAncestorOf(next) && !EditAlias->isReadOnly() &&
            !ValidTariffIdentifier(EditAlias->text())) {
            ShowWarning(EditAlias, IdentifierRuleText());
            EditAlias->setFocus();
        }
    } else if (watched == GridValues && event->type() == QEvent::KeyPress &&
               static_cast<QKeyEvent*>(event)->key() == Qt::Key_Delete) {
        DeleteValueClick();
        // The key is consumed even when DeleteValueClick declines, so the grid does not handle it
        // a second time.
        return true;
    }
    return TWorkWindow::eventFilter(watched, event);
}

QWidget* TFormTarEdit::FieldOf(const QString& key) const {
    return FieldOfKey({
        {"value", EditValue},       {"date_start", EditDateStart},     {"date_end", EditDateEnd},
        {"alias", EditAlias},       {"name", EditName},                {"service", ComboService},
        {"size_len", SpinLen},      {"size_dec", SpinDec},             {"nds", CheckNds},
        {"addvalue", ButtonAddValue}, {"editvalue", ButtonEditValue},  {"savevalue", ButtonSaveValue},
        {"deletevalue", ButtonDeleteValue}, {"save", ButtonSave},      {"close", ButtonClose}}, key);
}

QVariant TFormTarEdit::FieldValue(const QString& key) const {
    if (key == u"service") return ComboService->currentText();
    return FieldValueOf(FieldOf(key));
}
void TFormTarEdit::SetFieldText(const QString& key, const QString& text) {
    SetFieldTextOf(FieldOf(key), text);
}
void TFormTarEdit::SetFieldValue(const QString& key, const QVariant& value) { SetFieldValueOf(FieldOf(key), value); }
bool TFormTarEdit::FieldEnabled(const QString& key) const { return FieldEnabledOf(FieldOf(key)); }
bool TFormTarEdit::FieldReadOnly(const QString& key) const {
    return FieldReadOnlyOf(FieldOf(key));
}
// Rests on MarkDateField being the one place that gives these fields a style sheet; styling
// another of them would make it count as marked.
bool TFormTarEdit::FieldMarked(const QString& key) const {
    const QWidget* field = FieldOf(key);
    return field && !field->styleSheet().isEmpty();
}
void TFormTarEdit::FocusField(const QString& key) {
    if (QWidget* field = FieldOf(key)) field->setFocus();
}
void TFormTarEdit::ChooseService(int serviceId) {
    ComboService->setCurrentIndex(ComboService->findData(serviceId));
    // setCurrentIndex does not emit activated, so the signal is sent by hand; without it
    // serviceKey_ would keep the former service and a save would write that one.
    emit ComboService->activated(ComboService->currentIndex());
}
QString TFormTarEdit::ButtonText(const QString& key) const {
    // A key that names something other than a push button gives a null cast and so an empty text.
    const auto* button = qobject_cast<const QPushButton*>(FieldOf(key));
    return button ? button->text() : QString();
}
bool TFormTarEdit::ValueGroupEnabled() const { return GroupValue->isEnabled(); }
QString TFormTarEdit::ValueGroupTitle() const { return GroupValue->title(); }
// isVisibleTo leaves out whether the window itself is shown, so this also works before it appears
// on screen.
bool TFormTarEdit::ErrorPanelShown() const { return PanelError->isVisibleTo(this); }
int TFormTarEdit::ValueRow() const { return GridValues->currentIndex().row(); }
// quietRow_ is not set here, so the change runs through the same handler as a user's click and
// fills the editor.
void TFormTarEdit::ChooseValueRow(int row) { GridValues->setCurrentIndex(valueRows_.index(row, 0)); }

void RegisterTariffEditor(WindowFactory& factory, TDbSession& dm) {
    // The callback keeps a reference to dm, so the session has to live as long as the factory may
    // open this window.
    factory.Register(QLatin1String(winname::kTariffEditor), [&dm](const QVariantMap& args) {
        const auto mode = editor::ModeOfCall(editor::TModeReader::Editor, args, QStringLiteral("e"));
        // Checked before the window is created, so a call without a usable mode leaves nothing
        // behind.
        if (!mode) return false;
        auto* window = new TFormTarEdit(dm);
        // If the argument is missing, QVariant gives a default-constructed TExecute, and the
        // window gets the rights found in that.
        const TExecute exec = args.value(QStringLiteral("Execute")).value<TExecute>();
        window->Execute(args.value(QStringLiteral("CallerName")).toString(),
                        args.value(QStringLiteral("Id")).toLongLong(), exec.Access, *mode);
        return true;
    });
}

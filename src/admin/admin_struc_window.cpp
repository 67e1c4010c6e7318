/*
 * Lets the user edit one field of the designer's list, and pick field names into a comma list, in
 * two tool windows that are hidden and shown again. The field dialog's Execute loads the record
 * into the controls, each change of type, length or decimals runs through ApplyControls, and OK
 * checks the name, collects the controls, saves into the designer and calls the caller back with
 * the position. Escape, Cancel or a click elsewhere hides it with nothing saved. The picker is
 * filled from the database or from a given list and writes its choice straight into the caller's
 * edit box.
 */
#include "admin/admin_struc_window.h"

#include "admin/admin_ref_model.h"
#include "common/captions.h"
#include "common/lang.h"
#include "common/messages.h"
#include "common/proptext.h"
#include "common/shell_services.h"
#include "common/text_helpers.h"
#include "database/db_session.h"
#include "shell/field_access.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace {

// The order is part of the logic: a row's index is passed to FieldTypeLetter and set from
// FieldTypeIndex, so moving a text would attach it to another type. Execute also relies on there
// being eight rows.
const char* const kTypeBoxTexts[8] = {"Числовой",  "Символьный", "Дата",     "Время",
                                      "Дата и время", "Логический", "Текстовый", "Гипертекстовый"};

}  // namespace

// ---------------------------------------------------------------------------------------------- field dialog

TFormAdminStruc::TFormAdminStruc(TDbSession& dm, QWidget* owner) : QWidget(owner, Qt::Tool | Qt::WindowStaysOnTopHint), dm_(dm) {
    setObjectName(QStringLiteral("FormAdminStruc"));
    // Closing the window only hides it, so the same object can be opened again by a later Execute.
    setAttribute(Qt::WA_DeleteOnClose, false);
    auto* layout = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    auto edit = [&](const char* name, int max) {
        auto* e = new QLineEdit(this);
        e->setObjectName(QLatin1String(name));
        e->setMaxLength(max);
        return e;
    };
    nameEdit_ = edit("nameEdit", 64);
    captionEdit_ = edit("captionEdit", 255);
    commentEdit_ = edit("commentEdit", 255);
    form->addRow(Lang("ItemDB"), nameEdit_);
    form->addRow(CapCaption, captionEdit_);
    form->addRow(CapComment, commentEdit_);
    typeCombo_ = new QComboBox(this);
    typeCombo_->setObjectName(QStringLiteral("typeCombo"));
    for (const char* t : kTypeBoxTexts) typeCombo_->addItem(QString::fromUtf8(t));
    form->addRow(CapType, typeCombo_);
    auto* sizes = new QHBoxLayout;
    lenSpin_ = new QSpinBox(this);
    lenSpin_->setObjectName(QStringLiteral("lenSpin"));
    lenSpin_->setRange(0, 65535);
    decSpin_ = new QSpinBox(this);
    decSpin_->setObjectName(QStringLiteral("decSpin"));
    // With at most 15 decimals the least length that FieldControls asks for is 17, which still
    // fits its limit of 20 for numbers.
    decSpin_->setRange(0, 15);
    // A typed length or decimals count is checked once the typing ends: checked at each keystroke, the "1" of a
    // typed "10" would be raised to the least length at once and the "0" appended to that.
    lenSpin_->setKeyboardTracking(false);
    decSpin_->setKeyboardTracking(false);
    sizes->addWidget(lenSpin_, 1);
    sizes->addWidget(new QLabel(Lang("Dec"), this));
    sizes->addWidget(decSpin_);
    form->addRow(CapWidth, sizes);
    typeHint_ = new QLabel(this);
    typeHint_->setObjectName(QStringLiteral("typeHint"));
    typeHint_->setWordWrap(true);
    form->addRow(QString(), typeHint_);
    auto* ref = new QHBoxLayout;
    refCombo_ = new QComboBox(this);
    refCombo_->setObjectName(QStringLiteral("refCombo"));
    refClear_ = new QPushButton(CapClear, this);
    refClear_->setObjectName(QStringLiteral("refClear"));
    ref->addWidget(refCombo_, 1);
    ref->addWidget(refClear_);
    form->addRow(CapSubject, ref);
    styleCombo_ = new QComboBox(this);
    styleCombo_->setObjectName(QStringLiteral("styleCombo"));
    styleCombo_->addItems({QStringLiteral("Стандартный"), QStringLiteral("Список значений")});
    form->addRow(Lang("Style"), styleCombo_);
    layout->addLayout(form);
    auto* checks = new QHBoxLayout;
    periodicCheck_ = new QCheckBox(Lang("Periodic"), this);
    periodicCheck_->setObjectName(QStringLiteral("periodicCheck"));
    unsignedCheck_ = new QCheckBox(Lang("Unsigned"), this);
    unsignedCheck_->setObjectName(QStringLiteral("unsignedCheck"));
    clearCheck_ = new QCheckBox(Lang("CleanAtClosing"), this);
    clearCheck_->setObjectName(QStringLiteral("clearCheck"));
    checks->addWidget(periodicCheck_);
    checks->addWidget(unsignedCheck_);
    checks->addWidget(clearCheck_);
    checks->addStretch(1);
    layout->addLayout(checks);
    layout->addStretch(1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    okButton_ = new QPushButton(QStringLiteral("OK"), this);
    okButton_->setObjectName(QStringLiteral("okButton"));
    okButton_->setDefault(true);
    auto* cancel = new QPushButton(CapCancel, this);
    cancel->setObjectName(QStringLiteral("cancelButton"));
    buttons->addWidget(okButton_);
    buttons->addWidget(cancel);
    layout->addLayout(buttons);
    resize(460, 360);

    connect(okButton_, &QPushButton::clicked, this, [this] { OkClick(); });
    connect(cancel, &QPushButton::clicked, this, [this] { CancelClick(); });
    // Row 0 is the empty one that Execute puts ahead of the tables, so choosing it means no
    // reference.
    connect(refClear_, &QPushButton::clicked, this, [this] { refCombo_->setCurrentIndex(0); });
    // Only this signal reports a type change; the two number boxes pass false, so correcting a
    // length never clears Unsigned.
    connect(typeCombo_, &QComboBox::currentIndexChanged, this, [this] { ApplyControls(true); });
    connect(lenSpin_, &QSpinBox::valueChanged, this, [this] { ApplyControls(false); });
    connect(decSpin_, &QSpinBox::valueChanged, this, [this] { ApplyControls(false); });
    // Each keystroke checks only the form of the name. The comparison with the names already in
    // use waits for NameExit, when the box is left or OK is pressed.
    connect(nameEdit_, &QLineEdit::textChanged, this,
            [this](const QString& text) { okButton_->setEnabled(admin::TFieldDialogModel::NameValid(text)); });
    connect(nameEdit_, &QLineEdit::editingFinished, this, [this] { NameExit(); });
}

void TFormAdminStruc::Execute(admin::TAdminRefModel& designer, int position, editor::TRecordMode mode,
                              std::function<void(int)> saved) {
    // Only the address is kept, and NameExit and OkClick use it later, so the designer has to live
    // for as long as the dialog can be used.
    designer_ = &designer;
    saved_ = std::move(saved);
    model_.Open(designer, position, mode);
    const TStrucDb& f = model_.Field;
    // A new table without its alias yet has no name to show.
    setWindowTitle(model_.Table.isEmpty() ? Lang("ElementPropDB")
                                          : Lang("ElementPropDB") + QLatin1Char(' ') + Quoted(model_.Table));
    // Setting the type, length and decimals below fires the signals that lead to ApplyControls.
    // The flag holds it back until the controls are all filled; otherwise it would work from a mix
    // of the previous field and this one.
    applying_ = true;
    nameEdit_->setText(f.Name);
    captionEdit_->setText(f.Caption);
    commentEdit_->setText(f.Comment);
    const int type = FieldTypeIndex(f.Type);
    // A type index outside the eight rows is shown as row 1, the character type, and OK then
    // stores that type.
    typeCombo_->setCurrentIndex(type < 8 ? type : 1);
    // Remembers the letter just loaded, so that only a later choice by the user counts as a change
    // of type.
    letter_ = FieldTypeLetter(typeCombo_->currentIndex());
    lenSpin_->setValue(f.Len);
    decSpin_->setValue(f.Dec);
    periodicCheck_->setChecked(f.Periodic);
    unsignedCheck_->setChecked(f.Unsigned);
    clearCheck_->setChecked(f.Clear);
    styleCombo_->setCurrentIndex(f.Style == QLatin1String("list") ? 1 : 0);
    refCombo_->clear();
    refCombo_->addItem(QString(), QString());
    const auto tables = admin::ReferenceTables(dm_, model_.Table);
    for (const auto& [name, alias] : tables.Value()) refCombo_->addItem(name, alias);
    // A failed read is reported but does not stop the opening: the other settings of the field can
    // still be edited.
    ShowResult(nullptr, tables);
    int ref = refCombo_->findData(f.Ref);
    // The stored reference may be absent from the list, for example when the field refers to its
    // own table, which ReferenceTables leaves out. It gets a row of its own showing the alias;
    // without it the empty row would be selected and OK would erase the reference.
    if (ref < 0 && !f.Ref.isEmpty()) {
        refCombo_->addItem(f.Ref, f.Ref);
        ref = refCombo_->count() - 1;
    }
    refCombo_->setCurrentIndex(std::max(0, ref));
    applying_ = false;
    ApplyControls(false);
    // Set explicitly because setText sends no textChanged when the text is the same as before, and
    // OK could then stay disabled from an earlier opening.
    okButton_->setEnabled(admin::TFieldDialogModel::NameValid(f.Name));
    // Forgets the activation of an earlier opening, so an activation change that comes before this
    // window becomes active does not hide it.
    wasActive_ = false;
    show();
    raise();
    activateWindow();
    nameEdit_->setFocus();
}

void TFormAdminStruc::ApplyControls(bool typeChanged) {
    // Writing the corrected values back into the boxes fires their signals again. The flag ends
    // that at the first level, so each user action is worked out once from a single reading of the
    // controls.
    if (applying_) return;
    applying_ = true;
    const QString letter = FieldTypeLetter(typeCombo_->currentIndex());
    // Compared with the letter of the previous pass, so choosing the type that was already shown
    // leaves Unsigned as it is.
    const bool changed = typeChanged && letter != letter_;
    letter_ = letter;
    // A box still being typed into gives its typed number (its value follows only when the typing ends).
    const auto typed = [](const QSpinBox* box) {
        bool ok = false;
        const int value = box->cleanText().toInt(&ok);
        // An empty or unreadable box falls back to its last accepted value.
        return ok ? value : box->value();
    };
    controls_ = admin::FieldControls(model_.Table, letter, typed(lenSpin_), typed(decSpin_), model_.Locked,
                                     unsignedCheck_->isChecked(), periodicCheck_->isChecked(), changed);
    nameEdit_->setEnabled(controls_.NameEnabled);
    typeCombo_->setEnabled(controls_.TypeEnabled);
    lenSpin_->setMaximum(controls_.LenMax);
    // Writes the corrected number over what is being typed: for a number with 2 decimals a typed 3
    // comes back as 4.
    lenSpin_->setValue(controls_.Len);
    lenSpin_->setEnabled(controls_.LenEnabled);
    decSpin_->setValue(controls_.Dec);
    decSpin_->setEnabled(controls_.DecEnabled);
    unsignedCheck_->setChecked(controls_.Unsigned);
    unsignedCheck_->setEnabled(controls_.UnsignedEnabled);
    refCombo_->setEnabled(controls_.RefEnabled);
    refClear_->setEnabled(controls_.RefEnabled);
    periodicCheck_->setChecked(controls_.Periodic);
    periodicCheck_->setEnabled(controls_.PeriodicEnabled);
    styleCombo_->setEnabled(controls_.StyleEnabled);
    clearCheck_->setEnabled(controls_.ClearEnabled);
    // What the chosen length holds, so nobody expects a 12-digit number in an int column.
    if (letter == QLatin1String("N") && controls_.Dec == 0 && controls_.Len >= 10 && controls_.Len <= 11)
        typeHint_->setText(Lang("IntegerLimitHint"));
    else
        typeHint_->clear();
    typeHint_->setVisible(!typeHint_->text().isEmpty());
    applying_ = false;
}

void TFormAdminStruc::TakeControls() {
    TStrucDb& f = model_.Field;
    f.Name = nameEdit_->text().trimmed();
    f.Caption = captionEdit_->text();
    f.Comment = commentEdit_->text();
    f.Type = FieldTypeLetter(typeCombo_->currentIndex());
    f.Len = lenSpin_->value();
    f.Dec = decSpin_->value();
    // A disabled box may still show an earlier choice, so it is not read. A system field keeps its
    // stored reference, while any other field loses it: a number given 2 decimals is saved without
    // one.
    f.Ref = controls_.RefEnabled ? refCombo_->currentData().toString() : (model_.Locked ? f.Ref : QString());
    f.Periodic = periodicCheck_->isChecked();
    f.Unsigned = unsignedCheck_->isChecked();
    f.Clear = clearCheck_->isChecked();
    f.Style = styleCombo_->currentIndex() == 1 ? QStringLiteral("list") : QString();
}

bool TFormAdminStruc::NameExit() {
    // Hiding the dialog takes the focus from the name box, which can send editingFinished once
    // more; a check at that point would raise an error over a window already closed. The result is
    // then true, which is why OkClick tests designer_ for itself.
    if (!isVisible() || !designer_) return true;
    const QString name = nameEdit_->text().trimmed();
    if (!admin::TFieldDialogModel::NameValid(name)) {
        ShowError(nameEdit_, Lang("ErrorNameFieldDB!!!"));
        nameEdit_->setFocus();
        return false;
    }
    if (model_.NameTaken(*designer_, name)) {
        // The name is well formed, so the keystroke check has left OK enabled and it must be
        // turned off here. The next change of the text runs that check again and can enable it.
        okButton_->setEnabled(false);
        ShowError(nameEdit_, Lang("RepeatNameID!!!"));
        nameEdit_->setFocus();
        return false;
    }
    okButton_->setEnabled(true);
    return true;
}

bool TFormAdminStruc::OkClick() {
    // A refused name keeps the dialog open, with the designer's list untouched and the input still
    // in the controls.
    if (!designer_ || !NameExit()) return false;
    // What is still being typed into a number box counts, checked as on leaving the box.
    ApplyControls(false);
    TakeControls();
    const int position = model_.Save(*designer_);
    // Hidden before the callback, so the caller refreshes its list with the dialog already out of
    // the way.
    hide();
    if (saved_) saved_(position);
    return true;
}

void TFormAdminStruc::CancelClick() { hide(); }

void TFormAdminStruc::FormDeactivate() {
    // Hiding an active window changes its activation too, so this can be reached after OK or
    // Cancel, when there is nothing left to hide.
    if (isVisible()) hide();
}

void TFormAdminStruc::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() != QEvent::ActivationChange) return;
    // Clicking outside the dialog closes it without saving; a message box of its own does not count.
    if (isActiveWindow()) {
        wasActive_ = true;
    } else if (wasActive_ && !QApplication::activeModalWidget()) {
        wasActive_ = false;
        FormDeactivate();
    }
}

void TFormAdminStruc::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) {
        CancelClick();
        return;
    }
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        // Enter steps through the controls as Tab does, so finishing one box with it does not save
        // the field.
        focusNextChild();
        return;
    }
    QWidget::keyPressEvent(event);
}

QWidget* TFormAdminStruc::FieldOf(const QString& key) const {
    // The four accessors below all go through this table; a control added to the dialog can be
    // reached by key only once it has a pair here.
    return FieldOfKey(
        {{"name", nameEdit_}, {"caption", captionEdit_}, {"comment", commentEdit_}, {"type", typeCombo_},
         {"len", lenSpin_}, {"dec", decSpin_}, {"ref", refCombo_}, {"style", styleCombo_},
         {"periodic", periodicCheck_}, {"unsigned", unsignedCheck_}, {"clear", clearCheck_}},
        key);
}

QVariant TFormAdminStruc::FieldValue(const QString& key) const { return FieldValueOf(FieldOf(key)); }
void TFormAdminStruc::SetFieldValue(const QString& key, const QVariant& value) { SetFieldValueOf(FieldOf(key), value); }
bool TFormAdminStruc::FieldEnabled(const QString& key) const { return FieldEnabledOf(FieldOf(key)); }
void TFormAdminStruc::TypeKeys(const QString& key, const QString& text) { TypeKeysInto(FieldOf(key), text); }

// ---------------------------------------------------------------------------------------------- field picker

TFormAdminListFields::TFormAdminListFields(TDbSession& dm, QWidget* owner)
    : QWidget(owner, Qt::Tool | Qt::WindowStaysOnTopHint), dm_(dm) {
    setObjectName(QStringLiteral("FormAdminListFields"));
    auto* layout = new QVBoxLayout(this);
    auto* head = new QHBoxLayout;
    head->addWidget(new QLabel(QStringLiteral("Реквизитов"), this));
    positionLabel_ = new QLabel(this);
    positionLabel_->setObjectName(QStringLiteral("positionLabel"));
    head->addStretch(1);
    head->addWidget(positionLabel_);
    layout->addLayout(head);
    list_ = new QListView(this);
    list_->setObjectName(QStringLiteral("fieldList"));
    // The model is set before the connection to selectionModel() below, because setting a model
    // gives the view a new selection model and an earlier connection would stay with the old one.
    list_->setModel(&names_);
    layout->addWidget(list_, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto* choose = new QPushButton(QStringLiteral("Выбрать"), this);
    choose->setObjectName(QStringLiteral("chooseButton"));
    auto* close = new QPushButton(QStringLiteral("Закрыть"), this);
    close->setObjectName(QStringLiteral("closeButton"));
    buttons->addWidget(choose);
    buttons->addWidget(close);
    layout->addLayout(buttons);
    resize(280, 360);
    connect(choose, &QPushButton::clicked, this, [this] { ChooseClick(); });
    connect(close, &QPushButton::clicked, this, &QWidget::hide);
    connect(list_, &QListView::doubleClicked, this, [this] { ChooseClick(); });
    connect(list_->selectionModel(), &QItemSelectionModel::currentRowChanged, this, [this] { ShowPosition(); });
}

bool TFormAdminListFields::Execute(QLineEdit* target, const QString& table, const QString& caption) {
    const ModelResult<TArrStrucDb> fields = admin::ReadPickerFields(dm_, table);
    // After a failed read the message is shown and the previous target and list stay as they were.
    if (!ShowResult(nullptr, fields)) return false;
    target_ = target;
    Fill(fields.Value(), caption);
    return true;
}

void TFormAdminListFields::ExecuteFields(QLineEdit* target, const TArrStrucDb& fields, const QString& caption) {
    // Takes a field list the caller already holds, so nothing is read from the database and there
    // is no failure to report.
    target_ = target;
    Fill(fields, caption);
}

void TFormAdminListFields::Fill(const TArrStrucDb& fields, const QString& caption) {
    setWindowTitle(QStringLiteral("Реквизиты ") + caption);
    QStringList names;
    for (const TStrucDb& f : fields) names << f.Name;
    names_.SetItems(names);
    SelectRow(0);
    // Called directly as well, since selecting a row of an empty list changes no current row and
    // sends no signal, and the old count would stay on the label.
    ShowPosition();
    show();
    raise();
    list_->setFocus();
}

void TFormAdminListFields::ShowPosition() {
    // Rows count from 0, so the third of eight fields shows "3 : 8". With no current row the index
    // gives -1, and the label starts with 0.
    positionLabel_->setText(QString::number(list_->currentIndex().row() + 1) + QStringLiteral(" : ") +
                            QString::number(names_.rowCount()));
}

void TFormAdminListFields::SelectRow(int row) { list_->setCurrentIndex(names_.index(row, 0)); }

bool TFormAdminListFields::ChooseClick() {
    const QModelIndex current = list_->currentIndex();
    // With nothing selected the window stays open and the target's text is left alone.
    if (!current.isValid()) return false;
    // The target's present text is read at this moment, so names typed or picked before are kept.
    // A name already in the list is added again.
    if (target_) target_->setText(admin::AppendPickedField(target_->text(), names_.Text(current.row())));
    hide();
    return true;
}

void TFormAdminListFields::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) {
        hide();
        return;
    }
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        // Enter moves the focus on and does not choose; a field is taken by double click or by the
        // button.
        focusNextChild();
        return;
    }
    QWidget::keyPressEvent(event);
}

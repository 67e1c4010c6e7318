/*
 * Edits one constant in two tabs and leaves the decisions to model_. Execute loads the model,
 * fills the controls from it and sets what the user may change; SaveClick copies the controls back
 * with ReadControls, lets the model save and closes only on success. Type, length, decimals and
 * the rights ticks reach the model as soon as they change, while name, comment and value wait for
 * the save. filling_ is raised while code sets the controls, so that the handlers of length,
 * decimals and ticks do not take this for the user's input.
 */
#include "admin/constant_edit_window.h"

#include "admin/admin_windows.h"
#include "common/lang.h"
#include "common/messages.h"
#include "common/shell_services.h"
#include "database/db_session.h"
#include "shell/field_access.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTabWidget>
#include <QVBoxLayout>

using TField = admin::TConstantEditModel::Field;

TFormAdminConstant::TFormAdminConstant(TDbSession& dm, QWidget* parent)
    : TWorkWindow(QStringLiteral("FormAdminConstant"), QStringLiteral("mvqadminconst.htm"), parent), dm_(dm) {
    BuildControls();
}

// The order of the pages is fixed: Execute disables the rights page by index 1 and SaveClick
// returns to the value page by index 0. okButton_ is still null while the pages are built, so a
// page builder must not set the name or alias text once UpdateOk is connected.
void TFormAdminConstant::BuildControls() {
    auto* layout = new QVBoxLayout(this);
    pages_ = new QTabWidget(this);
    pages_->setObjectName(QStringLiteral("pages"));
    pages_->addTab(BuildValuePage(), Lang("Value"));
    pages_->addTab(BuildAccessPage(), Lang("Access"));
    layout->addWidget(pages_, 1);
    okButton_ = admin::AddOkCancelRow(this, layout, &cancelButton_);
    connect(okButton_, &QPushButton::clicked, this, [this] { SaveClick(); });
}

QWidget* TFormAdminConstant::BuildValuePage() {
    auto* page = new QWidget(this);
    auto* form = new QFormLayout(page);
    aliasEdit_ = new QLineEdit(page);
    aliasEdit_->setObjectName(QStringLiteral("aliasEdit"));
    aliasEdit_->setMaxLength(admin::kAliasWidth);
    nameEdit_ = new QLineEdit(page);
    nameEdit_->setObjectName(QStringLiteral("nameEdit"));
    // The name and the comment take any length as typed (or pasted): the save refuses what `constant` cannot hold.
    typeBox_ = new QComboBox(page);
    typeBox_->setObjectName(QStringLiteral("typeBox"));
    // The entries follow the indexes of ConstantType, so an index of the box can be used directly
    // as the model's TypeIndex.
    for (int i = 0; i < admin::kConstantTypeCount; ++i) typeBox_->addItem(QString::fromUtf8(admin::ConstantType(i).Name));
    lengthBox_ = new QSpinBox(page);
    lengthBox_->setObjectName(QStringLiteral("lengthBox"));
    // A starting range only; ShowType lowers or raises the maximum to the LargestLength of the
    // type.
    lengthBox_->setRange(1, 255);
    decimalsBox_ = new QSpinBox(page);
    decimalsBox_->setObjectName(QStringLiteral("decimalsBox"));
    decimalsBox_->setRange(0, admin::kMaxDecimals);
    auto* sizes = new QHBoxLayout;
    sizes->addWidget(lengthBox_);
    sizes->addWidget(new QLabel(Lang("Decimal"), page));
    sizes->addWidget(decimalsBox_);
    sizes->addStretch(1);

    valueStack_ = new QStackedWidget(page);
    numberEdit_ = new QLineEdit(page);
    numberEdit_->setObjectName(QStringLiteral("numberEdit"));
    numberEdit_->setAlignment(Qt::AlignRight);
    // The pattern lets "-1 234,5" through, but also an empty text and a lone "-", so the text
    // still has to pass ReadTypedNumber.
    numberEdit_->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("-?[0-9 ]*[.,]?[0-9]*")), numberEdit_));
    textEdit_ = new QLineEdit(page);
    textEdit_->setObjectName(QStringLiteral("textEdit"));
    dateEdit_ = new QLineEdit(page);
    dateEdit_->setObjectName(QStringLiteral("dateEdit"));
    dateEdit_->setPlaceholderText(QStringLiteral("ДД.ММ.ГГГГ"));
    dateEdit_->setMaxLength(10);
    dateEdit_->setMaximumWidth(110);
    onSwitch_ = new QCheckBox(page);
    onSwitch_->setObjectName(QStringLiteral("onSwitch"));
    // The stack order must match ConstantTypeIndex (number 0, text 1, date 2, switch 3), because
    // ShowType picks the page by TypeIndex. The casts give the braced list one element type,
    // without which the loop would not compile.
    for (QWidget* w : {static_cast<QWidget*>(numberEdit_), static_cast<QWidget*>(textEdit_),
                       static_cast<QWidget*>(dateEdit_), static_cast<QWidget*>(onSwitch_)})
        valueStack_->addWidget(w);
    valueStack_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    valueStack_->setFixedHeight(numberEdit_->sizeHint().height());
    commentEdit_ = new QLineEdit(page);
    commentEdit_->setObjectName(QStringLiteral("commentEdit"));

    form->addRow(Lang("Alias"), aliasEdit_);
    form->addRow(Lang("Name"), nameEdit_);
    form->addRow(Lang("Type"), typeBox_);
    form->addRow(Lang("Width"), sizes);
    valueLabel_ = new QLabel(Lang("Value"), page);
    form->addRow(valueLabel_, valueStack_);
    form->addRow(Lang("Comment"), commentEdit_);

    connect(nameEdit_, &QLineEdit::textChanged, this, [this] { UpdateOk(); });
    connect(aliasEdit_, &QLineEdit::textChanged, this, [this] { UpdateOk(); });
    connect(aliasEdit_, &QLineEdit::editingFinished, this, [this] { AliasLeft(); });
    // activated fires for a choice by the user and not for setCurrentIndex, so filling the box in
    // Execute does not reset the length through SetType.
    connect(typeBox_, &QComboBox::activated, this, [this](int index) { TypeChosen(index); });
    connect(decimalsBox_, &QSpinBox::valueChanged, this, [this](int value) { DecimalsChanged(value); });
    // The new length is stored first because the decimals are fitted to it: with 5 decimals, a
    // length reduced from 10 to 4 leaves 2.
    connect(lengthBox_, &QSpinBox::valueChanged, this, [this](int value) {
        if (filling_) return;
        model_.Length = value;
        DecimalsChanged(decimalsBox_->value());
    });
    connect(onSwitch_, &QCheckBox::toggled, this,
            [this](bool on) { onSwitch_->setText(on ? Lang("On") : Lang("Off")); });
    // Leaving the box regroups the number, so "1234,5" with two decimals becomes "1 234.50"; a
    // text that cannot be read stays as typed.
    connect(numberEdit_, &QLineEdit::editingFinished, this, [this] {
        double v = 0;
        if (admin::ReadTypedNumber(numberEdit_->text(), v))
            numberEdit_->setText(admin::NumberBoxText(v, model_.Length, model_.Decimals));
    });
    return page;
}

QWidget* TFormAdminConstant::BuildAccessPage() {
    auto* page = new QWidget(this);
    auto* row = new QHBoxLayout(page);
    rightsList_ = new QListView(page);
    rightsList_->setObjectName(QStringLiteral("rightsList"));
    // The list shows RightsRows while the ticks work on Rights by the same row number, so both
    // must keep the same order and length.
    rightsList_->setModel(&model_.RightsRows());
    row->addWidget(rightsList_, 1);
    auto* side = new QVBoxLayout;
    readBox_ = new QCheckBox(Lang("Reading"), page);
    readBox_->setObjectName(QStringLiteral("readBox"));
    writeBox_ = new QCheckBox(Lang("Write"), page);
    writeBox_->setObjectName(QStringLiteral("writeBox"));
    side->addWidget(readBox_);
    side->addWidget(writeBox_);
    side->addStretch(1);
    row->addLayout(side);
    // This connection has to follow setModel, which gives the view a new selection model.
    connect(rightsList_->selectionModel(), &QItemSelectionModel::currentRowChanged, this, [this] { ShowRights(); });
    // Writes one tick into the entry of the current rights set. It is ignored while ShowRights
    // fills the boxes and when no set is current, where the row is -1.
    const auto tick = [this](bool read, bool on) {
        const int row = CurrentRightsSet();
        if (filling_ || row < 0 || row >= model_.Rights.size()) return;
        (read ? model_.Rights[row].Read : model_.Rights[row].Write) = on;
    };
    connect(readBox_, &QCheckBox::toggled, this, [tick](bool on) { tick(true, on); });
    connect(writeBox_, &QCheckBox::toggled, this, [tick](bool on) { tick(false, on); });
    return page;
}

// Must run once after construction, before the window is used. On false the window has scheduled
// its own deletion, so the caller must not keep the pointer.
bool TFormAdminConstant::Execute(int id, editor::TRecordMode mode, int parent) {
    dm_.Shell().SetHelpTopic(HelpTopic());
    if (!ShowResult(nullptr, model_.Open(dm_, id, mode, parent))) {
        deleteLater();
        return false;
    }
    setWindowTitle(model_.Title());
    filling_ = true;
    aliasEdit_->setText(model_.Alias);
    nameEdit_->setText(model_.Name);
    commentEdit_->setText(model_.Comment);
    typeBox_->setCurrentIndex(model_.TypeIndex);
    numberEdit_->setText(model_.NumberText);
    textEdit_->setText(model_.Input.Text);
    dateEdit_->setText(model_.DateText);
    onSwitch_->setChecked(model_.Input.On);
    // toggled fires only on a change, so a switch loaded as off would stay without its text if it
    // were not set here.
    onSwitch_->setText(model_.Input.On ? Lang("On") : Lang("Off"));
    filling_ = false;
    // Called after the block above because ShowType clears filling_ itself at its end.
    ShowType();
    if (!model_.Rights.isEmpty()) ChooseRightsSet(0);
    // Choosing row 0 already shows its rights through the selection signal; this call covers an
    // empty list, where both ticks must be disabled.
    ShowRights();

    // Length and decimals are missing here because ShowType enables them: they depend on the type
    // as well as on the user's level.
    const bool admin = model_.MayEditDefinition();
    pages_->setTabEnabled(1, admin);
    aliasEdit_->setEnabled(admin);
    nameEdit_->setEnabled(admin);
    typeBox_->setEnabled(admin);
    const bool writable = model_.MayEditValue();
    // Read-only boxes still let the user select and copy the value; a check box has no such state
    // and is disabled instead.
    numberEdit_->setReadOnly(!writable);
    textEdit_->setReadOnly(!writable);
    dateEdit_->setReadOnly(!writable);
    onSwitch_->setEnabled(writable);
    UpdateOk();
    ShowInMain();
    if (model_.IsNew()) aliasEdit_->setFocus();
    else valueStack_->currentWidget()->setFocus();
    return true;
}

// Brings the length, decimals and value editor in line with the model's type; needed after each
// change of TypeIndex.
void TFormAdminConstant::ShowType() {
    const admin::TConstantType& type = admin::ConstantType(model_.TypeIndex);
    // This variable does not get in the way of admin::kLogical below, since a name before :: is
    // looked up only among namespaces and types.
    const bool admin = model_.MayEditDefinition();
    filling_ = true;
    // The maximum goes first, as setValue would cut the length to the limit of the previous type.
    // Lowering it can itself change the value, which filling_ keeps out of model_.Length.
    lengthBox_->setMaximum(type.LargestLength);
    lengthBox_->setValue(model_.Length);
    decimalsBox_->setValue(model_.Decimals);
    filling_ = false;
    lengthBox_->setEnabled(admin && type.LengthEditable);
    decimalsBox_->setEnabled(admin && type.DecimalsEditable);
    valueStack_->setCurrentIndex(model_.TypeIndex);
    valueLabel_->setText(model_.TypeIndex == admin::kLogical ? QString() : Lang("Value"));
    // setMaxLength also cuts a text already in the box: with a Length of 10, a text of 15
    // characters keeps its first 10.
    textEdit_->setMaxLength(model_.TypeIndex == admin::kCharacter ? model_.Length : 32767);
}

void TFormAdminConstant::TypeChosen(int index) {
    // activated also fires when the same entry is picked again, and SetType would then put the
    // default length over the one entered.
    if (index == model_.TypeIndex) return;
    model_.SetType(index);
    ShowType();
}

// Fits the decimals to the length and rewrites the number to match: going from 2 to 3 turns "1
// 234.50" into "1 234.500".
void TFormAdminConstant::DecimalsChanged(int decimals) {
    if (filling_) return;
    double v = 0;
    admin::ReadTypedNumber(numberEdit_->text(), v);
    model_.SetDecimals(decimals);
    filling_ = true;
    // The model may keep fewer decimals than asked for, with length 5 and 4 decimals it keeps 3,
    // so the box is set back to the fitted number.
    decimalsBox_->setValue(model_.Decimals);
    filling_ = false;
    numberEdit_->setText(admin::NumberBoxText(v, model_.Length, model_.Decimals));
}

// Runs on editingFinished, which the Return key fires as well as the loss of focus. A refused
// alias stays in the box for correction.
void TFormAdminConstant::AliasLeft() {
    // Not while the window closes or the balloon of this very check takes the focus, nor on the way to Cancel.
    if (filling_ || checkingAlias_ || isHidden() || !aliasEdit_->isEnabled() ||
        QApplication::focusWidget() == cancelButton_)
        return;
    // CheckAlias takes no alias of its own, so the typed text must be in the model first.
    model_.Alias = aliasEdit_->text();
    const QString error = model_.CheckAlias(dm_);
    if (error.isEmpty()) return;
    checkingAlias_ = true;
    ShowError(aliasEdit_, error, true, -10, 50);
    aliasEdit_->setFocus();
    checkingAlias_ = false;
}

void TFormAdminConstant::ShowRights() {
    const int row = CurrentRightsSet();
    const bool valid = row >= 0 && row < model_.Rights.size();
    filling_ = true;
    readBox_->setEnabled(valid);
    writeBox_->setEnabled(valid);
    // valid is tested first, so Rights is not indexed with -1 when no set is current.
    readBox_->setChecked(valid && model_.Rights[row].Read);
    writeBox_->setChecked(valid && model_.Rights[row].Write);
    filling_ = false;
}

// Applies the rule of CanSave to the boxes themselves, since the model gets the name only at the
// save; blanks alone count as empty.
void TFormAdminConstant::UpdateOk() {
    okButton_->setEnabled(!nameEdit_->text().trimmed().isEmpty() && !aliasEdit_->text().trimmed().isEmpty());
}

// Type, decimals and rights are not read here, as their handlers have already stored them. Number
// and date are passed on as text for the model to parse.
void TFormAdminConstant::ReadControls() {
    model_.Alias = aliasEdit_->text();
    model_.Name = nameEdit_->text();
    model_.Comment = commentEdit_->text();
    model_.Length = lengthBox_->value();
    model_.NumberText = numberEdit_->text();
    model_.DateText = dateEdit_->text();
    model_.Input.Text = textEdit_->text();
    model_.Input.On = onSwitch_->isChecked();
}

// Value means whichever editor the stack shows for the current type; a refusal without a field of
// its own ends at the OK button.
QWidget* TFormAdminConstant::ControlOf(TField field) {
    switch (field) {
    case TField::Alias: return aliasEdit_;
    case TField::Name: return nameEdit_;
    case TField::Length: return lengthBox_;
    case TField::Value: return valueStack_->currentWidget();
    case TField::Comment: return commentEdit_;
    case TField::None: break;
    }
    return okButton_;
}

bool TFormAdminConstant::SaveClick() {
    ReadControls();
    const ModelResult<TField> saved = model_.Save(dm_);
    if (!saved.Ok()) {
        // A result that is neither Ok nor Refused gets no message here; the window just stays
        // open.
        if (saved.Refused()) {
            const TField field = saved.Detail();
            QWidget* control = ControlOf(field);
            // The refusable fields all sit on the value page, which has to be in front before a
            // message can point at one of them.
            pages_->setCurrentIndex(0);
            ShowError(control, saved.Message(), true, -10, 50);
            if (field != TField::None) control->setFocus();
        }
        return false;
    }
    // The organisation's name is shown in the main window's status bar.
    if (model_.Mirrored().compare(QLatin1String("name"), Qt::CaseInsensitive) == 0)
        dm_.Shell().ShowOrganisationName(model_.MirroredValue());
    CloseWindow();
    return true;
}

// ---- the test interface

QWidget* TFormAdminConstant::FieldOf(const QString& key) const {
    return FieldOfKey({
        {"alias", aliasEdit_},     {"name", nameEdit_},   {"type", typeBox_},     {"length", lengthBox_},
        {"decimals", decimalsBox_}, {"number", numberEdit_}, {"text", textEdit_},  {"date", dateEdit_},
        {"on", onSwitch_},         {"comment", commentEdit_}, {"read", readBox_}, {"write", writeBox_}}, key);
}

QVariant TFormAdminConstant::FieldValue(const QString& key) const { return FieldValueOf(FieldOf(key)); }
void TFormAdminConstant::SetFieldValue(const QString& key, const QVariant& value) { SetFieldValueOf(FieldOf(key), value); }
void TFormAdminConstant::SetFieldText(const QString& key, const QString& text) {
    SetFieldTextOf(FieldOf(key), text);
}
bool TFormAdminConstant::FieldEnabled(const QString& key) const { return FieldEnabledOf(FieldOf(key)); }
bool TFormAdminConstant::FieldReadOnly(const QString& key) const {
    return FieldReadOnlyOf(FieldOf(key));
}
const QWidget* TFormAdminConstant::Field(const QString& key) const { return FieldOf(key); }
void TFormAdminConstant::ChooseType(int index) {
    // setCurrentIndex does not emit activated, so the handler is called directly.
    typeBox_->setCurrentIndex(index);
    TypeChosen(index);
}
bool TFormAdminConstant::AccessPageEnabled() const { return pages_->isTabEnabled(1); }
// Gives -1 without a current row, which tick and ShowRights both check before they index Rights.
int TFormAdminConstant::CurrentRightsSet() const {
    const QModelIndex current = rightsList_->currentIndex();
    return current.isValid() ? current.row() : -1;
}
void TFormAdminConstant::ChooseRightsSet(int row) { rightsList_->setCurrentIndex(model_.RightsRows().index(row, 0)); }

/*
 * Builds a two-page property dialog and carries values between its controls and the model. Execute
 * starts the model and InitForm fills the controls; a change of type then refills the objects, and
 * a change of type, object or command refills the commands and parameters. The flag filling_
 * separates the code's own changes from the user's, so refilling a combo does not start the chain
 * again. Font and background go straight into the model's working copy, while the other values are
 * collected by Values when OK is pressed. OkClick passes both through the model's Apply, and the
 * result goes to the owner's callback.
 */
#include "designers/admin_menu_window.h"

#include "common/files_helpers.h"
#include "common/lang.h"
#include "common/messages.h"
#include "common/shell_services.h"
#include "common/shortcut_text.h"
#include "windows/designer_widgets.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QKeySequenceEdit>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Clearing and adding entries moves the current index and emits its signal, so callers whose combo
// has a handler set filling_ first. Items and Values must be equally long. A value that is not
// found leaves nothing selected.
void FillCombo(QComboBox* combo, const TComboValues& values, const QString& select) {
    combo->clear();
    for (qsizetype i = 0; i < values.Items.size(); ++i) combo->addItem(values.Items[i], values.Values[i]);
    // The exact spelling is tried first; the loop below then takes the first entry equal without
    // case and stops, as at is no longer negative.
    int at = combo->findData(select);
    for (int i = 0; at < 0 && !select.isEmpty() && i < combo->count(); ++i)
        if (combo->itemData(i).toString().compare(select, Qt::CaseInsensitive) == 0) at = i;
    combo->setCurrentIndex(at);
}

// No selection reads as an empty value, which is how the model marks nothing stored.
QString ComboValue(const QComboBox* combo) { return combo->currentIndex() < 0 ? QString() : combo->currentData().toString(); }

}  // namespace

// This member hides the global function inside the class, so calls with a QString have to be
// written as ::Lang.
QString TFormAdminMenu::Lang(const char* key) const { return ::Lang(key); }

TFormAdminMenu::TFormAdminMenu(TDbSession& dm, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowStaysOnTopHint), model_(dm) {
    setObjectName(QStringLiteral("FormAdminMenu"));
    setWindowTitle(::Lang(QStringLiteral("Properties")));
    setModal(false);
    auto* layout = new QVBoxLayout(this);
    pages_ = new QTabWidget(this);
    layout->addWidget(pages_, 1);

    // Page "Common".
    commonPage_ = new QWidget(pages_);
    auto* common = new QFormLayout(commonPage_);
    auto* nameRow = new QHBoxLayout;
    nameEdit_ = new QLineEdit(commonPage_);
    nameEdit_->setObjectName(QStringLiteral("nameEdit"));
    nameButton_ = new QToolButton(commonPage_);
    nameButton_->setText(QStringLiteral("✎"));
    nameButton_->setToolTip(Lang("Edit"));
    nameRow->addWidget(nameEdit_, 1);
    nameRow->addWidget(nameButton_);
    common->addRow(Lang("Name"), nameRow);
    itemEdit_ = new QLineEdit(commonPage_);
    common->addRow(Lang("Item"), itemEdit_);
    captionEdit_ = new QLineEdit(commonPage_);
    captionEdit_->setObjectName(QStringLiteral("captionEdit"));
    common->addRow(Lang("Caption"), captionEdit_);
    useCaptionCheck_ = new QCheckBox(QStringLiteral("Показывать надпись на кнопке"), commonPage_);
    useCaptionCheck_->setObjectName(QStringLiteral("CheckBoxUseCaption"));
    common->addRow(QString(), useCaptionCheck_);
    promptEdit_ = new QLineEdit(commonPage_);
    common->addRow(Lang("Prompt"), promptEdit_);
    hotKeyEdit_ = new QKeySequenceEdit(commonPage_);
    hotKeyEdit_->setClearButtonEnabled(true);
    common->addRow(Lang("HotKey"), hotKeyEdit_);
    iconCombo_ = new TIconCombo(commonPage_);
    common->addRow(Lang("Icon"), iconCombo_);
    auto* lookRow = new QHBoxLayout;
    fontChooser_ = new TFontChooser(commonPage_);
    backgroundChooser_ = new TColorChooser(commonPage_);
    backgroundChooser_->setToolTip(Lang("Background"));
    lookRow->addWidget(fontChooser_, 1);
    lookRow->addWidget(new QLabel(Lang("Background"), commonPage_));
    lookRow->addWidget(backgroundChooser_);
    common->addRow(Lang("Font"), lookRow);
    auto* stateRow = new QHBoxLayout;
    enabledCheck_ = new QCheckBox(Lang("Enabled"), commonPage_);
    visibleCheck_ = new QCheckBox(Lang("Visible"), commonPage_);
    stateRow->addWidget(enabledCheck_);
    stateRow->addWidget(visibleCheck_);
    stateRow->addStretch(1);
    common->addRow(QString(), stateRow);
    styleCombo_ = new QComboBox(commonPage_);
    styleCombo_->addItems({QStringLiteral("Button"), QStringLiteral("DropDown")});
    common->addRow(Lang("Style"), styleCombo_);
    styleLabel_ = common->labelForField(styleCombo_);
    // The labels are listed beside their fields, as hiding a field by itself would leave its label
    // in the form.
    commonOnly_ = {promptEdit_, hotKeyEdit_, iconCombo_, enabledCheck_, visibleCheck_, useCaptionCheck_,
                   common->labelForField(promptEdit_), common->labelForField(hotKeyEdit_),
                   common->labelForField(iconCombo_)};
    pages_->addTab(commonPage_, ::Lang(QStringLiteral("Common")));

    // Page "Execute".
    executePage_ = new QWidget(pages_);
    auto* exec = new QFormLayout(executePage_);
    typeCombo_ = new QComboBox(executePage_);
    typeCombo_->setObjectName(QStringLiteral("typeCombo"));
    objectCombo_ = new QComboBox(executePage_);
    objectCombo_->setObjectName(QStringLiteral("objectCombo"));
    objectCombo_->setMaxVisibleItems(20);
    commandCombo_ = new QComboBox(executePage_);
    paramsCombo_ = new QComboBox(executePage_);
    queryEdit_ = new QLineEdit(executePage_);
    dialogCombo_ = new QComboBox(executePage_);
    currentItemCheck_ = new QCheckBox(Lang("CurrentItem"), executePage_);
    exec->addRow(Lang("Type"), typeCombo_);
    exec->addRow(Lang("Object"), objectCombo_);
    exec->addRow(Lang("Command"), commandCombo_);
    exec->addRow(Lang("Parameters"), paramsCombo_);
    exec->addRow(Lang("Query"), queryEdit_);
    exec->addRow(Lang("FormDialog"), dialogCombo_);
    exec->addRow(QString(), currentItemCheck_);
    pages_->addTab(executePage_, Lang("Execute"));

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    okButton_ = new QPushButton(QStringLiteral("OK"), this);
    okButton_->setObjectName(QStringLiteral("okButton"));
    cancelButton_ = new QPushButton(Lang("Cancel"), this);
    cancelButton_->setObjectName(QStringLiteral("cancelButton"));
    buttons->addWidget(okButton_);
    buttons->addWidget(cancelButton_);
    layout->addLayout(buttons);
    // Neither button may become the automatic default, since Enter is meant to move through the
    // controls in keyPressEvent and not to press OK.
    okButton_->setAutoDefault(false);
    cancelButton_->setAutoDefault(false);

    // The button toggles the lock on the name, which InitForm sets each time; a second press locks
    // the field again and keeps the typed text.
    connect(nameButton_, &QToolButton::clicked, this, [this] {
        nameEdit_->setEnabled(!nameEdit_->isEnabled());
        if (nameEdit_->isEnabled()) nameEdit_->setFocus();
    });
    connect(okButton_, &QPushButton::clicked, this, [this] { OkClick(); });
    connect(cancelButton_, &QPushButton::clicked, this, &QDialog::reject);
    // Objects of the old type mean nothing under the new one, so none is selected and the user has
    // to choose.
    connect(typeCombo_, &QComboBox::currentIndexChanged, this, [this] {
        if (filling_) return;
        FillObjects(QString());
    });
    // A new object starts again from the item's stored command, not from the one last chosen; if
    // the type does not offer it, none is selected unless there is a sole command.
    connect(objectCombo_, &QComboBox::currentIndexChanged, this, [this] {
        if (filling_) return;
        FillCommands(model_.Item().Command);
    });
    // The command list is rebuilt inside its own signal, with the current choice passed in to
    // survive this. filling_ stops the rebuild from calling the handler again.
    connect(commandCombo_, &QComboBox::currentIndexChanged, this, [this] {
        if (filling_) return;
        FillCommands(ComboValue(commandCombo_));
    });
    // The look is written to the working copy at once, so it is not part of Values. Cancel still
    // drops it, because the working copy is never handed to the owner without Apply.
    connect(fontChooser_, &TFontChooser::FontChanged, this, [this] {
        const TFontLook f = fontChooser_->Look();
        TMyInterface& it = model_.Working();
        it.FontName = f.Name;
        // A size of zero or less is not taken, and the item keeps its former size.
        if (f.Size > 0) it.FontSize = f.Size;
        it.FontColor = f.Color;
        it.FontBold = f.Bold;
        it.FontItalic = f.Italic;
        it.FontUnderline = f.Underline;
        it.FontStrikeOut = f.StrikeOut;
        UpdatePreview();
    });
    connect(backgroundChooser_, &TColorChooser::ColorChanged, this, [this](int color) {
        // Zero stands for no colour of its own in UpdatePreview, and choosing it here leaves the
        // stored colour as it is.
        if (color != 0) model_.Working().Color = color;
        UpdatePreview();
    });
    resize(480, 440);
}

// The call returns while the dialog is still open, so the result can only arrive through onApply.
// The model must be started before the lines below ask it for the kind and the enabled state, and
// before InitForm reads the first values. A new call replaces the item and the callback of the
// previous one.
void TFormAdminMenu::Execute(const TMyInterface& item, designers::ItemTreeKind kind, bool separator,
                             bool hasChildren, std::function<void(const TMyInterface&)> onApply) {
    onApply_ = std::move(onApply);
    model_.Start(item, kind, separator, hasChildren);
    styleLabel_->setVisible(model_.PanelKind() && !separator);
    styleCombo_->setVisible(model_.PanelKind() && !separator);
    useCaptionCheck_->setEnabled(model_.PanelKind());
    executePage_->setEnabled(model_.ExecuteEnabled());
    InitForm();
    // The window's middle is put on the middle of the usable screen: with 1920 x 1040 usable from
    // 0,0 and a dialog of 480 x 440, 959,519 less 239,219 gives 720,300.
    if (QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
    show();
    raise();
    activateWindow();
    // For a separator the caption is disabled, so Cancel takes the focus.
    if (separator)
        cancelButton_->setFocus();
    else
        captionEdit_->setFocus();
}

void TFormAdminMenu::InitForm() {
    // Set before any combo is touched, so that the handlers do not run on half-filled controls.
    filling_ = true;
    const designers::TMenuDialogValues& v = model_.Initial();
    const TMyInterface& it = model_.Item();
    const bool sep = model_.Separator();
    pages_->setCurrentWidget(commonPage_);
    pages_->setTabVisible(pages_->indexOf(executePage_), model_.ExecuteVisible());
    nameEdit_->setText(v.Name);
    nameEdit_->setEnabled(false);
    itemEdit_->setText(v.Item);
    captionEdit_->setText(v.Caption);
    useCaptionCheck_->setChecked(v.UseCaption);
    enabledCheck_->setChecked(v.Enabled);
    visibleCheck_->setChecked(v.Visible);
    styleCombo_->setCurrentText(v.Style);
    promptEdit_->setText(v.Hint);
    hotKeyEdit_->setKeySequence(ShortCutTextToKeys(v.Shortcut));
    iconCombo_->SetIndex(v.Image);
    fontChooser_->SetLook({it.FontName, it.FontSize, it.FontColor, it.FontBold, it.FontItalic, it.FontUnderline,
                          it.FontStrikeOut});
    backgroundChooser_->SetColor(it.Color);
    // Set in both directions, because the same dialog may show an ordinary item after a separator.
    // The test for null covers labels, as labelForField can return none.
    for (QWidget* w : commonOnly_)
        if (w) w->setVisible(!sep);
    if (sep) {
        styleLabel_->setVisible(false);
        styleCombo_->setVisible(false);
    }
    nameButton_->setEnabled(!sep);
    itemEdit_->setEnabled(!sep);
    captionEdit_->setEnabled(!sep);
    okButton_->setEnabled(model_.OkEnabled());
    fontChooser_->setEnabled(!sep);
    backgroundChooser_->setEnabled(!sep);
    UpdatePreview();
    // A separator has no Execute page, so its lists are not read from the database.
    if (model_.ExecuteVisible()) {
        FillCombo(typeCombo_, model_.Kinds(), v.Kind);
        FillCombo(dialogCombo_, designers::TAdminMenuModel::Dialogs(), v.Dialog);
        queryEdit_->setText(v.Query);
        // FillObjects manages the flag itself and goes on to the commands and parameters, so one
        // call fills the rest of the page.
        filling_ = false;
        FillObjects(v.Object);
        // This comes after FillObjects, because FillCommands unticks the box for a command that
        // does not use it.
        currentItemCheck_->setChecked(v.CurrentItem);
    }
    filling_ = false;
}

// The flag is lowered before FillCommands, which raises it again for its own combos. The type
// combo must already be filled, as its value decides the list.
void TFormAdminMenu::FillObjects(const QString& select) {
    const QString kind = ComboValue(typeCombo_);
    filling_ = true;
    FillCombo(objectCombo_, model_.Objects(kind), select);
    filling_ = false;
    FillCommands(model_.Item().Command);
}

// Settles everything that depends on the command: the selection, the parameter list, and which
// controls are enabled. The earlier state of filling_ is put back at the end, so a caller that is
// itself filling stays protected.
void TFormAdminMenu::FillCommands(const QString& command) {
    const QString kind = ComboValue(typeCombo_);
    const bool wasFilling = filling_;
    filling_ = true;
    const TComboValues commands = model_.Commands(kind);
    QString select = command;
    for (const QString& c : commands.Values)
        if (c.compare(command, Qt::CaseInsensitive) == 0) select = c;
    // A sole command is selected whatever was asked for, since its combo is then disabled and the
    // user could not choose it.
    if (commands.Values.size() == 1) select = commands.Values.first();
    FillCombo(commandCombo_, commands, select);
    // Read back from the combo and not from select, as a command the type does not offer has left
    // nothing selected.
    const designers::TExecuteControls c = model_.ControlsFor(kind, ComboValue(commandCombo_));
    commandCombo_->setEnabled(c.CommandEnabled);
    const QString object = ComboValue(objectCombo_);
    const TMyInterface& it = model_.Item();
    // The stored parameter and query belong to the stored object, so they are offered again only
    // while that object is chosen.
    const bool stored = object.compare(it.Object, Qt::CaseInsensitive) == 0;
    // After a change from "list" to "edit" the stored view is looked up among the forms; if it is
    // not there, no parameter is selected.
    FillCombo(paramsCombo_, c.ParamsEnabled ? model_.Params(object, ComboValue(commandCombo_)) : TComboValues{},
              stored ? it.Id : QString());
    paramsCombo_->setEnabled(c.ParamsEnabled);
    queryEdit_->setEnabled(c.QueryEnabled);
    // Typed text survives a refill while the command uses a query. Going from "list" to "edit" and
    // back clears it, and the stored query then returns if the object is the stored one.
    if (!c.QueryEnabled) queryEdit_->clear();
    else if (stored && queryEdit_->text().isEmpty()) queryEdit_->setText(it.Query);
    dialogCombo_->setEnabled(c.DialogEnabled);
    currentItemCheck_->setEnabled(c.CurrentItemEnabled);
    if (!c.CurrentItemEnabled) currentItemCheck_->setChecked(false);
    filling_ = wasFilling;
}

// The caption field itself is the sample. It starts from the dialog's own palette each time, so
// colours of an earlier item do not linger, and a colour of 0 leaves the palette's colour in
// place.
void TFormAdminMenu::UpdatePreview() {
    const TMyInterface& it = model_.Item();
    QFont f = TFontChooser::ToFont({it.FontName, it.FontSize, 0, it.FontBold, it.FontItalic, it.FontUnderline,
                                    it.FontStrikeOut},
                                   font());
    captionEdit_->setFont(f);
    QPalette p = palette();
    if (it.Color != 0) p.setColor(QPalette::Base, TColorToDisplayColor(it.Color, palette()));
    if (it.FontColor != 0) p.setColor(QPalette::Text, TColorToDisplayColor(it.FontColor, palette()));
    captionEdit_->setPalette(p);
}

// Disabled controls are read too; Apply decides which of their values the command uses. Font and
// background are missing here because the working copy already has them.
designers::TMenuDialogValues TFormAdminMenu::Values() const {
    designers::TMenuDialogValues v;
    v.Name = nameEdit_->text();
    v.Item = itemEdit_->text();
    v.Caption = captionEdit_->text();
    v.UseCaption = useCaptionCheck_->isChecked();
    v.Hint = promptEdit_->text();
    v.Shortcut = ShortCutTextAfterEdit(model_.Item().Shortcut, hotKeyEdit_->keySequence());
    v.Image = iconCombo_->Index();
    v.Enabled = enabledCheck_->isChecked();
    v.Visible = visibleCheck_->isChecked();
    // The style entries are fixed, untranslated texts, so the text shown is also the value.
    v.Style = styleCombo_->currentText();
    v.Kind = ComboValue(typeCombo_);
    v.Object = ComboValue(objectCombo_);
    v.Command = ComboValue(commandCombo_);
    v.Param = ComboValue(paramsCombo_);
    v.Query = queryEdit_->text();
    v.Dialog = ComboValue(dialogCombo_);
    v.CurrentItem = currentItemCheck_->isChecked();
    return v;
}

void TFormAdminMenu::TypeName(const QString& name) { nameEdit_->setText(name); }
void TFormAdminMenu::TypeCaption(const QString& caption) { captionEdit_->setText(caption); }
void TFormAdminMenu::TypeHint(const QString& hint) { promptEdit_->setText(hint); }
// The index changes as if the user had chosen, so the handler refills the objects. An unknown
// value selects nothing.
void TFormAdminMenu::ChooseKind(const QString& kind) { typeCombo_->setCurrentIndex(typeCombo_->findData(kind)); }
// The objects listed are those of the current type, so ChooseKind has to come first when both
// change.
void TFormAdminMenu::ChooseObject(const QString& object) {
    objectCombo_->setCurrentIndex(objectCombo_->findData(object));
}
void TFormAdminMenu::SetItemVisible(bool visible) { visibleCheck_->setChecked(visible); }
void TFormAdminMenu::PressNameButton() { nameButton_->click(); }
void TFormAdminMenu::ShowExecutePage() { pages_->setCurrentWidget(executePage_); }
bool TFormAdminMenu::NameEnabled() const { return nameEdit_->isEnabled(); }
bool TFormAdminMenu::OkEnabled() const { return okButton_->isEnabled(); }
// The application has no focus widget while another program is active; the dialog's own
// focusWidget still names the control that would get it.
bool TFormAdminMenu::CancelFocused() const {
    return QApplication::focusWidget() == cancelButton_ || focusWidget() == cancelButton_;
}
// isHidden tells whether the rows themselves were hidden, so the answer holds while the other page
// is in front.
bool TFormAdminMenu::CommonRowsShown() const { return !promptEdit_->isHidden() && !iconCombo_->isHidden(); }
bool TFormAdminMenu::ExecuteTabShown() const { return pages_->isTabVisible(pages_->indexOf(executePage_)); }
bool TFormAdminMenu::ExecutePageEnabled() const { return executePage_->isEnabled(); }

// A disabled page disables its controls as well, so for a group of the menu tree all five values
// are false.
designers::TExecuteControls TFormAdminMenu::ExecuteShown() const {
    designers::TExecuteControls c;
    c.CommandEnabled = commandCombo_->isEnabled();
    c.ParamsEnabled = paramsCombo_->isEnabled();
    c.QueryEnabled = queryEdit_->isEnabled();
    c.DialogEnabled = dialogCombo_->isEnabled();
    c.CurrentItemEnabled = currentItemCheck_->isEnabled();
    return c;
}

void TFormAdminMenu::keyPressEvent(QKeyEvent* event) {
    // Enter moves to the next control; on a button it presses it.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && event->modifiers() == Qt::NoModifier) {
        // Only push buttons are pressed; on the small name button, a QToolButton, Enter moves on.
        if (auto* b = qobject_cast<QPushButton*>(focusWidget())) {
            b->click();
        } else {
            focusNextChild();
        }
        return;
    }
    // Other keys keep their usual meaning, such as Esc closing the dialog as Cancel does.
    QDialog::keyPressEvent(event);
}

bool TFormAdminMenu::OkClick() {
    // A direct call has to respect the disabled button too, so a separator is never handed over.
    if (!okButton_->isEnabled()) return false;
    TMyInterface result;
    QString complaint;
    if (!model_.Apply(Values(), result, complaint)) {
        // The name is normally locked; it is opened so that the user can correct it, and the
        // dialog stays open with the other edits kept. Only "AlreadyExists" gets the name added,
        // as in: "name" after the message.
        nameEdit_->setEnabled(true);
        ShowError(nameEdit_, ::Lang(complaint) + (complaint == u"AlreadyExists"
                                                                  ? QStringLiteral(": \"") + nameEdit_->text() + u'"'
                                                                  : QString()));
        nameEdit_->setFocus();
        return false;
    }
    // The owner receives the record before the dialog closes. The callback gets a reference to a
    // local record, so it must copy what it wants to keep.
    if (onApply_) onApply_(result);
    accept();
    return true;
}

/*
 * Shows one user's row in two tab pages and hands the input back to the model to be saved. The
 * constructor builds the controls once; Execute then loads the model and fills them from its
 * record. Typing changes only the controls, so the record stays as loaded until SaveClick copies
 * everything back through ReadControls and asks the model to save. A refusal names a field, which
 * ControlOf turns into the control that gets the message. The pages are addressed by position
 * throughout, User as 0 and Password as 1.
 */
#include "admin/user_edit_window.h"

#include "admin/admin_windows.h"
#include "common/files_helpers.h"
#include "common/lang.h"
#include "common/messages.h"
#include "common/shell_services.h"
#include "common/text_helpers.h"
#include "database/db_session.h"
#include "shell/field_access.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {

// Any length is typed (or pasted) as it is: the save refuses a text its column cannot hold, by the field's label.
QLineEdit* NamedEdit(QWidget* parent, const char* name) {
    // The parent owns the box, so no one here deletes it.
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(QLatin1String(name));
    return edit;
}

}  // namespace

using TField = admin::TUserEditModel::Field;

TFormAdminUserEdit::TFormAdminUserEdit(TDbSession& dm, QWidget* parent)
    : TWorkWindow(QStringLiteral("FormAdminUserEdit"), QStringLiteral("mvqadminusers.htm"), parent), dm_(dm) {
    BuildControls();
    // Ctrl+P is the editor's own (the Password page), not the main menu's payment window.
    OwnKey(Qt::ControlModifier | Qt::Key_P);
}

// The order of the addTab calls fixes the page numbers that Execute, SaveClick and keyPressEvent
// use. A page put in front of these would shift them all.
void TFormAdminUserEdit::BuildControls() {
    auto* layout = new QVBoxLayout(this);
    pages_ = new QTabWidget(this);
    pages_->setObjectName(QStringLiteral("pages"));
    pages_->addTab(BuildUserPage(), Lang("User"));
    pages_->addTab(BuildPasswordPage(), Lang("Password"));
    layout->addWidget(pages_, 1);
    okButton_ = admin::AddOkCancelRow(this, layout);
    // OK follows the name by the same trimmed rule as the model's CanSave, so a name of blanks
    // only leaves it off. The handler uses okButton_, so it is connected after the button exists.
    // It also runs when Execute sets the text.
    connect(nameEdit_, &QLineEdit::textChanged, this,
            [this](const QString& text) { okButton_->setEnabled(!text.trimmed().isEmpty()); });
    connect(okButton_, &QPushButton::clicked, this, [this] { SaveClick(); });
}

QWidget* TFormAdminUserEdit::BuildUserPage() {
    auto* page = new QWidget(this);
    auto* form = new QFormLayout(page);
    nameEdit_ = NamedEdit(page, "nameEdit");
    lastNameEdit_ = NamedEdit(page, "lastNameEdit");
    firstNameEdit_ = NamedEdit(page, "firstNameEdit");
    middleNameEdit_ = NamedEdit(page, "middleNameEdit");
    levelBox_ = new QComboBox(page);
    levelBox_->setObjectName(QStringLiteral("levelBox"));
    interfaceBox_ = new QComboBox(page);
    interfaceBox_->setObjectName(QStringLiteral("interfaceBox"));
    accessBox_ = new QComboBox(page);
    accessBox_->setObjectName(QStringLiteral("accessBox"));
    blockBox_ = new QCheckBox(Lang("Block"), page);
    blockBox_->setObjectName(QStringLiteral("blockBox"));
    commentEdit_ = NamedEdit(page, "commentEdit");
    form->addRow(Lang("Name"), nameEdit_);
    form->addRow(Lang("LastName"), lastNameEdit_);
    form->addRow(Lang("FirstName"), firstNameEdit_);
    form->addRow(Lang("MiddleName"), middleNameEdit_);
    form->addRow(Lang("Status"), levelBox_);
    form->addRow(Lang("Interface"), interfaceBox_);
    form->addRow(Lang("Access"), accessBox_);
    form->addRow(QString(), blockBox_);
    form->addRow(Lang("Comment"), commentEdit_);
    return page;
}

QWidget* TFormAdminUserEdit::BuildPasswordPage() {
    auto* page = new QWidget(this);
    auto* form = new QFormLayout(page);
    passwordEdit_ = NamedEdit(page, "passwordEdit");
    repeatEdit_ = NamedEdit(page, "repeatEdit");
    // A password is stored as its hash: its length is the editor's own limit, the same in both boxes.
    passwordEdit_->setMaxLength(100);
    repeatEdit_->setMaxLength(100);
    passwordEdit_->setEchoMode(QLineEdit::Password);
    repeatEdit_->setEchoMode(QLineEdit::Password);
    // With English captions this gives "New password" here and "Repeat new password" for the
    // second box, since the whole first label is lowered again.
    const QString newLabel = Lang("New") + u' ' + LowerText(Lang("Password"));
    form->addRow(newLabel, passwordEdit_);
    form->addRow(Lang("Repeat") + u' ' + LowerText(newLabel), repeatEdit_);
    connect(repeatEdit_, &QLineEdit::editingFinished, this, [this] { RepeatLeft(); });
    connect(passwordEdit_, &QLineEdit::editingFinished, this, [this] { passwordLeft_ = true; });
    // Also notes the password box losing the focus when editingFinished is not emitted, as may
    // happen when nothing was typed in it. The application outlives the window; passing this as
    // the context ends the connection with the window.
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget* old, QWidget*) {
        if (old == passwordEdit_) passwordLeft_ = true;
    });
    return page;
}

void TFormAdminUserEdit::FillSets(QComboBox* box, const QList<admin::TSetItem>& sets, int id) {
    box->clear();
    for (const admin::TSetItem& s : sets) box->addItem(s.Name, s.Id);
    // findData gives -1 for a set missing from the list, and the box then shows no choice. With
    // sets 1, 2 and 3 and a stored 7, the box stays blank instead of passing off another set as
    // the user's.
    box->setCurrentIndex(box->findData(id));
}

void TFormAdminUserEdit::Execute(int id, editor::TRecordMode mode) {
    Shell().SetHelpTopic(HelpTopic());
    model_.Open(dm_, id, mode);
    // Menu and rights set 0 are read as 1 at login.
    if (model_.Record.Interface == 0) model_.Record.Interface = 1;
    // Changed in the record itself before the boxes are filled, so the lookup searches for 1 and a
    // stored 0 goes back to the model as 1.
    if (model_.Record.SetRight == 0) model_.Record.SetRight = 1;
    setWindowTitle(model_.Title());
    const admin::TUserRecord& r = model_.Record;
    nameEdit_->setText(r.UserName);
    lastNameEdit_->setText(r.LastName);
    firstNameEdit_->setText(r.FirstName);
    middleNameEdit_->setText(r.MiddleName);
    commentEdit_->setText(r.Comment);
    blockBox_->setChecked(r.Block);
    blockBox_->setEnabled(!model_.IsSelf(dm_));
    levelBox_->clear();
    // The number travels as item data beside the role's name, so ReadControls gets the level back
    // whatever the caption. An editor of level 3 is offered 3, 4 and 5 for a new user; an existing
    // user of level 4 gets only 4.
    for (int level : model_.OfferedLevels()) levelBox_->addItem(UserRoleName(level), level);
    levelBox_->setCurrentIndex(levelBox_->findData(r.Stat));
    levelBox_->setEnabled(!model_.LevelFixed());
    FillSets(interfaceBox_, model_.Interfaces(), r.Interface);
    FillSets(accessBox_, model_.RightsSets(), r.SetRight);
    okButton_->setEnabled(model_.CanSave());
    // A user of a higher level than the editor's own is shown but cannot be changed.
    pages_->widget(0)->setEnabled(model_.MayEdit());
    pages_->widget(1)->setEnabled(model_.MayEdit());
    // Must follow the filling of the name, whose textChanged turns OK on for any name that is not
    // blank. An editor of level 3 opening a user of level 2 ends here with OK off, and the
    // disabled page keeps typing from turning it on again.
    if (!model_.MayEdit()) okButton_->setEnabled(false);
    ScrollContents();
    ShowInMain();
    nameEdit_->setFocus();
}

// Texts are copied as typed, without trimming. Blanks alone in a password box therefore still
// count as a touched password page.
void TFormAdminUserEdit::ReadControls() {
    admin::TUserRecord& r = model_.Record;
    r.UserName = nameEdit_->text();
    r.LastName = lastNameEdit_->text();
    r.FirstName = firstNameEdit_->text();
    r.MiddleName = middleNameEdit_->text();
    r.Comment = commentEdit_->text();
    r.Block = blockBox_->isChecked();
    if (!model_.LevelFixed() && levelBox_->currentIndex() >= 0) r.Stat = levelBox_->currentData().toInt();
    // A box without a choice keeps the stored set, which the save then finds gone.
    if (interfaceBox_->currentIndex() >= 0) r.Interface = interfaceBox_->currentData().toInt();
    if (accessBox_->currentIndex() >= 0) r.SetRight = accessBox_->currentData().toInt();
    model_.NewPassword = passwordEdit_->text();
    model_.RepeatPassword = repeatEdit_->text();
}

// A refusal without a field of its own lands on the OK button, so the result is never null once
// the controls are built.
QWidget* TFormAdminUserEdit::ControlOf(TField field) {
    switch (field) {
    case TField::Name: return nameEdit_;
    case TField::LastName: return lastNameEdit_;
    case TField::FirstName: return firstNameEdit_;
    case TField::MiddleName: return middleNameEdit_;
    case TField::Comment: return commentEdit_;
    case TField::Level: return levelBox_;
    case TField::Interface: return interfaceBox_;
    case TField::Access: return accessBox_;
    case TField::Block: return blockBox_;
    case TField::Password: return passwordEdit_;
    case TField::Repeat: return repeatEdit_;
    case TField::None: break;
    }
    return okButton_;
}

// An early hint while typing; the save makes its own checks. passwordLeft_ is never reset, so the
// first complaint can come only until the password box has been left once.
void TFormAdminUserEdit::RepeatLeft() {
    // The repeat typed before the password itself was entered: the password box first.
    if (!passwordLeft_ && !repeatEdit_->text().isEmpty()) {
        ShowError(repeatEdit_, Lang("Error"));
        passwordEdit_->setFocus();
        return;
    }
    // Compared trimmed, as the hash is made: "abc " and "abc" match. Two empty boxes match too, so
    // passing through an unused page is silent.
    if (passwordEdit_->text().trimmed() == repeatEdit_->text().trimmed()) return;
    ShowError(repeatEdit_, Lang("PasswordsDiffer"));
    passwordEdit_->setFocus();
}

bool TFormAdminUserEdit::SaveClick() {
    ReadControls();
    const ModelResult<TField> saved = model_.Save(dm_);
    if (!saved.Ok()) {
        const TField field = saved.Detail();
        QWidget* control = ControlOf(field);
        const bool onPasswordPage = field == TField::Password || field == TField::Repeat;
        // The page is switched first because a control on a hidden page cannot take the focus. A
        // refusal without a field shows page 0 and leaves the focus alone.
        pages_->setCurrentIndex(onPasswordPage ? 1 : 0);
        ShowResult(control, saved);
        if (field != TField::None) control->setFocus();
        return false;
    }
    CloseWindow();
    return true;
}

// The modifiers must be exactly Ctrl: Ctrl+Shift+P goes on to the base class.
void TFormAdminUserEdit::keyPressEvent(QKeyEvent* event) {
    // Ctrl+P shows nothing stored: it opens the Password page to type a new password.
    if (event->key() == Qt::Key_P && event->modifiers() == Qt::ControlModifier) {
        pages_->setCurrentIndex(1);
        passwordEdit_->setFocus();
        event->accept();
        return;
    }
    TWorkWindow::keyPressEvent(event);
}

// ---- the test interface

QWidget* TFormAdminUserEdit::FieldOf(const QString& key) const {
    // The keys are matched in the spelling given here, which mixes cases: "UserName" but "stat".
    return FieldOfKey({
        {"UserName", nameEdit_},    {"LastName", lastNameEdit_}, {"FirstName", firstNameEdit_},
        {"MiddleName", middleNameEdit_}, {"stat", levelBox_},    {"interface", interfaceBox_},
        {"SetRight", accessBox_},   {"block", blockBox_},        {"comment", commentEdit_},
        {"password", passwordEdit_}, {"repeat", repeatEdit_}}, key);
}

QVariant TFormAdminUserEdit::FieldValue(const QString& key) const { return FieldValueOf(FieldOf(key)); }
void TFormAdminUserEdit::SetFieldValue(const QString& key, const QVariant& value) { SetFieldValueOf(FieldOf(key), value); }
void TFormAdminUserEdit::SetFieldText(const QString& key, const QString& text) {
    SetFieldTextOf(FieldOf(key), text);
}
bool TFormAdminUserEdit::FieldEnabled(const QString& key) const { return FieldEnabledOf(FieldOf(key)); }
QVariant TFormAdminUserEdit::ChoiceData(const QString& key) const {
    return ChoiceDataOf(FieldOf(key));
}
QString TFormAdminUserEdit::ChoiceText(const QString& key) const {
    return ChoiceTextOf(FieldOf(key));
}
const QWidget* TFormAdminUserEdit::Field(const QString& key) const { return FieldOf(key); }
void TFormAdminUserEdit::FocusField(const QString& key) {
    if (QWidget* field = FieldOf(key)) field->setFocus();
}
void TFormAdminUserEdit::PressKey(const QString& key, QKeyCombination keys) {
    // The event carries no text, so a letter sent this way is not typed into a line edit. A key
    // the control ignores passes up to its parents, which is how Ctrl+P reaches keyPressEvent.
    QKeyEvent press(QEvent::KeyPress, keys.key(), keys.keyboardModifiers());
    if (QWidget* field = FieldOf(key)) QCoreApplication::sendEvent(field, &press);
}
bool TFormAdminUserEdit::OkEnabled() const { return okButton_->isEnabled(); }
int TFormAdminUserEdit::CurrentPage() const { return pages_->currentIndex(); }
// QTabWidget ignores an index outside its pages, so the current page then stays.
void TFormAdminUserEdit::ShowPage(int index) { pages_->setCurrentIndex(index); }

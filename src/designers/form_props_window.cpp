/*
 * Builds the shared base of the designer's four property dialogs and hooks them into the designer.
 * The Make... methods create the controls, and a dialog calls the ones it needs before the
 * matching Set, Take or Pick method, since those use the member pointers without checking them. A
 * control is afterwards reached by its key in fields_, for loading, reading back and driving the
 * dialog from tests. Edits reach the element index_ in two ways: AtOnce() writes a single change
 * while the dialog stays open, and Commit() renames, writes all values, rebuilds the control and
 * closes through Finish(). InstallFormPropertyDialogs() gives the designer the function that finds
 * or creates a dialog by its number and executes it for an element.
 */
#include "designers/form_props_window.h"

#include "common/lang.h"
#include "common/shell_services.h"
#include "designers/form_button_props_window.h"
#include "designers/form_container_props_window.h"
#include "designers/form_decoration_props_window.h"
#include "designers/form_designer_window.h"
#include "designers/form_input_props_window.h"
#include "shell/program_icons.h"
#include "windows/designer_widgets.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTabBar>
#include <QTabWidget>
#include <QTextEdit>
#include <QToolButton>
#include <QVBoxLayout>

using namespace formprops;

namespace {

constexpr int kScriptMark = 104;  // the picture of a tab whose script is not blank

}  // namespace

// ---- the controls

QLineEdit* TFormPropDialog::Line(QWidget* parent, const QString& name) {
    auto* e = new QLineEdit(parent);
    e->setObjectName(name);
    return e;
}

QCheckBox* TFormPropDialog::Check(QWidget* parent, const QString& name, const QString& text) {
    auto* c = new QCheckBox(text, parent);
    c->setObjectName(name);
    return c;
}

QSpinBox* TFormPropDialog::Spin(QWidget* parent, const QString& name, int lo, int hi) {
    auto* s = new QSpinBox(parent);
    s->setObjectName(name);
    s->setRange(lo, hi);
    return s;
}

QComboBox* TFormPropDialog::Combo(QWidget* parent, const QString& name, const QStringList& items) {
    auto* c = new QComboBox(parent);
    c->setObjectName(name);
    c->addItems(items);
    return c;
}

// Together with SetFont() this maps the element's seven font fields to a TFontLook and back. A
// font field added to one must be added to the other, or it is lost between reading and writing.
TFontLook TFormPropDialog::FontOf(const TObjInfo& e) {
    TFontLook s;
    s.Name = e.Font;
    s.Size = e.Size;
    s.Color = e.FontColor;
    s.Bold = e.FontBold;
    s.Italic = e.FontItalic;
    s.Underline = e.FontUnderline;
    s.StrikeOut = e.FontStrikeOut;
    return s;
}

void TFormPropDialog::SetFont(TObjInfo& e, const TFontLook& s) {
    e.Font = s.Name;
    e.Size = s.Size;
    e.FontColor = s.Color;
    e.FontBold = s.Bold;
    e.FontItalic = s.Italic;
    e.FontUnderline = s.Underline;
    e.FontStrikeOut = s.StrikeOut;
}

// Adds one row described by plain data. The key is what LoadField() and TakeField() ask for later,
// while the name becomes the object name. Low and high matter for a Number only, and choices for a
// Choice only, where a null pointer gives an empty box. The form must already be installed on a
// widget, because that widget becomes the parent of the control.
void TFormPropDialog::AddField(QFormLayout* form, const char* key, const char* name, const char* langKey,
                               const char* fallback, TFieldKind kind, int low, int high, QStringList (*choices)()) {
    QWidget* parent = form->parentWidget();
    const QString objectName = QString::fromLatin1(name);
    // The fallback is decoded as UTF-8 so that it may hold Cyrillic text; names and keys are read
    // as Latin-1.
    const QString shown = fallback ? QString::fromUtf8(fallback) : QString();
    // With a language key the fallback is used through Lang(); without one it is the caption
    // itself, untranslated.
    const QString caption = langKey ? Lang(QString::fromLatin1(langKey), shown) : shown;
    QWidget* control = nullptr;
    switch (kind) {
        case TFieldKind::Tick: control = Check(parent, objectName, caption); break;
        case TFieldKind::Number: control = Spin(parent, objectName, low, high); break;
        case TFieldKind::Choice: control = Combo(parent, objectName, choices ? choices() : QStringList()); break;
        case TFieldKind::Text: control = Line(parent, objectName); break;
    }
    Keyed(QString::fromLatin1(key), control);
    // A tick carries its caption beside it and has no row caption.
    if (kind == TFieldKind::Tick) form->addRow(control);
    else form->addRow(caption, control);
}

// Covers the four control kinds AddField() makes. An unknown key yields a null widget, every cast
// of it fails, and nothing happens. A choice is loaded by its index, not by its text.
void TFormPropDialog::LoadField(const QString& key, const QVariant& value) {
    QWidget* field = fields_.value(key);
    if (auto* edit = qobject_cast<QLineEdit*>(field)) edit->setText(value.toString());
    else if (auto* combo = qobject_cast<QComboBox*>(field)) combo->setCurrentIndex(value.toInt());
    else if (auto* spin = qobject_cast<QSpinBox*>(field)) spin->setValue(value.toInt());
    else if (auto* tick = qobject_cast<QCheckBox*>(field)) tick->setChecked(value.toBool());
}

QVariant TFormPropDialog::TakeField(const QString& key) const { return FieldValue(key); }

// ---- what the dialogs share

TFormPropDialog::TFormPropDialog(TFormAdminForm& designer, int dialog, QWidget* parent)
    : QDialog(parent, Qt::Tool | Qt::WindowStaysOnTopHint), designer_(designer), dialog_(dialog) {
    // The designer stays usable while the dialog is open, so the element can disappear under it;
    // ElementGone() exists for that case.
    setModal(false);
    setWindowTitle(Lang(QStringLiteral("Properties")));
}

// Fetches the element from the model anew on each call, without a range check: index_ must name an
// existing element.
TObjInfo& TFormPropDialog::Element() { return designer_.Model().Elements[index_]; }

QString TFormPropDialog::Lang(const QString& key, const QString& fallback) const {
    return Shell().GetLangItem(key, fallback);
}

// The event name must be spelled exactly as it was given to MakeScriptTabs(); any other name
// returns nullptr.
TScriptPane* TFormPropDialog::Script(const QString& event) const {
    for (const auto& [name, pane] : scripts_)
        if (name == event) return pane;
    return nullptr;
}

QWidget* TFormPropDialog::MakeNameRow(QWidget* parent) {
    auto* row = new QWidget(parent);
    auto* v = new QVBoxLayout(row);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(1);
    auto* h = new QHBoxLayout;
    editName_ = Keyed(QStringLiteral("Name"), Line(row, QStringLiteral("EditName")));
    buttonEdit_ = Keyed(QStringLiteral("ButtonEdit"), new QToolButton(row));
    buttonEdit_->setObjectName(QStringLiteral("ButtonEdit"));
    buttonEdit_->setText(QStringLiteral("..."));
    buttonEdit_->setToolTip(Lang(QStringLiteral("Edit")));
    // The name box can be locked, and this button unlocks it. The validation on leaving the box
    // below runs only while it is unlocked.
    connect(buttonEdit_, &QToolButton::clicked, this, [this] {
        editName_->setEnabled(true);
        editName_->setFocus();
    });
    h->addWidget(editName_, 1);
    h->addWidget(buttonEdit_);
    v->addLayout(h);
    nameError_ = Keyed(QStringLiteral("NameError"), new QLabel(row));
    nameError_->setObjectName(QStringLiteral("NameError"));
    nameError_->setStyleSheet(QStringLiteral("color: #b00000"));
    nameError_->hide();
    v->addWidget(nameError_);
    // editingFinished also comes when the box loses focus, so the name is checked without pressing
    // OK. The visibility test skips the check when focus is lost because the dialog is already
    // hidden.
    connect(editName_, &QLineEdit::editingFinished, this, [this] {
        if (editName_->isEnabled() && isVisible()) CheckName();
    });
    // textEdited is emitted for typing only, not for setText(), so loading a name from code leaves
    // the message as it is.
    connect(editName_, &QLineEdit::textEdited, this, [this] { nameError_->hide(); });
    return row;
}

// Returns true when the typed name may be used. NameRefusal() judges its form and compares it with
// oldName_, and the lambda tells it whether another control has the name. On refusal the message
// appears under the box and the focus returns there.
bool TFormPropDialog::CheckName() {
    const int self = index_;
    TFormAdminForm& d = designer_;
    const QString refusal = NameRefusal(editName_->text(), oldName_, [self, &d](const QString& name) {
        // The element being edited is left out by its index, otherwise it would collide with
        // itself.
        const int found = d.Model().Elements.Find(name);
        if (found >= 0 && found != self) return true;
        // The designer's own controls bear names too (the dialogs' widgets do not count).
        for (QWidget* w : d.findChildren<QWidget*>(name))
            if (!qobject_cast<QDialog*>(w->window()) && d.ElementOf(w) != self) return true;
        return false;
    });
    // The message must be hidden here too, as a name set from code does not trigger textEdited.
    if (refusal.isEmpty()) {
        nameError_->hide();
        return true;
    }
    // The refusal word doubles as the language key; the Russian text is the fallback for it.
    nameError_->setText(Lang(refusal, refusal == u"InvalidId!!!" ? QStringLiteral("Недопустимый идентификатор")
                                                                 : QStringLiteral("Такое имя уже есть на форме")));
    nameError_->show();
    // A locked box cannot take the focus, so it is unlocked first and the user can correct the
    // name at once.
    editName_->setEnabled(true);
    editName_->setFocus();
    return false;
}

// A dialog that never calls this has a null pages_: the Enter key then treats it as being on tab
// 0, PageCount() gives 0 and CurrentPage() gives -1.
QTabWidget* TFormPropDialog::MakePages() {
    pages_ = new QTabWidget(this);
    pages_->setObjectName(QStringLiteral("PageControl"));
    return pages_;
}

// Returns the form layout so that the caller can append its own rows below the object kind and the
// name.
QFormLayout* TFormPropDialog::MakeCommonTab(QTabWidget* pages) {
    auto* common = new QWidget(pages);
    auto* form = new QFormLayout(common);
    auto* editObj = Keyed(QStringLiteral("Kind"), Line(common, QStringLiteral("EditObj")));
    editObj->setReadOnly(true);
    form->addRow(Lang(QStringLiteral("Object")), editObj);
    form->addRow(Lang(QStringLiteral("Name")), MakeNameRow(common));
    pages->addTab(common, Lang(QStringLiteral("Common")));
    return form;
}

// Not a pure test: when the element is gone it also closes the dialog through reject(). A caller
// that gets true must stop without touching Element().
bool TFormPropDialog::ElementGone() {
    const auto& els = designer_.Model().Elements;
    // An index inside the count is not enough, since the list can still hold an element that is
    // marked as deleted.
    if (index_ >= 0 && index_ < els.Count() && !els.IsDeleted(index_)) return false;
    // The element was deleted on the canvas while the dialog stood open: nothing left to edit.
    reject();
    return true;
}

// For choices that take effect without waiting for OK: the model is changed, the control rebuilt
// and the form marked as modified.
void TFormPropDialog::AtOnce(const std::function<void(TObjInfo&)>& change) {
    // Filling the controls emits their change signals too; loading_ keeps those from being written
    // back as if the user had made them. It is tested first, so ElementGone() cannot close the
    // dialog in the middle of loading.
    if (loading_ || ElementGone()) return;
    change(Element());
    designer_.RebuildElement(index_);
    designer_.SetModified();
}

// The OK path. The name must already have passed CheckName() and the element must still exist, as
// neither is tested here.
void TFormPropDialog::Commit(const QString& name, const std::function<void(TObjInfo&)>& apply) {
    // The comparison minds case although NameRefusal() does not: changing "edit1" to "Edit1"
    // counts there as the same name, yet is still renamed here. The rename goes through the list
    // by index before apply() fetches the element again.
    if (name != Element().Name) designer_.Model().Elements.Rename(index_, name);
    apply(Element());
    designer_.RebuildElement(index_);
    Finish();
}

// The spin boxes hold 0 to 999999 and clamp whatever is set outside that range, so a rectangle
// with top -5 is shown, and later taken, as 0.
QGroupBox* TFormPropDialog::MakeBounds(QWidget* parent) {
    auto* box = Keyed(QStringLiteral("Bounds"), new QGroupBox(Lang(QStringLiteral("CoordDimen")), parent));
    box->setObjectName(QStringLiteral("GroupBoxCoord"));
    auto* g = new QGridLayout(box);
    editTop_ = Keyed(QStringLiteral("Top"), Spin(box, QStringLiteral("EditTop"), 0, 999999));
    editLeft_ = Keyed(QStringLiteral("Left"), Spin(box, QStringLiteral("EditLeft"), 0, 999999));
    editWidth_ = Keyed(QStringLiteral("Width"), Spin(box, QStringLiteral("EditWidth"), 0, 999999));
    editHeight_ = Keyed(QStringLiteral("Height"), Spin(box, QStringLiteral("EditHeight"), 0, 999999));
    g->addWidget(new QLabel(Lang(QStringLiteral("Top")), box), 0, 0);
    g->addWidget(editTop_, 0, 1);
    g->addWidget(new QLabel(Lang(QStringLiteral("Left")), box), 0, 2);
    g->addWidget(editLeft_, 0, 3);
    g->addWidget(new QLabel(Lang(QStringLiteral("Width")), box), 1, 0);
    g->addWidget(editWidth_, 1, 1);
    g->addWidget(new QLabel(Lang(QStringLiteral("Height")), box), 1, 2);
    g->addWidget(editHeight_, 1, 3);
    return box;
}

void TFormPropDialog::SetBounds(const QRect& r) {
    editTop_->setValue(r.top());
    editLeft_->setValue(r.left());
    editWidth_->setValue(r.width());
    editHeight_->setValue(r.height());
}

void TFormPropDialog::TakeBounds(TBoundsValues& v) const {
    // The braces follow the field order of TBoundsValues: Top, Left, Width, Height. Given a
    // dialog's derived values, the assignment replaces only this base part and leaves the other
    // fields alone.
    v = {editTop_->value(), editLeft_->value(), editWidth_->value(), editHeight_->value()};
}

// Prefers the geometry of the live control over the stored fields, and falls back to the fields
// when the element has no control.
QRect TFormPropDialog::ControlBounds() const {
    const TObjInfo& e = designer_.Model().Elements[index_];
    QWidget* c = designer_.ElementControl(index_);
    if (!c) return {e.Left, e.Top, e.Width, e.Height};
    // A BITBTN's stored top is computed from its on-screen top and from whether it sits directly
    // on the form panel, so the raw geometry must not be shown for it.
    QRect r = c->geometry();
    if (e.Type.toUpper() == u"BITBTN")
        r.moveTop(formdesign::BitBtnStoredTop(r.top(), c->parentWidget() == designer_.FormPanel()));
    return r;
}

// Appends one script tab per event. The event word serves as language key, object name suffix and
// the key for Script().
void TFormPropDialog::MakeScriptTabs(QTabWidget* tabs, const QStringList& events) {
    scriptTabs_ = tabs;
    // Taken before the loop, so that scripts_[i] belongs to tab firstScriptTab_ + i. With two tabs
    // present, the events OnActivate and OnClick get tabs 2 and 3. Inserting a tab before these
    // later, or calling this twice, would break that pairing.
    firstScriptTab_ = tabs->count();
    for (const QString& ev : events) {
        auto* pane = new TScriptPane(tabs);
        pane->setObjectName(QStringLiteral("Script") + ev);
        tabs->addTab(pane, Lang(ev));
        scripts_.append({ev, pane});
        connect(pane, &TScriptPane::TextChanged, this, [this] { MarkScriptTabs(); });
    }
}

// Runs after every text change in a script pane and refreshes all the script tabs. A script of
// nothing but white space counts as blank, and its empty QIcon removes an earlier mark.
void TFormPropDialog::MarkScriptTabs() {
    if (!scriptTabs_) return;
    QPixmap mark = ProgramIcon(kScriptMark, 16);
    if (mark.isNull()) {
        // A set without that picture: a small dot marks the tab.
        mark = QPixmap(16, 16);
        // A new QPixmap has undefined content, so it is cleared before drawing. The dot then spans
        // 4 to 12 in both directions, the middle of the 16 by 16 picture.
        mark.fill(Qt::transparent);
        QPainter p(&mark);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0, 128, 0));
        p.drawEllipse(QRectF(4, 4, 8, 8));
    }
    for (int i = 0; i < scripts_.size(); ++i)
        scriptTabs_->setTabIcon(firstScriptTab_ + i,
                                scripts_[i].second->Text().trimmed().isEmpty() ? QIcon() : QIcon(mark));
}

QWidget* TFormPropDialog::MakeButtons() {
    auto* row = new QWidget(this);
    auto* h = new QHBoxLayout(row);
    h->setContentsMargins(0, 0, 0, 0);
    h->addStretch(1);
    buttonOk_ = new QPushButton(QStringLiteral("Ok"), row);
    buttonOk_->setObjectName(QStringLiteral("RzBitBtn1"));
    // Push buttons in a QDialog are auto-default unless told otherwise, and Enter would press one.
    // It is turned off on both buttons because Enter is used for moving the focus.
    buttonOk_->setAutoDefault(false);
    buttonClose_ = new QPushButton(Lang(QStringLiteral("Close")), row);
    buttonClose_->setObjectName(QStringLiteral("BitBtnClose"));
    buttonClose_->setAutoDefault(false);
    h->addWidget(buttonOk_);
    h->addWidget(buttonClose_);
    connect(buttonOk_, &QPushButton::clicked, this, [this] { Apply(); });
    connect(buttonClose_, &QPushButton::clicked, this, &QDialog::reject);
    return row;
}

TFontChooser* TFormPropDialog::MakeFont(QWidget* parent) {
    font_ = Keyed(QStringLiteral("Font"), new TFontChooser(parent));
    font_->setObjectName(QStringLiteral("BitBtnSrift"));
    return font_;
}

TColorChooser* TFormPropDialog::MakeBackground(QWidget* parent) {
    background_ = Keyed(QStringLiteral("Background"), new TColorChooser(parent));
    background_->setObjectName(QStringLiteral("BitBtnFon"));
    return background_;
}

// The last step of a successful OK: drops the designer's selection, marks the form as modified and
// closes with the accepted result.
void TFormPropDialog::Finish() {
    designer_.DropSelection();
    designer_.SetModified();
    accept();
}

void TFormPropDialog::keyPressEvent(QKeyEvent* event) {
    // Ctrl+Enter presses OK.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && event->modifiers() == Qt::ControlModifier) {
        // With OK disabled the key is still swallowed, so it does not reach QDialog's own
        // handling.
        if (buttonOk_->isEnabled()) Apply();
        return;
    }
    // Enter moves to the next control on the dialog's first tabs; a script editor or the values box takes it as
    // a new line before it comes here.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && event->modifiers() == Qt::NoModifier) {
        // The focused widget is examined because a multi-line editor must keep Enter for itself;
        // EnterMovesFocus() then decides by dialog and tab. In the input dialog, for example, tab
        // 2 still moves the focus and tab 3 passes the key on to QDialog.
        QWidget* f = focusWidget();
        const bool lines = qobject_cast<QPlainTextEdit*>(f) || qobject_cast<QTextEdit*>(f);
        if (EnterMovesFocus(dialog_, pages_ ? pages_->currentIndex() : 0, lines)) {
            focusNextChild();
            return;
        }
    }
    QDialog::keyPressEvent(event);
}

// ---- for tests

QVariant TFormPropDialog::FieldValue(const QString& key) const {
    QWidget* field = fields_.value(key);
    if (auto* edit = qobject_cast<QLineEdit*>(field)) return edit->text();
    if (auto* label = qobject_cast<QLabel*>(field)) return label->text();
    if (auto* lines = qobject_cast<QPlainTextEdit*>(field)) return lines->toPlainText();
    if (auto* combo = qobject_cast<QComboBox*>(field)) return combo->currentIndex();
    if (auto* spin = qobject_cast<QSpinBox*>(field)) return spin->value();
    if (auto* button = qobject_cast<QAbstractButton*>(field)) return button->isChecked();
    if (auto* icon = qobject_cast<TIconCombo*>(field)) return icon->Index();
    return {};
}

// A QString selects a combo entry by its text, any other value by index; a text that a fixed list
// lacks leaves the choice unchanged. Buttons are checked, not clicked, so handlers of clicked do
// not run; Press() is for that.
void TFormPropDialog::SetFieldValue(const QString& key, const QVariant& value) {
    QWidget* field = fields_.value(key);
    if (auto* edit = qobject_cast<QLineEdit*>(field)) {
        edit->setText(value.toString());
    } else if (auto* lines = qobject_cast<QPlainTextEdit*>(field)) {
        lines->setPlainText(value.toString());
    } else if (auto* combo = qobject_cast<QComboBox*>(field)) {
        if (value.typeId() == QMetaType::QString) combo->setCurrentText(value.toString());
        else combo->setCurrentIndex(value.toInt());
    } else if (auto* spin = qobject_cast<QSpinBox*>(field)) {
        spin->setValue(value.toInt());
    } else if (auto* button = qobject_cast<QAbstractButton*>(field)) {
        button->setChecked(value.toBool());
    } else if (auto* icon = qobject_cast<TIconCombo*>(field)) {
        icon->SetIndex(value.toInt());
    }
}

// For a combo this is the chosen entry's text, where FieldValue() would give its index.
QString TFormPropDialog::FieldText(const QString& key) const {
    if (auto* combo = Field<QComboBox>(key)) return combo->currentText();
    return FieldValue(key).toString();
}

int TFormPropDialog::FieldChoices(const QString& key) const {
    auto* combo = Field<QComboBox>(key);
    return combo ? combo->count() : 0;
}

// Walks from the field up to the dialog and looks for an explicitly hidden widget. isHidden() is
// used instead of isVisible(), so the answer also holds before the dialog is shown. Whether the
// field's tab is offered is a separate question, answered by PageShown().
bool TFormPropDialog::FieldShown(const QString& key) const {
    QWidget* field = fields_.value(key);
    if (!field) return false;
    // A tab that is not up hides its page: the page itself does not count.
    for (QWidget* w = field; w && w != this; w = w->parentWidget())
        if (w->isHidden() && !qobject_cast<QStackedWidget*>(w->parentWidget())) return false;
    return true;
}

bool TFormPropDialog::FieldEnabled(const QString& key) const {
    QWidget* field = fields_.value(key);
    return field && field->isEnabled();
}

// Brings up the page that holds the field before focusing it, since a widget on a page that is not
// up cannot receive the focus.
void TFormPropDialog::FocusField(const QString& key) {
    QWidget* field = fields_.value(key);
    if (!field) return;
    // QTabWidget keeps its pages in an inner stacked widget, so the tab widget is the grandparent
    // of a page. The walk goes up to the dialog and would therefore also switch outer tab widgets
    // around a nested one.
    for (QWidget* w = field; w && w != this; w = w->parentWidget())
        if (auto* tabs = qobject_cast<QTabWidget*>(w->parentWidget() ? w->parentWidget()->parentWidget() : nullptr))
            tabs->setCurrentWidget(w);
    field->setFocus();
}

// click() behaves like the user's click: a disabled button ignores it.
void TFormPropDialog::Press(const QString& key) {
    if (auto* button = Field<QAbstractButton>(key)) button->click();
}

void TFormPropDialog::PressClose() { buttonClose_->click(); }
bool TFormPropDialog::OkEnabled() const { return buttonOk_->isEnabled(); }
// Hidden tabs are counted as well, so page numbers stay the same whichever tabs are shown.
int TFormPropDialog::PageCount() const { return pages_ ? pages_->count() : 0; }
int TFormPropDialog::CurrentPage() const { return pages_ ? pages_->currentIndex() : -1; }

void TFormPropDialog::ShowPage(int page) {
    if (pages_) pages_->setCurrentIndex(page);
}

bool TFormPropDialog::PageShown(int page) const { return pages_ && pages_->isTabVisible(page); }
bool TFormPropDialog::PageEnabled(int page) const { return pages_ && pages_->isTabEnabled(page); }

// Replaces the chooser's picking function with one that applies change and reports true, then
// starts the choice. The function holds its own copy of change, as it stays installed after this
// call returns.
void TFormPropDialog::PickFont(const std::function<void(QFont&)>& change) {
    font_->PickFont = [change](QFont& f) {
        change(f);
        return true;
    };
    font_->Choose();
}

// Works as PickFont() does, with a fixed colour as the answer.
void TFormPropDialog::PickBackground(const QColor& color) {
    background_->PickColor = [color](QColor& c) {
        c = color;
        return true;
    };
    background_->Choose();
}

void TFormPropDialog::ClearIcon() {
    if (auto* icon = Field<TIconCombo>(QStringLiteral("Image"))) icon->ClearButton()->click();
}

// ---- plugging in

namespace designers {

// Keeps at most one dialog per number and designer by looking for an existing child first. This
// relies on each dialog having the object name "FormAdminObj" plus its number and being a direct
// child of the designer. Returns nullptr for a number outside 1 to 4.
TFormPropDialog* FormPropertyDialog(TFormAdminForm& designer, int dialog) {
    const QString name = QStringLiteral("FormAdminObj") + QString::number(dialog);
    if (auto* d = designer.findChild<TFormPropDialog*>(name, Qt::FindDirectChildrenOnly)) return d;
    switch (dialog) {
    case 1: return new TFormAdminObj1(designer, &designer);
    case 2: return new TFormAdminObj2(designer, &designer);
    case 3: return new TFormAdminObj3(designer, &designer);
    case 4: return new TFormAdminObj4(designer, &designer);
    default: return nullptr;
    }
}

// Only looks and creates nothing. If several dialogs are visible, the one with the lowest number
// is returned.
TFormPropDialog* ShownFormPropertyDialog(const TFormAdminForm& designer) {
    for (int dialog = 1; dialog <= 4; ++dialog) {
        const QString name = QStringLiteral("FormAdminObj") + QString::number(dialog);
        auto* d = designer.findChild<TFormPropDialog*>(name, Qt::FindDirectChildrenOnly);
        if (d && d->isVisible()) return d;
    }
    return nullptr;
}

// Must run before a designer opens properties through this opener. Execute() is called on the
// concrete class, so a new dialog needs a branch here as well as a case in FormPropertyDialog().
// An unknown number gives a null dialog, all the casts fail and nothing opens.
void InstallFormPropertyDialogs() {
    TFormAdminForm::SetFormPropertyOpener([](TFormAdminForm& designer, int dialog, int index, QWidget*) {
        TFormPropDialog* d = FormPropertyDialog(designer, dialog);
        if (auto* d1 = qobject_cast<TFormAdminObj1*>(d)) d1->Execute(index);
        else if (auto* d2 = qobject_cast<TFormAdminObj2*>(d)) d2->Execute(index);
        else if (auto* d3 = qobject_cast<TFormAdminObj3*>(d)) d3->Execute(index);
        else if (auto* d4 = qobject_cast<TFormAdminObj4*>(d)) d4->Execute(index);
    });
}

}  // namespace designers

// The property dialog of a launcher window: the selected label's or the window's caption, hint, icon, icon size,
// angle, position, size and font, each applied as it changes.
#include "windows/launcher_window.h"

#include "common/lang.h"
#include "shell/caption_list.h"
#include "shell/field_access.h"
#include "windows/designer_widgets.h"

#include <QComboBox>
#include <QFontDialog>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMap>
#include <QMdiSubWindow>
#include <QSpinBox>
#include <QToolButton>
#include <QVBoxLayout>

// Builds the fields and connects each to an Apply method that writes to the selected control at
// once; there is no OK or Cancel step. The dialog is not modal, so another label can be selected
// while it is open, and Init then refills it.
TFormAdminObjIW::TFormAdminObjIW(TFormInterfaceWindow& window) : QDialog(&window, Qt::Tool), window_(window) {
    setObjectName(QStringLiteral("FormAdminObjIW"));
    setWindowTitle(Lang("Properties"));
    setModal(false);
    // The caption editor and the font dialog are held as callables and tested before use, so
    // another function can take their place.
    EditCaptionList = [](const QString& list, const QString& title, QString& result) {
        return TFormCaptionList::Execute(list, title, result);
    };
    ChooseFont = [this](QFont& font) {
        bool ok = false;
        const QFont chosen = QFontDialog::getFont(&ok, font, this);
        // The font is changed only when the dialog was accepted; after a cancel the caller's font
        // stays as passed in.
        if (ok) font = chosen;
        return ok;
    };

    auto* layout = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    form->setLabelAlignment(Qt::AlignRight | Qt::AlignVCenter);
    layout->addLayout(form);

    EditObject = new QLineEdit(this);
    EditObject->setReadOnly(true);
    form->addRow(Lang("Object"), EditObject);

    auto* captionRow = new QHBoxLayout;
    EditCaption = new QLineEdit(this);
    ButtonCaptionList = new QToolButton(this);
    ButtonCaptionList->setText(QStringLiteral("..."));
    captionRow->addWidget(EditCaption, 1);
    captionRow->addWidget(ButtonCaptionList);
    form->addRow(Lang("Caption"), captionRow);

    EditHint = new QLineEdit(this);
    form->addRow(Lang("Prompt"), EditHint);

    IconChoice = new TIconCombo(this);
    ComboIcon = IconChoice->Combo();
    ButtonClearIcon = IconChoice->ClearButton();
    form->addRow(Lang("Icon"), IconChoice);

    ComboIconSize = new QComboBox(this);
    // The empty choice stands for the window's icon size on a label and has no effect on the
    // window itself.
    ComboIconSize->addItems({QString(), QStringLiteral("16"), QStringLiteral("24"), QStringLiteral("32")});
    form->addRow(Lang("IconSize"), ComboIconSize);

    ComboAngle = new QComboBox(this);
    ComboAngle->setEditable(true);
    for (int a = 45; a < 360; a += 45) ComboAngle->addItem(QString::number(a));
    // The range is wide on purpose: a line edit does not signal the end of editing for text its
    // validator rejects, so 400 has to be acceptable to reach ApplyAngle, which turns it into 0.
    ComboAngle->setValidator(new QIntValidator(-100000, 100000, ComboAngle));
    form->addRow(Lang("AngleText0_359"), ComboAngle);

    auto* coords = new QGroupBox(Lang("CoordDimen"), this);
    auto* grid = new QFormLayout(coords);
    // Positions may be negative down to -2000, sizes start at 50. A spin box clamps whatever is
    // set to its range.
    const auto spin = [this](int low) {
        auto* s = new QSpinBox(this);
        s->setRange(low, 20000);
        return s;
    };
    SpinTop = spin(-2000);
    SpinLeft = spin(-2000);
    SpinWidth = spin(50);
    SpinHeight = spin(50);
    grid->addRow(Lang("Top"), SpinTop);
    grid->addRow(Lang("Left"), SpinLeft);
    grid->addRow(Lang("Width"), SpinWidth);
    grid->addRow(Lang("Height"), SpinHeight);
    layout->addWidget(coords);

    ButtonFont = new QToolButton(this);
    ButtonFont->setText(Lang("Font") + QStringLiteral("..."));
    ButtonFont->setToolButtonStyle(Qt::ToolButtonTextOnly);
    layout->addWidget(ButtonFont);
    layout->addStretch(1);

    // The signal also comes when a field is merely left, without any edit, so the methods behind
    // the text fields compare old and new values before marking the window as changed.
    connect(EditCaption, &QLineEdit::editingFinished, this, &TFormAdminObjIW::ApplyCaption);
    connect(ButtonCaptionList, &QToolButton::clicked, this, [this] {
        QString result;
        if (EditCaptionList && EditCaptionList(EditCaption->text(), control_ ? control_->objectName() : QString(), result)) {
            // The editor ends every line with a line feed; the last one is no line of the label.
            while (result.endsWith(QLatin1Char('\n')) || result.endsWith(QLatin1Char('\r'))) result.chop(1);
            EditCaption->setText(result);
            // Setting the text from code does not signal the end of editing, so the new caption
            // has to be applied here.
            ApplyCaption();
        }
    });
    connect(EditHint, &QLineEdit::editingFinished, this, &TFormAdminObjIW::ApplyHint);
    connect(IconChoice, &TIconCombo::IndexChanged, this, &TFormAdminObjIW::ApplyIcon);
    connect(ComboIconSize, &QComboBox::currentIndexChanged, this, &TFormAdminObjIW::ApplyIconSize);
    // A picked angle arrives by the first signal and a typed one by the second. One change can
    // raise both; the comparison in ApplyAngle ignores the repeat.
    connect(ComboAngle, &QComboBox::activated, this, &TFormAdminObjIW::ApplyAngle);
    connect(ComboAngle->lineEdit(), &QLineEdit::editingFinished, this, &TFormAdminObjIW::ApplyAngle);
    connect(SpinTop, &QSpinBox::valueChanged, this, &TFormAdminObjIW::ApplyPosition);
    connect(SpinLeft, &QSpinBox::valueChanged, this, &TFormAdminObjIW::ApplyPosition);
    connect(SpinWidth, &QSpinBox::valueChanged, this, &TFormAdminObjIW::ApplySize);
    connect(SpinHeight, &QSpinBox::valueChanged, this, &TFormAdminObjIW::ApplySize);
    connect(ButtonFont, &QToolButton::clicked, this, &TFormAdminObjIW::ApplyFont);
    setMinimumWidth(300);
}

// The kind depends only on the start of the object name: "Action7" is an action, "Label7" a text
// label. Any other name, and a null control, counts as the window, so label names must keep these
// prefixes.
QString TFormAdminObjIW::ObjectKind() const {
    const QString name = control_ ? control_->objectName() : QString();
    if (name.startsWith(QLatin1String("Action"))) return QStringLiteral("Action");
    if (name.startsWith(QLatin1String("Label"))) return QStringLiteral("Label");
    return QStringLiteral("Form");
}

void TFormAdminObjIW::Execute(QWidget* control, int windowIconSize) {
    windowIconSize_ = windowIconSize;
    Init(control, QStringLiteral("Click"));
    // Only a hidden dialog is placed; when it is already open it stays where the user moved it and
    // just shows the new control.
    if (!isVisible()) {
        // Beside the launcher window, on the right.
        const QRect g = window_.frameGeometry();
        const QPoint at = window_.mapToGlobal(QPoint(window_.width() + 8, 0));
        // Moves up by the height of the frame so the tops line up: with a frame of 430 around a
        // window of 400 at y 200 the dialog goes to 170, but not above the screen's top edge.
        move(at.x(), std::max(0, at.y() - (g.height() - window_.height())));
        show();
    }
    raise();
}

void TFormAdminObjIW::Init(QWidget* control, const QString& how) {
    control_ = control;
    // "Move" refreshes only position and size, for a control that was dragged or resized itself;
    // any other word refills every field and sets which are enabled.
    if (how.compare(QLatin1String("Move"), Qt::CaseInsensitive) != 0) {
        InitForm();
        return;
    }
    filling_ = true;
    if (control_ == &window_) {
        // The window reports its stored size, the same value ApplySize writes, and not its current
        // width and height.
        const QSize s = window_.StoredSize();
        SpinWidth->setValue(s.width());
        SpinHeight->setValue(s.height());
    } else if (control_) {
        SpinTop->setValue(control_->y());
        SpinLeft->setValue(control_->x());
        SpinWidth->setValue(control_->width());
        SpinHeight->setValue(control_->height());
    }
    filling_ = false;
}

void TFormAdminObjIW::InitForm() {
    // Spin boxes and combos signal changes made from code too. Without this flag, setting Top
    // would already move the new label to the Left value of the previous one, and filling the
    // fields would mark the window as changed.
    filling_ = true;
    const QString kind = ObjectKind();
    const bool isWindow = kind == u"Form";
    const bool isAction = kind == u"Action";
    auto* label = qobject_cast<TLauncherLabel*>(control_.data());
    ButtonCaptionList->setEnabled(!isWindow);
    ComboIcon->setEnabled(!isWindow ? isAction : true);
    ButtonClearIcon->setEnabled(ComboIcon->isEnabled());
    ComboIconSize->setEnabled(isWindow || isAction);
    ComboAngle->setEnabled(!isWindow);
    SpinTop->setEnabled(!isWindow);
    SpinLeft->setEnabled(!isWindow);
    // Inside an MDI area the surrounding frame is what gets maximised, so its state is asked
    // first.
    auto* frame = qobject_cast<QMdiSubWindow*>(window_.parentWidget());
    const bool maximised = frame ? frame->isMaximized() : window_.isMaximized();
    // A label's size follows from its content and is only displayed; the window's can be edited
    // unless it is maximised.
    SpinWidth->setEnabled(isWindow && !maximised);
    SpinHeight->setEnabled(isWindow && !maximised);
    // Only text and command labels keep a hint of their own; a bound entry's hint is its row's comment.
    bool ownHint = false;
    if (isWindow) {
        EditObject->setText(QStringLiteral("Form"));
        EditCaption->setText(window_.windowTitle());
        EditHint->setText(window_.toolTip());
        IconChoice->SetIndex(window_.IconIndex());
        ComboIconSize->setCurrentText(QString::number(window_.IconSize()));
        ComboAngle->setCurrentText(QString());
        const QSize s = window_.StoredSize();
        SpinWidth->setValue(s.width());
        SpinHeight->setValue(s.height());
    } else if (label) {
        bool report = false;
        // Tag is the label's index in the list of shown items. A label with an index outside it
        // has no item behind it and keeps its own hint.
        if (label->Tag >= 0 && label->Tag < window_.Items().Shown.size()) {
            const TInfoItems& it = window_.Items().Shown[label->Tag];
            report = it.Table == u"reports";
            ownHint = !it.Bound || it.Table == u"system";
        } else {
            ownHint = true;
        }
        if (isAction) EditObject->setText(report ? Lang("Report") : QStringLiteral("Admin"));
        else EditObject->setText(Lang("Text"));
        EditCaption->setText(label->Text());
        EditHint->setText(label->Hint());
        IconChoice->SetIndex(isAction ? label->ImageIndex() : -1);
        // An empty size means "as the window": in a window of 16 a label of 24 shows "24" and one
        // of 16 shows nothing. ApplyIconSize reads the empty text the same way.
        ComboIconSize->setCurrentText(isAction && label->ImageListSize() != windowIconSize_
                                          ? QString::number(label->ImageListSize())
                                          : QString());
        ComboAngle->setCurrentText(QString::number(label->Angle()));
        SpinTop->setValue(label->y());
        SpinLeft->setValue(label->x());
        SpinWidth->setValue(label->width());
        SpinHeight->setValue(label->height());
    }
    EditHint->setReadOnly(!ownHint);
    filling_ = false;
}

// Each Apply method ends here after a change. "Move" is used so the text fields being edited are
// not rewritten, and Init blocks the signals of the spin boxes, so setting them does not lead back
// into ApplyPosition.
void TFormAdminObjIW::Changed() {
    if (filling_) return;
    window_.SetChanged(true);
    // A label sizes itself to what changed: its size fields follow.
    if (control_ && control_ != &window_) Init(control_, QStringLiteral("Move"));
}

void TFormAdminObjIW::ApplyCaption() {
    if (filling_ || !control_) return;
    if (control_ == &window_) {
        if (window_.windowTitle() == EditCaption->text()) return;
        window_.setWindowTitle(EditCaption->text());
    } else if (auto* label = qobject_cast<TLauncherLabel*>(control_.data())) {
        if (label->Text() == EditCaption->text()) return;
        label->SetText(EditCaption->text());
        label->AdjustToContent();
    }
    Changed();
}

void TFormAdminObjIW::ApplyHint() {
    // A read-only hint belongs to the bound row, so it must not be written to the label. The
    // window itself is no label and leaves at the next test.
    if (filling_ || !control_ || EditHint->isReadOnly()) return;
    auto* label = qobject_cast<TLauncherLabel*>(control_.data());
    if (!label || label->Hint() == EditHint->text()) return;
    label->SetHint(EditHint->text());
    Changed();
}

void TFormAdminObjIW::ApplyIcon() {
    if (filling_ || !control_) return;
    const int index = IconChoice->Index();
    if (control_ == &window_) {
        window_.SetIconIndex(index);
    } else if (auto* label = qobject_cast<TLauncherLabel*>(control_.data()); label && label->HotTrack()) {
        label->SetImage(label->ImageListSize() > 0 ? label->ImageListSize() : windowIconSize_, index);
        label->AdjustToContent();
    }
    Changed();
}

void TFormAdminObjIW::ApplyIconSize() {
    if (filling_ || !control_) return;
    const int size = ComboIconSize->currentText().toInt();
    if (control_ == &window_) {
        // The window needs a real size, so the empty choice (read as 0) is ignored for it.
        if (size <= 0) return;
        // Kept up to date because later label fills compare with it and an empty label size falls
        // back to it.
        windowIconSize_ = size;
        window_.ReInitActions(size);
    } else if (auto* label = qobject_cast<TLauncherLabel*>(control_.data()); label && label->HotTrack()) {
        label->SetImage(size > 0 ? size : windowIconSize_, label->ImageIndex());
        label->AdjustToContent();
    }
    Changed();
}

void TFormAdminObjIW::ApplyAngle() {
    if (filling_ || !control_) return;
    auto* label = qobject_cast<TLauncherLabel*>(control_.data());
    if (!label) return;
    int angle = ComboAngle->currentText().toInt();
    // Values outside 0 to 359 become 0 and are not wrapped: 400 and -45 both give 0.
    if (angle >= 360 || angle < 0) angle = 0;
    filling_ = true;
    // The corrected text is written back before the comparison below, so a typed 400 on an
    // unrotated label shows 0 again without marking the window as changed.
    ComboAngle->setCurrentText(QString::number(angle));
    filling_ = false;
    if (label->Angle() == angle) return;
    label->SetAngle(angle);
    // SetAngle only repaints; the turned text needs a box of another size.
    label->AdjustToContent();
    Changed();
}

void TFormAdminObjIW::ApplyPosition() {
    if (filling_ || !control_ || control_ == &window_) return;
    // Uses both fields whichever one changed, so both have to hold the label's current place,
    // which Init ensures.
    control_->move(SpinLeft->value(), SpinTop->value());
    Changed();
}

void TFormAdminObjIW::ApplySize() {
    // Labels are left out because AdjustToContent sets their size.
    if (filling_ || control_ != &window_) return;
    window_.SetStoredSize(QSize(SpinWidth->value(), SpinHeight->value()));
    Changed();
}

void TFormAdminObjIW::ApplyFont() {
    if (!control_ || !ChooseFont) return;
    QFont f = control_->font();
    if (!ChooseFont(f)) return;
    if (control_ == &window_) {
        // Qt passes the window's font on to labels that have none of their own, and these resize
        // in their changeEvent. SetOwnFont records only family and point size, so bold or italic
        // is not handed to it.
        window_.setFont(f);
        window_.SetOwnFont(f.family(), f.pointSize());
    } else if (auto* label = qobject_cast<TLauncherLabel*>(control_.data())) {
        label->setFont(f);
        label->AdjustToContent();
    }
    Changed();
}

QWidget* TFormAdminObjIW::Field(const QString& key) const {
    const QMap<QString, QWidget*> fields{
        {QStringLiteral("Object"), EditObject},      {QStringLiteral("Caption"), EditCaption},
        {QStringLiteral("Hint"), EditHint},          {QStringLiteral("Icon"), ComboIcon},
        {QStringLiteral("IconSize"), ComboIconSize}, {QStringLiteral("Angle"), ComboAngle},
        {QStringLiteral("Top"), SpinTop},            {QStringLiteral("Left"), SpinLeft},
        {QStringLiteral("Width"), SpinWidth},        {QStringLiteral("Height"), SpinHeight}};
    // An unknown key gives null, which FieldEnabled and FieldReadOnly answer with false.
    return fields.value(key);
}

QString TFormAdminObjIW::FieldText(const QString& key) const {
    QWidget* field = Field(key);
    if (auto* combo = qobject_cast<QComboBox*>(field)) return combo->currentText();
    return FieldValueOf(field).toString();
}

void TFormAdminObjIW::TypeField(const QString& key, const QString& text) {
    QWidget* field = Field(key);
    if (auto* combo = qobject_cast<QComboBox*>(field)) {
        // A choice by its text; the angle's own text is typed and its field left.
        combo->setCurrentText(text);
        // Text set from code does not end the editing by itself, so the signal is raised by hand
        // and ApplyAngle runs as after typing. The other combos act on their index change alone.
        if (combo->isEditable()) emit combo->lineEdit()->editingFinished();
        return;
    }
    SetFieldValueOf(field, text);
    if (auto* edit = qobject_cast<QLineEdit*>(field)) emit edit->editingFinished();
}

bool TFormAdminObjIW::FieldEnabled(const QString& key) const {
    const QWidget* field = Field(key);
    return field && field->isEnabled();
}

bool TFormAdminObjIW::FieldReadOnly(const QString& key) const {
    const auto* edit = qobject_cast<const QLineEdit*>(Field(key));
    return edit && edit->isReadOnly();
}

void TFormAdminObjIW::ClickFont() { ButtonFont->click(); }

void TFormAdminObjIW::keyPressEvent(QKeyEvent* event) {
    // Enter on the numeric keypad carries the keypad modifier, which would fail the comparisons
    // below if it stayed in.
    const Qt::KeyboardModifiers mods = event->modifiers() & ~Qt::KeypadModifier;
    if (event->key() == Qt::Key_Escape && mods == Qt::NoModifier) {
        // Hiding keeps the dialog and its fields; the next Execute refills them and places it
        // beside the window again.
        hide();
        return;
    }
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && mods == Qt::NoModifier) {
        // Enter moves on to the next field instead of pressing a default button, as QDialog would
        // do.
        focusNextChild();
        return;
    }
    QDialog::keyPressEvent(event);
}

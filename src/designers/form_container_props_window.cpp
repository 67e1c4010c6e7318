/*
 * Edits a form, a sheet or a panel in one dialog, whose rows are shown, hidden or locked by the
 * type: FORM, LIST or PANEL. Execute fills the controls, taking a form's name, caption and alias
 * from the designer's model and the others' from the element. Apply splits the same way: a form is
 * written to the model and rebuilt, while a sheet or panel goes through Commit. Sheet order, font
 * and background take effect at once, without Apply.
 */
#include "designers/form_container_props_window.h"

#include "designers/form_designer_window.h"
#include "windows/designer_widgets.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QToolButton>
#include <QVBoxLayout>

using namespace formprops;

TFormAdminObj1::TFormAdminObj1(TFormAdminForm& designer, QWidget* parent) : TFormPropDialog(designer, 1, parent) {
    setObjectName(QStringLiteral("FormAdminObj1"));
    auto* form = new QFormLayout;
    editObj_ = Keyed(QStringLiteral("Kind"), Line(this, QStringLiteral("EditObj")));
    editObj_->setReadOnly(true);
    form->addRow(Lang(QStringLiteral("Object")), editObj_);
    form->addRow(Lang(QStringLiteral("Name")), MakeNameRow(this));
    editCaption_ = Keyed(QStringLiteral("Caption"), Line(this, QStringLiteral("EditCaption")));
    form->addRow(Lang(QStringLiteral("Caption")), editCaption_);
    auto* hintRow = new QWidget(this);
    auto* hv = new QVBoxLayout(hintRow);
    hv->setContentsMargins(0, 0, 0, 0);
    hv->setSpacing(1);
    auto* hh = new QHBoxLayout;
    // One line serves two values: the alias for a form and the hint for a sheet or panel. Execute
    // switches the label to match.
    editHint_ = Keyed(QStringLiteral("Hint"), Line(hintRow, QStringLiteral("EditHint")));
    buttonEditAlias_ = Keyed(QStringLiteral("ButtonEditAlias"), new QToolButton(hintRow));
    buttonEditAlias_->setObjectName(QStringLiteral("ButtonEditAlias"));
    buttonEditAlias_->setText(QStringLiteral("..."));
    buttonEditAlias_->setToolTip(Lang(QStringLiteral("Edit")));
    hh->addWidget(editHint_, 1);
    hh->addWidget(buttonEditAlias_);
    hv->addLayout(hh);
    hintError_ = Keyed(QStringLiteral("HintError"), new QLabel(hintRow));
    hintError_->setObjectName(QStringLiteral("HintError"));
    hintError_->setStyleSheet(QStringLiteral("color: #b00000"));
    hintError_->hide();
    hv->addWidget(hintError_);
    labelHint_ = new QLabel(Lang(QStringLiteral("Prompt")), this);
    form->addRow(labelHint_, hintRow);
    cbTabs_ = Keyed(QStringLiteral("Tabs"), Check(this, QStringLiteral("cbTabs"),
                                                  Lang(QStringLiteral("OneTabHide"), QStringLiteral("Скрыть закладку, если она одна"))));
    form->addRow(QString(), cbTabs_);
    icon_ = Keyed(QStringLiteral("Image"), new TIconCombo(this));
    icon_->setObjectName(QStringLiteral("RzImageComboBoxIco"));
    form->addRow(Lang(QStringLiteral("Icon")), icon_);
    // The range 0 to 0 only holds the place; Execute sets the real one from the number of sheets.
    spinnerOrder_ = Keyed(QStringLiteral("Order"), Spin(this, QStringLiteral("RzSpinnerOrder"), 0, 0));
    form->addRow(Lang(QStringLiteral("NumberOrd"), QStringLiteral("Порядковый номер")), spinnerOrder_);
    groupBoxCoord_ = MakeBounds(this);
    MakeFont(this);
    MakeBackground(this);
    auto* look = new QHBoxLayout;
    look->addWidget(new QLabel(Lang(QStringLiteral("Font")), this));
    look->addWidget(font_);
    look->addWidget(new QLabel(Lang(QStringLiteral("Background")), this));
    look->addWidget(background_);
    look->addStretch(1);
    auto* v = new QVBoxLayout(this);
    // Must stay the first item of the outer layout: Execute fetches it with itemAt(0) and casts it
    // to QFormLayout unchecked.
    v->addLayout(form);
    v->addWidget(groupBoxCoord_);
    v->addLayout(look);
    v->addWidget(MakeButtons());

    // Execute locks a form's alias line; this button unlocks it, so that the alias is not changed
    // by accident.
    connect(buttonEditAlias_, &QToolButton::clicked, this, [this] {
        editHint_->setEnabled(true);
        editHint_->setFocus();
    });
    // Any edit makes the message about a taken alias out of date, and the length has to be judged
    // again.
    connect(editHint_, &QLineEdit::textChanged, this, [this] {
        hintError_->hide();
        UpdateOk();
    });
    connect(spinnerOrder_, &QSpinBox::valueChanged, this, [this](int to) {
        // Execute's setRange and setValue emit valueChanged too; without this check, opening the
        // dialog could move a sheet.
        if (loading_) return;
        // Looked up at each change, since every move gives the sheet a new tab position. A
        // negative result means the element has no tab, and nothing is moved.
        const int from = designer_.SheetTabOf(index_);
        if (from >= 0) designer_.MoveSheet(from, to);
    });
    connect(icon_, &TIconCombo::IndexChanged, this, [this](int) {});
    connect(font_, &TFontChooser::FontChanged, this, [this] { AtOnce([this](TObjInfo& e) { SetFont(e, font_->Look()); }); });
    connect(background_, &TColorChooser::ColorChanged, this,
            [this](int color) { AtOnce([color](TObjInfo& e) { e.Color = color; }); });
}

// Loads the element at this index, sets up the rows for its type and shows the dialog.
void TFormAdminObj1::Execute(int index) {
    loading_ = true;
    index_ = index;
    TObjInfo& e = Element();
    e.Type = e.Type.toUpper();
    const bool isForm = e.Type == u"FORM";
    const bool isSheet = e.Type == u"LIST";
    const bool isPanel = e.Type == u"PANEL";
    const auto& m = designer_.Model();
    editObj_->setText(ContainerKindCaption(e.Type));
    // A form's name is kept in the model and not taken from its element; only a form's name line
    // is open for typing.
    oldName_ = isForm ? m.FormName : e.Name;
    editName_->setText(oldName_);
    editName_->setEnabled(isForm);
    buttonEdit_->setVisible(false);
    nameError_->hide();
    editCaption_->setText(isForm ? m.FormCaption : e.Caption);
    labelHint_->setText(Lang(isForm ? QStringLiteral("Identifier") : QStringLiteral("Prompt")));
    editHint_->setText(isForm ? m.NewAlias : e.Hint);
    editHint_->setEnabled(!isForm);
    buttonEditAlias_->setVisible(isForm);
    hintError_->hide();
    auto* rows = static_cast<QFormLayout*>(static_cast<QBoxLayout*>(layout())->itemAt(0)->layout());
    // setRowVisible hides the label together with its field, which hiding the widget alone would
    // not do.
    rows->setRowVisible(cbTabs_, isForm);
    cbTabs_->setChecked(e.Tabs);
    rows->setRowVisible(icon_, isSheet);
    icon_->SetIndex(e.Image);
    rows->setRowVisible(spinnerOrder_, isSheet);
    // Positions count from 0, so three sheets give 0 to 2, and no sheets give 0 to 0 instead of a
    // maximum of -1. The range must be set before the value: with the old range 0 to 0, a position
    // of 2 would be cut to 0.
    spinnerOrder_->setRange(0, std::max(designer_.SheetCount() - 1, 0));
    spinnerOrder_->setValue(std::max(designer_.SheetTabOf(index), 0));
    groupBoxCoord_->setVisible(isPanel);
    SetBounds(ControlBounds());
    font_->setEnabled(!isSheet);
    font_->SetLook(FontOf(e));
    // The form's entry has no colour: only a Panel's background can be set.
    background_->setEnabled(isPanel);
    background_->SetColor(e.Color);
    // Called explicitly because textChanged stays silent when the new text equals the old one, as
    // when two elements share a hint, and OK would keep the state of the previous element.
    UpdateOk();
    loading_ = false;
    // The rows shown differ by type, so the size is fitted again at each opening.
    adjustSize();
    show();
    raise();
}

// Only a form can have OK disabled, for too short an alias. The test of index_ comes first because
// before the first Execute there is no element to ask.
void TFormAdminObj1::UpdateOk() {
    const bool isForm = index_ >= 0 && Element().Type == u"FORM";
    buttonOk_->setEnabled(!isForm || AliasLongEnough(editHint_->text()));
}

bool TFormAdminObj1::Apply() {
    if (ElementGone()) return false;
    TObjInfo& e = Element();
    auto& m = designer_.Model();
    if (e.Type == u"FORM") {
        // Checked here as well as in UpdateOk, since Apply is public and can be called without the
        // OK button. All checks precede the first write, so a refusal leaves the model and the
        // element unchanged.
        if (!AliasLongEnough(editHint_->text())) return false;
        if (AliasTakenByOtherForm(designer_.Dm(), m.Table(), editHint_->text(), m.Alias())) {
            hintError_->setText(Lang(QStringLiteral("RepeatNameID!!!"), QStringLiteral("Такое имя уже есть на форме")));
            hintError_->show();
            editHint_->setFocus();
            return false;
        }
    } else if (e.Type == u"PANEL" && !CheckName()) {
        // A sheet passes without the name check, as Commit below is given its existing name.
        return false;
    }
    TContainerValues v;
    v.Name = editName_->text();
    v.Caption = editCaption_->text();
    v.Hint = editHint_->text();
    v.Tabs = cbTabs_->isChecked();
    v.Image = icon_->Index();
    TakeBounds(v);
    if (e.Type == u"FORM") {
        // The form's name, caption and alias go to the model; its element takes only Tabs and the
        // caption. This branch does not use Commit, so it rebuilds the element and finishes by
        // itself.
        m.FormName = v.Name.trimmed();
        m.FormCaption = v.Caption;
        m.NewAlias = v.Hint.trimmed();
        e.Tabs = v.Tabs;
        e.Caption = v.Caption;
        designer_.RebuildElement(index_);
        Finish();
    } else {
        Commit(e.Type == u"PANEL" ? v.Name.trimmed() : e.Name, [&v](TObjInfo& el) { ApplyContainer(v, el); });
    }
    return true;
}

// ---- inputs

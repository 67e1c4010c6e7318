/*
 * Edits a button, a picture or a rich text in one dialog, which shows either the button panel or
 * the picture panel by the element's type. Execute copies the element's values into the controls,
 * and Apply starts from the element's current values, overwrites them with what the controls hold
 * and commits the result. Font, background and the clearing of the icon do not wait for Apply but
 * change the element at once. Execute has to come before Apply, as it sets index_, the element
 * being edited.
 */
#include "designers/form_button_props_window.h"

#include "designers/form_designer_window.h"
#include "windows/designer_widgets.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

using namespace formprops;

TFormAdminObj4::TFormAdminObj4(TFormAdminForm& designer, QWidget* parent) : TFormPropDialog(designer, 4, parent) {
    setObjectName(QStringLiteral("FormAdminObj4"));
    // pages_ is not assigned in this constructor, so MakePages must precede the calls that take
    // it.
    MakePages();
    QFormLayout* cf = MakeCommonTab(pages_);
    // The kind line is looked up by its key rather than created here, so this must follow
    // MakeCommonTab.
    editObj_ = Field<QLineEdit>(QStringLiteral("Kind"));
    QWidget* common = cf->parentWidget();
    editCaption_ = Keyed(QStringLiteral("Caption"), Line(common, QStringLiteral("EditCaption")));
    cf->addRow(Lang(QStringLiteral("Caption")), editCaption_);
    editHint_ = Keyed(QStringLiteral("Hint"), Line(common, QStringLiteral("EditHint")));
    cf->addRow(Lang(QStringLiteral("Prompt")), editHint_);
    cf->addRow(MakeBounds(common));
    auto* flags = new QHBoxLayout;
    cbReadOnly_ = Keyed(QStringLiteral("ReadOnly"),
        Check(common, QStringLiteral("cbReadOnly"), Lang(QStringLiteral("ReadOnly"), QStringLiteral("Только на чтение"))));
    cbNotEnabled_ = Keyed(QStringLiteral("NotEnabled"),
        Check(common, QStringLiteral("cbNotEnabled"), Lang(QStringLiteral("NotEnabled"), QStringLiteral("Недоступный"))));
    cbNotVisible_ = Keyed(QStringLiteral("NotVisible"),
        Check(common, QStringLiteral("cbNotVisible"), Lang(QStringLiteral("NotVisible"), QStringLiteral("Невидимый"))));
    flags->addWidget(cbReadOnly_);
    flags->addWidget(cbNotEnabled_);
    flags->addWidget(cbNotVisible_);
    cf->addRow(flags);

    buttonPanel_ = Keyed(QStringLiteral("ButtonPanel"), new QWidget(common));
    auto* bf = new QFormLayout(buttonPanel_);
    bf->setContentsMargins(0, 0, 0, 0);
    // The order of the entries carries meaning: Execute selects index 1 for a button on the sheet
    // and 0 otherwise, and Apply compares with 1.
    cbShow_ = Keyed(QStringLiteral("Show"), Combo(buttonPanel_, QStringLiteral("cbShow"),
                                              {Lang(QStringLiteral("OnForm"), QStringLiteral("На форме")),
                                               Lang(QStringLiteral("OnSheet"), QStringLiteral("На закладке"))}));
    bf->addRow(Lang(QStringLiteral("Show")), cbShow_);
    icon_ = Keyed(QStringLiteral("Image"), new TIconCombo(buttonPanel_));
    icon_->setObjectName(QStringLiteral("RzImageComboBoxIco"));
    bf->addRow(Lang(QStringLiteral("Icon")), icon_);
    // The index in this combo is the function number itself, read and written unchanged by Execute
    // and Apply: 0 None, 1 Ok, 2 Close, 3 Help, 4 LastReport, 5 PropReport. A new entry belongs at
    // the end, or the numbers already stored would change their meaning.
    cbFunction_ = Keyed(QStringLiteral("Function"),
        Combo(buttonPanel_, QStringLiteral("cbFunction"),
              {Lang(QStringLiteral("None")), QStringLiteral("Ok"), Lang(QStringLiteral("Close")), Lang(QStringLiteral("Help")),
               Lang(QStringLiteral("LastReport")), Lang(QStringLiteral("PropReport"), QStringLiteral("Свойства отчета"))}));
    bf->addRow(Lang(QStringLiteral("Function")), cbFunction_);
    // font_ and background_ come from these two calls, so the rows that show them are added
    // afterwards.
    MakeFont(buttonPanel_);
    MakeBackground(buttonPanel_);
    bf->addRow(Lang(QStringLiteral("Font")), font_);
    bf->addRow(Lang(QStringLiteral("Background")), background_);
    cf->addRow(buttonPanel_);

    picturePanel_ = Keyed(QStringLiteral("PicturePanel"), new QWidget(common));
    auto* pf = new QFormLayout(picturePanel_);
    pf->setContentsMargins(0, 0, 0, 0);
    editPicture_ = Keyed(QStringLiteral("IdHiperObj"), Line(picturePanel_, QStringLiteral("EditPicture")));
    labelPicture_ = new QLabel(picturePanel_);
    pf->addRow(labelPicture_, editPicture_);
    cbStretch_ = Keyed(QStringLiteral("Stretch"),
        Check(picturePanel_, QStringLiteral("cbStretch"), Lang(QStringLiteral("ResizeImages"), QStringLiteral("Растягивать"))));
    cbProportional_ = Keyed(QStringLiteral("Proportional"), Check(picturePanel_, QStringLiteral("cbProportional"),
                                                               Lang(QStringLiteral("Proportioning"), QStringLiteral("Пропорционально"))));
    pf->addRow(cbStretch_);
    pf->addRow(cbProportional_);
    cf->addRow(picturePanel_);
    MakeScriptTabs(pages_, {QStringLiteral("OnActivation"), QStringLiteral("OnEnter"), QStringLiteral("OnExit"),
                           QStringLiteral("OnClick")});
    auto* v = new QVBoxLayout(this);
    v->addWidget(pages_, 1);
    v->addWidget(MakeButtons());
    resize(560, 480);

    // The icon's clear button takes the picture off the element at once.
    connect(icon_->ClearButton(), &QToolButton::clicked, this, [this] { AtOnce([](TObjInfo& e) { e.Image = -1; }); });
    // Font and background reach the element as soon as they change, which is why Apply reads
    // neither chooser.
    connect(font_, &TFontChooser::FontChanged, this, [this] { AtOnce([this](TObjInfo& e) { SetFont(e, font_->Look()); }); });
    connect(background_, &TColorChooser::ColorChanged, this,
            [this](int color) { AtOnce([color](TObjInfo& e) { e.Color = color; }); });
}

// Loads the element at this index and shows the dialog. loading_ stays on while the controls are
// filled, to tell these changes from the user's.
void TFormAdminObj4::Execute(int index) {
    loading_ = true;
    index_ = index;
    TObjInfo& e = Element();
    // Upper-cased in the element itself, so "BitBtn" becomes "BITBTN" and the comparisons below
    // match however the type was written.
    e.Type = e.Type.toUpper();
    const QString t = e.Type;
    const bool button = t == u"BITBTN";
    // Comes before ButtonValuesOf, so that whatever it changes in the element is already in the
    // values shown.
    NameObjectAfterElement(e);
    const TButtonValues v = ButtonValuesOf(e);
    oldName_ = e.Name;
    editObj_->setText(ButtonKindCaption(t));
    editName_->setText(e.Name);
    editName_->setEnabled(false);
    // Any result but 0 marks a button with a fixed role: neither its name can be unlocked nor its
    // function changed.
    const int fixed = FixedButton(e.Name);
    buttonEdit_->setEnabled(fixed == 0);
    nameError_->hide();
    editCaption_->setText(v.Caption);
    editHint_->setText(v.Hint);
    SetBounds(ControlBounds());
    cbReadOnly_->setChecked(v.ReadOnly);
    cbNotEnabled_->setChecked(v.NotEnabled);
    cbNotVisible_->setChecked(v.NotVisible);
    cbStretch_->setChecked(v.Stretch);
    cbProportional_->setChecked(v.Proportional);
    // Exactly one of the two panels is visible. A RICHVIEW gets the picture panel with the
    // hypertext label and without the stretch boxes, which are for IMAGE only.
    buttonPanel_->setVisible(button);
    picturePanel_->setVisible(!button);
    labelPicture_->setText(t == u"RICHVIEW" ? QStringLiteral("Название гипертекста")
                                           : Lang(QStringLiteral("NamePicture"), QStringLiteral("Название картинки")));
    cbStretch_->setVisible(t == u"IMAGE");
    cbProportional_->setVisible(t == u"IMAGE");
    editPicture_->setText(v.IdHiperObj);
    cbShow_->setCurrentIndex(v.OnSheet ? 1 : 0);
    icon_->SetIndex(v.Image);
    cbFunction_->setCurrentIndex(v.Function);
    cbFunction_->setEnabled(fixed == 0);
    font_->SetLook(FontOf(e));
    background_->SetColor(e.Color);
    Script(QStringLiteral("OnActivation"))->SetText(v.OnActivate);
    Script(QStringLiteral("OnEnter"))->SetText(v.OnEnter);
    Script(QStringLiteral("OnExit"))->SetText(v.OnExit);
    Script(QStringLiteral("OnClick"))->SetText(v.OnClick);
    // Runs after the four scripts are set, so that the marks go by this element's texts and not by
    // those of the one shown before.
    MarkScriptTabs();
    loading_ = false;
    show();
    raise();
}

// Returns false, with nothing written, when the element no longer exists or its name is refused;
// both checks come before any value is taken.
bool TFormAdminObj4::Apply() {
    if (ElementGone()) return false;
    if (!CheckName()) return false;
    TObjInfo& e = Element();
    // Starts from the element's present values, so that anything without a control in this dialog
    // survives the commit. Controls hidden for this type are read too, and give back what Execute
    // put in them.
    TButtonValues v = ButtonValuesOf(e);
    v.Name = editName_->text().trimmed();
    v.Caption = editCaption_->text();
    v.Hint = editHint_->text();
    TakeBounds(v);
    v.ReadOnly = cbReadOnly_->isChecked();
    v.NotEnabled = cbNotEnabled_->isChecked();
    v.NotVisible = cbNotVisible_->isChecked();
    v.Stretch = cbStretch_->isChecked();
    v.Proportional = cbProportional_->isChecked();
    v.OnSheet = cbShow_->currentIndex() == 1;
    v.Image = icon_->Index();
    v.Function = cbFunction_->currentIndex();
    v.IdHiperObj = editPicture_->text();
    v.OnActivate = Script(QStringLiteral("OnActivation"))->Text();
    v.OnEnter = Script(QStringLiteral("OnEnter"))->Text();
    v.OnExit = Script(QStringLiteral("OnExit"))->Text();
    v.OnClick = Script(QStringLiteral("OnClick"))->Text();
    const int tab = designer_.ActiveSheet();
    // Stays empty when no sheet is active or the active one has no panel; otherwise it is the
    // object name of the widget around the sheet's inner panel.
    QString sheet;
    if (tab >= 0)
        if (QWidget* p = designer_.SheetPanel(tab)) sheet = p->parentWidget()->objectName();
    // ApplyButton gets the sheet's name and shift besides the values, because v.OnSheet may move
    // the button between the form and the sheet.
    Commit(v.Name, [&](TObjInfo& el) { ApplyButton(v, sheet, designer_.SheetShift(), el); });
    return true;
}

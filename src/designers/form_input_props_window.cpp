/*
 * Builds an input's property dialog, loads it from the element and writes the edits back. The
 * constructor makes the panels for all kinds once; Execute fills them from a TInputValues copy of
 * the chosen element and ShowKind hides what its kind does not use. Apply takes a fresh copy,
 * overwrites it from the widgets, has it checked and passes ApplyInput to Commit. A format that
 * switches the control type, the calculator box, the font and the background bypass that path and
 * change the element at once. While Execute runs, loading_ holds back the format and calculator
 * handlers.
 */
#include "designers/form_input_props_window.h"

#include "designers/form_designer_window.h"
#include "windows/designer_widgets.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

using namespace formprops;

namespace {

using V = TInputValues;
using K = TFieldKind;

// The List tab's fields after its table.
const TFieldDef<V> kListFields[] = {
    {"ListFields", "EditFieldsList", "Fields", "Поля", K::Text, &V::ListFields},
    {"ListSort", "EditSortList", "SortFields", "Сортировка", K::Text, &V::ListSort},
    {"ListFilter", "EditFilterList", "Filter", nullptr, K::Text, &V::ListFilter},
};

// The grid panel of a StringGrid.
const TFieldDef<V> kGridFields[] = {
    {"CaptionItems", "EditCaptions", "CaptionItems", "Заголовки", K::Text, &V::CaptionItems},
    {"SizeItems", "EditSizes", "SizeItems", "Ширина колонок", K::Text, &V::SizeItems},
    {"GridItems", "EditValues", "Items", "Значения", K::Text, &V::GridItems},
};

// The reference panel of a reference input.
const TFieldDef<V> kReferenceFields[] = {
    {"Fields", "EditFields", "Fields", "Поля", K::Text, &V::Fields},
    {"SortFields", "EditSort", "SortFields", "Сортировка", K::Text, &V::SortFields},
    {"Filter", "EditFilter", "Filter", nullptr, K::Text, &V::Filter},
};

}  // namespace

// Makes the widgets of all kinds up front, because the same dialog is filled again for each
// element that Execute opens. MakePages has to come first, since every tab below is added to
// pages_. The format, calculator, field and mode handlers are connected last, so filling the combo
// boxes here does not call them.
TFormAdminObj2::TFormAdminObj2(TFormAdminForm& designer, QWidget* parent) : TFormPropDialog(designer, 2, parent) {
    setObjectName(QStringLiteral("FormAdminObj2"));
    MakePages();
    QFormLayout* cf = MakeCommonTab(pages_);
    editObj_ = Field<QLineEdit>(QStringLiteral("Kind"));
    // The widget the form layout lies on: rows added from here on need it as parent to land on the
    // common tab.
    QWidget* common = cf->parentWidget();
    editHint_ = Keyed(QStringLiteral("Hint"), Line(common, QStringLiteral("EditHint")));
    cf->addRow(Lang(QStringLiteral("Prompt")), editHint_);
    editCaption_ = Keyed(QStringLiteral("Caption"), Line(common, QStringLiteral("EditCaption")));
    // The label is kept in a member, not left to addRow, so that ShowKind can hide it together
    // with its box.
    labelCaption_ = new QLabel(Lang(QStringLiteral("Caption")), common);
    cf->addRow(labelCaption_, editCaption_);
    cf->addRow(MakeBounds(common));
    cbOnlyCurrentDateDoc_ = Keyed(QStringLiteral("OnlyCurrentDateDoc"),
        Check(common, QStringLiteral("cbOnlyCurrentDateDoc"), QStringLiteral("Не доступен для архивной даты")));
    cf->addRow(cbOnlyCurrentDateDoc_);

    // Data
    dataTab_ = new QWidget(pages_);
    auto* df = new QFormLayout(dataTab_);
    auto* fieldRow = new QHBoxLayout;
    editField_ = Keyed(QStringLiteral("Field"), Line(dataTab_, QStringLiteral("EditField")));
    // The tick beside the field name; LookUpField shows it when the typed name matches a column of
    // the form's table.
    imageOk_ = Keyed(QStringLiteral("FieldFound"), new QLabel(dataTab_));
    imageOk_->setObjectName(QStringLiteral("ImageOk"));
    imageOk_->setText(QStringLiteral("\u2714"));
    imageOk_->setStyleSheet(QStringLiteral("color: #008000; font-weight: bold"));
    fieldRow->addWidget(editField_, 1);
    fieldRow->addWidget(imageOk_);
    df->addRow(Lang(QStringLiteral("Field"), QStringLiteral("Поле")), fieldRow);
    // LookUpField selects an entry by the number from FieldTypeChoice, so the order is fixed: 0
    // number, 1 characters, 2 date, 3 logical. The box is disabled because the type follows from
    // the column and is not read back by Apply.
    cbType_ = Keyed(QStringLiteral("FieldType"), Combo(dataTab_, QStringLiteral("cbType"),
                                                   {QStringLiteral("Числовой"), QStringLiteral("Символьный"),
                                                    QStringLiteral("Дата"), QStringLiteral("Логический")}));
    cbType_->setEnabled(false);
    spinEditLen_ = Keyed(QStringLiteral("FieldLen"), Spin(dataTab_, QStringLiteral("SpinEditLen"), 0, 999999));
    spinEditLen_->setEnabled(false);
    spinEditDec_ = Keyed(QStringLiteral("FieldDec"), Spin(dataTab_, QStringLiteral("SpinEditDec"), 0, 99));
    spinEditDec_->setEnabled(false);
    auto* typeRow = new QHBoxLayout;
    typeRow->addWidget(cbType_, 1);
    typeRow->addWidget(spinEditLen_);
    typeRow->addWidget(spinEditDec_);
    df->addRow(Lang(QStringLiteral("Type")), typeRow);
    editSprav_ = Keyed(QStringLiteral("Sprav"), Line(dataTab_, QStringLiteral("EditSprav")));
    df->addRow(QStringLiteral("Как ссылка на"), editSprav_);
    // Shows the form's own table for information: Execute fills it from the model and Apply does
    // not read it.
    editFile_ = Keyed(QStringLiteral("Table"), Line(dataTab_, QStringLiteral("EditFile")));
    editFile_->setEnabled(false);
    df->addRow(Lang(QStringLiteral("Table")), editFile_);
    pages_->addTab(dataTab_, Lang(QStringLiteral("Data"), QStringLiteral("Данные")));

    // List
    listTab_ = new QWidget(pages_);
    auto* lf = new QFormLayout(listTab_);
    auto* refRow = new QHBoxLayout;
    // Each entry shows a table's name and carries its alias as data. Index -1 stands for no table,
    // which is what the button beside it sets; Apply then stores an empty alias and an empty name.
    ref_ = Keyed(QStringLiteral("ListTable"), new QComboBox(listTab_));
    ref_->setObjectName(QStringLiteral("Ref"));
    auto* clearRef = new QToolButton(listTab_);
    clearRef->setObjectName(QStringLiteral("ButtonDelete"));
    clearRef->setText(QStringLiteral("\u2715"));
    connect(clearRef, &QToolButton::clicked, this, [this] { ref_->setCurrentIndex(-1); });
    refRow->addWidget(ref_, 1);
    refRow->addWidget(clearRef);
    lf->addRow(Lang(QStringLiteral("Table")), refRow);
    // The boxes come from the same table that LoadFields and TakeFields walk in Execute and Apply.
    // A new row there needs a member in TInputValues and its lines in InputValuesOf and
    // ApplyInput, but no further widget code here.
    BuildFields<TInputValues>(lf, kListFields);
    pages_->addTab(listTab_, Lang(QStringLiteral("List")));

    // View
    viewTab_ = new QWidget(pages_);
    auto* vv = new QVBoxLayout(viewTab_);
    auto* formatRow = new QFormLayout;
    // Left empty here: the choices depend on the kind, so Execute fills the box from FormatChoices
    // at each opening.
    cbFormat_ = Keyed(QStringLiteral("Format"), Combo(viewTab_, QStringLiteral("cbFormat"), {}));
    formatRow->addRow(QStringLiteral("Формат вывода"), cbFormat_);
    vv->addLayout(formatRow);

    // Each group of settings sits in a widget of its own, so that ShowKind can hide a whole group
    // with one call and the layout closes the gap.
    maskPanel_ = Keyed(QStringLiteral("MaskPanel"), new QWidget(viewTab_));
    auto* mf = new QFormLayout(maskPanel_);
    mf->setContentsMargins(0, 0, 0, 0);
    editMask_ = Keyed(QStringLiteral("EditMask"), Line(maskPanel_, QStringLiteral("EditMask")));
    mf->addRow(Lang(QStringLiteral("Mask"), QStringLiteral("Маска")), editMask_);
    auto* sel = new QGroupBox(maskPanel_);
    sel->setObjectName(QStringLiteral("RzGroupBoxRef"));
    auto* sf = new QFormLayout(sel);
    cbButtonSelect_ = Keyed(QStringLiteral("ButtonSelect"),
        Check(sel, QStringLiteral("cbButtonSelect"), Lang(QStringLiteral("ButtonSelect"), QStringLiteral("Кнопка выбора"))));
    sf->addRow(cbButtonSelect_);
    // The order must match ButtonModeIndex and ButtonModeText: 0 table, 1 file, 2 directory.
    // ModeChanged also relies on the table being 0.
    comboBoxMode_ = Keyed(QStringLiteral("ButtonMode"), Combo(sel, QStringLiteral("ComboBoxMode"),
                                                        {Lang(QStringLiteral("Table")), QStringLiteral("File"),
                                                         QStringLiteral("Directory")}));
    sf->addRow(Lang(QStringLiteral("Mode"), QStringLiteral("Режим")), comboBoxMode_);
    selectTable_ = Keyed(QStringLiteral("SelectSprav"), new QComboBox(sel));
    selectTable_->setObjectName(QStringLiteral("RzDBLookupComboBoxRef"));
    sf->addRow(Lang(QStringLiteral("Table")), selectTable_);
    editFieldSelect_ = Keyed(QStringLiteral("SelectFields"), Line(sel, QStringLiteral("EditFieldSelect")));
    sf->addRow(Lang(QStringLiteral("Fields"), QStringLiteral("Поля")), editFieldSelect_);
    mf->addRow(sel);
    vv->addWidget(maskPanel_);

    numberPanel_ = Keyed(QStringLiteral("NumberPanel"), new QWidget(viewTab_));
    auto* nf = new QHBoxLayout(numberPanel_);
    nf->setContentsMargins(0, 0, 0, 0);
    // The length and decimals of the input itself, which Apply writes back, unlike the disabled
    // pair on the Data tab that describes the column.
    fSpinEditLen_ = Keyed(QStringLiteral("Len"), Spin(numberPanel_, QStringLiteral("fSpinEditLen"), 0, 99));
    fSpinEditDec_ = Keyed(QStringLiteral("Dec"), Spin(numberPanel_, QStringLiteral("fSpinEditDec"), 0, 20));
    cbCalculator_ = Keyed(QStringLiteral("Calculator"), Check(numberPanel_, QStringLiteral("cbCalculator"), QStringLiteral("Кнопка калькулятора")));
    nf->addWidget(new QLabel(Lang(QStringLiteral("Len"), QStringLiteral("Длина")), numberPanel_));
    nf->addWidget(fSpinEditLen_);
    nf->addWidget(new QLabel(Lang(QStringLiteral("Dec"), QStringLiteral("Дробная часть")), numberPanel_));
    nf->addWidget(fSpinEditDec_);
    nf->addWidget(cbCalculator_);
    nf->addStretch(1);
    vv->addWidget(numberPanel_);

    gridPanel_ = Keyed(QStringLiteral("GridPanel"), new QWidget(viewTab_));
    auto* gf = new QFormLayout(gridPanel_);
    gf->setContentsMargins(0, 0, 0, 0);
    BuildFields<TInputValues>(gf, kGridFields);
    vv->addWidget(gridPanel_);

    valuesPanel_ = Keyed(QStringLiteral("ValuesPanel"), new QWidget(viewTab_));
    auto* rg = new QGridLayout(valuesPanel_);
    rg->setContentsMargins(0, 0, 0, 0);
    memoRg_ = Keyed(QStringLiteral("Values"), new QPlainTextEdit(valuesPanel_));
    memoRg_->setObjectName(QStringLiteral("MemoRg"));
    // Without this, Tab would put a tab character into the list of values instead of moving to the
    // next box.
    memoRg_->setTabChangesFocus(true);
    rg->addWidget(new QLabel(QStringLiteral("Список значений:"), valuesPanel_), 0, 0, 1, 2);
    // The memo spans rows 1 to 4 of the left column, one row for each number box placed on the
    // right.
    rg->addWidget(memoRg_, 1, 0, 4, 1);
    rgSpinEditTop_ = Keyed(QStringLiteral("StartY"), Spin(valuesPanel_, QStringLiteral("RgSpinEditTop"), 0, 9999));
    rgSpinEditLeft_ = Keyed(QStringLiteral("StartX"), Spin(valuesPanel_, QStringLiteral("RgSpinEditLeft"), 0, 9999));
    rgSpinEditColumns_ = Keyed(QStringLiteral("Columns"), Spin(valuesPanel_, QStringLiteral("RgSpinEditColumns"), 0, 99));
    rgSpinEditSpace_ = Keyed(QStringLiteral("Space"), Spin(valuesPanel_, QStringLiteral("RgSpinEditSpace"), 0, 9999));
    const std::pair<QSpinBox*, const char*> numbers[] = {{rgSpinEditTop_, "Отступ сверху"},
                                                         {rgSpinEditLeft_, "Отступ слева"},
                                                         {rgSpinEditColumns_, "Количество колонок"},
                                                         {rgSpinEditSpace_, "Расстояние между строк"}};
    // Row 0 is taken by the caption over both columns, so the number boxes start at 1.
    int row = 1;
    for (const auto& [spin, caption] : numbers) {
        // Each number gets a small row widget holding its caption and spin box. ShowKind reaches
        // that row through the spin box's parentWidget() and hides both together; a spin box left
        // directly on valuesPanel_ would make it hide the whole panel.
        auto* box = new QWidget(valuesPanel_);
        box->setObjectName(spin->objectName() + QStringLiteral("Row"));
        auto* h = new QHBoxLayout(box);
        h->setContentsMargins(0, 0, 0, 0);
        h->addWidget(new QLabel(QString::fromUtf8(caption), box));
        spin->setParent(box);
        h->addWidget(spin);
        rg->addWidget(box, row++, 1);
    }
    vv->addWidget(valuesPanel_);

    referencePanel_ = Keyed(QStringLiteral("ReferencePanel"), new QWidget(viewTab_));
    auto* rf = new QFormLayout(referencePanel_);
    rf->setContentsMargins(0, 0, 0, 0);
    BuildFields<TInputValues>(rf, kReferenceFields);
    vv->addWidget(referencePanel_);

    auto* flags = new QGridLayout;
    cbReadOnly_ = Keyed(QStringLiteral("ReadOnly"), Check(viewTab_, QStringLiteral("cbReadOnly"), QStringLiteral("Только на чтение")));
    // This box and the next are worded in the negative: ticked means not enabled and not visible.
    // They map to NotEnabled and NotVisible, which ApplyInput turns round into Enabled and
    // Visible.
    cbEnable_ = Keyed(QStringLiteral("NotEnabled"), Check(viewTab_, QStringLiteral("cbEnable"), QStringLiteral("Недоступный")));
    cbVisible_ = Keyed(QStringLiteral("NotVisible"), Check(viewTab_, QStringLiteral("cbVisible"), QStringLiteral("Невидимый")));
    cbButtonClear_ = Keyed(QStringLiteral("ButtonClear"),
        Check(viewTab_, QStringLiteral("cbButtonClear"), QStringLiteral("Кнопка \"Очистить\"")));
    flags->addWidget(cbReadOnly_, 0, 0);
    flags->addWidget(cbEnable_, 0, 1);
    flags->addWidget(cbVisible_, 1, 0);
    flags->addWidget(cbButtonClear_, 1, 1);
    vv->addLayout(flags);
    // Both calls stand before the layout below because it uses font_ and background_.
    MakeFont(viewTab_);
    MakeBackground(viewTab_);
    auto* look = new QHBoxLayout;
    look->addWidget(new QLabel(Lang(QStringLiteral("Font")), viewTab_));
    look->addWidget(font_);
    look->addWidget(new QLabel(Lang(QStringLiteral("Background")), viewTab_));
    look->addWidget(background_);
    look->addStretch(1);
    vv->addLayout(look);
    vv->addStretch(1);
    pages_->addTab(viewTab_, Lang(QStringLiteral("View")));
    // A grid or a check tree takes no font or colour of its own: the dialogs open and change nothing.
    const auto looks = [this] {
        // The type is read when the signal arrives, not when the handler is connected, since the
        // dialog serves different elements one after another.
        const QString t = Element().Type.toUpper();
        return t != u"STRINGGRID" && t != u"CHECKTREE";
    };
    // The font goes straight into the element through AtOnce and has no place in the values that
    // Apply collects; the background below works the same way.
    connect(font_, &TFontChooser::FontChanged, this, [this, looks] {
        if (looks()) AtOnce([this](TObjInfo& e) { SetFont(e, font_->Look()); });
    });
    connect(background_, &TColorChooser::ColorChanged, this, [this, looks](int color) {
        if (looks()) AtOnce([color](TObjInfo& e) { e.Color = color; });
    });

    // Actions
    auto* actions = new QTabWidget(pages_);
    actions->setObjectName(QStringLiteral("PageControlScripts"));
    // These names are the keys by which Execute and Apply fetch the editors through Script(). The
    // first is OnActivation, although the value it edits is called OnActivate.
    MakeScriptTabs(actions, {QStringLiteral("OnActivation"), QStringLiteral("OnEnter"), QStringLiteral("OnExit"),
                             QStringLiteral("OnClick"), QStringLiteral("OnChange")});
    pages_->addTab(actions, Lang(QStringLiteral("Actions"), QStringLiteral("Действия")));

    // Placed under the tabs rather than on one of them, so a refusal stays readable whichever tab
    // is open.
    infoLine_ = Keyed(QStringLiteral("InfoLine"), new QLabel(this));
    infoLine_->setObjectName(QStringLiteral("InfoLine"));
    infoLine_->setStyleSheet(QStringLiteral("color: #b00000"));
    infoLine_->hide();
    auto* v = new QVBoxLayout(this);
    v->addWidget(pages_, 1);
    v->addWidget(infoLine_);
    v->addWidget(MakeButtons());
    resize(560, 470);

    // Clearing and refilling the box in Execute also emits this signal. Without the check, opening
    // a COMBOBOX with a reference would arrive here with index 0 or -1, and ApplyFormatType would
    // turn it into a COMBOEDIT.
    connect(cbFormat_, &QComboBox::currentIndexChanged, this, [this](int i) {
        if (!loading_) FormatChanged(i);
    });
    // The calculator button is part of the drawn control, so the element is rebuilt at once; the
    // check keeps Execute's own setChecked from doing that.
    connect(cbCalculator_, &QCheckBox::toggled, this, [this](bool on) {
        if (loading_) return;
        Element().Calculator = on;
        designer_.RebuildElement(index_);
    });
    // This handler and the next need no loading_ check, because they change nothing but the
    // dialog's own widgets.
    connect(editField_, &QLineEdit::textChanged, this, [this] { LookUpField(); });
    connect(comboBoxMode_, &QComboBox::currentIndexChanged, this, [this] { ModeChanged(); });
}

// The reference and its field list can be edited in mode 0, table, and are disabled for a file, a
// directory or no selection. Disabling does not clear them, and Apply still reads their contents.
void TFormAdminObj2::ModeChanged() {
    const bool table = comboBoxMode_->currentIndex() == 0;
    selectTable_->setEnabled(table);
    editFieldSelect_->setEnabled(table);
}

// Refreshes the read-only column details from the typed name. When no column matches, the tick
// disappears, the type goes to -1, which shows as blank, and the length and decimals become 0. The
// pointer leads into the model's column list, so it is used here and not kept.
void TFormAdminObj2::LookUpField() {
    const TStrucDb* found = BoundColumn(designer_.Model().Fields, editField_->text());
    imageOk_->setVisible(found != nullptr);
    cbType_->setCurrentIndex(found ? FieldTypeChoice(found->Type) : -1);
    spinEditLen_->setValue(found ? found->Len : 0);
    spinEditDec_->setValue(found ? found->Dec : 0);
}

// Sets the caption of the kind and shows the panels and tabs that ShowViewPanels grants it. It
// goes by the element's stored type and reference, not by the text in editSprav_, so typing a
// reference does not rearrange the open dialog. It has to run again whenever the type changes, as
// FormatChanged does.
void TFormAdminObj2::ShowKind() {
    const TObjInfo& e = Element();
    const bool sprav = !e.Sprav.trimmed().isEmpty();
    editObj_->setText(InputKindCaption(e.Type, sprav, [this](const QString& k) { return Lang(k); }));
    const TViewPanels p = ShowViewPanels(e.Type, sprav);
    maskPanel_->setVisible(p.Mask);
    numberPanel_->setVisible(p.Number);
    gridPanel_->setVisible(p.Grid);
    valuesPanel_->setVisible(p.Values);
    // The parent is the row made in the constructor, so the caption goes with its number. A radio
    // group shows all four rows, a LISTBOX just the columns.
    for (QSpinBox* s : {rgSpinEditTop_, rgSpinEditLeft_, rgSpinEditSpace_}) s->parentWidget()->setVisible(p.RadioNumbers);
    rgSpinEditColumns_->parentWidget()->setVisible(p.RadioNumbers || p.ColumnsOnly);
    referencePanel_->setVisible(p.Reference);
    cbButtonClear_->setVisible(p.ClearButton);
    // Hiding a tab instead of removing it keeps the page in pages_, so indexOf still finds it for
    // the next element.
    pages_->setTabVisible(pages_->indexOf(listTab_), p.ListTab);
    pages_->setTabVisible(pages_->indexOf(dataTab_), p.DataTab);
    labelCaption_->setVisible(p.Caption);
    editCaption_->setVisible(p.Caption);
    // Reads the selected format, so cbFormat_ must be filled before this runs.
    memoRg_->setEnabled(ValuesEditable(e.Type, sprav, cbFormat_->currentIndex()));
}

// Applies a new choice at once. The type changes just between COMBOEDIT and COMBOBOX with a
// reference; for a date or a combo box of values the choice waits in the box until Apply. The list
// need not be refilled after a switch, because FormatChoices gives both types the same two
// entries.
void TFormAdminObj2::FormatChanged(int format) {
    TObjInfo& e = Element();
    ApplyFormatType(format, e);
    designer_.RebuildElement(index_);
    designer_.SetModified();
    ShowKind();
}

// Opens the dialog on the element at this index. index_ must be set before Element() is called,
// and loading_ stays on until the last widget is filled. Messages left from an earlier opening are
// hidden and the name is locked again, since the window is reused.
void TFormAdminObj2::Execute(int index) {
    loading_ = true;
    index_ = index;
    TObjInfo& e = Element();
    // Written into the element itself, not just into the copy taken next.
    e.Type = e.Type.toUpper();
    const TInputValues v = InputValuesOf(e);
    const bool sprav = !e.Sprav.trimmed().isEmpty();
    oldName_ = e.Name;
    editName_->setText(e.Name);
    editName_->setEnabled(false);
    nameError_->hide();
    infoLine_->hide();
    editHint_->setText(v.Hint);
    editCaption_->setText(v.Caption);
    SetBounds(ControlBounds());
    font_->SetLook(FontOf(e));
    background_->SetColor(e.Color);
    cbOnlyCurrentDateDoc_->setVisible(IsDocTable(designer_.Dm(), designer_.Model().Table()));
    cbOnlyCurrentDateDoc_->setChecked(v.OnlyCurrentDateDoc);
    editField_->setText(v.Field);
    // Called directly as well, because setText emits no signal when the text is the same as
    // before, while the model's columns may differ.
    LookUpField();
    editSprav_->setText(v.Sprav);
    editFile_->setText(designer_.Model().Table());
    // The lookups of `files`.
    ref_->clear();
    selectTable_->clear();
    const TFilesLookups lookups = InputFilesLookups(designer_.Dm());
    for (const TFilesRow& r : lookups.References) ref_->addItem(r.Name, r.Alias);
    for (const TFilesRow& r : lookups.SelectTables) selectTable_->addItem(r.Name, r.Alias);
    // Matches the whole alias without regard to case; an alias that is not in the list gives -1,
    // which leaves nothing selected.
    ref_->setCurrentIndex(ref_->findData(v.ListTable, Qt::UserRole, Qt::MatchFixedString));
    selectTable_->setCurrentIndex(selectTable_->findData(v.SelectSprav, Qt::UserRole, Qt::MatchFixedString));
    LoadFields<TInputValues>(kListFields, v);
    cbFormat_->clear();
    cbFormat_->addItems(FormatChoices(e.Type, sprav));
    cbFormat_->setCurrentIndex(v.Format);
    // A single choice, or none, leaves nothing to decide, so the box is locked.
    cbFormat_->setEnabled(cbFormat_->count() > 1);
    editMask_->setText(v.EditMask);
    cbButtonSelect_->setChecked(v.ButtonSelect);
    comboBoxMode_->setCurrentIndex(v.ButtonMode);
    ModeChanged();
    editFieldSelect_->setText(v.SelectFields);
    // For a NUMERICEDIT with length 0 the boxes show the column's size. Bound to a column of 12
    // and 2, it opens with 12 and 2, and after OK the element holds those numbers itself.
    const auto [len, dec] = ShownNumberLength(v, designer_.Model().Fields);
    fSpinEditLen_->setValue(len);
    fSpinEditDec_->setValue(dec);
    cbCalculator_->setChecked(v.Calculator);
    LoadFields<TInputValues>(kGridFields, v);
    memoRg_->setPlainText(v.Values.join(u'\n'));
    rgSpinEditTop_->setValue(v.StartY);
    rgSpinEditLeft_->setValue(v.StartX);
    rgSpinEditColumns_->setValue(v.Columns);
    rgSpinEditSpace_->setValue(v.Space);
    LoadFields<TInputValues>(kReferenceFields, v);
    cbReadOnly_->setChecked(v.ReadOnly);
    cbEnable_->setChecked(v.NotEnabled);
    cbVisible_->setChecked(v.NotVisible);
    cbButtonClear_->setChecked(v.ButtonClear);
    Script(QStringLiteral("OnActivation"))->SetText(v.OnActivate);
    Script(QStringLiteral("OnEnter"))->SetText(v.OnEnter);
    Script(QStringLiteral("OnExit"))->SetText(v.OnExit);
    Script(QStringLiteral("OnClick"))->SetText(v.OnClick);
    Script(QStringLiteral("OnChange"))->SetText(v.OnChange);
    // Comes after the format is selected, because ShowKind reads it to decide whether the values
    // can be edited.
    ShowKind();
    MarkScriptTabs();
    pages_->setCurrentIndex(0);
    loading_ = false;
    show();
    raise();
    activateWindow();
    // The name is locked until its edit button is pressed: the hint is the first box to type in.
    editHint_->setFocus();
}

// Gathers the widgets into a value copy and commits it. The checks for a vanished element, a bad
// name and missing values all come before Commit, and each of them returns false. ElementGone goes
// first because the rest reads the element through index_.
bool TFormAdminObj2::Apply() {
    if (ElementGone()) return false;
    if (!CheckName()) {
        pages_->setCurrentIndex(0);
        return false;
    }
    TObjInfo& e = Element();
    // Taken afresh instead of kept from Execute, because the type may have changed since then
    // through FormatChanged. Values without a widget here, such as the type, come from this copy.
    TInputValues v = InputValuesOf(e);
    v.Name = editName_->text().trimmed();
    v.Hint = editHint_->text();
    v.Caption = editCaption_->text();
    TakeBounds(v);
    v.OnlyCurrentDateDoc = cbOnlyCurrentDateDoc_->isVisible() ? cbOnlyCurrentDateDoc_->isChecked() : e.OnlyCurrentDateDoc;
    v.Field = editField_->text();
    v.Sprav = editSprav_->text();
    v.EditMask = editMask_->text();
    // Hidden panels are read too. Which of the competing sets reaches the element, for instance
    // the fields of the reference, mask or list panel, is decided in ApplyInput by kind.
    TakeFields<TInputValues>(kReferenceFields, v);
    v.ButtonSelect = cbButtonSelect_->isChecked();
    v.ButtonMode = comboBoxMode_->currentIndex();
    v.SelectSprav = selectTable_->currentIndex() >= 0 ? selectTable_->currentData().toString() : QString();
    v.SelectFields = editFieldSelect_->text();
    TakeFields<TInputValues>(kGridFields, v);
    // Splitting an empty memo yields one empty line, so the empty lines at the end are dropped
    // afterwards: four lines a, b, empty, empty become a and b. Empty lines between values stay.
    v.Values = memoRg_->toPlainText().split(u'\n');
    while (!v.Values.isEmpty() && v.Values.last().isEmpty()) v.Values.removeLast();
    v.StartY = rgSpinEditTop_->value();
    v.StartX = rgSpinEditLeft_->value();
    v.Columns = rgSpinEditColumns_->value();
    v.Space = rgSpinEditSpace_->value();
    // A kind without format choices, such as a CHECKTREE, has index -1 here and is stored as 0.
    v.Format = std::max(cbFormat_->currentIndex(), 0);
    v.ListTable = ref_->currentIndex() >= 0 ? ref_->currentData().toString() : QString();
    // The alias goes to ListTable and the displayed name to ListRoot, both from the same entry.
    v.ListRoot = ref_->currentIndex() >= 0 ? ref_->currentText() : QString();
    TakeFields<TInputValues>(kListFields, v);
    v.Len = fSpinEditLen_->value();
    v.Dec = fSpinEditDec_->value();
    v.Calculator = cbCalculator_->isChecked();
    v.ReadOnly = cbReadOnly_->isChecked();
    v.NotEnabled = cbEnable_->isChecked();
    v.NotVisible = cbVisible_->isChecked();
    v.ButtonClear = cbButtonClear_->isChecked();
    v.OnActivate = Script(QStringLiteral("OnActivation"))->Text();
    v.OnEnter = Script(QStringLiteral("OnEnter"))->Text();
    v.OnExit = Script(QStringLiteral("OnExit"))->Text();
    v.OnClick = Script(QStringLiteral("OnClick"))->Text();
    v.OnChange = Script(QStringLiteral("OnChange"))->Text();
    // The answer is a message key, empty when the values are accepted. On refusal the View tab
    // opens with the cursor in the memo, the place where the missing values are typed.
    const QString refusal = InputRefusal(v);
    if (!refusal.isEmpty()) {
        infoLine_->setText(Lang(refusal) + QStringLiteral(" ") + e.Name);
        infoLine_->show();
        pages_->setCurrentWidget(viewTab_);
        memoRg_->setFocus();
        return false;
    }
    // The lambda holds v by reference, so Commit has to run it before this method returns.
    Commit(v.Name, [&v](TObjInfo& el) { ApplyInput(v, el); });
    return true;
}

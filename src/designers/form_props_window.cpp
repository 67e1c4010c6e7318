#include "designers/form_props_window.h"

#include "common/captions.h"
#include "common/proptext.h"
#include "common/shell_services.h"
#include "designers/form_designer_window.h"
#include "shell/caption_list.h"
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
#include <QTabBar>
#include <QTabWidget>
#include <QTextEdit>
#include <QToolButton>
#include <QVBoxLayout>

using namespace formprops;

namespace {

constexpr int kScriptMark = 104;  // the picture of a tab whose script is not blank

QLineEdit* Line(QWidget* parent, const QString& name) {
    auto* e = new QLineEdit(parent);
    e->setObjectName(name);
    return e;
}

QCheckBox* Check(QWidget* parent, const QString& name, const QString& text) {
    auto* c = new QCheckBox(text, parent);
    c->setObjectName(name);
    return c;
}

QSpinBox* Spin(QWidget* parent, const QString& name, int lo, int hi) {
    auto* s = new QSpinBox(parent);
    s->setObjectName(name);
    s->setRange(lo, hi);
    return s;
}

QComboBox* Combo(QWidget* parent, const QString& name, const QStringList& items) {
    auto* c = new QComboBox(parent);
    c->setObjectName(name);
    c->addItems(items);
    return c;
}

// The font source of an element and back (the element's font keys).
TFontLook FontOf(const TObjInfo& e) {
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

void SetFont(TObjInfo& e, const TFontLook& s) {
    e.Font = s.Name;
    e.Size = s.Size;
    e.FontColor = s.Color;
    e.FontBold = s.Bold;
    e.FontItalic = s.Italic;
    e.FontUnderline = s.Underline;
    e.FontStrikeOut = s.StrikeOut;
}

}  // namespace

// ---- what the dialogs share

TFormPropDialog::TFormPropDialog(TFormAdminForm& designer, int dialog, QWidget* parent)
    : QDialog(parent, Qt::Tool | Qt::WindowStaysOnTopHint), designer_(designer), dialog_(dialog) {
    setModal(false);
    setWindowTitle(Shell().GetLangItem(QStringLiteral("Properties")));
}

TObjInfo& TFormPropDialog::Element() { return designer_.Model().Elements[index_]; }

QString TFormPropDialog::Lang(const QString& key, const QString& fallback) const {
    return Shell().GetLangItem(key, fallback);
}

TScriptPane* TFormPropDialog::Script(const QString& event) const {
    for (const auto& [name, pane] : Scripts)
        if (name == event) return pane;
    return nullptr;
}

QWidget* TFormPropDialog::MakeNameRow(QWidget* parent) {
    auto* row = new QWidget(parent);
    auto* v = new QVBoxLayout(row);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(1);
    auto* h = new QHBoxLayout;
    EditName = Line(row, QStringLiteral("EditName"));
    ButtonEdit = new QToolButton(row);
    ButtonEdit->setObjectName(QStringLiteral("ButtonEdit"));
    ButtonEdit->setText(QStringLiteral("..."));
    ButtonEdit->setToolTip(Lang(QStringLiteral("Edit")));
    connect(ButtonEdit, &QToolButton::clicked, this, [this] {
        EditName->setEnabled(true);
        EditName->setFocus();
    });
    h->addWidget(EditName, 1);
    h->addWidget(ButtonEdit);
    v->addLayout(h);
    NameError = new QLabel(row);
    NameError->setObjectName(QStringLiteral("NameError"));
    NameError->setStyleSheet(QStringLiteral("color: #b00000"));
    NameError->hide();
    v->addWidget(NameError);
    connect(EditName, &QLineEdit::editingFinished, this, [this] {
        if (EditName->isEnabled() && isVisible()) CheckName();
    });
    connect(EditName, &QLineEdit::textEdited, this, [this] { NameError->hide(); });
    return row;
}

bool TFormPropDialog::CheckName() {
    const int self = index_;
    TFormAdminForm& d = designer_;
    const QString refusal = NameRefusal(EditName->text(), oldName_, [self, &d](const QString& name) {
        const int found = d.Model().Elements.Find(name);
        if (found >= 0 && found != self) return true;
        // The designer's own controls bear names too (the dialogs' widgets do not count).
        for (QWidget* w : d.findChildren<QWidget*>(name))
            if (!qobject_cast<QDialog*>(w->window()) && d.ElementOf(w) != self) return true;
        return false;
    });
    if (refusal.isEmpty()) {
        NameError->hide();
        return true;
    }
    NameError->setText(Lang(refusal, refusal == u"InvalidId!!!" ? QStringLiteral("Недопустимый идентификатор")
                                                                 : QStringLiteral("Такое имя уже есть на форме")));
    NameError->show();
    EditName->setEnabled(true);
    EditName->setFocus();
    return false;
}

QTabWidget* TFormPropDialog::MakePages() {
    pages_ = new QTabWidget(this);
    pages_->setObjectName(QStringLiteral("PageControl"));
    return pages_;
}

QFormLayout* TFormPropDialog::MakeCommonTab(QTabWidget* pages, QLineEdit*& editObj) {
    auto* common = new QWidget(pages);
    auto* form = new QFormLayout(common);
    editObj = Line(common, QStringLiteral("EditObj"));
    editObj->setReadOnly(true);
    form->addRow(Lang(QStringLiteral("Object")), editObj);
    form->addRow(Lang(QStringLiteral("Name")), MakeNameRow(common));
    pages->addTab(common, Lang(QStringLiteral("Common")));
    return form;
}

bool TFormPropDialog::ElementGone() {
    const auto& els = designer_.Model().Elements;
    if (index_ >= 0 && index_ < els.Count() && !els.IsDeleted(index_)) return false;
    // The element was deleted on the canvas while the dialog stood open: nothing left to edit.
    reject();
    return true;
}

void TFormPropDialog::AtOnce(const std::function<void(TObjInfo&)>& change) {
    if (loading_ || ElementGone()) return;
    change(Element());
    designer_.RebuildElement(index_);
    designer_.SetModified();
}

void TFormPropDialog::Commit(const QString& name, const std::function<void(TObjInfo&)>& apply) {
    if (name != Element().Name) designer_.Model().Elements.Rename(index_, name);
    apply(Element());
    designer_.RebuildElement(index_);
    Finish();
}

QGroupBox* TFormPropDialog::MakeBounds(QWidget* parent) {
    auto* box = new QGroupBox(Lang(QStringLiteral("CoordDimen")), parent);
    box->setObjectName(QStringLiteral("GroupBoxCoord"));
    auto* g = new QGridLayout(box);
    EditTop = Spin(box, QStringLiteral("EditTop"), 0, 999999);
    EditLeft = Spin(box, QStringLiteral("EditLeft"), 0, 999999);
    EditWidth = Spin(box, QStringLiteral("EditWidth"), 0, 999999);
    EditHeight = Spin(box, QStringLiteral("EditHeight"), 0, 999999);
    g->addWidget(new QLabel(Lang(QStringLiteral("Top")), box), 0, 0);
    g->addWidget(EditTop, 0, 1);
    g->addWidget(new QLabel(Lang(QStringLiteral("Left")), box), 0, 2);
    g->addWidget(EditLeft, 0, 3);
    g->addWidget(new QLabel(Lang(QStringLiteral("Width")), box), 1, 0);
    g->addWidget(EditWidth, 1, 1);
    g->addWidget(new QLabel(Lang(QStringLiteral("Height")), box), 1, 2);
    g->addWidget(EditHeight, 1, 3);
    return box;
}

void TFormPropDialog::SetBounds(const QRect& r) {
    EditTop->setValue(r.top());
    EditLeft->setValue(r.left());
    EditWidth->setValue(r.width());
    EditHeight->setValue(r.height());
}

void TFormPropDialog::TakeBounds(TBoundsValues& v) const {
    v = {EditTop->value(), EditLeft->value(), EditWidth->value(), EditHeight->value()};
}

QRect TFormPropDialog::ControlBounds() const {
    const TObjInfo& e = designer_.Model().Elements[index_];
    QWidget* c = designer_.ElementControl(index_);
    if (!c) return {e.Left, e.Top, e.Width, e.Height};
    QRect r = c->geometry();
    if (e.Type.toUpper() == u"BITBTN")
        r.moveTop(formdesign::BitBtnStoredTop(r.top(), c->parentWidget() == designer_.FormPanel()));
    return r;
}

void TFormPropDialog::MakeScriptTabs(QTabWidget* tabs, const QStringList& events) {
    scriptTabs_ = tabs;
    firstScriptTab_ = tabs->count();
    for (const QString& ev : events) {
        auto* pane = new TScriptPane(tabs);
        pane->setObjectName(QStringLiteral("Script") + ev);
        tabs->addTab(pane, Lang(ev));
        Scripts.append({ev, pane});
        connect(pane, &TScriptPane::TextChanged, this, [this] { MarkScriptTabs(); });
    }
}

void TFormPropDialog::MarkScriptTabs() {
    if (!scriptTabs_) return;
    QPixmap mark = ProgramIcon(kScriptMark, 16);
    if (mark.isNull()) {
        // A set without that picture: a small dot marks the tab.
        mark = QPixmap(16, 16);
        mark.fill(Qt::transparent);
        QPainter p(&mark);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0, 128, 0));
        p.drawEllipse(QRectF(4, 4, 8, 8));
    }
    for (int i = 0; i < Scripts.size(); ++i)
        scriptTabs_->setTabIcon(firstScriptTab_ + i,
                                Scripts[i].second->Text().trimmed().isEmpty() ? QIcon() : QIcon(mark));
}

QWidget* TFormPropDialog::MakeButtons() {
    auto* row = new QWidget(this);
    auto* h = new QHBoxLayout(row);
    h->setContentsMargins(0, 0, 0, 0);
    h->addStretch(1);
    ButtonOk = new QPushButton(QStringLiteral("Ok"), row);
    ButtonOk->setObjectName(QStringLiteral("RzBitBtn1"));
    ButtonOk->setAutoDefault(false);
    ButtonClose = new QPushButton(Lang(QStringLiteral("Close")), row);
    ButtonClose->setObjectName(QStringLiteral("BitBtnClose"));
    ButtonClose->setAutoDefault(false);
    h->addWidget(ButtonOk);
    h->addWidget(ButtonClose);
    connect(ButtonOk, &QPushButton::clicked, this, [this] { Apply(); });
    connect(ButtonClose, &QPushButton::clicked, this, &QDialog::reject);
    return row;
}

void TFormPropDialog::Finish() {
    designer_.DropSelection();
    designer_.SetModified();
    accept();
}

void TFormPropDialog::keyPressEvent(QKeyEvent* event) {
    // Ctrl+Enter presses OK.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && event->modifiers() == Qt::ControlModifier) {
        if (ButtonOk->isEnabled()) Apply();
        return;
    }
    // Enter moves to the next control on the dialog's first tabs; a script editor or the values box takes it as
    // a new line before it comes here.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && event->modifiers() == Qt::NoModifier) {
        QWidget* f = focusWidget();
        const bool lines = qobject_cast<QPlainTextEdit*>(f) || qobject_cast<QTextEdit*>(f);
        if (EnterMovesFocus(dialog_, pages_ ? pages_->currentIndex() : 0, lines)) {
            focusNextChild();
            return;
        }
    }
    QDialog::keyPressEvent(event);
}

// ---- the form, a sheet, a Panel

TFormAdminObj1::TFormAdminObj1(TFormAdminForm& designer, QWidget* parent) : TFormPropDialog(designer, 1, parent) {
    setObjectName(QStringLiteral("FormAdminObj1"));
    auto* form = new QFormLayout;
    EditObj = Line(this, QStringLiteral("EditObj"));
    EditObj->setReadOnly(true);
    form->addRow(Lang(QStringLiteral("Object")), EditObj);
    form->addRow(Lang(QStringLiteral("Name")), MakeNameRow(this));
    EditCaption = Line(this, QStringLiteral("EditCaption"));
    form->addRow(Lang(QStringLiteral("Caption")), EditCaption);
    auto* hintRow = new QWidget(this);
    auto* hv = new QVBoxLayout(hintRow);
    hv->setContentsMargins(0, 0, 0, 0);
    hv->setSpacing(1);
    auto* hh = new QHBoxLayout;
    EditHint = Line(hintRow, QStringLiteral("EditHint"));
    ButtonEditAlias = new QToolButton(hintRow);
    ButtonEditAlias->setObjectName(QStringLiteral("ButtonEditAlias"));
    ButtonEditAlias->setText(QStringLiteral("..."));
    ButtonEditAlias->setToolTip(Lang(QStringLiteral("Edit")));
    hh->addWidget(EditHint, 1);
    hh->addWidget(ButtonEditAlias);
    hv->addLayout(hh);
    HintError = new QLabel(hintRow);
    HintError->setObjectName(QStringLiteral("HintError"));
    HintError->setStyleSheet(QStringLiteral("color: #b00000"));
    HintError->hide();
    hv->addWidget(HintError);
    LabelHint = new QLabel(Lang(QStringLiteral("Prompt")), this);
    form->addRow(LabelHint, hintRow);
    cbTabs = Check(this, QStringLiteral("cbTabs"), Lang(QStringLiteral("OneTabHide"), QStringLiteral("Скрыть закладку, если она одна")));
    form->addRow(QString(), cbTabs);
    Icon = new TIconCombo(this);
    Icon->setObjectName(QStringLiteral("RzImageComboBoxIco"));
    form->addRow(Lang(QStringLiteral("Icon")), Icon);
    SpinnerOrder = Spin(this, QStringLiteral("RzSpinnerOrder"), 0, 0);
    form->addRow(Lang(QStringLiteral("NumberOrd"), QStringLiteral("Порядковый номер")), SpinnerOrder);
    GroupBoxCoord = MakeBounds(this);
    Font = new TFontChooser(this);
    Font->setObjectName(QStringLiteral("BitBtnSrift"));
    Background = new TColorChooser(this);
    Background->setObjectName(QStringLiteral("BitBtnFon"));
    auto* look = new QHBoxLayout;
    look->addWidget(new QLabel(Lang(QStringLiteral("Font")), this));
    look->addWidget(Font);
    look->addWidget(new QLabel(Lang(QStringLiteral("Background")), this));
    look->addWidget(Background);
    look->addStretch(1);
    auto* v = new QVBoxLayout(this);
    v->addLayout(form);
    v->addWidget(GroupBoxCoord);
    v->addLayout(look);
    v->addWidget(MakeButtons());

    connect(ButtonEditAlias, &QToolButton::clicked, this, [this] {
        EditHint->setEnabled(true);
        EditHint->setFocus();
    });
    connect(EditHint, &QLineEdit::textChanged, this, [this] {
        HintError->hide();
        UpdateOk();
    });
    connect(SpinnerOrder, &QSpinBox::valueChanged, this, [this](int to) {
        if (loading_) return;
        const int from = designer_.SheetTabOf(index_);
        if (from >= 0) designer_.MoveSheet(from, to);
    });
    connect(Icon, &TIconCombo::IndexChanged, this, [this](int) {});
    connect(Font, &TFontChooser::FontChanged, this, [this] { AtOnce([this](TObjInfo& e) { SetFont(e, Font->Look()); }); });
    connect(Background, &TColorChooser::ColorChanged, this,
            [this](int color) { AtOnce([color](TObjInfo& e) { e.Color = color; }); });
}

void TFormAdminObj1::Execute(int index) {
    loading_ = true;
    index_ = index;
    TObjInfo& e = Element();
    e.Type = e.Type.toUpper();
    const bool isForm = e.Type == u"FORM";
    const bool isSheet = e.Type == u"LIST";
    const bool isPanel = e.Type == u"PANEL";
    const auto& m = designer_.Model();
    EditObj->setText(ContainerKindCaption(e.Type));
    oldName_ = isForm ? m.FormName : e.Name;
    EditName->setText(oldName_);
    EditName->setEnabled(isForm);
    ButtonEdit->setVisible(false);
    NameError->hide();
    EditCaption->setText(isForm ? m.FormCaption : e.Caption);
    LabelHint->setText(Lang(isForm ? QStringLiteral("Identifier") : QStringLiteral("Prompt")));
    EditHint->setText(isForm ? m.NewAlias : e.Hint);
    EditHint->setEnabled(!isForm);
    ButtonEditAlias->setVisible(isForm);
    HintError->hide();
    auto* rows = static_cast<QFormLayout*>(static_cast<QBoxLayout*>(layout())->itemAt(0)->layout());
    rows->setRowVisible(cbTabs, isForm);
    cbTabs->setChecked(e.Tabs);
    rows->setRowVisible(Icon, isSheet);
    Icon->SetIndex(e.Image);
    rows->setRowVisible(SpinnerOrder, isSheet);
    SpinnerOrder->setRange(0, std::max(designer_.SheetCount() - 1, 0));
    SpinnerOrder->setValue(std::max(designer_.SheetTabOf(index), 0));
    GroupBoxCoord->setVisible(isPanel);
    SetBounds(ControlBounds());
    Font->setEnabled(!isSheet);
    Font->SetLook(FontOf(e));
    // The form's entry has no colour: only a Panel's background can be set.
    Background->setEnabled(isPanel);
    Background->SetColor(e.Color);
    UpdateOk();
    loading_ = false;
    adjustSize();
    show();
    raise();
}

void TFormAdminObj1::UpdateOk() {
    const bool isForm = index_ >= 0 && Element().Type == u"FORM";
    ButtonOk->setEnabled(!isForm || AliasLongEnough(EditHint->text()));
}

bool TFormAdminObj1::Apply() {
    if (ElementGone()) return false;
    TObjInfo& e = Element();
    auto& m = designer_.Model();
    if (e.Type == u"FORM") {
        if (!AliasLongEnough(EditHint->text())) return false;
        if (AliasTakenByOtherForm(designer_.Dm(), m.Table(), EditHint->text(), m.Alias())) {
            HintError->setText(Lang(QStringLiteral("RepeatNameID!!!"), QStringLiteral("Такое имя уже есть на форме")));
            HintError->show();
            EditHint->setFocus();
            return false;
        }
    } else if (e.Type == u"PANEL" && !CheckName()) {
        return false;
    }
    TContainerValues v;
    v.Name = EditName->text();
    v.Caption = EditCaption->text();
    v.Hint = EditHint->text();
    v.Tabs = cbTabs->isChecked();
    v.Image = Icon->Index();
    TakeBounds(v);
    if (e.Type == u"FORM") {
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

TFormAdminObj2::TFormAdminObj2(TFormAdminForm& designer, QWidget* parent) : TFormPropDialog(designer, 2, parent) {
    setObjectName(QStringLiteral("FormAdminObj2"));
    Pages = MakePages();
    QFormLayout* cf = MakeCommonTab(Pages, EditObj);
    QWidget* common = cf->parentWidget();
    EditHint = Line(common, QStringLiteral("EditHint"));
    cf->addRow(Lang(QStringLiteral("Prompt")), EditHint);
    EditCaption = Line(common, QStringLiteral("EditCaption"));
    LabelCaption = new QLabel(Lang(QStringLiteral("Caption")), common);
    cf->addRow(LabelCaption, EditCaption);
    cf->addRow(MakeBounds(common));
    cbOnlyCurrentDateDoc = Check(common, QStringLiteral("cbOnlyCurrentDateDoc"), QStringLiteral("Не доступен для архивной даты"));
    cf->addRow(cbOnlyCurrentDateDoc);

    // Data
    dataTab_ = new QWidget(Pages);
    auto* df = new QFormLayout(dataTab_);
    auto* fieldRow = new QHBoxLayout;
    EditField = Line(dataTab_, QStringLiteral("EditField"));
    ImageOk = new QLabel(dataTab_);
    ImageOk->setObjectName(QStringLiteral("ImageOk"));
    ImageOk->setText(QStringLiteral("\u2714"));
    ImageOk->setStyleSheet(QStringLiteral("color: #008000; font-weight: bold"));
    fieldRow->addWidget(EditField, 1);
    fieldRow->addWidget(ImageOk);
    df->addRow(Lang(QStringLiteral("Field"), QStringLiteral("Поле")), fieldRow);
    cbType = Combo(dataTab_, QStringLiteral("cbType"),
                   {QStringLiteral("Числовой"), QStringLiteral("Символьный"), QStringLiteral("Дата"), QStringLiteral("Логический")});
    cbType->setEnabled(false);
    SpinEditLen = Spin(dataTab_, QStringLiteral("SpinEditLen"), 0, 999999);
    SpinEditLen->setEnabled(false);
    SpinEditDec = Spin(dataTab_, QStringLiteral("SpinEditDec"), 0, 99);
    SpinEditDec->setEnabled(false);
    auto* typeRow = new QHBoxLayout;
    typeRow->addWidget(cbType, 1);
    typeRow->addWidget(SpinEditLen);
    typeRow->addWidget(SpinEditDec);
    df->addRow(Lang(QStringLiteral("Type")), typeRow);
    EditSprav = Line(dataTab_, QStringLiteral("EditSprav"));
    df->addRow(QStringLiteral("Как ссылка на"), EditSprav);
    EditFile = Line(dataTab_, QStringLiteral("EditFile"));
    EditFile->setEnabled(false);
    df->addRow(Lang(QStringLiteral("Table")), EditFile);
    Pages->addTab(dataTab_, Lang(QStringLiteral("Data"), QStringLiteral("Данные")));

    // List
    listTab_ = new QWidget(Pages);
    auto* lf = new QFormLayout(listTab_);
    auto* refRow = new QHBoxLayout;
    Ref = new QComboBox(listTab_);
    Ref->setObjectName(QStringLiteral("Ref"));
    auto* clearRef = new QToolButton(listTab_);
    clearRef->setObjectName(QStringLiteral("ButtonDelete"));
    clearRef->setText(QStringLiteral("\u2715"));
    connect(clearRef, &QToolButton::clicked, this, [this] { Ref->setCurrentIndex(-1); });
    refRow->addWidget(Ref, 1);
    refRow->addWidget(clearRef);
    lf->addRow(Lang(QStringLiteral("Table")), refRow);
    EditFieldsList = Line(listTab_, QStringLiteral("EditFieldsList"));
    EditSortList = Line(listTab_, QStringLiteral("EditSortList"));
    EditFilterList = Line(listTab_, QStringLiteral("EditFilterList"));
    lf->addRow(Lang(QStringLiteral("Fields"), QStringLiteral("Поля")), EditFieldsList);
    lf->addRow(Lang(QStringLiteral("SortFields"), QStringLiteral("Сортировка")), EditSortList);
    lf->addRow(Lang(QStringLiteral("Filter")), EditFilterList);
    Pages->addTab(listTab_, Lang(QStringLiteral("List")));

    // View
    viewTab_ = new QWidget(Pages);
    auto* vv = new QVBoxLayout(viewTab_);
    auto* formatRow = new QFormLayout;
    cbFormat = Combo(viewTab_, QStringLiteral("cbFormat"), {});
    formatRow->addRow(QStringLiteral("Формат вывода"), cbFormat);
    vv->addLayout(formatRow);

    MaskPanel = new QWidget(viewTab_);
    auto* mf = new QFormLayout(MaskPanel);
    mf->setContentsMargins(0, 0, 0, 0);
    EditMask = Line(MaskPanel, QStringLiteral("EditMask"));
    mf->addRow(Lang(QStringLiteral("Mask"), QStringLiteral("Маска")), EditMask);
    auto* sel = new QGroupBox(MaskPanel);
    sel->setObjectName(QStringLiteral("RzGroupBoxRef"));
    auto* sf = new QFormLayout(sel);
    cbButtonSelect = Check(sel, QStringLiteral("cbButtonSelect"), Lang(QStringLiteral("ButtonSelect"), QStringLiteral("Кнопка выбора")));
    sf->addRow(cbButtonSelect);
    ComboBoxMode = Combo(sel, QStringLiteral("ComboBoxMode"),
                         {Lang(QStringLiteral("Table")), QStringLiteral("File"), QStringLiteral("Directory")});
    sf->addRow(Lang(QStringLiteral("Mode"), QStringLiteral("Режим")), ComboBoxMode);
    SelectTable = new QComboBox(sel);
    SelectTable->setObjectName(QStringLiteral("RzDBLookupComboBoxRef"));
    sf->addRow(Lang(QStringLiteral("Table")), SelectTable);
    EditFieldSelect = Line(sel, QStringLiteral("EditFieldSelect"));
    sf->addRow(Lang(QStringLiteral("Fields"), QStringLiteral("Поля")), EditFieldSelect);
    mf->addRow(sel);
    vv->addWidget(MaskPanel);

    NumberPanel = new QWidget(viewTab_);
    auto* nf = new QHBoxLayout(NumberPanel);
    nf->setContentsMargins(0, 0, 0, 0);
    fSpinEditLen = Spin(NumberPanel, QStringLiteral("fSpinEditLen"), 0, 99);
    fSpinEditDec = Spin(NumberPanel, QStringLiteral("fSpinEditDec"), 0, 20);
    cbCalculator = Check(NumberPanel, QStringLiteral("cbCalculator"), QStringLiteral("Кнопка калькулятора"));
    nf->addWidget(new QLabel(Lang(QStringLiteral("Len"), QStringLiteral("Длина")), NumberPanel));
    nf->addWidget(fSpinEditLen);
    nf->addWidget(new QLabel(Lang(QStringLiteral("Dec"), QStringLiteral("Дробная часть")), NumberPanel));
    nf->addWidget(fSpinEditDec);
    nf->addWidget(cbCalculator);
    nf->addStretch(1);
    vv->addWidget(NumberPanel);

    GridPanel = new QWidget(viewTab_);
    auto* gf = new QFormLayout(GridPanel);
    gf->setContentsMargins(0, 0, 0, 0);
    EditCaptions = Line(GridPanel, QStringLiteral("EditCaptions"));
    EditSizes = Line(GridPanel, QStringLiteral("EditSizes"));
    EditValues = Line(GridPanel, QStringLiteral("EditValues"));
    gf->addRow(Lang(QStringLiteral("CaptionItems"), QStringLiteral("Заголовки")), EditCaptions);
    gf->addRow(Lang(QStringLiteral("SizeItems"), QStringLiteral("Ширина колонок")), EditSizes);
    gf->addRow(Lang(QStringLiteral("Items"), QStringLiteral("Значения")), EditValues);
    vv->addWidget(GridPanel);

    ValuesPanel = new QWidget(viewTab_);
    auto* rg = new QGridLayout(ValuesPanel);
    rg->setContentsMargins(0, 0, 0, 0);
    MemoRg = new QPlainTextEdit(ValuesPanel);
    MemoRg->setObjectName(QStringLiteral("MemoRg"));
    MemoRg->setTabChangesFocus(true);
    rg->addWidget(new QLabel(QStringLiteral("Список значений:"), ValuesPanel), 0, 0, 1, 2);
    rg->addWidget(MemoRg, 1, 0, 4, 1);
    RgSpinEditTop = Spin(ValuesPanel, QStringLiteral("RgSpinEditTop"), 0, 9999);
    RgSpinEditLeft = Spin(ValuesPanel, QStringLiteral("RgSpinEditLeft"), 0, 9999);
    RgSpinEditColumns = Spin(ValuesPanel, QStringLiteral("RgSpinEditColumns"), 0, 99);
    RgSpinEditSpace = Spin(ValuesPanel, QStringLiteral("RgSpinEditSpace"), 0, 9999);
    const std::pair<QSpinBox*, const char*> numbers[] = {{RgSpinEditTop, "Отступ сверху"},
                                                         {RgSpinEditLeft, "Отступ слева"},
                                                         {RgSpinEditColumns, "Количество колонок"},
                                                         {RgSpinEditSpace, "Расстояние между строк"}};
    int row = 1;
    for (const auto& [spin, caption] : numbers) {
        auto* box = new QWidget(ValuesPanel);
        box->setObjectName(spin->objectName() + QStringLiteral("Row"));
        auto* h = new QHBoxLayout(box);
        h->setContentsMargins(0, 0, 0, 0);
        h->addWidget(new QLabel(QString::fromUtf8(caption), box));
        spin->setParent(box);
        h->addWidget(spin);
        rg->addWidget(box, row++, 1);
    }
    vv->addWidget(ValuesPanel);

    ReferencePanel = new QWidget(viewTab_);
    auto* rf = new QFormLayout(ReferencePanel);
    rf->setContentsMargins(0, 0, 0, 0);
    EditFields = Line(ReferencePanel, QStringLiteral("EditFields"));
    EditSort = Line(ReferencePanel, QStringLiteral("EditSort"));
    EditFilter = Line(ReferencePanel, QStringLiteral("EditFilter"));
    rf->addRow(Lang(QStringLiteral("Fields"), QStringLiteral("Поля")), EditFields);
    rf->addRow(Lang(QStringLiteral("SortFields"), QStringLiteral("Сортировка")), EditSort);
    rf->addRow(Lang(QStringLiteral("Filter")), EditFilter);
    vv->addWidget(ReferencePanel);

    auto* flags = new QGridLayout;
    cbReadOnly = Check(viewTab_, QStringLiteral("cbReadOnly"), QStringLiteral("Только на чтение"));
    cbEnable = Check(viewTab_, QStringLiteral("cbEnable"), QStringLiteral("Недоступный"));
    cbVisible = Check(viewTab_, QStringLiteral("cbVisible"), QStringLiteral("Невидимый"));
    cbButtonClear = Check(viewTab_, QStringLiteral("cbButtonClear"), QStringLiteral("Кнопка \"Очистить\""));
    flags->addWidget(cbReadOnly, 0, 0);
    flags->addWidget(cbEnable, 0, 1);
    flags->addWidget(cbVisible, 1, 0);
    flags->addWidget(cbButtonClear, 1, 1);
    vv->addLayout(flags);
    Font = new TFontChooser(viewTab_);
    Font->setObjectName(QStringLiteral("BitBtnSrift"));
    Background = new TColorChooser(viewTab_);
    Background->setObjectName(QStringLiteral("BitBtnFon"));
    auto* look = new QHBoxLayout;
    look->addWidget(new QLabel(Lang(QStringLiteral("Font")), viewTab_));
    look->addWidget(Font);
    look->addWidget(new QLabel(Lang(QStringLiteral("Background")), viewTab_));
    look->addWidget(Background);
    look->addStretch(1);
    vv->addLayout(look);
    vv->addStretch(1);
    Pages->addTab(viewTab_, Lang(QStringLiteral("View")));
    // A grid or a check tree takes no font or colour of its own: the dialogs open and change nothing.
    const auto looks = [this] {
        const QString t = Element().Type.toUpper();
        return t != u"STRINGGRID" && t != u"CHECKTREE";
    };
    connect(Font, &TFontChooser::FontChanged, this, [this, looks] {
        if (looks()) AtOnce([this](TObjInfo& e) { SetFont(e, Font->Look()); });
    });
    connect(Background, &TColorChooser::ColorChanged, this, [this, looks](int color) {
        if (looks()) AtOnce([color](TObjInfo& e) { e.Color = color; });
    });

    // Actions
    auto* actions = new QTabWidget(Pages);
    actions->setObjectName(QStringLiteral("PageControlScripts"));
    MakeScriptTabs(actions, {QStringLiteral("OnActivation"), QStringLiteral("OnEnter"), QStringLiteral("OnExit"),
                             QStringLiteral("OnClick"), QStringLiteral("OnChange")});
    Pages->addTab(actions, Lang(QStringLiteral("Actions"), QStringLiteral("Действия")));

    InfoLine = new QLabel(this);
    InfoLine->setObjectName(QStringLiteral("InfoLine"));
    InfoLine->setStyleSheet(QStringLiteral("color: #b00000"));
    InfoLine->hide();
    auto* v = new QVBoxLayout(this);
    v->addWidget(Pages, 1);
    v->addWidget(InfoLine);
    v->addWidget(MakeButtons());
    resize(560, 470);

    connect(cbFormat, &QComboBox::currentIndexChanged, this, [this](int i) {
        if (!loading_) FormatChanged(i);
    });
    connect(cbCalculator, &QCheckBox::toggled, this, [this](bool on) {
        if (loading_) return;
        Element().Calculator = on;
        designer_.RebuildElement(index_);
    });
    connect(EditField, &QLineEdit::textChanged, this, [this] { LookUpField(); });
    connect(ComboBoxMode, &QComboBox::currentIndexChanged, this, [this] { ModeChanged(); });
}

void TFormAdminObj2::ModeChanged() {
    const bool table = ComboBoxMode->currentIndex() == 0;
    SelectTable->setEnabled(table);
    EditFieldSelect->setEnabled(table);
}

void TFormAdminObj2::LookUpField() {
    const QString name = EditField->text().trimmed();
    const TStrucDb* found = nullptr;
    for (const TStrucDb& f : designer_.Model().Fields)
        if (!name.isEmpty() && f.Name.compare(name, Qt::CaseInsensitive) == 0) found = &f;
    ImageOk->setVisible(found != nullptr);
    cbType->setCurrentIndex(found ? FieldTypeChoice(found->Type) : -1);
    SpinEditLen->setValue(found ? found->Len : 0);
    SpinEditDec->setValue(found ? found->Dec : 0);
}

void TFormAdminObj2::ShowKind() {
    const TObjInfo& e = Element();
    const bool sprav = !e.Sprav.trimmed().isEmpty();
    EditObj->setText(InputKindCaption(e.Type, sprav, [this](const QString& k) { return Lang(k); }));
    const TViewPanels p = ShowViewPanels(e.Type, sprav);
    MaskPanel->setVisible(p.Mask);
    NumberPanel->setVisible(p.Number);
    GridPanel->setVisible(p.Grid);
    ValuesPanel->setVisible(p.Values);
    for (QSpinBox* s : {RgSpinEditTop, RgSpinEditLeft, RgSpinEditSpace}) s->parentWidget()->setVisible(p.RadioNumbers);
    RgSpinEditColumns->parentWidget()->setVisible(p.RadioNumbers || p.ColumnsOnly);
    ReferencePanel->setVisible(p.Reference);
    cbButtonClear->setVisible(p.ClearButton);
    Pages->setTabVisible(Pages->indexOf(listTab_), p.ListTab);
    Pages->setTabVisible(Pages->indexOf(dataTab_), p.DataTab);
    const QString t = e.Type.toUpper();
    const bool caption = t == u"CHECKBOX" || t == u"STRINGGRID" || t == u"RADIOGROUP" || t == u"CHECKTREE" || p.ListTab;
    LabelCaption->setVisible(caption);
    EditCaption->setVisible(caption);
    if (t == u"COMBOBOX" && !sprav) MemoRg->setEnabled(cbFormat->currentIndex() == 0);
    else MemoRg->setEnabled(true);
}

void TFormAdminObj2::FormatChanged(int format) {
    TObjInfo& e = Element();
    ApplyFormatType(format, e);
    designer_.RebuildElement(index_);
    designer_.SetModified();
    ShowKind();
}

void TFormAdminObj2::Execute(int index) {
    loading_ = true;
    index_ = index;
    TObjInfo& e = Element();
    e.Type = e.Type.toUpper();
    const TInputValues v = InputValuesOf(e);
    const bool sprav = !e.Sprav.trimmed().isEmpty();
    oldName_ = e.Name;
    EditName->setText(e.Name);
    EditName->setEnabled(false);
    NameError->hide();
    InfoLine->hide();
    EditHint->setText(v.Hint);
    EditCaption->setText(v.Caption);
    SetBounds(ControlBounds());
    Font->SetLook(FontOf(e));
    Background->SetColor(e.Color);
    cbOnlyCurrentDateDoc->setVisible(IsDocTable(designer_.Dm(), designer_.Model().Table()));
    cbOnlyCurrentDateDoc->setChecked(v.OnlyCurrentDateDoc);
    EditField->setText(v.Field);
    LookUpField();
    EditSprav->setText(v.Sprav);
    EditFile->setText(designer_.Model().Table());
    // The lookups of `files`.
    Ref->clear();
    SelectTable->clear();
    try {
        for (const TFilesRow& r : FilesLookup(designer_.Dm(), false)) Ref->addItem(r.Name, r.Alias);
        for (const TFilesRow& r : FilesLookup(designer_.Dm(), true)) SelectTable->addItem(r.Name, r.Alias);
    } catch (const std::exception&) {
        // The lookups stay empty; what the element holds is kept below.
    }
    Ref->setCurrentIndex(Ref->findData(v.ListTable, Qt::UserRole, Qt::MatchFixedString));
    SelectTable->setCurrentIndex(SelectTable->findData(v.SelectSprav, Qt::UserRole, Qt::MatchFixedString));
    EditFieldsList->setText(v.ListFields);
    EditSortList->setText(v.ListSort);
    EditFilterList->setText(v.ListFilter);
    cbFormat->clear();
    cbFormat->addItems(FormatChoices(e.Type, sprav));
    cbFormat->setCurrentIndex(v.Format);
    cbFormat->setEnabled(cbFormat->count() > 1);
    EditMask->setText(v.EditMask);
    cbButtonSelect->setChecked(v.ButtonSelect);
    ComboBoxMode->setCurrentIndex(v.ButtonMode);
    ModeChanged();
    EditFieldSelect->setText(v.SelectFields);
    int len = v.Len, dec = v.Dec;
    if (e.Type == u"NUMERICEDIT" && len == 0)
        for (const TStrucDb& f : designer_.Model().Fields)
            if (f.Name.compare(v.Field, Qt::CaseInsensitive) == 0) {
                len = f.Len;
                dec = f.Dec;
            }
    fSpinEditLen->setValue(len);
    fSpinEditDec->setValue(dec);
    cbCalculator->setChecked(v.Calculator);
    EditCaptions->setText(v.CaptionItems);
    EditSizes->setText(v.SizeItems);
    EditValues->setText(v.GridItems);
    MemoRg->setPlainText(v.Values.join(u'\n'));
    RgSpinEditTop->setValue(v.StartY);
    RgSpinEditLeft->setValue(v.StartX);
    RgSpinEditColumns->setValue(v.Columns);
    RgSpinEditSpace->setValue(v.Space);
    EditFields->setText(v.Fields);
    EditSort->setText(v.SortFields);
    EditFilter->setText(v.Filter);
    cbReadOnly->setChecked(v.ReadOnly);
    cbEnable->setChecked(v.NotEnabled);
    cbVisible->setChecked(v.NotVisible);
    cbButtonClear->setChecked(v.ButtonClear);
    Script(QStringLiteral("OnActivation"))->SetText(v.OnActivate);
    Script(QStringLiteral("OnEnter"))->SetText(v.OnEnter);
    Script(QStringLiteral("OnExit"))->SetText(v.OnExit);
    Script(QStringLiteral("OnClick"))->SetText(v.OnClick);
    Script(QStringLiteral("OnChange"))->SetText(v.OnChange);
    ShowKind();
    MarkScriptTabs();
    Pages->setCurrentIndex(0);
    loading_ = false;
    show();
    raise();
    activateWindow();
    // The name is locked until its edit button is pressed: the hint is the first box to type in.
    EditHint->setFocus();
}

bool TFormAdminObj2::Apply() {
    if (ElementGone()) return false;
    if (!CheckName()) {
        Pages->setCurrentIndex(0);
        return false;
    }
    TObjInfo& e = Element();
    TInputValues v = InputValuesOf(e);
    v.Name = EditName->text().trimmed();
    v.Hint = EditHint->text();
    v.Caption = EditCaption->text();
    TakeBounds(v);
    v.OnlyCurrentDateDoc = cbOnlyCurrentDateDoc->isVisible() ? cbOnlyCurrentDateDoc->isChecked() : e.OnlyCurrentDateDoc;
    v.Field = EditField->text();
    v.Sprav = EditSprav->text();
    v.EditMask = EditMask->text();
    v.Fields = EditFields->text();
    v.SortFields = EditSort->text();
    v.Filter = EditFilter->text();
    v.ButtonSelect = cbButtonSelect->isChecked();
    v.ButtonMode = ComboBoxMode->currentIndex();
    v.SelectSprav = SelectTable->currentIndex() >= 0 ? SelectTable->currentData().toString() : QString();
    v.SelectFields = EditFieldSelect->text();
    v.CaptionItems = EditCaptions->text();
    v.SizeItems = EditSizes->text();
    v.GridItems = EditValues->text();
    v.Values = MemoRg->toPlainText().split(u'\n');
    while (!v.Values.isEmpty() && v.Values.last().isEmpty()) v.Values.removeLast();
    v.StartY = RgSpinEditTop->value();
    v.StartX = RgSpinEditLeft->value();
    v.Columns = RgSpinEditColumns->value();
    v.Space = RgSpinEditSpace->value();
    v.Format = std::max(cbFormat->currentIndex(), 0);
    v.ListTable = Ref->currentIndex() >= 0 ? Ref->currentData().toString() : QString();
    v.ListRoot = Ref->currentIndex() >= 0 ? Ref->currentText() : QString();
    v.ListFields = EditFieldsList->text();
    v.ListSort = EditSortList->text();
    v.ListFilter = EditFilterList->text();
    v.Len = fSpinEditLen->value();
    v.Dec = fSpinEditDec->value();
    v.Calculator = cbCalculator->isChecked();
    v.ReadOnly = cbReadOnly->isChecked();
    v.NotEnabled = cbEnable->isChecked();
    v.NotVisible = cbVisible->isChecked();
    v.ButtonClear = cbButtonClear->isChecked();
    v.OnActivate = Script(QStringLiteral("OnActivation"))->Text();
    v.OnEnter = Script(QStringLiteral("OnEnter"))->Text();
    v.OnExit = Script(QStringLiteral("OnExit"))->Text();
    v.OnClick = Script(QStringLiteral("OnClick"))->Text();
    v.OnChange = Script(QStringLiteral("OnChange"))->Text();
    const QString refusal = InputRefusal(v);
    if (!refusal.isEmpty()) {
        InfoLine->setText(Lang(refusal) + QStringLiteral(" ") + e.Name);
        InfoLine->show();
        Pages->setCurrentWidget(viewTab_);
        MemoRg->setFocus();
        return false;
    }
    Commit(v.Name, [&v](TObjInfo& el) { ApplyInput(v, el); });
    return true;
}

// ---- labels, lines, frames, the period and key frames

TFormAdminObj3::TFormAdminObj3(TFormAdminForm& designer, QWidget* parent) : TFormPropDialog(designer, 3, parent) {
    setObjectName(QStringLiteral("FormAdminObj3"));
    Pages = MakePages();
    QFormLayout* cf = MakeCommonTab(Pages, EditObj);
    QWidget* common = cf->parentWidget();
    auto* capRow = new QHBoxLayout;
    EditCaption = Line(common, QStringLiteral("EditCaption"));
    ButtonList = new QToolButton(common);
    ButtonList->setObjectName(QStringLiteral("ButtonList"));
    ButtonList->setText(QStringLiteral("..."));
    capRow->addWidget(EditCaption, 1);
    capRow->addWidget(ButtonList);
    cf->addRow(Lang(QStringLiteral("Caption")), capRow);
    EditHint = Line(common, QStringLiteral("EditHint"));
    cf->addRow(Lang(QStringLiteral("Prompt")), EditHint);
    cf->addRow(MakeBounds(common));

    auto* view = new QWidget(Pages);
    view->setObjectName(QStringLiteral("TabView"));
    auto* vf = new QFormLayout(view);
    cbNotVisible = Check(view, QStringLiteral("cbNotVisible"), Lang(QStringLiteral("NotVisible"), QStringLiteral("Невидимый")));
    vf->addRow(cbNotVisible);
    EditAngle = Spin(view, QStringLiteral("EditAngle"), 0, 359);
    vf->addRow(Lang(QStringLiteral("AngleText0_359")), EditAngle);
    cbSlope = Combo(view, QStringLiteral("cbSlope"), SlopeChoices());
    vf->addRow(Lang(QStringLiteral("Slope"), QStringLiteral("Наклон")), cbSlope);
    cbLineStyle = Combo(view, QStringLiteral("cbLineStyle"), LineStyleChoices());
    vf->addRow(Lang(QStringLiteral("StyleLine"), QStringLiteral("Стиль линии")), cbLineStyle);
    cbArrow = Combo(view, QStringLiteral("cbArrow"), ArrowChoices());
    vf->addRow(Lang(QStringLiteral("Arrow"), QStringLiteral("Стрелки")), cbArrow);
    EditLineWidth = Spin(view, QStringLiteral("EditLineWidth"), 1, 50);
    vf->addRow(Lang(QStringLiteral("LineWidth")), EditLineWidth);
    cbBorder = Combo(view, QStringLiteral("cbBorder"), BorderStyleChoices());
    vf->addRow(Lang(QStringLiteral("BorderStyle"), QStringLiteral("Стиль рамки")), cbBorder);
    cbStyle = Combo(view, QStringLiteral("cbStyle"), {});
    vf->addRow(Lang(QStringLiteral("Style")), cbStyle);
    cbShowBorder = Check(view, QStringLiteral("cbShowBorder"), Lang(QStringLiteral("ShowBorder"), QStringLiteral("Показывать рамку")));
    cbShowTitle = Check(view, QStringLiteral("cbShowTitle"), Lang(QStringLiteral("ShowTitle")));
    cbShowMenu = Check(view, QStringLiteral("cbShowMenu"), Lang(QStringLiteral("ShowMenu"), QStringLiteral("Показывать меню")));
    cbShowLabel = Check(view, QStringLiteral("cbShowLabel"), Lang(QStringLiteral("ShowLabel"), QStringLiteral("Показывать надпись")));
    for (QCheckBox* c : {cbShowBorder, cbShowTitle, cbShowMenu, cbShowLabel}) vf->addRow(c);
    Font = new TFontChooser(view);
    Font->setObjectName(QStringLiteral("BitBtnSrift"));
    Background = new TColorChooser(view);
    Background->setObjectName(QStringLiteral("BitBtnFon"));
    vf->addRow(Lang(QStringLiteral("Font")), Font);
    vf->addRow(Lang(QStringLiteral("Background")), Background);
    Pages->addTab(view, Lang(QStringLiteral("View")));

    // The events of a decoration the text keeps (mouse enter and exit have no key in it and are not offered).
    MakeScriptTabs(Pages, {QStringLiteral("OnActivation"), QStringLiteral("OnClick")});

    auto* v = new QVBoxLayout(this);
    v->addWidget(Pages, 1);
    v->addWidget(MakeButtons());
    resize(480, 420);

    connect(ButtonList, &QToolButton::clicked, this, [this] {
        QString result;
        if (TFormCaptionList::Execute(UnescapePropText(EditCaption->text()), EditName->text(), result)) {
            while (result.endsWith(u'\n')) result.chop(1);
            EditCaption->setText(EscapePropText(result));
        }
    });
    connect(cbSlope, &QComboBox::currentIndexChanged, this,
            [this](int i) { Immediate([i](TObjInfo& e) { e.Slope = SlopeWord(i); }); });
    connect(cbArrow, &QComboBox::currentIndexChanged, this,
            [this](int i) { Immediate([i](TObjInfo& e) { e.Arrow = i; }); });
    connect(EditLineWidth, &QSpinBox::valueChanged, this,
            [this](int w) { Immediate([w](TObjInfo& e) { e.LineWidth = w; }); });
    connect(cbBorder, &QComboBox::currentIndexChanged, this, [this](int i) {
        Immediate([i](TObjInfo& e) { e.Style = BorderStyleWord(i); });
    });
    connect(cbStyle, &QComboBox::currentIndexChanged, this, [this](int i) {
        if (Element().Type == u"SYSTEMDATE") Immediate([i](TObjInfo& e) { e.Style = PeriodStyleWord(i); });
    });
    // The line style is shown at once; the element takes it on OK.
    connect(cbLineStyle, &QComboBox::currentIndexChanged, this, [this](int i) {
        if (loading_) return;
        TObjInfo& e = Element();
        const QString kept = e.Style;
        e.Style = LineStyleWord(i);
        designer_.RebuildElement(index_);
        e.Style = kept;
        styleShown_ = true;
    });
    connect(Font, &TFontChooser::FontChanged, this, [this] {
        Immediate([this](TObjInfo& e) { SetFont(e, Font->Look()); });
    });
    connect(Background, &TColorChooser::ColorChanged, this, [this](int color) {
        Immediate([color](TObjInfo& e) {
            if (e.Type == u"LINE") e.LineColor = color;
            else e.Color = color;
        });
    });
}

void TFormAdminObj3::Immediate(const std::function<void(TObjInfo&)>& change) {
    if (loading_ || ElementGone()) return;
    TObjInfo& e = Element();
    const QString lineStyle = e.Style;
    change(e);
    // A line style shown but not yet taken stays shown.
    if (styleShown_ && e.Type == u"LINE") {
        const QString kept = e.Style;
        e.Style = LineStyleWord(cbLineStyle->currentIndex());
        designer_.RebuildElement(index_);
        e.Style = kept;
    } else {
        designer_.RebuildElement(index_);
    }
    (void)lineStyle;
    designer_.SetModified();
}

void TFormAdminObj3::Execute(int index) {
    loading_ = true;
    styleShown_ = false;
    index_ = index;
    TObjInfo& e = Element();
    e.Type = e.Type.toUpper();
    const TDecorationValues v = DecorationValuesOf(e);
    const QString t = e.Type;
    oldName_ = e.Name;
    EditName->setText(e.Name);
    EditName->setEnabled(false);
    NameError->hide();
    EditObj->setText(Lang(DecorationKindCaption(t)));
    EditCaption->setText(v.Caption);
    EditCaption->setEnabled(t != u"BEVEL");
    ButtonList->setVisible(t == u"LABEL" || t == u"LABELHTML");
    EditHint->setText(v.Hint);
    SetBounds(ControlBounds());
    cbNotVisible->setChecked(v.NotVisible);
    EditAngle->setValue(v.Angle);
    cbSlope->setCurrentIndex(v.Slope);
    cbLineStyle->setCurrentIndex(v.LineStyle);
    cbArrow->setCurrentIndex(v.Arrow);
    EditLineWidth->setValue(v.LineWidth);
    cbBorder->setCurrentIndex(v.BorderStyle);
    cbStyle->clear();
    if (t == u"SYSTEMDATE") {
        cbStyle->addItems(PeriodStyleChoices());
        cbStyle->setCurrentIndex(v.PeriodStyle);
    } else {
        cbStyle->addItem(QStringLiteral("Организация, участки, дома"));
    }
    cbStyle->setEnabled(t == u"SYSTEMDATE");
    cbShowBorder->setChecked(v.ShowBorder);
    cbShowTitle->setChecked(v.ShowTitle);
    cbShowMenu->setChecked(v.ShowMenu);
    cbShowLabel->setChecked(v.ShowLabel);
    auto* form = qobject_cast<QFormLayout*>(EditAngle->parentWidget()->layout());
    const bool line = t == u"LINE";
    form->setRowVisible(EditAngle, t == u"LABEL");
    for (QWidget* w : std::initializer_list<QWidget*>{cbSlope, cbLineStyle, cbArrow, EditLineWidth}) form->setRowVisible(w, line);
    form->setRowVisible(cbBorder, t == u"BEVEL");
    form->setRowVisible(cbStyle, t == u"SYSTEMDATE" || t == u"SYSTEMKEY");
    for (QCheckBox* c : {cbShowBorder, cbShowTitle, cbShowMenu, cbShowLabel}) form->setRowVisible(c, t == u"SYSTEMDATE");
    Font->SetLook(FontOf(e));
    Background->SetColor(line ? e.LineColor : e.Color);
    Pages->setTabEnabled(1, t != u"LABELHTML");
    Script(QStringLiteral("OnActivation"))->SetText(v.OnActivate);
    Script(QStringLiteral("OnClick"))->SetText(v.OnClick);
    MarkScriptTabs();
    Pages->setCurrentIndex(0);
    loading_ = false;
    show();
    raise();
}

bool TFormAdminObj3::Apply() {
    if (ElementGone()) return false;
    if (!CheckName()) {
        Pages->setCurrentIndex(0);
        return false;
    }
    TObjInfo& e = Element();
    TDecorationValues v = DecorationValuesOf(e);
    v.Name = EditName->text().trimmed();
    v.Caption = EditCaption->text();
    v.Hint = EditHint->text();
    TakeBounds(v);
    v.NotVisible = cbNotVisible->isChecked();
    v.Angle = EditAngle->value();
    v.Slope = cbSlope->currentIndex();
    v.LineStyle = cbLineStyle->currentIndex();
    v.Arrow = cbArrow->currentIndex();
    v.LineWidth = EditLineWidth->value();
    v.BorderStyle = cbBorder->currentIndex();
    v.PeriodStyle = std::max(cbStyle->currentIndex(), 0);
    v.ShowBorder = cbShowBorder->isChecked();
    v.ShowTitle = cbShowTitle->isChecked();
    v.ShowMenu = cbShowMenu->isChecked();
    v.ShowLabel = cbShowLabel->isChecked();
    v.OnActivate = Script(QStringLiteral("OnActivation"))->Text();
    v.OnClick = Script(QStringLiteral("OnClick"))->Text();
    styleShown_ = false;
    Commit(v.Name, [&v](TObjInfo& el) { ApplyDecoration(v, el); });
    return true;
}

void TFormAdminObj3::done(int result) {
    // Closed without OK: the canvas goes back to the element's line style, which is what a save writes.
    if (result != QDialog::Accepted && styleShown_ && index_ >= 0) {
        styleShown_ = false;
        designer_.RebuildElement(index_);
    }
    QDialog::done(result);
}

// ---- buttons, pictures, rich text

TFormAdminObj4::TFormAdminObj4(TFormAdminForm& designer, QWidget* parent) : TFormPropDialog(designer, 4, parent) {
    setObjectName(QStringLiteral("FormAdminObj4"));
    auto* pages = MakePages();
    QFormLayout* cf = MakeCommonTab(pages, EditObj);
    QWidget* common = cf->parentWidget();
    EditCaption = Line(common, QStringLiteral("EditCaption"));
    cf->addRow(Lang(QStringLiteral("Caption")), EditCaption);
    EditHint = Line(common, QStringLiteral("EditHint"));
    cf->addRow(Lang(QStringLiteral("Prompt")), EditHint);
    cf->addRow(MakeBounds(common));
    auto* flags = new QHBoxLayout;
    cbReadOnly = Check(common, QStringLiteral("cbReadOnly"), Lang(QStringLiteral("ReadOnly"), QStringLiteral("Только на чтение")));
    cbNotEnabled = Check(common, QStringLiteral("cbNotEnabled"), Lang(QStringLiteral("NotEnabled"), QStringLiteral("Недоступный")));
    cbNotVisible = Check(common, QStringLiteral("cbNotVisible"), Lang(QStringLiteral("NotVisible"), QStringLiteral("Невидимый")));
    flags->addWidget(cbReadOnly);
    flags->addWidget(cbNotEnabled);
    flags->addWidget(cbNotVisible);
    cf->addRow(flags);

    ButtonPanel = new QWidget(common);
    auto* bf = new QFormLayout(ButtonPanel);
    bf->setContentsMargins(0, 0, 0, 0);
    cbShow = Combo(ButtonPanel, QStringLiteral("cbShow"),
                   {Lang(QStringLiteral("OnForm"), QStringLiteral("На форме")), Lang(QStringLiteral("OnSheet"), QStringLiteral("На закладке"))});
    bf->addRow(Lang(QStringLiteral("Show")), cbShow);
    Icon = new TIconCombo(ButtonPanel);
    Icon->setObjectName(QStringLiteral("RzImageComboBoxIco"));
    bf->addRow(Lang(QStringLiteral("Icon")), Icon);
    cbFunction = Combo(ButtonPanel, QStringLiteral("cbFunction"),
                       {Lang(QStringLiteral("None")), QStringLiteral("Ok"), Lang(QStringLiteral("Close")), Lang(QStringLiteral("Help")),
                        Lang(QStringLiteral("LastReport")), Lang(QStringLiteral("PropReport"), QStringLiteral("Свойства отчета"))});
    bf->addRow(Lang(QStringLiteral("Function")), cbFunction);
    Font = new TFontChooser(ButtonPanel);
    Font->setObjectName(QStringLiteral("BitBtnSrift"));
    Background = new TColorChooser(ButtonPanel);
    Background->setObjectName(QStringLiteral("BitBtnFon"));
    bf->addRow(Lang(QStringLiteral("Font")), Font);
    bf->addRow(Lang(QStringLiteral("Background")), Background);
    cf->addRow(ButtonPanel);

    PicturePanel = new QWidget(common);
    auto* pf = new QFormLayout(PicturePanel);
    pf->setContentsMargins(0, 0, 0, 0);
    EditPicture = Line(PicturePanel, QStringLiteral("EditPicture"));
    LabelPicture = new QLabel(PicturePanel);
    pf->addRow(LabelPicture, EditPicture);
    cbStretch = Check(PicturePanel, QStringLiteral("cbStretch"), Lang(QStringLiteral("ResizeImages"), QStringLiteral("Растягивать")));
    cbProportional = Check(PicturePanel, QStringLiteral("cbProportional"), Lang(QStringLiteral("Proportioning"), QStringLiteral("Пропорционально")));
    pf->addRow(cbStretch);
    pf->addRow(cbProportional);
    cf->addRow(PicturePanel);
    MakeScriptTabs(pages, {QStringLiteral("OnActivation"), QStringLiteral("OnEnter"), QStringLiteral("OnExit"),
                           QStringLiteral("OnClick")});
    auto* v = new QVBoxLayout(this);
    v->addWidget(pages, 1);
    v->addWidget(MakeButtons());
    resize(560, 480);

    // The icon's clear button takes the picture off the element at once.
    connect(Icon->ClearButton(), &QToolButton::clicked, this, [this] { AtOnce([](TObjInfo& e) { e.Image = -1; }); });
    connect(Font, &TFontChooser::FontChanged, this, [this] { AtOnce([this](TObjInfo& e) { SetFont(e, Font->Look()); }); });
    connect(Background, &TColorChooser::ColorChanged, this,
            [this](int color) { AtOnce([color](TObjInfo& e) { e.Color = color; }); });
}

void TFormAdminObj4::Execute(int index) {
    loading_ = true;
    index_ = index;
    TObjInfo& e = Element();
    e.Type = e.Type.toUpper();
    const QString t = e.Type;
    const bool button = t == u"BITBTN";
    // A picture or rich text names its object after the element until it is given another name.
    if (!button && e.IdHiperObj.trimmed().isEmpty()) e.IdHiperObj = e.Name;
    const TButtonValues v = ButtonValuesOf(e);
    oldName_ = e.Name;
    EditObj->setText(ButtonKindCaption(t));
    EditName->setText(e.Name);
    EditName->setEnabled(false);
    const int fixed = FixedButton(e.Name);
    ButtonEdit->setEnabled(fixed == 0);
    NameError->hide();
    EditCaption->setText(v.Caption);
    EditHint->setText(v.Hint);
    SetBounds(ControlBounds());
    cbReadOnly->setChecked(v.ReadOnly);
    cbNotEnabled->setChecked(v.NotEnabled);
    cbNotVisible->setChecked(v.NotVisible);
    cbStretch->setChecked(v.Stretch);
    cbProportional->setChecked(v.Proportional);
    ButtonPanel->setVisible(button);
    PicturePanel->setVisible(!button);
    LabelPicture->setText(t == u"RICHVIEW" ? QStringLiteral("Название гипертекста")
                                           : Lang(QStringLiteral("NamePicture"), QStringLiteral("Название картинки")));
    cbStretch->setVisible(t == u"IMAGE");
    cbProportional->setVisible(t == u"IMAGE");
    EditPicture->setText(v.IdHiperObj);
    cbShow->setCurrentIndex(v.OnSheet ? 1 : 0);
    Icon->SetIndex(v.Image);
    cbFunction->setCurrentIndex(v.Function);
    cbFunction->setEnabled(fixed == 0);
    Font->SetLook(FontOf(e));
    Background->SetColor(e.Color);
    Script(QStringLiteral("OnActivation"))->SetText(v.OnActivate);
    Script(QStringLiteral("OnEnter"))->SetText(v.OnEnter);
    Script(QStringLiteral("OnExit"))->SetText(v.OnExit);
    Script(QStringLiteral("OnClick"))->SetText(v.OnClick);
    MarkScriptTabs();
    loading_ = false;
    show();
    raise();
}

bool TFormAdminObj4::Apply() {
    if (ElementGone()) return false;
    if (!CheckName()) return false;
    TObjInfo& e = Element();
    TButtonValues v = ButtonValuesOf(e);
    v.Name = EditName->text().trimmed();
    v.Caption = EditCaption->text();
    v.Hint = EditHint->text();
    TakeBounds(v);
    v.ReadOnly = cbReadOnly->isChecked();
    v.NotEnabled = cbNotEnabled->isChecked();
    v.NotVisible = cbNotVisible->isChecked();
    v.Stretch = cbStretch->isChecked();
    v.Proportional = cbProportional->isChecked();
    v.OnSheet = cbShow->currentIndex() == 1;
    v.Image = Icon->Index();
    v.Function = cbFunction->currentIndex();
    v.IdHiperObj = EditPicture->text();
    v.OnActivate = Script(QStringLiteral("OnActivation"))->Text();
    v.OnEnter = Script(QStringLiteral("OnEnter"))->Text();
    v.OnExit = Script(QStringLiteral("OnExit"))->Text();
    v.OnClick = Script(QStringLiteral("OnClick"))->Text();
    const int tab = designer_.ActiveSheet();
    QString sheet;
    if (tab >= 0)
        if (QWidget* p = designer_.SheetPanel(tab)) sheet = p->parentWidget()->objectName();
    Commit(v.Name, [&](TObjInfo& el) { ApplyButton(v, sheet, designer_.SheetShift(), el); });
    return true;
}

// ---- plugging in

namespace designers {

TFormPropDialog* FormPropertyDialog(TFormAdminForm& designer, int dialog) {
    const QString name = QStringLiteral("FormAdminObj%1").arg(dialog);
    if (auto* d = designer.findChild<TFormPropDialog*>(name, Qt::FindDirectChildrenOnly)) return d;
    switch (dialog) {
    case 1: return new TFormAdminObj1(designer, &designer);
    case 2: return new TFormAdminObj2(designer, &designer);
    case 3: return new TFormAdminObj3(designer, &designer);
    case 4: return new TFormAdminObj4(designer, &designer);
    default: return nullptr;
    }
}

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

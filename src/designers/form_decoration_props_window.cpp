/*
 * Builds the dialog that edits one decoration element, fills it from that element and writes the
 * edits back. Execute reads the values through DecorationValuesOf and hides the rows the kind
 * lacks. Edits of slope, arrows, width, frame, font and colour then go through Immediate, which
 * changes the element and redraws it, while Apply gathers the remaining fields and hands them to
 * Commit. The loading_ flag mutes the change signals while Execute fills the widgets. A line's
 * style is drawn early but stored late, and styleShown_ records that difference so that done can
 * restore the picture.
 */
#include "designers/form_decoration_props_window.h"

#include "common/proptext.h"
#include "designers/form_designer_window.h"
#include "shell/caption_list.h"
#include "windows/designer_widgets.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

using namespace formprops;

namespace {

using V = TDecorationValues;
using K = TFieldKind;

// The View tab: the rows of every kind (those a kind lacks are hidden), then font and background.
const TFieldDef<V> kViewFields[] = {
    {"NotVisible", "cbNotVisible", "NotVisible", "Невидимый", K::Tick, &V::NotVisible},
    {"Angle", "EditAngle", "AngleText0_359", nullptr, K::Number, &V::Angle, 0, 359},
    {"Slope", "cbSlope", "Slope", "Наклон", K::Choice, &V::Slope, 0, 0, SlopeChoices},
    {"LineStyle", "cbLineStyle", "StyleLine", "Стиль линии", K::Choice, &V::LineStyle, 0, 0, LineStyleChoices},
    {"Arrow", "cbArrow", "Arrow", "Стрелки", K::Choice, &V::Arrow, 0, 0, ArrowChoices},
    {"LineWidth", "EditLineWidth", "LineWidth", nullptr, K::Number, &V::LineWidth, 1, 50},
    {"BorderStyle", "cbBorder", "BorderStyle", "Стиль рамки", K::Choice, &V::BorderStyle, 0, 0, BorderStyleChoices},
    // Filled by the kind on opening: the period frame's styles, or the one of the key frame.
    {"PeriodStyle", "cbStyle", "Style", nullptr, K::Choice, &V::PeriodStyle},
    {"ShowBorder", "cbShowBorder", "ShowBorder", "Показывать рамку", K::Tick, &V::ShowBorder},
    {"ShowTitle", "cbShowTitle", "ShowTitle", nullptr, K::Tick, &V::ShowTitle},
    {"ShowMenu", "cbShowMenu", "ShowMenu", "Показывать меню", K::Tick, &V::ShowMenu},
    {"ShowLabel", "cbShowLabel", "ShowLabel", "Показывать надпись", K::Tick, &V::ShowLabel},
};

}  // namespace

TFormAdminObj3::TFormAdminObj3(TFormAdminForm& designer, QWidget* parent) : TFormPropDialog(designer, 3, parent) {
    setObjectName(QStringLiteral("FormAdminObj3"));
    MakePages();
    QFormLayout* cf = MakeCommonTab(pages_);
    editObj_ = Field<QLineEdit>(QStringLiteral("Kind"));
    QWidget* common = cf->parentWidget();
    auto* capRow = new QHBoxLayout;
    editCaption_ = Keyed(QStringLiteral("Caption"), Line(common, QStringLiteral("EditCaption")));
    buttonList_ = Keyed(QStringLiteral("ButtonList"), new QToolButton(common));
    buttonList_->setObjectName(QStringLiteral("ButtonList"));
    buttonList_->setText(QStringLiteral("..."));
    capRow->addWidget(editCaption_, 1);
    capRow->addWidget(buttonList_);
    cf->addRow(Lang(QStringLiteral("Caption")), capRow);
    editHint_ = Keyed(QStringLiteral("Hint"), Line(common, QStringLiteral("EditHint")));
    cf->addRow(Lang(QStringLiteral("Prompt")), editHint_);
    cf->addRow(MakeBounds(common));

    auto* view = new QWidget(pages_);
    view->setObjectName(QStringLiteral("TabView"));
    auto* vf = new QFormLayout(view);
    // The table creates the widgets, so the lookups by key below must come after it. The signals
    // are connected later still, so that building the choices does not run the handlers.
    BuildFields<TDecorationValues>(vf, kViewFields);
    MakeFont(view);
    MakeBackground(view);
    vf->addRow(Lang(QStringLiteral("Font")), font_);
    vf->addRow(Lang(QStringLiteral("Background")), background_);
    cbSlope_ = Field<QComboBox>(QStringLiteral("Slope"));
    cbLineStyle_ = Field<QComboBox>(QStringLiteral("LineStyle"));
    cbArrow_ = Field<QComboBox>(QStringLiteral("Arrow"));
    editLineWidth_ = Field<QSpinBox>(QStringLiteral("LineWidth"));
    cbBorder_ = Field<QComboBox>(QStringLiteral("BorderStyle"));
    cbStyle_ = Field<QComboBox>(QStringLiteral("PeriodStyle"));
    pages_->addTab(view, Lang(QStringLiteral("View")));

    // The events of a decoration the text keeps (mouse enter and exit have no key in it and are not offered).
    MakeScriptTabs(pages_, {QStringLiteral("OnActivation"), QStringLiteral("OnClick")});

    auto* v = new QVBoxLayout(this);
    v->addWidget(pages_, 1);
    v->addWidget(MakeButtons());
    resize(480, 420);

    // The edit keeps the caption on one line in escaped form, so it is unescaped for the list
    // window and escaped again when the result comes back.
    connect(buttonList_, &QToolButton::clicked, this, [this] {
        QString result;
        if (TFormCaptionList::Execute(UnescapePropText(editCaption_->text()), editName_->text(), result)) {
            while (result.endsWith(u'\n')) result.chop(1);
            editCaption_->setText(EscapePropText(result));
        }
    });
    connect(cbSlope_, &QComboBox::currentIndexChanged, this,
            [this](int i) { Immediate([i](TObjInfo& e) { e.Slope = SlopeWord(i); }); });
    connect(cbArrow_, &QComboBox::currentIndexChanged, this,
            [this](int i) { Immediate([i](TObjInfo& e) { e.Arrow = i; }); });
    connect(editLineWidth_, &QSpinBox::valueChanged, this,
            [this](int w) { Immediate([w](TObjInfo& e) { e.LineWidth = w; }); });
    connect(cbBorder_, &QComboBox::currentIndexChanged, this, [this](int i) {
        Immediate([i](TObjInfo& e) { e.Style = BorderStyleWord(i); });
    });
    // The combo serves two kinds, and the key frame has one fixed entry there, so the style is
    // written for SYSTEMDATE alone. Element() is read before Immediate checks loading_, so index_
    // must already be valid whenever this combo changes.
    connect(cbStyle_, &QComboBox::currentIndexChanged, this, [this](int i) {
        if (Element().Type == u"SYSTEMDATE") Immediate([i](TObjInfo& e) { e.Style = PeriodStyleWord(i); });
    });
    // The line style is shown at once; the element takes it on OK.
    connect(cbLineStyle_, &QComboBox::currentIndexChanged, this, [this](int i) {
        // This handler does not go through Immediate, so it needs its own check for loading.
        if (loading_) return;
        TObjInfo& e = Element();
        const QString kept = e.Style;
        // The element carries the new style just for the redraw and then gets its own back, so a
        // save made before OK still writes the old style. SetModified is not called because the
        // element ends up unchanged.
        e.Style = LineStyleWord(i);
        designer_.RebuildElement(index_);
        e.Style = kept;
        styleShown_ = true;
    });
    connect(font_, &TFontChooser::FontChanged, this, [this] {
        Immediate([this](TObjInfo& e) { SetFont(e, font_->Look()); });
    });
    connect(background_, &TColorChooser::ColorChanged, this, [this](int color) {
        // A line is drawn in LineColor and other kinds use Color; Execute makes the same choice
        // when it loads the chooser.
        Immediate([color](TObjInfo& e) {
            if (e.Type == u"LINE") e.LineColor = color;
            else e.Color = color;
        });
    });
}

// Applies one change to the element, redraws it and marks the design modified. It does nothing
// while Execute is loading, since those signals only echo the element's own values.
void TFormAdminObj3::Immediate(const std::function<void(TObjInfo&)>& change) {
    if (loading_ || ElementGone()) return;
    TObjInfo& e = Element();
    const QString lineStyle = e.Style;
    change(e);
    // A line style shown but not yet taken stays shown.
    if (styleShown_ && e.Type == u"LINE") {
        // The pending style is put in for the redraw only. If the element has "solid" and the
        // combo shows another style, changing the width redraws with the combo's style and leaves
        // "solid" stored.
        const QString kept = e.Style;
        e.Style = LineStyleWord(cbLineStyle_->currentIndex());
        designer_.RebuildElement(index_);
        e.Style = kept;
    } else {
        designer_.RebuildElement(index_);
    }
    (void)lineStyle;
    designer_.SetModified();
}

// Loads the element at the given index and shows the dialog. The same window can be reused for
// another element, so the state of the previous one is reset here first.
void TFormAdminObj3::Execute(int index) {
    loading_ = true;
    styleShown_ = false;
    index_ = index;
    TObjInfo& e = Element();
    // The type is upper-cased in the element itself, because the handlers and Immediate compare it
    // exactly with "LINE" and "SYSTEMDATE".
    e.Type = e.Type.toUpper();
    const TDecorationValues v = DecorationValuesOf(e);
    const QString t = e.Type;
    const TDecorationRows rows = DecorationRows(t);
    oldName_ = e.Name;
    editName_->setText(e.Name);
    editName_->setEnabled(false);
    nameError_->hide();
    editObj_->setText(Lang(DecorationKindCaption(t)));
    editCaption_->setText(v.Caption);
    editCaption_->setEnabled(rows.Caption);
    buttonList_->setVisible(rows.CaptionList);
    editHint_->setText(v.Hint);
    SetBounds(ControlBounds());
    LoadFields<TDecorationValues>(kViewFields, v);
    // The entries depend on the kind, so the combo is refilled after LoadFields and its index is
    // set again once the entries exist.
    cbStyle_->clear();
    if (rows.StyleChoice) {
        cbStyle_->addItems(PeriodStyleChoices());
        cbStyle_->setCurrentIndex(v.PeriodStyle);
    } else {
        cbStyle_->addItem(QStringLiteral("Организация, участки, дома"));
    }
    cbStyle_->setEnabled(rows.StyleChoice);
    // The rows of the View tab the kind has.
    auto* form = qobject_cast<QFormLayout*>(cbStyle_->parentWidget()->layout());
    // The whole form row is switched, which hides the label together with its field. This needs
    // the keyed widget to sit in the form layout directly.
    const auto row = [this, form](const char* key, bool shown) {
        form->setRowVisible(Field<QWidget>(QString::fromLatin1(key)), shown);
    };
    row("Angle", rows.Angle);
    for (const char* key : {"Slope", "LineStyle", "Arrow", "LineWidth"}) row(key, rows.Line);
    row("BorderStyle", rows.Border);
    row("PeriodStyle", rows.Style);
    for (const char* key : {"ShowBorder", "ShowTitle", "ShowMenu", "ShowLabel"}) row(key, rows.PeriodTicks);
    font_->SetLook(FontOf(e));
    background_->SetColor(rows.Line ? e.LineColor : e.Color);
    // The View tab is addressed by its position, so a tab inserted before it would need this index
    // changed.
    pages_->setTabEnabled(1, rows.ViewTab);
    Script(QStringLiteral("OnActivation"))->SetText(v.OnActivate);
    Script(QStringLiteral("OnClick"))->SetText(v.OnClick);
    MarkScriptTabs();
    pages_->setCurrentIndex(0);
    loading_ = false;
    show();
    raise();
}

bool TFormAdminObj3::Apply() {
    if (ElementGone()) return false;
    if (!CheckName()) {
        pages_->setCurrentIndex(0);
        return false;
    }
    TObjInfo& e = Element();
    // Starting from the element's present values keeps both the changes already made at once and
    // the values this dialog has no field for.
    TDecorationValues v = DecorationValuesOf(e);
    v.Name = editName_->text().trimmed();
    v.Caption = editCaption_->text();
    v.Hint = editHint_->text();
    TakeBounds(v);
    TakeFields<TDecorationValues>(kViewFields, v);
    // A combo with nothing selected has index -1, which becomes the first style.
    v.PeriodStyle = std::max(v.PeriodStyle, 0);
    v.OnActivate = Script(QStringLiteral("OnActivation"))->Text();
    v.OnClick = Script(QStringLiteral("OnClick"))->Text();
    // Cleared before the commit, since the element now takes the line style and done has no
    // picture to restore.
    styleShown_ = false;
    Commit(v.Name, [&v](TObjInfo& el) { ApplyDecoration(v, el); });
    return true;
}

void TFormAdminObj3::done(int result) {
    // Closed without OK: the canvas goes back to the element's line style, which is what a save writes.
    if (result != QDialog::Accepted && styleShown_ && index_ >= 0) {
        styleShown_ = false;
        // The element still has its own style, so a plain redraw is enough to drop the one shown.
        designer_.RebuildElement(index_);
    }
    QDialog::done(result);
}

// The record editor's window: the controls of the form description and their wiring to the model.
#include "windows/edit_window.h"

#include "common/dates.h"
#include "common/file_dialogs.h"
#include "common/files_helpers.h"
#include "common/messages.h"
#include "common/proptext.h"
#include "common/rows_model.h"
#include "common/shell_services.h"
#include "common/text_helpers.h"
#include "database/db_session.h"
#include "database/registers.h"
#include "database/write_exec.h"
#include "platform/richdoc/container.h"
#include "platform/richdoc/pictures.h"
#include "platform/tdatetime.h"
#include "shell/widget_helpers.h"
#include "shell/window_factory.h"
#include "shell/window_names.h"
#include "windows/check_tree_frame.h"
#include "windows/date_frames.h"
#include "windows/edit_controls.h"
#include "windows/edit_script_adapters.h"
#include "windows/image_frame.h"
#include "windows/key_frame.h"
#include "windows/string_grid_frame.h"
#include "windows/window_lookup.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QSet>
#include <QSpinBox>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>
#include <QTextEdit>
#include <QToolButton>

using namespace editor;

namespace {

// Size of the clear button beside a combo box. PlaceControl narrows the box by nearly this width
// to make room for it.
constexpr int kClearWidth = 20;
constexpr int kClearHeight = 18;

// Counts the editors ever opened and never goes down, so each window gets its own object name:
// FormEditN1, FormEditN2. Pick lists receive that name as CallerName.
int g_editorCount = 0;

}  // namespace

// ---- creation

TFormEditN::TFormEditN(TDMform& dm, QWidget* parent)
    : TWorkWindow(QStringLiteral("FormEditN%1").arg(++g_editorCount), QStringLiteral("mvqeditn.htm"), parent),
      dm_(dm), model_(dm) {
    // Parent of last resort for elements whose Parent key names nothing. It is never shown, so
    // whatever lies in it stays out of sight but is still owned by the window.
    hidden_ = new QWidget(this);
    hidden_->hide();
    client_ = new QWidget(this);
    client_->setObjectName(QStringLiteral("Client"));
    // The scripts name the page control "RzPageControl1".
    pages_ = new QTabWidget(client_);
    pages_->setObjectName(QStringLiteral("RzPageControl1"));
    // The page control is not an element of the form description, so its adapter is kept apart
    // from controls_ and handed out by PageControl.
    pagesAdapter_ = PagesAdapter(pages_);
    setWindowTitle(QStringLiteral("FormEditN"));
}

// Child widgets are deleted later, by the QWidget base destructor, and the members holding the
// adapters also go after this body. The reset therefore runs while the scripts' controls still
// exist.
TFormEditN::~TFormEditN() {
    // The analyzer goes before the controls its scripts reach.
    model_.Analyzer.reset();
}

// True once BuildElement has stored a control for the element. It stays false for the FORM entry,
// for nameless elements and for unknown kinds, so loops over the description test it before they
// touch a control.
bool TFormEditN::Built(int index) const {
    return index >= 0 && index < static_cast<int>(controls_.size()) && controls_[static_cast<size_t>(index)].Control;
}

QWidget* TFormEditN::ElementControl(int index) const {
    if (index < 0 || index >= static_cast<int>(controls_.size())) return nullptr;
    return controls_[static_cast<size_t>(index)].Control;
}

// Set for MASKEDIT as well as COMBOEDIT elements; null for the kinds without a line edit.
QLineEdit* TFormEditN::ButtonEditLine(int index) const {
    if (index < 0 || index >= static_cast<int>(controls_.size())) return nullptr;
    return controls_[static_cast<size_t>(index)].Edit;
}

int TFormEditN::PageCount() const { return pages_->count(); }

void TFormEditN::ShowPage(int index) { pages_->setCurrentIndex(index); }

bool TFormEditN::PageHeaderHidden() const { return pages_->tabBar()->isHidden(); }

// Looks up a description element by name for the scripts. The adapter stays owned by controls_, so
// the pointer is good only until LoadDescription clears that vector or the window goes. Null for
// an unknown name or an element without an adapter.
TEditorControl* TFormEditN::FindControl(const QString& name) {
    const int i = ElementIndex(name);
    if (i < 0 || i >= static_cast<int>(controls_.size())) return nullptr;
    return controls_[static_cast<size_t>(i)].Adapter.get();
}

TEditorControl* TFormEditN::PageControl() { return pagesAdapter_.get(); }

// Runs the whole opening in order: the model takes the request, the description and record are
// read, controls are built and filled, and only then is the window shown. On false the window was
// never shown, and the factory function below deletes it.
bool TFormEditN::Execute(const TExecute& exec, int id, const QString& mode, const QString& editForm) {
    if (!model_.Begin(exec, id, mode, editForm)) return false;
    if (model_.Kind() != u"form" && !AcceptsReports()) {
        // Reports run in the report dialog: this window says so as the factory does.
        ShowInfo(nullptr, Lang(QStringLiteral("NotAvailableInVersion")) + QStringLiteral(": ") + model_.Kind());
        return false;
    }
    if (!LoadDescription()) return false;
    FillControls();
    // Set only after filling. Until then the change and click handlers return at once, so loading
    // values neither runs those scripts nor marks the record as edited.
    live_ = true;
    // Done once per window. From here on the size of the scrolled contents, seen in eventFilter,
    // places the client area, and resizeEvent no longer does.
    if (ScrollsWhenSmall() && !scrolled_) {
        // The form keeps the size it was drawn at: smaller, the window scrolls it.
        QWidget* contents = ScrollContents();
        contents->setMinimumSize(formSize_);
        scrolled_ = contents;
    }
    ShowInMain();
    return true;
}

// Reads the form and the record, builds the controls and ties the scripts to them. The order
// matters: the variables and handlers are declared with Built as their test, so they must come
// after every BuildElement.
bool TFormEditN::LoadDescription() {
    if (!ReadFormDescription()) return false;
    if (!ShowResult(nullptr, ReadRecord())) return false;
    model_.PrepareElements();
    controls_.clear();
    // The vector gets its full size before any control is built. BuildElement keeps a reference
    // into it and ParentOf walks it, so it may not grow in between.
    controls_.resize(static_cast<size_t>(model_.Items.size()));
    for (int i = 0; i < model_.Items.size(); ++i) BuildElement(i);
    DeclareVariables();
    // A script that does not compile is reported, and the form still opens.
    for (const QString& error : model_.CompileEvents()) ShowError(nullptr, error);
    AttachHandlers();
    return true;
}

void TFormEditN::DeclareVariables() {
    model_.DeclareVariables([this](int i) { return Built(i); });
}

// ---- building the controls

QWidget* TFormEditN::ParentOf(const TObjInfo& e) {
    // No Parent key puts the control straight on the client area, beside the page control.
    if (e.Parent.isEmpty()) return client_;
    // A component of that name (a group box), else a page of that name; none: no parent.
    for (size_t k = 0; k < controls_.size(); ++k) {
        const TObjInfo& p = model_.Items[static_cast<int>(k)];
        // Only elements already built can match, so a group box must stand before its children in
        // the description. The element being built has no Control yet and cannot become its own
        // parent. Pages are left to the next loop, so a component wins over a page of the same
        // name.
        if (controls_[k].Control && p.Name.compare(e.Parent, Qt::CaseInsensitive) == 0 && p.Type != u"LIST")
            return controls_[k].Control;
    }
    for (int k = 0; k < pages_->count(); ++k)
        if (pages_->widget(k)->objectName().compare(e.Parent, Qt::CaseInsensitive) == 0) return pages_->widget(k);
    return nullptr;
}

// For frames that need a parent in their constructor and do not go through PlaceControl.
QWidget* TFormEditN::ParentOrHidden(const TObjInfo& e) {
    QWidget* parent = ParentOf(e);
    return parent ? parent : hidden_;
}

// Gives a new control its name, parent, place, hint, tag, font and enabled state from the
// description. Callers set anything that must differ, such as a read-only combo box, after this
// call, since it overwrites the enabled state.
void TFormEditN::PlaceControl(int index, QWidget* control) {
    const TObjInfo& e = model_.Items[index];
    control->setObjectName(e.Name);
    // A parent that names nothing leaves the control out of sight (kept by the window, never shown).
    QWidget* parent = ParentOf(e);
    control->setParent(parent ? parent : hidden_);
    // Makes room for the clear button: with Width 120 the control becomes 102 wide, and the button
    // of 20 starts right after it and ends 2 pixels beyond the drawn width. A very small Width
    // cannot go below 0.
    const int width = e.ButtonClear ? e.Width - kClearWidth + 2 : e.Width;
    // An element with no height takes the one its widget asks for.
    control->setGeometry(e.Left, e.Top, qMax(width, 0), e.Height > 0 ? e.Height : control->sizeHint().height());
    if (!e.Hint.isEmpty()) control->setToolTip(e.Hint);
    // The tag is the element's index. The event filter reads it to find the element an event
    // belongs to, and Save and CloseClick read it from their buttons.
    control->setProperty("Tag", index);
    ApplyFontInfo(control, model_.Items, index);
    control->setEnabled(e.Enabled);
    // Qt hides a widget when its parent is set, so it has to be shown again; one under the hidden
    // parent is left alone.
    if (parent) control->show();
}

// Call it after PlaceControl: the button takes its parent and its position from the control's
// final geometry.
void TFormEditN::AddClearButton(int index, QWidget* control) {
    const TObjInfo& e = model_.Items[index];
    auto* b = new QToolButton(control->parentWidget());
    b->setObjectName(e.Name + QStringLiteral("_clear"));
    b->setAutoRaise(true);
    b->setText(QStringLiteral("×"));
    b->setToolTip(Lang(QStringLiteral("Clear")));
    // Without focus of its own, the button leaves the focus where it was, so a click on it does
    // not run the field's Exit script.
    b->setFocusPolicy(Qt::NoFocus);
    b->setGeometry(control->x() + control->width(), control->y(), kClearWidth, kClearHeight);
    if (control->parentWidget()) b->show();
    // The click passes the button's name, from which ButtonClearClick cuts the ending to find the
    // element again.
    const QString name = b->objectName();
    connect(b, &QToolButton::clicked, this, [this, name] { ButtonClearClick(name); });
    controls_[static_cast<size_t>(index)].Clear = b;
}

// Creates the widget for one element, choosing by its type. Most branches do the same: create,
// place, connect signals to the OneItem handlers, then store the widget and its adapter in
// controls_. Escaped captions and item lists are unescaped in the description itself, so later
// readers see the plain text.
void TFormEditN::BuildElement(int index) {
    TObjInfo& e = model_.Items[index];
    const TElementState& st = model_.State(index);
    TElementControls& c = controls_[static_cast<size_t>(index)];
    const QString& k = e.Type;
    // Scripts and parents find elements by name, so a nameless one gets no control. Only FORM may
    // go without a name, as it describes the window itself.
    if (e.Name.isEmpty() && k != u"FORM") return;
    if (k == u"FORM") {
        if (e.Size > 0) {
            QFont f = font();
            f.setPointSize(e.Size);
            setFont(f);
        }
        // Width and height are applied separately, so a form that gives only one keeps the
        // window's present size for the other.
        if (e.Width > 0) resize(e.Width, height());
        if (e.Height > 0) resize(width(), e.Height);
        pages_->setDocumentMode(TabStyleByName(e.Style) != 0);
        return;
    }
    if (k == u"LIST") {
        auto* page = new QWidget;
        page->setObjectName(e.Name);
        page->setProperty("Tag", index);
        // Pages are added in description order, which fixes the order of the tabs. The tab widget
        // places its pages itself, so PlaceControl is not used.
        pages_->addTab(page, e.Caption);
        if (!e.Hint.isEmpty()) pages_->setTabToolTip(pages_->count() - 1, e.Hint);
        c.Control = page;
        c.Adapter = SheetAdapter(pages_, page);
        return;
    }
    if (k == u"PANEL") {
        auto* box = new QGroupBox(e.Caption);
        PlaceControl(index, box);
        c.Control = box;
        c.Adapter = WidgetAdapter(box, TControlKind::Other);
        return;
    }
    if (k == u"LABEL" || k == u"LABELHTML") {
        e.Caption = UnescapePropText(e.Caption);
        auto* label = new QLabel(e.Caption);
        // The format is named outright because QLabel otherwise guesses, and a plain caption that
        // contains something like a tag would be drawn as rich text.
        label->setTextFormat(k == u"LABELHTML" ? Qt::RichText : Qt::PlainText);
        PlaceControl(index, label);
        // Without a width the label was placed 0 pixels wide and would not be seen; it is now
        // fitted to its text.
        if (e.Width <= 0) label->adjustSize();
        c.Control = label;
        c.Adapter = LabelAdapter(label);
        return;
    }
    if (k == u"LINE") {
        // Values the line cannot draw are replaced: an arrow outside 0 to 3 becomes 0, and a line
        // width below 1 becomes 1.
        auto* line = new TLineWidget(nullptr, LineSlopeByName(e.Slope) == 1,
                                     e.Arrow >= 0 && e.Arrow <= 3 ? e.Arrow : 0, PenStyleByName(e.Style),
                                     qMax(e.LineWidth, 1));
        line->Text = e.Caption;
        PlaceControl(index, line);
        c.Control = line;
        c.Adapter = WidgetAdapter(line, TControlKind::Other);
        return;
    }
    if (k == u"BEVEL") {
        auto* frame = new QFrame;
        frame->setFrameShape(QFrame::StyledPanel);
        frame->setFrameShadow(FrameStyleByName(e.Style) == 2 ? QFrame::Sunken : QFrame::Raised);
        PlaceControl(index, frame);
        // A new child lies above its siblings, so the bevel would cover the controls built before
        // it; this puts it behind them.
        frame->lower();
        c.Control = frame;
        c.Adapter = WidgetAdapter(frame, TControlKind::Other);
        return;
    }
    if (k == u"RICHVIEW") {
        auto* edit = new QTextEdit;
        edit->setReadOnly(e.ReadOnly);
        // The Tab key types a tab into the text instead of moving to the next control.
        edit->setTabChangesFocus(false);
        PlaceControl(index, edit);
        // PlaceControl has just shown the control, so the Visible key is applied after it.
        edit->setVisible(e.Visible && edit->parentWidget());
        // Setting the stored document also changes the text; live_ keeps that from counting as an
        // edit. Pictures writes only documents whose flag is set.
        connect(edit, &QTextEdit::textChanged, this, [this, index] {
            if (live_) model_.State(index).RichChanged = true;
        });
        c.Control = edit;
        c.Rich = edit;
        c.Adapter = WidgetAdapter(edit, TControlKind::Other);
        return;
    }
    if (k == u"IMAGE") {
        auto* frame = new TFrameImage(ParentOrHidden(e));
        frame->setObjectName(e.Name);
        frame->setProperty("Tag", index);
        frame->InitFrame(e, index, false);
        frame->setVisible(e.Visible && frame->parentWidget());
        c.Control = frame;
        c.Adapter = WidgetAdapter(frame, TControlKind::Other);
        return;
    }
    if (k == u"SPINEDIT") {
        auto* box = new QSpinBox;
        // The C locale gives the number the same decimal point on every machine, whatever the
        // user's regional settings.
        box->setLocale(QLocale::c());
        box->setReadOnly(e.ReadOnly);
        const TSpinRange r = SpinRange(e.Len, e.Unsigned);
        box->setRange(r.Min, r.Max);
        PlaceControl(index, box);
        connect(box, &QSpinBox::textChanged, this, [this, index] { OneItemChange(index); });
        c.Control = box;
        c.Adapter = SpinAdapter(box);
        return;
    }
    if (k == u"NUMERICEDIT") {
        auto* box = new TCalcSpinBox(e.Calculator);
        box->setLocale(QLocale::c());
        box->setButtonSymbols(QAbstractSpinBox::NoButtons);
        box->setAlignment(Qt::AlignRight);
        box->setReadOnly(e.ReadOnly);
        // A negative Dec counts as no decimals.
        box->setDecimals(qMax(0, e.Dec));
        box->setGroupSeparatorShown(e.Dec > 0);
        // The box takes any number a person types (a sign too); what the column cannot hold is refused by the
        // save with the field's limits (ValueRefusal), so no digit is dropped while typing.
        box->setRange(-1e15, 1e15);
        PlaceControl(index, box);
        connect(box, &QDoubleSpinBox::textChanged, this, [this, index] { OneItemChange(index); });
        c.Control = box;
        c.Adapter = NumericAdapter(box);
        return;
    }
    if (k == u"MASKEDIT") {
        auto* edit = new QLineEdit;
        if (!st.Mask.Mask.isEmpty()) edit->setInputMask(st.Mask.Mask);
        edit->setReadOnly(e.ReadOnly);
        PlaceControl(index, edit);
        connect(edit, &QLineEdit::textChanged, this, [this, index] { OneItemChange(index); });
        c.Control = edit;
        c.Edit = edit;
        c.Adapter = LineEditAdapter(edit, edit, TControlKind::TextEdit);
        return;
    }
    if (k == u"COMBOEDIT") {
        auto* be = new TButtonEdit(nullptr);
        // The button edit has two parts. The outer widget takes the element's name and place,
        // while the inner field has its own name and carries the tag as well, because it is the
        // part that gets the focus.
        be->Field()->setReadOnly(e.ReadOnly);
        be->Field()->setProperty("Tag", index);
        PlaceControl(index, be);
        be->Field()->setObjectName(e.Name + QStringLiteral("_edit"));
        const int glyphKind = ButtonEditGlyphKind(e.ButtonMode, e.Button);
        const QPixmap glyph = ButtonEditGlyph(glyphKind);
        if (!glyph.isNull()) be->Tool()->setIcon(QIcon(glyph));
        // The kind is kept as a property even when there is no picture for it.
        be->Tool()->setProperty("GlyphKind", glyphKind);
        connect(be->Tool(), &QToolButton::clicked, this, [this, index] { ButtonClick(index); });
        connect(be->Field(), &QLineEdit::textChanged, this, [this, index] { OneItemChange(index); });
        c.Control = be;
        c.Edit = be->Field();
        c.Button = be->Tool();
        c.Adapter = LineEditAdapter(be, be->Field(), TControlKind::ButtonEdit);
        return;
    }
    if (k == u"COMBOBOX") {
        auto* box = new QComboBox;
        box->setMaxVisibleItems(e.DropDownCount > 0 ? e.DropDownCount : 20);
        // A lookup box is left empty here; its records come with the element's value in
        // LoadElementValue, or from FillLookup. The fixed items of a plain box are added at once.
        if (st.Lookup) {
            c.Adapter = LookupAdapter(box);
        } else {
            box->setEditable(e.Style.toLower() == u"dropdown");
            e.Items = UnescapePropText(e.Items);
            if (e.FunctionExec.compare(QLatin1String("Sort"), Qt::CaseInsensitive) == 0)
                box->addItems(SortChoiceItems());
            else
                box->addItems(ItemListLines(e.Items));
            // Adding items to an empty combo box selects the first one. This undoes it, so a new
            // record does not seem to have a value nobody chose.
            box->setCurrentIndex(-1);
            c.Adapter = ComboAdapter(box);
        }
        if (e.DropDownWidth > 0) box->view()->setMinimumWidth(e.DropDownWidth);
        box->setEnabled(!e.ReadOnly);
        PlaceControl(index, box);
        // Not a repeat without effect: PlaceControl has set the enabled state from the Enabled key
        // and would otherwise leave a read-only box open to choice.
        if (e.ReadOnly) box->setEnabled(false);
        // activated comes only from the user's choice, not from setCurrentIndex, so a script that
        // sets the item does not run the Click handler again.
        connect(box, QOverload<int>::of(&QComboBox::activated), this, [this, index] { OneItemClick(index); });
        c.Control = box;
        if (e.ButtonClear) AddClearButton(index, box);
        return;
    }
    if (k == u"RADIOGROUP") {
        e.Items = UnescapePropText(e.Items);
        auto* group = new TRadioGroup(nullptr, ItemListLines(e.Items), e.Columns, e.StartX, e.StartY, e.Space);
        group->setTitle(e.Caption);
        PlaceControl(index, group);
        connect(group->Group(), &QButtonGroup::idToggled, this, [this, index](int, bool on) {
            // Choosing a radio button sends two signals, one for the button going off and one for
            // the button going on. Only the second counts, so one choice gives one click.
            if (on) OneItemClick(index);
        });
        c.Control = group;
        c.Adapter = RadioAdapter(group);
        return;
    }
    if (k == u"LISTBOX") {
        auto* list = new QListView;
        // The list is the model's parent, so both go together.
        auto* items = new TTextListModel(list);  // the items scripts read and replace through the adapter
        items->SetItems(ItemListLines(e.Items = UnescapePropText(e.Items)));
        list->setModel(items);
        // Filling downwards and wrapping spreads the items over several columns; the view derives
        // their number from its height and not from Columns.
        if (e.Columns > 1) {
            list->setFlow(QListView::TopToBottom);
            list->setWrapping(true);
        }
        PlaceControl(index, list);
        connect(list, &QListView::clicked, this, [this, index] { OneItemClick(index); });
        c.Control = list;
        c.Adapter = ListAdapter(list, items);
        return;
    }
    if (k == u"CHECKBOX") {
        auto* box = new QCheckBox(e.Caption);
        PlaceControl(index, box);
        // toggled is also sent when code changes the box, so a script that sets the check runs
        // this path too; only the first filling is held back, by live_.
        connect(box, &QCheckBox::toggled, this, [this, index] { OneItemClick(index); });
        c.Control = box;
        c.Adapter = CheckAdapter(box);
        return;
    }
    if (k == u"BITBTN") {
        auto* button = new QPushButton(e.Caption);
        PlaceControl(index, button);
        const QString name = e.Name.toUpper();
        // Two names have fixed roles: BITBTN1 saves and BITBTN2 closes. Their own Click scripts
        // are run from Save and CloseClick, so they are not connected here as other buttons are.
        if (name == u"BITBTN1") {
            saveButton_ = button;
            SetDefaultButton(button);
            connect(button, &QPushButton::clicked, this, [this] { BitBtn1Click(); });
        } else if (name == u"BITBTN2") {
            closeButton_ = button;
            connect(button, &QPushButton::clicked, this, [this] { BitBtn2Click(); });
        } else if (e.FunctionExec.compare(QLatin1String("LastReport"), Qt::CaseInsensitive) == 0) {
            connect(button, &QPushButton::clicked, this, [this] { LastReportClick(); });
        } else {
            connect(button, &QPushButton::clicked, this, [this, index] { RunEvent(index, TEditEvent::Click); });
        }
        c.Control = button;
        c.Adapter = ButtonAdapter(button);
        return;
    }
    if (k == u"DATEMONTH") {
        auto* frame = new TFrameMonth(ParentOrHidden(e));
        frame->setObjectName(e.Name);
        frame->setProperty("Tag", index);
        frame->InitFrame(e);
        // Both inner boxes carry the element's index, as either of them can be the one that gets
        // the focus.
        frame->YearBox()->setProperty("Tag", index);
        frame->MonthBox()->setProperty("Tag", index);
        connect(frame, &TFrameMonth::Changed, this, [this, index] { OneItemChange(index); });
        c.Control = frame;
        c.Adapter = MonthAdapter(frame);
        return;
    }
    if (k == u"DATEEDIT") {
        // Moves the frame one pixel left, in the description itself, before InitFrame reads it:
        // Left 10 becomes 9, while 0 stays 0.
        if (e.Left > 0) e.Left -= 1;
        auto* frame = new TFrameDateCheck(ParentOrHidden(e));
        frame->setObjectName(e.Name);
        frame->setProperty("Tag", index);
        frame->InitFrame(e, index);
        frame->DateField()->setProperty("Tag", index);
        connect(frame, &TFrameDateCheck::Clicked, this, [this, index] { OneItemClick(index); });
        c.Control = frame;
        c.Adapter = DateCheckAdapter(frame);
        return;
    }
    if (k == u"STRINGGRID") {
        auto* frame = new TFrameStringGrid(&model_.Session(), ParentOrHidden(e));
        frame->setObjectName(e.Name);
        frame->setProperty("Tag", index);
        frame->InitFrame(e, index);
        frame->CallerName = objectName();
        frame->GridView()->setProperty("Tag", index);
        connect(frame, &TFrameStringGrid::GridEntered, this, [this, index] { OneItemEnter(index); });
        connect(frame, &TFrameStringGrid::GridExited, this, [this, index] { OneItemExit(index); });
        // The grid view is passed as sender because OneItemClick updates the grid's buttons only
        // when there is one.
        connect(frame, &TFrameStringGrid::GridClicked, this, [this, index, frame] { OneItemClick(index, frame->GridView()); });
        c.Control = frame;
        c.Adapter = WidgetAdapter(frame, TControlKind::Other);
        return;
    }
    if (k == u"SYSTEMKEY") {
        auto* frame = new TFrameKey(&model_.Session());
        PlaceControl(index, frame);
        frame->InitFrame(e.Caption);
        frame->CallerName = objectName();
        c.Control = frame;
        c.Adapter = WidgetAdapter(frame, TControlKind::Other);
        return;
    }
    if (k == u"CHECKTREE") {
        auto* frame = new TFrameFileCheckTree(&model_.Session());
        PlaceControl(index, frame);
        frame->InitFrame(e);
        // The tree is filled while the form is built; LoadElementValue has no branch for it.
        frame->LoadTree();
        c.Control = frame;
        c.Adapter = CheckTreeAdapter(frame);
        return;
    }
    if (k == u"SYSTEMDATE") {
        auto* frame = new TFrameDate;
        PlaceControl(index, frame);
        frame->InitFrame(PeriodViewOf(e));
        const double work = model_.Session().Month().WorkDate;
        // The period starts out from the session's work date, with its "min" date as the beginning
        // and its "max" date as the end.
        frame->SetDates(WorkPeriodDate(work, QStringLiteral("min")), WorkPeriodDate(work, QStringLiteral("max")));
        c.Control = frame;
        c.Adapter = PeriodAdapter(frame);
        return;
    }
    // Kinds not known create nothing.
}

// ---- event handlers

void TFormEditN::Watch(int index, QWidget* widget, bool focus, bool click) {
    // Only leaves marks on the widget; eventFilter reads them back. A widget may carry one mark,
    // both or neither.
    if (!widget) return;
    widget->setProperty("Tag", index);
    if (focus) widget->setProperty("WatchFocus", true);
    if (click) widget->setProperty("WatchClick", true);
    // The work window already filters the application's events; the marks say which ones are this form's.
}

void TFormEditN::AttachHandlers() {
    // The model decides, element by element, whether focus or mouse events are needed. The list
    // runs parallel to model_.Items, so one index serves both.
    const std::vector<TWatch> watches = model_.AttachHandlers([this](int i) { return Built(i); });
    for (int i = 0; i < static_cast<int>(watches.size()); ++i) {
        const TWatch& w = watches[static_cast<size_t>(i)];
        if (!w.Focus && !w.Click) continue;
        const TElementControls& c = controls_[static_cast<size_t>(i)];
        const QString& k = model_.Items[i].Type;
        // The widgets that take the focus or the mouse.
        QList<QWidget*> targets;
        // Compound controls do not receive these events themselves; their inner widgets do, so
        // those are marked with the element's index.
        if (k == u"DATEMONTH") {
            auto* m = static_cast<TFrameMonth*>(c.Control.data());
            targets << m->YearBox() << m->MonthBox();
        } else if (k == u"DATEEDIT") {
            targets << static_cast<TFrameDateCheck*>(c.Control.data())->DateField();
        } else if (k == u"COMBOEDIT") {
            targets << c.Edit;
        } else if (k == u"RADIOGROUP") {
            for (QAbstractButton* b : static_cast<TRadioGroup*>(c.Control.data())->Group()->buttons()) targets << b;
        } else if (k == u"RICHVIEW") {
            // A text edit takes the focus itself but receives the mouse on its viewport, so both
            // need the marks.
            targets << c.Rich->viewport() << c.Rich;
        } else {
            targets << c.Control;
        }
        for (QWidget* t : targets) Watch(i, t, w.Focus, w.Click);
    }
}

bool TFormEditN::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    // While the form scrolls, the client area follows the contents widget and not the window,
    // which may be smaller.
    if (scrolled_ && watched == scrolled_ && type == QEvent::Resize) PlaceClient(scrolled_->size());
    // Only the controls of this window count: other editors' controls carry the same marks.
    if ((type == QEvent::FocusIn || type == QEvent::FocusOut || type == QEvent::MouseButtonRelease) &&
        watched->isWidgetType() && isAncestorOf(static_cast<QWidget*>(watched))) {
        const QVariant tag = watched->property("Tag");
        // A marked control turns focus in into Enter, focus out into Exit and mouse release into
        // Click. The event then goes on to the base class in each case, so the control still
        // handles it as usual.
        if (tag.isValid() && watched->property("WatchFocus").toBool() && type == QEvent::FocusIn) {
            OneItemEnter(tag.toInt());
        } else if (tag.isValid() && watched->property("WatchFocus").toBool() && type == QEvent::FocusOut) {
            OneItemExit(tag.toInt());
        } else if (tag.isValid() && watched->property("WatchClick").toBool() && type == QEvent::MouseButtonRelease) {
            OneItemClick(tag.toInt(), watched);
        }
    }
    return TWorkWindow::eventFilter(watched, event);
}

void TFormEditN::OneItemEnter(int index) {
    if (HandlerAttached(index, TEditEvent::Enter)) RunEvent(index, TEditEvent::Enter);
}

// Runs the Exit script first and checks the document's date afterwards, so a script may still
// correct the date before it is judged.
void TFormEditN::OneItemExit(int index) {
    if (!model_.Valid(index)) return;
    if (HandlerAttached(index, TEditEvent::Exit)) RunEvent(index, TEditEvent::Exit);
    // The date of a document may not lie in a closed month.
    if (live_ && model_.ChecksDocumentDate(index)) {
        auto* frame = static_cast<TFrameDateCheck*>(ElementControl(index));
        if (model_.DateInClosedMonth(frame->GetDate(QStringLiteral("D")))) {
            ShowError(frame->DateField(), Lang(QStringLiteral("ErrorDateDoc")), true, -10, 50);
            // Puts the focus back on the date, so the user is returned to it right after the
            // message.
            frame->DateField()->setFocus();
        }
    }
}

// Answers each change of text or value, whether typed, picked or set by a script; changes made
// while the form is filled or closing are passed over.
void TFormEditN::OneItemChange(int index) {
    if (!live_ || !model_.Valid(index)) return;
    QLineEdit* edit = controls_[static_cast<size_t>(index)].Edit;
    // A code picked in the enumeration window comes with the edit's text.
    if (edit && model_.Items[index].Type == u"COMBOEDIT") {
        const QVariant picked = edit->property("PickedCode");
        // The property must be on the edit before its text changes, since this runs from that very
        // change. The code becomes the element's key and is then cleared, so that later typing
        // cannot bring the old pick back.
        if (picked.isValid() && !picked.toString().isEmpty()) {
            model_.State(index).Key = NumberText(picked.toString()).toLongLong();
            edit->setProperty("PickedCode", QVariant());
        }
    }
    RunEvent(index, TEditEvent::Change);
}

// Reached from the controls' own signals and from the event filter. The sender is given by the
// filter and the grid, and is left out by the other direct connections.
void TFormEditN::OneItemClick(int index, QObject* sender) {
    if (!live_ || !model_.Valid(index)) return;
    TObjInfo& e = model_.Items[index];
    if (e.Type == u"STRINGGRID" && sender) {
        if (auto* frame = qobject_cast<TFrameStringGrid*>(ElementControl(index))) frame->UpdateButtons();
        e.Changed = true;
    }
    static const QSet<QString> marked = {"COMBOBOX", "CHECKBOX", "STRINGGRID", "RADIOGROUP", "LISTBOX", "DATEEDIT"};
    // These kinds report a new value through a click and are marked here. For DATEEDIT and
    // STRINGGRID the mark is worked out afresh by ChangedValues when it collects only changes.
    if (marked.contains(e.Type)) e.Changed = true;
    // A button runs its event without a test for an attached handler; other kinds need one.
    if (HandlerAttached(index, TEditEvent::Click) || e.Type == u"BITBTN") RunEvent(index, TEditEvent::Click);
}

// ---- filling

void TFormEditN::LayoutPages() {
    // A one-page form may hide its tab header; the window is shorter by the header.
    const TObjInfo* form = nullptr;
    for (const TObjInfo& e : model_.Items)
        if (e.Type == u"FORM") form = &e;
    // Stays 0 unless the header is hidden below. FillControls uses it to move the buttons and
    // shorten the window.
    squeezed_ = 0;
    client_->setGeometry(rect());
    pages_->setGeometry(client_->rect());
    if (form && form->Tabs && pages_->count() == 1) {
        // The height is taken before the header is hidden, while it still stands for the space
        // being given up.
        squeezed_ = pages_->tabBar()->sizeHint().height();
        pages_->tabBar()->hide();
        pages_->setTabText(0, QString());
    }
}

// Puts the record into the built controls. The layout comes first, since the buttons move by the
// height it saves. The analyzer starts before any value is loaded, so it is there when the
// Activate scripts run. If it cannot start, the error is shown and filling goes on.
void TFormEditN::FillControls() {
    LayoutPages();
    ShowResult(nullptr, model_.StartAnalyzer(this));
    if (pages_->count() > 0) pages_->setCurrentIndex(0);
    setWindowTitle(model_.Caption(Lang(QStringLiteral("New"))));

    for (int i = 0; i < model_.Items.size(); ++i) {
        const TObjInfo& e = model_.Items[i];
        if (!Built(i)) continue;
        LoadElementValue(i);
        if (e.Type == u"BITBTN") {
            // Buttons on the window itself move up with the squeezed header (those on a page move with it).
            QWidget* b = ElementControl(i);
            // With a header 24 high, a button at 300 moves to 300 - 24 + 1 = 277.
            if (e.Parent.isEmpty() && squeezed_ > 0) b->move(b->x(), b->y() - squeezed_ + 1);
            // The save button needs the Write right; the others keep their Enabled key.
            b->setEnabled(e.Name.toUpper() == u"BITBTN1" ? model_.Enabled(i, false) : e.Enabled);
        }
    }
    // A second loop, so that each Activate script finds the values of all elements loaded,
    // including those further down the form.
    for (int i = 0; i < model_.Items.size(); ++i)
        if (Built(i)) RunEvent(i, TEditEvent::Activate);
    // A maximized window keeps its size, as it fills the screen anyway.
    if (squeezed_ > 0 && !isMaximized()) resize(width(), height() - squeezed_);
    // Taken after the shortening: this is the size that sizeHint offers and the smallest the
    // scrolled contents may have.
    formSize_ = size();
    // The first enabled input takes the focus, when the user may write at all.
    if (model_.Exec.Access.Write) {
        for (int i = 0; i < model_.Items.size(); ++i) {
            if (!IsFirstFocusKind(model_.Items[i].Type)) continue;
            QWidget* c = ElementControl(i);
            if (c && c->isEnabled() && c->parentWidget()) {
                // In a button edit the inner line takes the focus, not the widget around it.
                if (QLineEdit* edit = ButtonEditLine(i)) edit->setFocus();
                else c->setFocus();
                break;
            }
        }
    }
}

// Shows a stored picture or document. Images go to their frame as they are; documents are parsed
// first, and one that cannot be read is replaced on screen by a message while its bytes are kept.
void TFormEditN::ShowPicture(int index, const TPhotoPicture& pic) {
    const TObjInfo& e = model_.Items[index];
    TElementState& st = model_.State(index);
    const TElementControls& c = controls_[static_cast<size_t>(index)];
    const bool image = e.Type == u"IMAGE";
    // With nothing stored the control stays as it is; LoadElementValue has already emptied a
    // document's editor.
    if (pic.Image.isEmpty()) return;
    if (image) {
        static_cast<TFrameImage*>(c.Control.data())->LoadStored(pic.Image);
        return;
    }
    richdoc::Document doc;
    const richdoc::LoadResult r = richdoc::LoadDocument(pic.Image, doc);
    if (r.ok) {
        // The document's pictures go in first, so that the editor finds each by its name and never looks for a
        // file of that name.
        const auto pictures = richdoc::Pictures(doc.Text());
        for (auto it = pictures.begin(); it != pictures.end(); ++it)
            c.Rich->document()->addResource(QTextDocument::ImageResource, QUrl(it.key()), it.value());
        c.Rich->setHtml(doc.Text().toHtml());
    } else {
        // A document this program cannot read is kept as it is and not offered for editing.
        st.RichStored = pic.Image;
        // The message is only something to look at. Since RichStored is now filled, Pictures skips
        // this element, and the message can never be written over the stored document.
        c.Rich->setPlainText(r.format == richdoc::DocFormat::OldFormat ? richdoc::OldFormatMessage() : r.error);
        c.Rich->setReadOnly(true);
    }
}

// Loads one element from the model into its control. Pictures and documents take their own path,
// and elements not bound to a field only get their enabled state. For the others a failed read is
// shown and leaves the control untouched.
void TFormEditN::LoadElementValue(int index) {
    const TObjInfo& e = model_.Items[index];
    TElementState& st = model_.State(index);
    const TElementControls& c = controls_[static_cast<size_t>(index)];
    const QString& k = e.Type;
    if (k == u"RICHVIEW" || k == u"IMAGE") {
        if (k == u"RICHVIEW") c.Rich->clear();
        const ModelResult<TElementLoad> load = model_.LoadElement(index);
        if (ShowResult(nullptr, load)) ShowPicture(index, load->Picture);
        return;
    }
    if (!st.Bound) {
        if (c.Control && IsValueKind(k)) c.Control->setEnabled(model_.Enabled(index, false));
        return;
    }
    // What the element shows is read first; the controls change only once all of it is there.
    const ModelResult<TElementLoad> read = model_.LoadElement(index);
    if (!ShowResult(nullptr, read)) return;
    const TElementLoad& load = read.Value();
    const bool fromRow = load.FromRow;
    const QString& value = load.Value;
    const bool enabled = load.Enabled;
    const QString& newKey = load.NewKey;
    if (k == u"SPINEDIT") {
        auto* box = static_cast<QSpinBox*>(c.Control.data());
        // The order of choice is the same for the next kinds: a new key if the model gives one,
        // else the value from the row, else 0. Text that is not a number also gives 0.
        box->setValue(!newKey.isEmpty() ? newKey.trimmed().toInt() : (fromRow ? value.toInt() : 0));
        box->setEnabled(enabled);
    } else if (k == u"NUMERICEDIT") {
        auto* box = static_cast<QDoubleSpinBox*>(c.Control.data());
        box->setValue(!newKey.isEmpty() ? newKey.trimmed().toDouble() : (fromRow ? value.toDouble() : 0));
        box->setEnabled(enabled);
    } else if (k == u"MASKEDIT") {
        c.Edit->setText(!newKey.isEmpty() ? newKey : value);
        c.Edit->setEnabled(enabled);
    } else if (k == u"DATEMONTH") {
        auto* frame = static_cast<TFrameMonth*>(c.Control.data());
        // Without a row the frame keeps the month it already shows.
        if (fromRow) frame->SetMonth(value);
        frame->SetEnabledAll(model_.Editable(index) && model_.Exec.Access.Write);
    } else if (k == u"DATEEDIT") {
        auto* frame = static_cast<TFrameDateCheck*>(c.Control.data());
        // On a record without a row, a field named "date" of type D or DT starts with today, and
        // other date fields start with 0.
        if (fromRow) frame->SetDate(load.Date);
        else if (e.Name.toLower() == u"date" && (e.FieldType == u"D" || e.FieldType == u"DT"))
            frame->SetDate(tdt::Today());
        else
            frame->SetDate(0);
        // Taken after the date is set: ChangedValues compares the field with this text to tell
        // whether the user changed it. Today's date, filled in above, thus does not count as a
        // change.
        st.LoadedText = frame->DateField()->text();
        frame->DateField()->setEnabled(enabled);
    } else if (k == u"COMBOEDIT") {
        c.Edit->setText(!newKey.isEmpty() ? newKey : load.ButtonText);
        c.Edit->setEnabled(enabled);
        // The button is locked along with the line, or a value could still be picked into a field
        // that is closed to typing.
        if (c.Button) c.Button->setEnabled(enabled);
    } else if (k == u"COMBOBOX" && st.Lookup) {
        auto* box = static_cast<QComboBox*>(c.Control.data());
        box->clear();
        for (const TLookupItem& item : load.Lookup) box->addItem(item.Text, item.Key);
        // The record's key is found again among the items; if the list no longer has it, nothing
        // is selected.
        box->setCurrentIndex(box->findData(st.Key));
        box->setEnabled(enabled && !e.ReadOnly);
    } else if (k == u"COMBOBOX") {
        auto* box = static_cast<QComboBox*>(c.Control.data());
        // The row stores the item's number. With 3 items, a stored 5 or -1 selects nothing.
        if (fromRow) box->setCurrentIndex(value.toInt() >= 0 && value.toInt() < box->count() ? value.toInt() : -1);
        box->setEnabled(enabled && !e.ReadOnly);
    } else if (k == u"LISTBOX") {
        auto* list = static_cast<QListView*>(c.Control.data());
        if (fromRow) list->setCurrentIndex(list->model()->index(value.toInt(), 0));
        list->setEnabled(enabled);
    } else if (k == u"CHECKBOX") {
        auto* box = static_cast<QCheckBox*>(c.Control.data());
        box->setChecked(fromRow && IsYes(value));
        box->setEnabled(enabled);
    } else if (k == u"RADIOGROUP") {
        auto* group = static_cast<TRadioGroup*>(c.Control.data());
        if (fromRow) group->SetItemIndex(value.toInt());
        group->setEnabled(enabled);
    } else if (k == u"STRINGGRID") {
        auto* frame = static_cast<TFrameStringGrid*>(c.Control.data());
        frame->SetValue(value);
        // Cleared after the value is set, so that loading the grid is not taken for an edit by
        // ChangedValues.
        frame->Modified = false;
        frame->setEnabled(enabled);
    }
    if (c.Clear) c.Clear->setEnabled(enabled);
}

// Reads the records of a lookup box anew. Unlike LoadElementValue it does not select the item of
// the element's key, so the choice is left to the caller.
void TFormEditN::FillLookup(int index) {
    auto* box = qobject_cast<QComboBox*>(ElementControl(index));
    if (!box || !model_.State(index).Lookup) return;
    box->clear();
    for (const TLookupItem& item : model_.LookupItems(index)) box->addItem(item.Text, item.Key);
}

// ---- picks and buttons

void TFormEditN::ButtonClick(int index) {
    // Handles the button of a button edit. It may first offer a file or folder dialog; then, if
    // the element names a reference table, it opens a window to pick from, passing this window's
    // name and the edit so that the pick can find its way back.
    if (!model_.Valid(index)) return;
    const TObjInfo& e = model_.Items[index];
    const TElementState& st = model_.State(index);
    QLineEdit* edit = controls_[static_cast<size_t>(index)].Edit;
    const QString mode = e.ButtonMode.toLower();
    if (mode == u"file" || mode == u"directory") {
        FileDialogRequest r;
        r.Kind = mode == u"file" ? FileDialogKind::Open : FileDialogKind::Folder;
        if (mode == u"file" && !e.EditMask.isEmpty()) {
            QString exts;
            // Rebuilds the comma list as a semicolon list: "txt, doc" becomes "txt;doc;".
            for (const QString& x : e.EditMask.split(u',', Qt::SkipEmptyParts)) exts += x.trimmed() + u';';
            r.Filter = FileFilterQt(exts);
            r.DefaultExt = GetListItem(exts, 1, QStringLiteral(";"));
        }
        const QString chosen = FileDialogs().Choose(r);
        // An empty answer means the dialog was cancelled, and the present text stays.
        if (!chosen.isEmpty()) edit->setText(chosen);
    }
    if (e.Sprav.isEmpty()) return;
    TExecute list;
    list.ObjectKind = QStringLiteral("file");
    list.ObjectAlias = e.Sprav.toLower();
    list.Table = e.Sprav.toLower();
    list.Command = QStringLiteral("list");
    // An enumeration opens with the rights of the record being edited and is positioned by the
    // stored key.
    if (st.IsEnum) {
        list.Access = model_.Exec.Access;
        Windows().Open(QLatin1String(winname::kEnumeration), {{QStringLiteral("Table"), list.ObjectAlias},
                                                       {QStringLiteral("Execute"), QVariant::fromValue(list)},
                                                       {QStringLiteral("LocateValue"), QString::number(st.Key)},
                                                       {QStringLiteral("CallerName"), objectName()},
                                                       {QStringLiteral("CallerEdit"),
                                                        QVariant::fromValue<QObject*>(edit)}});
        return;
    }
    // Here the list is positioned by the code typed in the edit, not by the stored key, and gets
    // rights of its own from the shell for that table.
    if (e.ButtonSelect) {
        list.Access = model_.Session().Shell().SetAccess(list.Table, true);
        Windows().Open(QLatin1String(winname::kList), {{QStringLiteral("Execute"), QVariant::fromValue(list)},
                                                {QStringLiteral("LocateValue"), edit->text()},
                                                {QStringLiteral("LocateField"), QStringLiteral("code")},
                                                {QStringLiteral("CallerName"), objectName()},
                                                {QStringLiteral("CallerEdit"), QVariant::fromValue<QObject*>(edit)}});
        return;
    }
    // In this last case only the table name is put into the access record, and the list is
    // positioned by the key.
    list.Access.Table = list.Table;
    Windows().Open(QLatin1String(winname::kList), {{QStringLiteral("Execute"), QVariant::fromValue(list)},
                                            {QStringLiteral("LocateValue"), QString::number(st.Key)},
                                            {QStringLiteral("LocateField"), QStringLiteral("#")},
                                            {QStringLiteral("CallerName"), objectName()},
                                            {QStringLiteral("CallerEdit"), QVariant::fromValue<QObject*>(edit)}});
}

// Takes the record picked in a list. Index 0 is refused along with indexes out of range.
void TFormEditN::TakePickedValue(int element, qint64 id, QLineEdit*) {
    if (element <= 0 || element >= model_.Items.size()) return;
    TObjInfo& e = model_.Items[element];
    // The key goes in before the text: ButtonEditText works from the element's state, and setText
    // at once runs the Change handler, which should already find the new key.
    model_.State(element).Key = id;
    e.ActivateDone = false;
    e.Changed = true;
    if (QLineEdit* edit = controls_[static_cast<size_t>(element)].Edit) edit->setText(model_.ButtonEditText(element));
    RunEvent(element, TEditEvent::Activate);
    ShowWorkWindow(this);
}

void TFormEditN::ButtonClearClick(const QString& buttonName) {
    // Cuts the 6 characters of "_clear": "City_clear" gives the element "City".
    const int index = ElementIndex(buttonName.left(buttonName.size() - 6));
    if (index < 0) return;
    TElementState& st = model_.State(index);
    if (auto* box = qobject_cast<QComboBox*>(ElementControl(index))) {
        if (st.Lookup) {
            st.Key = 0;
            // A lookup box goes to the item with key 0, or to no choice if it has none. A fixed
            // list, below, goes back to its first item.
            box->setCurrentIndex(box->findData(0));
        } else {
            box->setCurrentIndex(box->count() > 0 ? 0 : -1);
        }
    }
    // Setting the index from code sends no activated signal, so the change has to be marked by
    // hand. No Click script is run.
    model_.Items[index].Changed = true;
}

// ---- values and the save

QString TFormEditN::ElementValue(int index) {
    // Gives the control's value as the text the save writes. Elements without a control or a bound
    // field give an empty string.
    if (!model_.Valid(index) || !Built(index)) return QString();
    const TObjInfo& e = model_.Items[index];
    const TElementState& st = model_.State(index);
    const TElementControls& c = controls_[static_cast<size_t>(index)];
    if (!st.Bound) return QString();
    const QString& k = e.Type;
    QString value;
    if (k == u"DATEMONTH") {
        value = static_cast<TFrameMonth*>(c.Control.data())->Month();
    } else if (k == u"DATEEDIT") {
        auto* frame = static_cast<TFrameDateCheck*>(c.Control.data());
        const double date = frame->GetDate(QStringLiteral("D"));
        // A D field is written as a date alone. Other types also get the present time of day: day
        // 45000 at noon becomes 45000.5. Date 0, meaning none, stays 0 and gets no time.
        value = e.FieldType == u"D" ? tdt::ToSqlDate(date)
                                    : tdt::ToSqlDateTime(date == 0 ? 0 : date + tdt::TimeOf(tdt::Now()));
    } else if (k == u"COMBOEDIT") {
        // The key is written, not the text shown in the edit.
        value = QString::number(st.Key);
    } else if (k == u"COMBOBOX" && st.Lookup) {
        auto* box = static_cast<QComboBox*>(c.Control.data());
        // No choice is written as key 0, whereas the plain combo box below writes its index and so
        // gives -1.
        value = box->currentIndex() >= 0 ? QString::number(box->currentData().toLongLong()) : QStringLiteral("0");
    } else if (k == u"COMBOBOX") {
        value = QString::number(static_cast<QComboBox*>(c.Control.data())->currentIndex());
    } else if (k == u"RADIOGROUP") {
        value = QString::number(static_cast<TRadioGroup*>(c.Control.data())->ItemIndex());
    } else if (k == u"LISTBOX") {
        value = QString::number(static_cast<QListView*>(c.Control.data())->currentIndex().row());
    } else if (k == u"CHECKBOX") {
        value = BoolToDigit(static_cast<QCheckBox*>(c.Control.data())->isChecked());
    } else if (k == u"STRINGGRID") {
        value = static_cast<TFrameStringGrid*>(c.Control.data())->Value();
    } else if (k == u"SPINEDIT") {
        value = QString::number(static_cast<QSpinBox*>(c.Control.data())->value());
    } else if (k == u"NUMERICEDIT") {
        value = NumericValueText(static_cast<QDoubleSpinBox*>(c.Control.data())->value());
    } else if (k == u"MASKEDIT") {
        if (e.Field == u"code") {
            const QString padded = model_.PaddedCode(c.Edit->text());
            // The padded code is put back into the edit so that the user sees what is stored. This
            // fires the Change handler, so reading this value can run a script.
            if (padded != c.Edit->text()) c.Edit->setText(padded);
        }
        value = MaskedValue(c.Edit->displayText(), st.Mask);
        // Without a mask the text is taken as typed and replaces the result of the line above.
        if (st.Mask.Mask.isEmpty()) value = c.Edit->text();
        if (e.FieldType == u"N") value = NumberText(value);
    }
    return value;
}

// Collects field values for the save. With all set, each bound element is included whether changed
// or not, as the refusal check and a new record need; otherwise only the changed ones are.
std::vector<TWrittenValue> TFormEditN::ChangedValues(bool all) {
    std::vector<TWrittenValue> out;
    for (int i = 0; i < model_.Items.size(); ++i) {
        if (!model_.Bound(i) || !Built(i)) continue;
        TObjInfo& e = model_.Items[i];
        QWidget* control = ElementControl(i);
        if (!all) {
            // Dates and grids are judged by comparison and not by the mark from a click: a date
            // changed and then typed back to what was loaded is not written.
            if (e.Type == u"DATEEDIT")
                e.Changed = static_cast<TFrameDateCheck*>(control)->DateField()->text() != model_.State(i).LoadedText;
            else if (e.Type == u"STRINGGRID")
                e.Changed = static_cast<TFrameStringGrid*>(control)->Modified;
            if (!e.Changed) continue;
        }
        out.push_back({e.Field, e.Name, ElementValue(i)});
    }
    return out;
}

// Collects the images and documents to write, which travel apart from the field values and need no
// bound field.
std::vector<TPictureWrite> TFormEditN::Pictures() {
    std::vector<TPictureWrite> out;
    for (int i = 0; i < model_.Items.size(); ++i) {
        const TObjInfo& e = model_.Items[i];
        const TElementState& st = model_.State(i);
        const TElementControls& c = controls_[static_cast<size_t>(i)];
        if ((e.Type != u"IMAGE" && e.Type != u"RICHVIEW") || e.Name.isEmpty() || !c.Control) continue;
        const bool image = e.Type == u"IMAGE";
        QByteArray bytes;
        if (image) {
            auto* frame = static_cast<TFrameImage*>(c.Control.data());
            // Without a loaded picture in the frame there is nothing to write, and what is stored
            // is left alone.
            if (!frame->PictureLoaded) continue;
            bytes = frame->PictureBytes();
        } else {
            // Skips a document nobody edited, and also one that could not be read, where the
            // editor holds only the message from ShowPicture.
            if (!st.RichChanged || !st.RichStored.isEmpty()) continue;
            richdoc::Document doc;
            doc.Text().setHtml(c.Rich->toHtml());
            bytes = richdoc::SaveContainer(doc);
        }
        out.push_back({e.IdHiperObj.toLower(), image ? QStringLiteral("jpg") : QStringLiteral("rvf"), bytes,
                       st.PictureFound});
    }
    return out;
}

// Checks, writes, runs the save button's script and closes, in that order. Each check that fails
// returns false with the window still open and the user's input in place.
bool TFormEditN::Save() {
    // A script run during the save may press the button again; the flag turns that second call
    // away.
    if (saving_) return false;
    if (!model_.Session().ServerAlive()) return false;
    model_.Registers().ClearErrorMark();
    if (model_.FiscalLocked()) {
        ShowError(nullptr, kFiscalRowText);
        return false;
    }
    // A needed field left empty or a negative number where none may be: named, and nothing is written.
    {
        QString refusal;
        // All values are checked, not just the changed ones, so a needed field that was left empty
        // is named even if the user never touched it. A negative result means that nothing was
        // refused.
        const int refused = model_.RefusedValue(ChangedValues(true), refusal);
        if (refused >= 0) {
            QWidget* control = ElementControl(refused);
            // The page that holds the field comes forward.
            for (int k = 0; control && k < pages_->count(); ++k)
                if (pages_->widget(k)->isAncestorOf(control)) pages_->setCurrentIndex(k);
            // Comes after the page switch, as a control on a page that is not shown cannot take
            // the focus.
            if (control) control->setFocus();
            ShowError(control, refusal);
            return false;
        }
    }
    saving_ = true;
    // A new record writes all its values, defaults included; an existing one writes only what
    // changed.
    const std::vector<TWrittenValue> values = ChangedValues(model_.Inserting());
    const std::vector<TPictureWrite> pictures = Pictures();
    const int idElement = model_.IdElement();
    if (!ShowResult(nullptr, model_.Save(values, pictures, idElement >= 0 ? ElementValue(idElement) : QString()))) {
        // Released so that the user can correct the record and save again.
        saving_ = false;
        return false;
    }
    const int button = saveButton_ ? saveButton_->property("Tag").toInt() : -1;
    // The script runs once the record is written and while the window and its controls still
    // exist. The saving flag is held until it returns.
    if (button >= 0) RunEvent(button, TEditEvent::Click);
    saving_ = false;
    CloseWindow();
    return true;
}

// Runs the close button's script, if the form has that button, and then closes. No values are
// collected or written here.
void TFormEditN::CloseClick() {
    const int button = closeButton_ ? closeButton_->property("Tag").toInt() : -1;
    if (button >= 0) RunEvent(button, TEditEvent::Click);
    CloseWindow();
}

// The size the form was drawn at, known once FillControls has run; before that the base class
// answers.
QSize TFormEditN::sizeHint() const { return formSize_.isValid() ? formSize_ : TWorkWindow::sizeHint(); }

void TFormEditN::resizeEvent(QResizeEvent* event) {
    TWorkWindow::resizeEvent(event);
    if (!scrolled_) PlaceClient(size());
}

void TFormEditN::PlaceClient(QSize area) {
    if (!client_) return;
    client_->setGeometry(QRect(QPoint(0, 0), area));
    pages_->setGeometry(client_->rect());
    // Keeps the page control behind the elements placed straight on the client area, which it
    // would otherwise cover.
    pages_->lower();
}

void TFormEditN::closeEvent(QCloseEvent* event) {
    // From here on change and click signals are ignored, so closing cannot run those scripts or
    // mark the record.
    live_ = false;
    TWorkWindow::closeEvent(event);
}

void RegisterEditorWindows(WindowFactory& factory, TDMform& dm) {
    // The factory and dm are captured by reference and must outlive the registration. Arguments
    // that are left out read as 0 or an empty string.
    factory.Register(QLatin1String(winname::kEditor), [&factory, &dm](const QVariantMap& args) {
        const TExecute exec = args.value(QStringLiteral("Execute")).value<TExecute>();
        // Reports go to their own dialog when one is registered. Otherwise they reach the editor,
        // whose Execute decides whether it takes them.
        if (exec.ObjectKind == u"report" && factory.Has(QLatin1String(winname::kReportDialog)))
            return factory.Open(QLatin1String(winname::kReportDialog), args);
        auto* w = new TFormEditN(dm);
        const bool ok = w->Execute(exec, args.value(QStringLiteral("Id")).toInt(), args.value(QStringLiteral("Mode")).toString(),
                                   args.value(QStringLiteral("EditForm")).toString());
        // Deleted through the event loop and not at once, so that events still pending for the
        // window are dealt with first.
        if (!ok) w->deleteLater();
        return ok;
    });
}

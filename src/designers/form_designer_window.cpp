// The form designer's window: the toolbar with the palette, the canvas with the form panel, and the wiring of
// both to the model.
#include "designers/form_designer_window.h"

#include "common/files_helpers.h"
#include "common/lang.h"
#include "common/messages.h"
#include "common/proptext.h"
#include "common/rows_model.h"
#include "common/shell_services.h"
#include "database/db_session.h"
#include "designers/designer_standins.h"
#include "designers/field_picker_window.h"
#include "shell/program_icons.h"
#include "shell/widget_helpers.h"
#include "shell/window_factory.h"
#include "shell/window_names.h"
#include "windows/check_tree_frame.h"
#include "windows/date_frames.h"
#include "windows/edit_controls.h"
#include "windows/image_frame.h"
#include "windows/key_frame.h"
#include "windows/stretch_handles.h"
#include "windows/string_grid_frame.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QListView>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTabBar>
#include <QTextEdit>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

using namespace formdesign;

namespace {

// Shows a form description as a canvas of controls, lets mouse, keyboard, palette and field picker
// change them, and hands the result to the model for storing. Execute sets the model up and
// InitForm loads it and builds the controls; from then on the element index ties both sides
// together, as the control's Tag and as the key of controls_. Arming a palette button or a column
// sets only state and cursors, and the next press on a container places the element. Moves and
// resizes note indices in moved_, and SyncFromCanvas copies those geometries into the elements
// right before SaveDesign stores them. The property dialogs are reached through one opener shared
// by all designers.
TFormAdminForm::TPropertyOpener& PropertyOpener() {
    static TFormAdminForm::TPropertyOpener opener;
    return opener;
}

// Only counts up, so a designer opened after another was closed still gets a name of its own:
// FormAdminForm1, FormAdminForm2 and so on.
int g_designerCount = 0;

}  // namespace

// The opener sits in a function-local static, so setting it replaces it for designers already open
// as well. Properties shows a notice as long as none is set.
void TFormAdminForm::SetFormPropertyOpener(TPropertyOpener opener) { PropertyOpener() = std::move(opener); }

TDbSession& TFormAdminForm::Dm() { return dm_; }

TFormAdminForm::TFormAdminForm(TDbSession& dm, QWidget* parent)
    : TWorkWindow(QStringLiteral("FormAdminForm%1").arg(++g_designerCount), QStringLiteral("mvqadmin.htm"), parent),
      dm_(dm), model_(dm) {
    // The window takes the keyboard itself, so that Delete and the keys for the handles arrive in
    // keyPressEvent; toolbar, scroll area and tab strip are set to NoFocus and do not take it
    // away.
    setFocusPolicy(Qt::StrongFocus);
    // Must exist before the two Build calls, since both add their widget through layout(). The
    // order of the calls puts the toolbar above the canvas.
    auto* top = new QVBoxLayout(this);
    top->setContentsMargins(0, 0, 0, 0);
    top->setSpacing(0);
    BuildToolbar();
    BuildCanvas();
    picker_ = new TFormAdminListRec(this);
    resize(900, 620);
}

// The child widgets are destroyed by the base class after this body has run, so the selection lets
// go of its controls while they still exist.
TFormAdminForm::~TFormAdminForm() {
    if (handles_) handles_->Detach();
}

// ---- the toolbar

void TFormAdminForm::BuildToolbar() {
    auto* bar = new QToolBar(this);
    bar->setObjectName(QStringLiteral("RzToolbar2"));
    bar->setIconSize(QSize(16, 16));
    bar->setFocusPolicy(Qt::NoFocus);
    layout()->addWidget(bar);
    // Without a text the button shows its icon alone, with one the text stands beside the icon.
    // The button is returned so that the caller can wire it up and keep it.
    auto button = [&](const QString& name, const QString& text, const QPixmap& icon, const QString& hint) {
        auto* b = new QToolButton(bar);
        b->setObjectName(name);
        b->setFocusPolicy(Qt::NoFocus);
        if (!text.isEmpty()) b->setText(text);
        if (!icon.isNull()) b->setIcon(QIcon(icon));
        b->setToolButtonStyle(text.isEmpty() ? Qt::ToolButtonIconOnly : Qt::ToolButtonTextBesideIcon);
        if (!hint.isEmpty()) b->setToolTip(hint);
        bar->addWidget(b);
        return b;
    };
    btnSave_ = button(QStringLiteral("BitBtnSave"), model_.Lang(QStringLiteral("Save")), ProgramIcon(47, 16), {});
    connect(btnSave_, &QToolButton::clicked, this, [this] { SaveDesign(); });
    btnProps_ = button(QStringLiteral("BitBtnSv"), model_.Lang(QStringLiteral("Properties")), ProgramIcon(48, 16), {});
    elementMenu_ = new QMenu(btnProps_);
    elementMenu_->setObjectName(QStringLiteral("PopupMenuList"));
    btnProps_->setMenu(elementMenu_);
    btnProps_->setPopupMode(QToolButton::MenuButtonPopup);
    // Filled anew at each opening, so the list follows the active sheet and the elements added or
    // deleted since. The button's face runs Properties; its arrow opens this menu.
    connect(elementMenu_, &QMenu::aboutToShow, this, [this] { FillElementMenu(); });
    connect(btnProps_, &QToolButton::clicked, this, [this] { Properties(); });
    bar->addSeparator();
    auto* add = button(QStringLiteral("btnList"), {}, ProgramIcon(49, 16), model_.Lang(QStringLiteral("AddLeaf")));
    connect(add, &QToolButton::clicked, this, [this] { AddSheet(); });
    auto* del = button(QStringLiteral("btnListDelete"), {}, ProgramIcon(50, 16),
                       model_.Lang(QStringLiteral("DeleteLeaf")));
    connect(del, &QToolButton::clicked, this, [this] { RemoveSheet(); });
    bar->addSeparator();
    for (int i = 0; i < kPaletteCount; ++i) {
        const TPaletteEntry& p = PaletteEntry(PaletteKind(i));
        auto* b = button(QString::fromLatin1(p.Button), {}, PalettePicture(p.Kind),
                         Lang(QString::fromLatin1(p.HintKey)));
        b->setCheckable(true);
        b->setAutoRaise(true);
        // The button has already toggled when the click arrives: down arms the kind, up means the
        // armed button was pressed again and placing is called off. setChecked does not emit
        // clicked, so the checks set in PressPalette and ReleasePalette do not come back here.
        connect(b, &QToolButton::clicked, this, [this, i](bool down) {
            if (down) PressPalette(PaletteKind(i));
            else ReleasePalette();
        });
        // Appended in the order of PaletteKind(i), while PaletteButton and PressPalette index the
        // list by the kind's enum value. Both orders have to agree, or a press would light another
        // button.
        palette_ << b;
    }
    bar->addSeparator();
    btnFields_ = button(QStringLiteral("btnFields"), model_.Lang(QStringLiteral("FieldsDB")), ProgramIcon(62, 16),
                        model_.Lang(QStringLiteral("FieldsDatabase")));
    btnFields_->setCheckable(true);
    connect(btnFields_, &QToolButton::clicked, this, [this] {
        // The click itself toggled the button. The check is set back to mean "a column is armed",
        // not "the picker is open", so it stays off until PickField arms one.
        btnFields_->setChecked(!armedField_.isEmpty());
        picker_->Execute(QString());
    });
}

QToolButton* TFormAdminForm::PaletteButton(TPaletteKind kind) const { return palette_.value(static_cast<int>(kind)); }

bool TFormAdminForm::PaletteDown() const {
    for (QToolButton* b : palette_)
        if (b->isChecked()) return true;
    return btnFields_->isChecked();
}

// ---- the canvas

void TFormAdminForm::BuildCanvas() {
    scroll_ = new QScrollArea(this);
    scroll_->setObjectName(QStringLiteral("ScrollBox1"));
    scroll_->setFocusPolicy(Qt::NoFocus);
    scroll_->setBackgroundRole(QPalette::Dark);
    layout()->addWidget(scroll_);
    canvas_ = new QWidget;
    canvas_->setObjectName(QStringLiteral("Canvas"));
    canvas_->setProperty("Tag", kOwnTag);
    canvas_->installEventFilter(this);
    scroll_->setWidget(canvas_);
    // The canvas fills the view, so a click anywhere beside the form is a click on the background.
    scroll_->setWidgetResizable(true);
    formPanel_ = new QWidget(canvas_);
    formPanel_->setObjectName(QStringLiteral("PanelMain"));
    formPanel_->setProperty("Tag", kOwnTag);
    formPanel_->setAutoFillBackground(true);
    formPanel_->installEventFilter(this);
    title_ = new TDesignTitleBar(formPanel_);
    title_->setObjectName(QStringLiteral("RzPanelTitle"));
    title_->setProperty("Tag", kOwnTag);
    title_->installEventFilter(this);
    tabs_ = new QTabBar(formPanel_);
    tabs_->setObjectName(QStringLiteral("RzPageControl1"));
    tabs_->setProperty("Tag", kOwnTag);
    tabs_->setFixedHeight(kTabHeight);
    tabs_->setExpanding(false);
    tabs_->setDrawBase(false);
    tabs_->setFocusPolicy(Qt::NoFocus);
    sheets_ = new QStackedWidget(formPanel_);
    sheets_->setProperty("Tag", kOwnTag);
    sheets_->setFrameShape(QFrame::Box);
    // The tab strip leads and the stack follows. The selection is dropped first, because the
    // selected controls may lie on the page that is about to be hidden.
    connect(tabs_, &QTabBar::currentChanged, this, [this](int i) {
        DropSelection();
        sheets_->setCurrentIndex(i);
    });
    handles_ = new TStretchHandle(canvas_);
    handles_->GridSize = 1;
    handles_->SnapToGrid = false;
    handles_->DragCursor = Qt::SizeAllCursor;
    handles_->MultiDragCursor = Qt::DragMoveCursor;
    // During a drag only the indices are noted; the geometries are read once, in SyncFromCanvas.
    // The form panel is entered as 0, the index of the Form element.
    connect(handles_, &TStretchHandle::Moving, this, [this] {
        for (QWidget* c : handles_->Controls()) {
            moved_.insert(c == formPanel_ ? 0 : ElementOf(c));
            if (c == formPanel_) formPanel_->updateGeometry();
        }
        SetModified();
    });
    connect(handles_, &TStretchHandle::DoubleClicked, this, [this] { Properties(); });
}

// Lays the title bar, tab strip and sheets out in the form panel.
static void LayoutFormPanel(QWidget* panel, QWidget* title, QWidget* tabs, QStackedWidget* sheets) {
    // A panel of 500 x 400 gets the title at 0 to 25, the tabs at 25 to 45 and the sheets below
    // with a height of 355. A panel lower than 45 gives the sheets height 0 instead of a negative
    // one.
    title->setGeometry(0, 0, panel->width(), kTitleHeight);
    tabs->setGeometry(0, kTitleHeight, panel->width(), kTabHeight);
    sheets->setGeometry(0, kTitleHeight + kTabHeight, panel->width(),
                        std::max(0, panel->height() - kTitleHeight - kTabHeight));
    // The pages lie within the sheets' frame at once, shown or not, so a sheet's controls begin SheetShift below
    // the title bar whenever they are measured.
    for (int i = 0; i < sheets->count(); ++i) sheets->widget(i)->setGeometry(sheets->contentsRect());
}

// With a frame one pixel wide this is (1, 21). The title bar is not part of it, since stored
// button positions count from below the title.
QPoint TFormAdminForm::SheetShift() const {
    return {sheets_->frameWidth(), kTabHeight + sheets_->frameWidth()};
}

// Tab positions change when sheets are added, moved or removed, while the element index stays; so
// the tab is searched each time and not remembered.
int TFormAdminForm::SheetTabOf(int index) const {
    for (int t = 0; t < sheets_->count(); ++t)
        if (SheetElement(t) == index) return t;
    return -1;
}

// Pages and tabs are two parallel lists and have to make the same step. The elements keep their
// indices; the new order reaches the stored text through the list of sheets that SaveDesign
// collects from the stack.
void TFormAdminForm::MoveSheet(int from, int to) {
    if (from < 0 || from >= sheets_->count() || to < 0 || to >= sheets_->count() || from == to) return;
    QWidget* page = sheets_->widget(from);
    sheets_->removeWidget(page);
    sheets_->insertWidget(to, page);
    tabs_->moveTab(from, to);
    tabs_->setCurrentIndex(to);
    // Set here as well, because the tab strip emits currentChanged only when its index really
    // changes, while taking the page out and putting it back can have switched the stack to
    // another page.
    sheets_->setCurrentIndex(to);
    SetModified();
}

int TFormAdminForm::SheetCount() const { return tabs_->count(); }
int TFormAdminForm::ActiveSheet() const { return tabs_->currentIndex(); }
void TFormAdminForm::SetActiveSheet(int tab) { tabs_->setCurrentIndex(tab); }
QString TFormAdminForm::SheetCaption(int tab) const { return tabs_->tabText(tab); }

// The page carries the element's Tag and name, its inner panel takes the controls. A tab out of
// range yields null, which MouseDownAt relies on for a form without sheets.
QWidget* TFormAdminForm::SheetPanel(int tab) const {
    QWidget* page = sheets_->widget(tab);
    return page ? page->findChild<TDotGridPanel*>(QString(), Qt::FindDirectChildrenOnly) : nullptr;
}

int TFormAdminForm::SheetElement(int tab) const {
    QWidget* page = sheets_->widget(tab);
    return page ? page->property("Tag").toInt() : -1;
}

// Null for an index without a control and also after the widget was destroyed, for example
// together with its Panel, since the entries are guarded pointers.
QWidget* TFormAdminForm::ElementControl(int index) const { return controls_.value(index).data(); }

QWidget* TFormAdminForm::ElementControl(const QString& name) const {
    return ElementControl(model_.Elements.Find(name));
}

// The element index of a control, or -1. The form panel is 0 although its own Tag is kOwnTag, so
// it has to be tested before the Tag is read.
int TFormAdminForm::ElementOf(const QWidget* control) const {
    if (!control) return -1;
    if (control == formPanel_) return 0;
    bool ok = false;
    const int tag = control->property("Tag").toInt(&ok);
    if (!ok || tag == kOwnTag) return -1;
    // A Tag counts only when controls_ leads back to the same widget. A part inside a frame that
    // happens to carry Tag 3 is therefore not taken for element 3, nor is an old control that
    // RebuildElement has just replaced.
    return controls_.value(tag) == control ? tag : -1;
}

// Column names are compared without case, and elements that are deleted or have no control do not
// count. After a bound control is deleted its column can thus be picked again. An empty column
// gives -1.
int TFormAdminForm::BoundElementOf(const QString& column) const {
    for (int i = 1; i < model_.Elements.Count(); ++i) {
        if (model_.Elements.IsDeleted(i) || !ElementControl(i)) continue;
        if (!column.isEmpty() && model_.Elements[i].Field.compare(column, Qt::CaseInsensitive) == 0) return i;
    }
    return -1;
}

bool TFormAdminForm::NameInUse(const QString& name) const {
    if (model_.Elements.Find(name) >= 0) return true;
    // The window's own controls and the sheets' inner panels bear names too.
    return findChild<QWidget*>(name) != nullptr;
}

bool TFormAdminForm::IsPanelControl(QWidget* w) const {
    const int i = ElementOf(w);
    return i > 0 && model_.Elements[i].Type.toUpper() == u"PANEL";
}

bool TFormAdminForm::IsContainer(QWidget* w) const {
    return w == formPanel_ || qobject_cast<TDotGridPanel*>(w) || IsPanelControl(w);
}

// The reverse of ContainerOf: empty for the form panel, the page's name for a sheet's inner panel,
// the element's name for a Panel. The result is what goes into Parent.
QString TFormAdminForm::ContainerName(QWidget* container) const {
    if (!container || container == formPanel_) return {};
    if (auto* grid = qobject_cast<TDotGridPanel*>(container)) return grid->parentWidget()->objectName();
    const int i = ElementOf(container);
    return i > 0 ? model_.Elements[i].Name : QString();
}

// Sheets are asked first, then a Panel whose control is already built. The comparison ignores
// case, as the registry does.
QWidget* TFormAdminForm::ContainerOf(const TObjInfo& e) const {
    if (e.Parent.isEmpty()) return formPanel_;
    for (int t = 0; t < sheets_->count(); ++t)
        if (sheets_->widget(t)->objectName().compare(e.Parent, Qt::CaseInsensitive) == 0) return SheetPanel(t);
    const int p = model_.Elements.Find(e.Parent);
    if (p > 0 && ElementControl(p) && model_.Elements[p].Type.toUpper() == u"PANEL") return ElementControl(p);
    // A parent that names nothing built: shown on the form panel, its Parent kept as the text has it.
    return formPanel_;
}

// ---- opening

bool TFormAdminForm::Execute(const QString& kind, const QString& caption, const QString& table, const QString& alias,
                             editor::TRecordMode mode) {
    // Comes first, because the refusal and the caption both read the kind, table and mode set
    // here. False is returned only for a refusal; when the load fails later, the window stays open
    // with its form panel hidden.
    model_.Begin(kind, table, alias, mode);
    const QString refusal = model_.Refusal();
    if (!refusal.isEmpty()) {
        ShowError(nullptr, refusal);
        return false;
    }
    callerCaption_ = caption;
    UpdateCaption();
    InitForm();
    // The sub-window is looked up after this call, because the designer need not sit in one before
    // it.
    ShowInMain();
    // The selection goes when the window stops being the active one.
    if (auto* frame = qobject_cast<QMdiSubWindow*>(parentWidget()))
        connect(frame, &QMdiSubWindow::windowStateChanged, this, [this](Qt::WindowStates before, Qt::WindowStates now) {
            // Only the step from active to not active counts; other state changes, such as
            // maximizing the active window, leave the selection alone.
            if ((before & Qt::WindowActive) && !(now & Qt::WindowActive)) DropSelection();
        });
    return true;
}

// Gives, for example, the word for the editor followed by ": Customers (accounts)" for the
// caller's caption Customers and the table accounts. The shell is told too, so its own record of
// the window agrees.
void TFormAdminForm::UpdateCaption() {
    setWindowTitle(model_.Lang(model_.IsReport() ? QStringLiteral("Dialogue") : QStringLiteral("FormEditor")) +
                   QStringLiteral(": ") + callerCaption_ + QStringLiteral(" (") + model_.Table() +
                   QStringLiteral(")"));
    Shell().SetChildCaption(this, windowTitle());
}

void TFormAdminForm::ClearCanvas() {
    // Released before the controls are deleted, so the handles do not hold widgets that are gone.
    handles_->Detach();
    // Deleting a Panel or a page also deletes the controls inside it; their guarded pointers turn
    // null, and the test skips them instead of deleting twice. The form panel is entry 0 and
    // outlives each load.
    for (auto& c : controls_)
        if (c && c != formPanel_) delete c.data();
    controls_.clear();
    while (sheets_->count() > 0) delete sheets_->widget(0);
    while (tabs_->count() > 0) tabs_->removeTab(0);
    moved_.clear();
}

void TFormAdminForm::InitForm() {
    for (int i = 0; i < kPaletteCount; ++i) palette_[i]->setVisible(PaletteShown(PaletteKind(i), model_.Kind()));
    btnFields_->setVisible(!model_.IsReport());
    ClearCanvas();
    // A starting size for a description that gives none: BuildElement takes the panel's present
    // width or height when the element's is 0, so the size of an earlier load must not linger.
    formPanel_->setGeometry(0, 0, 500, 400);
    if (!ShowResult(nullptr, model_.Load())) {
        formPanel_->hide();
        return;
    }
    formPanel_->show();
    const QStringList bad = BadNames(model_.Elements.Items());
    // Built in list order. Element 0 comes first, so the form's font and size are in place before
    // controls that inherit the font or measure themselves by it.
    for (int i = 0; i < model_.Elements.Count(); ++i) BuildElement(i);
    if (tabs_->count() > 0) tabs_->setCurrentIndex(0);
    LayoutFormPanel(formPanel_, title_, tabs_, sheets_);
    // Leaves a margin beside and below the form when it is scrolled into view. A panel at 0, 0 of
    // 500 x 400 has its right edge at 499 and asks for a canvas at least 539 wide and 439 high.
    canvas_->setMinimumSize(formPanel_->geometry().right() + 40, formPanel_->geometry().bottom() + 40);
    model_.Modified = false;
    SetModified(false);
    if (!bad.isEmpty())
        ShowWarning(nullptr, model_.Lang(QStringLiteral("FormBadNames")) + QStringLiteral("\n") +
                                 bad.join(QStringLiteral(", ")));
}

// ---- building the controls

void TFormAdminForm::InsertSheet(int at, int index) {
    const TObjInfo& e = model_.Elements[index];
    auto* page = new QWidget;
    page->setObjectName(e.Name);
    page->setProperty("Tag", index);
    auto* lay = new QVBoxLayout(page);
    lay->setContentsMargins(0, 0, 0, 0);
    auto* panel = new TDotGridPanel(page);
    panel->setObjectName(e.Name + QStringLiteral("__Panel"));
    panel->setProperty("Tag", kOwnTag);
    panel->installEventFilter(this);
    lay->addWidget(panel);
    // The page goes into the stack before its tab is made. Inserting the first tab makes it
    // current and fires currentChanged, which switches the stack to a page that has to be there by
    // then.
    sheets_->insertWidget(at, page);
    page->setGeometry(sheets_->contentsRect());
    const QPixmap icon = e.Image >= 0 ? ProgramIcon(e.Image, 16) : QPixmap();
    const int tab = icon.isNull() ? tabs_->insertTab(at, e.Caption) : tabs_->insertTab(at, QIcon(icon), e.Caption);
    if (!e.Hint.isEmpty()) tabs_->setTabToolTip(tab, e.Hint);
    tabs_->setTabTextColor(tab, palette().color(QPalette::WindowText));
    controls_.insert(index, page);
    // A page's layout runs when it is shown; the inner panel fills it at once.
    panel->setGeometry(page->rect());
}

// Turns one element into what the canvas shows: the form adjusts the existing panel, a LIST
// becomes a page with a tab, other types get a control through MakeControl and PlaceControl. An
// element without a name or of an unknown type gets no control but stays in the registry.
void TFormAdminForm::BuildElement(int index) {
    TObjInfo& e = model_.Elements[index];
    const QString type = e.Type.toUpper();
    if (type == u"FORM") {
        if (index != 0) return;  // only the first Form entry is the form
        // Size and family are applied one after the other on the panel's current font, so a
        // description that sets only one of them keeps the other.
        if (e.Size > 0) {
            QFont f = formPanel_->font();
            f.setPointSize(e.Size);
            formPanel_->setFont(f);
        }
        if (!e.Font.isEmpty()) {
            QFont f = formPanel_->font();
            f.setFamily(e.Font);
            formPanel_->setFont(f);
        }
        const int w = e.Width > 0 ? e.Width : formPanel_->width();
        // The stored height leaves out the title bar, the panel includes it: a stored 400 becomes
        // 425 here, and SyncFromCanvas takes the 25 off again.
        const int h = e.Height > 0 ? e.Height + kTitleHeight : formPanel_->height();
        formPanel_->setGeometry(std::max(e.Left, 0), std::max(e.Top, 0), w, h);
        title_->SetCaption(QStringLiteral(" ") + model_.FormCaption);
        controls_.insert(0, formPanel_);
        return;
    }
    if (model_.Elements.IsDeleted(index)) return;
    if (e.Name.isEmpty()) return;
    if (type == u"LIST") {
        InsertSheet(tabs_->count(), index);
        return;
    }
    QWidget* container = ContainerOf(e);
    QWidget* control = MakeControl(index, container);
    if (!control) return;
    PlaceControl(control, index, container);
}

// Creates the widget with its contents and nothing more; name, Tag, geometry and the entry in
// controls_ are given by PlaceControl, which has to follow. Null for a type it does not know, so
// callers test the result before placing.
QWidget* TFormAdminForm::MakeControl(int index, QWidget* container) {
    const TObjInfo& e = model_.Elements[index];
    const QString type = e.Type.toUpper();
    QWidget* control = nullptr;
    if (type == u"PANEL") {
        auto* box = new QGroupBox(e.Caption, container);
        box->setFlat(false);
        control = box;
    } else if (type == u"LABEL") {
        // Captions of labels are stored escaped and shown unescaped; PlaceField escapes the
        // caption it writes for the same reason.
        control = new TAngleLabel(UnescapePropText(e.Caption), e.Angle, container);
    } else if (type == u"LABELHTML") {
        auto* label = new QLabel(UnescapePropText(e.Caption), container);
        label->setTextFormat(Qt::RichText);
        label->setAttribute(Qt::WA_TranslucentBackground);
        control = label;
    } else if (type == u"LINE") {
        auto* line = new editor::TLineWidget(container, LineSlopeByName(e.Slope) == 1, IntToLineArrows(e.Arrow, 0),
                                             PenStyleByName(e.Style), std::max(e.LineWidth, 1));
        line->Text = e.Caption;
        control = line;
    } else if (type == u"BEVEL") {
        control = new TBevelStandIn(e.Style, container);
    } else if (type == u"IMAGE") {
        auto* frame = new TFrameImage(container);
        frame->InitFrame(e, index, true);
        control = frame;
    } else if (type == u"RICHVIEW") {
        auto* edit = new QTextEdit(container);
        edit->setPlainText(e.Name);
        edit->setReadOnly(true);
        control = edit;
    } else if (IsInputType(type)) {
        control = new TInertInput(e.Name, InputLook(e), container);
    } else if (type == u"CHECKBOX") {
        auto* box = new QCheckBox(e.Caption, container);
        box->setAttribute(Qt::WA_TranslucentBackground);
        control = box;
    } else if (type == u"RADIOGROUP") {
        auto* group = new editor::TRadioGroup(container, ItemListLines(UnescapePropText(e.Items)), e.Columns,
                                              e.StartX, e.StartY, e.Space);
        group->setTitle(e.Caption);
        control = group;
    } else if (type == u"LISTBOX") {
        auto* list = new QListView(container);
        auto* items = new TTextListModel(list);
        items->SetItems(ItemListLines(UnescapePropText(e.Items)));
        list->setModel(items);
        // Wrapping lets the items run on into further columns once the height is used up. The
        // number in Columns only switches this on; the list's height decides how many columns
        // appear.
        if (e.Columns > 1) {
            list->setFlow(QListView::TopToBottom);
            list->setWrapping(true);
        }
        control = list;
    } else if (type == u"BITBTN") {
        auto* button = new QPushButton(e.Caption, container);
        if (e.ImageSize == 16 && e.Image >= 0) {
            const QPixmap glyph = ProgramIcon(e.Image, 16);
            if (!glyph.isNull()) button->setIcon(QIcon(glyph));
        }
        control = button;
    } else if (type == u"STRINGGRID") {
        auto* frame = new TFrameStringGrid(&dm_, container);
        frame->InitFrame(e, index);
        frame->SetDesignView();
        control = frame;
    } else if (type == u"CHECKTREE") {
        auto* frame = new TFrameFileCheckTree(&dm_, container);
        frame->InitFrame(e);
        frame->SetDesignView();
        control = frame;
    } else if (type == u"SYSTEMDATE") {
        auto* frame = new TFrameDate(container);
        frame->InitFrame(PeriodViewOf(e));
        frame->SetDesignView();
        control = frame;
    } else if (type == u"SYSTEMKEY") {
        auto* frame = new TFrameKey(&dm_, container);
        frame->InitFrame(e.Caption);
        frame->SetDesignView();
        control = frame;
    }
    return control;
}

// Gives a control from MakeControl its identity and place, and enters it in controls_. From then
// on ElementOf recognizes it, and an earlier control of the same index no longer counts.
void TFormAdminForm::PlaceControl(QWidget* control, int index, QWidget* container) {
    const TObjInfo& e = model_.Elements[index];
    const QString type = e.Type.toUpper();
    control->setObjectName(e.Name);
    control->setProperty("Tag", index);
    int top = e.Top;
    // Asks for the real parent and not for the element's Parent, because a button whose Parent
    // names nothing built lies on the form panel and is measured from there.
    if (type == u"BITBTN") top = BitBtnCanvasTop(e.Top, control->parentWidget() == formPanel_);
    QSize hint = control->sizeHint();
    // A stored 0 means the control's own size. The floor of 4 pixels keeps a control with an empty
    // hint visible enough to be grabbed.
    const int width = e.Width > 0 ? e.Width : hint.width();
    const int height = e.Height > 0 ? e.Height : hint.height();
    control->setGeometry(e.Left, top, std::max(width, 4), std::max(height, 4));
    if (!e.Hint.isEmpty()) control->setToolTip(e.Hint);
    ApplyFontInfo(control, model_.Elements.Items(), index);
    if (type != u"PANEL") MakeInert(control);
    // Presses on the control go through eventFilter first, which selects or drags it before the
    // control can react to them.
    control->installEventFilter(this);
    // A frame usually surrounds other controls; behind them it neither covers them nor catches the
    // presses meant for them.
    if (type == u"BEVEL") control->lower();
    control->show();
    controls_.insert(index, control);
    (void)container;
}

// Shows an element anew after its values changed. The form and the sheets are updated in place,
// since they hold the other controls; anything else is replaced by a new widget with the same
// index.
void TFormAdminForm::RebuildElement(int index) {
    if (index == 0) {
        BuildElement(0);
        LayoutFormPanel(formPanel_, title_, tabs_, sheets_);
        return;
    }
    QWidget* old = ElementControl(index);
    if (!old) return;
    if (model_.Elements[index].Type.toUpper() == u"LIST") {
        const int tab = SheetTabOf(index);
        if (tab < 0) return;
        const TObjInfo& e = model_.Elements[index];
        tabs_->setTabText(tab, e.Caption);
        tabs_->setTabToolTip(tab, e.Hint);
        const QPixmap icon = e.Image >= 0 ? ProgramIcon(e.Image, 16) : QPixmap();
        tabs_->setTabIcon(tab, icon.isNull() ? QIcon() : QIcon(icon));
        return;
    }
    // Remembered because the handles must let go of the old widget. Afterwards only the new
    // control is attached, so a selection of several shrinks to this one.
    const bool selected = handles_->IsAttached(old);
    handles_->Detach();
    // Taken before the new control exists, and direct children only: whatever lies deeper moves
    // along with its own parent.
    const QList<QWidget*> inner = old->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly);
    QWidget* container = ContainerOf(model_.Elements[index]);
    QWidget* control = MakeControl(index, container);
    if (!control) return;
    // A Panel's controls move into its new group box.
    for (QWidget* w : inner)
        if (ElementOf(w) > 0) w->setParent(control);
    PlaceControl(control, index, container);
    // Qt hides a widget when its parent changes, so the controls that moved have to be shown
    // again.
    for (QWidget* w : inner)
        if (ElementOf(w) > 0) w->show();
    // Only now, since deleting the old group box earlier would have taken the Panel's controls
    // with it.
    delete old;
    if (selected) handles_->Attach(control);
}

// ---- the palette and placing

void TFormAdminForm::PressPalette(TPaletteKind kind) {
    // Clears what was armed before, including a column, so that at most one thing waits to be
    // placed.
    ReleasePalette();
    armedKind_ = static_cast<int>(kind);
    // The name is settled when the button is pressed and used by MouseDownAt. If the prefix with 1
    // and with 2 is in use, the new element gets the prefix with 3.
    armedName_ = FreeName(QString::fromLatin1(PaletteEntry(kind).Prefix), [this](const QString& n) {
        return NameInUse(n);
    });
    palette_[armedKind_]->setChecked(true);
    formPanel_->setCursor(Qt::DragCopyCursor);
    for (int t = 0; t < sheets_->count(); ++t)
        if (QWidget* p = SheetPanel(t)) p->setCursor(Qt::DragCopyCursor);
}

// Back to the idle state, whatever was armed. Each way out of MouseDownAt passes through here, so
// one press on the button places one element at most.
void TFormAdminForm::ReleasePalette() {
    for (QToolButton* b : palette_) b->setChecked(false);
    btnFields_->setChecked(false);
    armedKind_ = -1;
    armedName_.clear();
    armedField_.clear();
    formPanel_->unsetCursor();
    for (int t = 0; t < sheets_->count(); ++t)
        if (QWidget* p = SheetPanel(t)) p->unsetCursor();
}

void TFormAdminForm::BackgroundClick() {
    DropSelection();
    ReleasePalette();
}

void TFormAdminForm::PickField(const QString& column, bool withCaption) {
    pickedField_ = column;
    pickedWithCaption_ = withCaption;
    // Armed on the designer's next activation: at once, the picker being closed.
    if (pickedField_.isEmpty()) return;
    const QString name = pickedField_;
    pickedField_.clear();
    // A column may be bound to one live control only. A second pick is answered with a warning,
    // and whatever was armed before stays armed.
    if (BoundElementOf(name) >= 0) {
        ShowWarning(nullptr, QStringLiteral("\"") + name + QStringLiteral("\" ") +
                                 model_.Lang(QStringLiteral("FieldAlreadyOnForm !")));
        return;
    }
    // Has to come before the assignments below, because it clears armedField_ and the button's
    // check as well.
    ReleasePalette();
    armedField_ = name;
    armedWithCaption_ = withCaption;
    btnFields_->setChecked(true);
    formPanel_->setCursor(Qt::DragCopyCursor);
    for (int t = 0; t < sheets_->count(); ++t)
        if (QWidget* p = SheetPanel(t)) p->setCursor(Qt::DragCopyCursor);
}

// A press on a container: without anything armed it only clears the selection, otherwise it places
// the armed column or palette element at that point.
void TFormAdminForm::MouseDownAt(QWidget* sender, const QPoint& pos) {
    DropSelection();
    if (armedKind_ < 0 && armedField_.isEmpty()) {
        ReleasePalette();
        return;
    }
    // Without sheets the active tab is -1; the maximum turns it into 0, for which SheetPanel
    // yields null, and the next line falls back to the form panel.
    QWidget* container = IsContainer(sender) ? sender : SheetPanel(std::max(ActiveSheet(), 0));
    if (!container) container = formPanel_;
    if (!armedField_.isEmpty()) {
        PlaceField(container, pos);
        ReleasePalette();
        return;
    }
    const TPaletteKind kind = PaletteKind(armedKind_);
    // Panels do not nest: one armed over another Panel is refused with a message and disarmed,
    // before any element has been added.
    if (kind == TPaletteKind::Panel && IsPanelControl(container)) {
        ReleasePalette();
        Messages().MessageDlg(model_.Lang(QStringLiteral("NotPutCoverPanel !!!")), MsgDlgType::Confirmation, mbOK,
                              nullptr, 0, 0);
        return;
    }
    const QString name = armedName_;
    const int index = model_.Elements.FindOrAdd(name, QString::fromLatin1(PaletteEntry(kind).Type),
                                                ContainerName(container));
    // The reference is taken after the element was added, as adding one may move the others in
    // memory.
    TObjInfo& e = model_.Elements[index];
    ApplyPaletteDefaults(kind, name, e, [this](const QString& k) { return model_.Lang(k); });
    e.Parent = ContainerName(container);
    e.Left = pos.x();
    e.Top = pos.y();
    if (kind == TPaletteKind::Button) {
        // A button lies on the form panel; its top counts from below the title bar.
        const QPoint onPanel = container->mapTo(formPanel_, pos);
        // The point was converted while container was still the one pressed. With a frame one
        // pixel wide, a press at 10, 10 in a sheet lies at 11, 56 on the form panel: 25 for the
        // title, 20 for the tabs and 1 for the frame.
        e.Parent.clear();
        e.Left = onPanel.x();
        e.Top = BitBtnStoredTop(onPanel.y(), true);
        container = formPanel_;
    }
    const QFontMetrics fm(container->font());
    // The text's width in the container's font plus 20 pixels for the box and its gap, so a longer
    // caption in another language still fits.
    if (kind == TPaletteKind::CheckBox) e.Width = fm.horizontalAdvance(e.Caption) + 20;
    QWidget* control = MakeControl(index, container);
    if (control) {
        PlaceControl(control, index, container);
        // Measured only after PlaceControl, because the font is applied there; the size found is
        // written back so that the element holds numbers instead of "own size".
        if (kind == TPaletteKind::Label || kind == TPaletteKind::LabelHtml) {
            control->adjustSize();
            e.Width = control->width();
            e.Height = control->height();
        }
        // Marks the geometry for SyncFromCanvas. An element whose Height was 0 is thus saved with
        // the height its control really got.
        moved_.insert(index);
        if (PaletteEntry(kind).SelectAfter) Select(control);
        SetModified();
    }
    ReleasePalette();
}

// Places up to two elements for the armed column: a caption label, then the control to its right.
// The position is a copy, which the label pushes along. A column missing from the field list
// places nothing.
void TFormAdminForm::PlaceField(QWidget* container, QPoint pos) {
    const int fi = FieldIndex(armedField_, model_.Fields);
    if (fi < 0) return;
    const TStrucDb& f = model_.Fields[fi];
    const QString parent = ContainerName(container);
    const QFontMetrics fm(formPanel_->font());
    bool add = false;
    if (FieldGetsLabel(f, armedWithCaption_)) {
        // For a column CITY the first label is LAB_CITY_1; if that name is in use, LAB_CITY_2.
        const QString name = FreeName(QStringLiteral("LAB_") + f.Name + QStringLiteral("_"),
                                      [this](const QString& n) { return NameInUse(n); });
        const int li = model_.Elements.FindOrAdd(name, QStringLiteral("LABEL"), parent);
        TObjInfo& le = model_.Elements[li];
        le.Caption = EscapePropText(f.Caption.isEmpty() ? f.Name : f.Caption);
        le.Parent = parent;
        le.Enabled = le.Visible = true;
        le.Left = pos.x();
        le.Top = FieldLabelTop(pos.y());
        QWidget* label = MakeControl(li, container);
        PlaceControl(label, li, container);
        label->adjustSize();
        le.Width = label->width();
        le.Height = label->height();
        moved_.insert(li);
        Select(label);
        add = true;
        // A label at 10 that came out 40 wide puts the control at 55. The label's real width is
        // needed, so it has to be built and sized before this.
        pos.setX(FieldControlLeft(pos.x(), label->width()));
    }
    const QString type = FieldControlType(f);
    if (!type.isEmpty()) {
        // The control takes the column's own name when that is free. With CITY in use it becomes
        // CITY_1, while the binding still runs through Field and not through the name.
        const QString name = NameInUse(f.Name) ? FreeName(f.Name + QStringLiteral("_"), [this](const QString& n) {
            return NameInUse(n);
        })
                                               : f.Name;
        // Asked before the element is added, so the new element cannot count towards the largest
        // order itself.
        const int tabOrder = NextTabOrder(model_.Elements.Items());
        const int ci = model_.Elements.FindOrAdd(name, type, parent);
        TObjInfo& e = model_.Elements[ci];
        e.Type = type;
        e.Parent = parent;
        e.TabOrder = tabOrder;
        if (type == u"STRINGGRID") {
            ApplyPaletteDefaults(TPaletteKind::Table, name, e, [this](const QString& k) { return model_.Lang(k); });
            // Set again, since the palette defaults were just written into the same element.
            e.Type = type;
        } else if (type == u"CHECKBOX") {
            e.Caption = f.Caption.isEmpty() ? f.Name : f.Caption;
            e.Width = fm.horizontalAdvance(e.Caption) + 20;
            e.Height = 15;
        } else {
            // With an X 8 pixels wide, a length of 20 gives 160; a length of 5 would give 40 and
            // is raised to 70, and a length of 100 is cut to 300.
            e.Width = FieldInputWidth(fm.horizontalAdvance(u'X'), f.Len);
            e.Height = kFieldInputHeight;
        }
        // Applied after the defaults by type, so the column's own values win. It also writes
        // Field, by which BoundElementOf finds the control later.
        ApplyFieldDefaults(f, e);
        e.Left = pos.x();
        e.Top = pos.y();
        QWidget* control = MakeControl(ci, container);
        if (control) {
            PlaceControl(control, ci, container);
            moved_.insert(ci);
            // With a label in front the control joins the selection instead of replacing it, so
            // both can be dragged together right away.
            Select(control, add);
        }
    }
    SetModified();
}

// ---- selection

void TFormAdminForm::Select(QWidget* control, bool add) {
    if (!control) return;
    if (!add) handles_->Detach();
    handles_->Attach(control);
}

void TFormAdminForm::DropSelection() { handles_->Detach(); }

QList<QWidget*> TFormAdminForm::Selection() const { return handles_->Controls(); }

// Takes a control and all elements inside it out of the design, at any depth, but leaves the
// widgets alone. It must run before they are deleted, since the elements are found through their
// live controls.
void TFormAdminForm::MarkDeletedTree(QWidget* control) {
    const int i = ElementOf(control);
    if (i > 0) {
        model_.Elements.MarkDeleted(i);
        controls_.remove(i);
        moved_.remove(i);
    }
    for (QWidget* child : control->findChildren<QWidget*>()) {
        const int k = ElementOf(child);
        if (k > 0) {
            model_.Elements.MarkDeleted(k);
            controls_.remove(k);
            moved_.remove(k);
        }
    }
}

void TFormAdminForm::DeleteSelection() {
    const QList<QWidget*> selected = handles_->Controls();
    if (selected.isEmpty()) return;
    handles_->Detach();
    bool kept = false;
    for (QWidget* c : selected) {
        if (c == formPanel_) continue;
        const int i = ElementOf(c);
        if (i <= 0) continue;
        const QString name = model_.Elements[i].Name.toUpper();
        // The two buttons with these names stay in the design, whatever the case of the name. The
        // rest of the selection is still deleted, and one warning follows after the loop.
        if (name == u"BITBTN1" || name == u"BITBTN2") {
            kept = true;
            continue;
        }
        MarkDeletedTree(c);
        delete c;
        SetModified();
    }
    if (kept) ShowWarning(nullptr, model_.Lang(QStringLiteral("ButtonNotDeleted")) + QStringLiteral(" !!!"));
}

// ---- sheets

void TFormAdminForm::AddSheet() {
    // Numbers are tried from 1, so the number of a removed sheet is used again: with LIST1 and
    // LIST3 present the new one is LIST2. The caption gets the same number.
    int n = 1;
    while (NameInUse(QStringLiteral("LIST%1").arg(n))) ++n;
    const QString name = QStringLiteral("LIST%1").arg(n);
    const int index = model_.Elements.FindOrAdd(name, QStringLiteral("LIST"), QString());
    TObjInfo& e = model_.Elements[index];
    e.Caption = model_.Lang(QStringLiteral("NewLeaf")) + u' ' + QString::number(n);
    e.Enabled = e.Visible = true;
    // The new sheet goes right after the active one, not to the end: with three tabs and the first
    // active it becomes the second.
    const int at = tabs_->count() == 0 ? 0 : tabs_->currentIndex() + 1;
    InsertSheet(at, index);
    LayoutFormPanel(formPanel_, title_, tabs_, sheets_);
    tabs_->setCurrentIndex(at);
    SetModified();
}

void TFormAdminForm::RemoveSheet() {
    const int tab = tabs_->currentIndex();
    if (tab < 0) return;
    // The first tab stays, so a form that has sheets does not lose its last one. Moving another
    // sheet to the front makes the old first one removable.
    if (tab == 0) {
        ShowError(nullptr, model_.Lang(QStringLiteral("NotDeleteFirstSheet !!!")));
        return;
    }
    const int index = SheetElement(tab);
    const QString caption = index > 0 ? model_.Elements[index].Caption : tabs_->tabText(tab);
    if (!AskYesNo(nullptr, model_.Lang(QStringLiteral("RemoveSheet")) + QStringLiteral(" \"") + caption +
                               QStringLiteral("\" ?")))
        return;
    handles_->Detach();
    QWidget* page = sheets_->widget(tab);
    // Done while the page is whole; after the delete below there would be no controls left to find
    // the elements by.
    MarkDeletedTree(page);
    if (index > 0) {
        model_.Elements.MarkDeleted(index);
        controls_.remove(index);
    }
    tabs_->removeTab(tab);
    sheets_->removeWidget(page);
    delete page;
    // The tab is at least 1 here, so there is a left neighbour to show.
    tabs_->setCurrentIndex(tab - 1);
    SetModified();
}

// ---- properties and the element list

void TFormAdminForm::Properties() {
    SetModified();
    // The first selected control is used, and without a selection the active sheet. A form without
    // sheets and without a selection opens nothing.
    QList<QWidget*> selected = handles_->Controls();
    int index = -1;
    QWidget* control = nullptr;
    if (!selected.isEmpty()) {
        control = selected.first();
        index = ElementOf(control);
    } else if (tabs_->currentIndex() >= 0) {
        index = SheetElement(tabs_->currentIndex());
        control = sheets_->currentWidget();
    }
    if (index < 0) return;
    const int dialog = PropertyDialogOf(model_.Elements[index].Type);
    if (dialog == 0) return;
    if (!PropertyOpener()) {
        ShowInfo(nullptr, model_.Lang(QStringLiteral("NotAvailableInVersion")));
        return;
    }
    PropertyOpener()(*this, dialog, index, control);
}

void TFormAdminForm::FillElementMenu() {
    elementMenu_->clear();
    // The list shows the controls placed directly on the active sheet and those without a Parent.
    // Controls inside a Panel are left out, because their Parent is the Panel's name.
    const QString sheet = tabs_->currentIndex() >= 0 ? sheets_->widget(tabs_->currentIndex())->objectName() : QString();
    for (int i = 1; i < model_.Elements.Count(); ++i) {
        QWidget* c = ElementControl(i);
        const TObjInfo& e = model_.Elements[i];
        if (!c || model_.Elements.IsDeleted(i) || e.Type.toUpper() == u"LIST") continue;
        if (!e.Parent.isEmpty() && e.Parent.compare(sheet, Qt::CaseInsensitive) != 0) continue;
        QString caption = c->objectName();
        if (e.Type.toUpper() == u"LABEL" || e.Type.toUpper() == u"LABELHTML") {
            QString text = UnescapePropText(e.Caption);
            // Long label texts are cut to ten characters: "Customer name" appears as "Customer
            // n...".
            if (text.size() > 10) text = text.left(10) + QStringLiteral("...");
            caption += QStringLiteral(" - ") + text;
        }
        QAction* a = elementMenu_->addAction(caption);
        a->setObjectName(QStringLiteral("Menu_") + c->objectName());
        for (int k = 0; k < kPaletteCount; ++k)
            if (QString::fromLatin1(PaletteEntry(PaletteKind(k)).Type).compare(e.Type, Qt::CaseInsensitive) == 0)
                a->setIcon(QIcon(PalettePicture(PaletteKind(k))));
        // The action can outlive its control, which may be deleted or rebuilt before the menu is
        // filled again; the guarded pointer is then null and the choice does nothing.
        QPointer<QWidget> target = c;
        connect(a, &QAction::triggered, this, [this, target] {
            if (target) Select(target);
        });
    }
}

// One entry per menu line, the action's object name and its text joined by a bar, such as
// Menu_EDIT1|EDIT1.
QStringList TFormAdminForm::ElementListCaptions() {
    FillElementMenu();
    QStringList out;
    for (QAction* a : elementMenu_->actions()) out << a->objectName() + u'|' + a->text();
    return out;
}

void TFormAdminForm::ShowSelectionMenu(const QPoint& globalPos) {
    QMenu menu(this);
    menu.setObjectName(QStringLiteral("PopupMenuS"));
    menu.addAction(model_.Lang(QStringLiteral("Properties")), this, [this] { Properties(); });
    menu.addAction(model_.Lang(QStringLiteral("Delete")), this, [this] { DeleteSelection(); });
    menu.addSeparator();
    menu.addAction(model_.Lang(QStringLiteral("Save")), this, [this] { SaveDesign(); });
    menu.exec(globalPos);
}

// ---- changed mark and save

void TFormAdminForm::SetModified(bool on) {
    model_.Modified = on;
    QFont f = btnSave_->font();
    f.setBold(on);
    btnSave_->setFont(f);
}

// Copies positions and sizes back only for the elements in moved_. An untouched element keeps its
// stored values, so a 0 for "own size" is not turned into pixels merely by opening and saving.
void TFormAdminForm::SyncFromCanvas() {
    for (int i : std::as_const(moved_)) {
        QWidget* c = i == 0 ? formPanel_ : ElementControl(i);
        if (!c || model_.Elements.IsDeleted(i)) continue;
        TObjInfo& e = model_.Elements[i];
        const QRect r = c->geometry();
        if (i == 0) {
            e.Top = r.top();
            e.Left = r.left();
            e.Width = r.width();
            e.Height = r.height() - kTitleHeight;
            continue;
        }
        e.Left = r.left();
        e.Top = e.Type.toUpper() == u"BITBTN" ? BitBtnStoredTop(r.top(), c->parentWidget() == formPanel_) : r.top();
        e.Width = r.width();
        e.Height = r.height();
    }
}

// Stores the design and tells whether that worked; closeEvent relies on the answer. The geometries
// must be copied back before the items are collected, or the last drags would be missing from the
// text.
bool TFormAdminForm::SaveDesign() {
    handles_->Detach();
    SyncFromCanvas();
    QList<int> order;
    // Read from the stack, whose pages lie in the same order as the tabs, so moved sheets are
    // stored in the order shown.
    for (int t = 0; t < sheets_->count(); ++t) order << SheetElement(t);
    const TArrObjInfo items = model_.SaveItems(order);
    const QStringList empty = TFormDesignModel::EmptyRadioGroups(items);
    if (!empty.isEmpty())
        ShowWarning(nullptr, model_.Lang(QStringLiteral("RadioGroupWithoutItems")) + QStringLiteral("\n") +
                                 empty.join(QStringLiteral(", ")));
    // On a failure moved_ is kept, so the next attempt copies the same geometries again and
    // nothing placed so far is lost.
    if (!ShowResult(nullptr, model_.Save(items))) {
        SetModified(true);
        return false;
    }
    moved_.clear();
    SetModified(false);
    ShowInfo(nullptr, model_.Lang(QStringLiteral("SaveFormEditing !!!")));
    return true;
}

// ---- events

bool TFormAdminForm::eventFilter(QObject* watched, QEvent* event) {
    auto* w = qobject_cast<QWidget*>(watched);
    if (!w) return TWorkWindow::eventFilter(watched, event);
    // Dragging the form's edges resizes only the panel, so title, tabs and sheets are brought
    // along here. False lets the panel handle the event itself too.
    if (event->type() == QEvent::Resize && w == formPanel_) {
        LayoutFormPanel(formPanel_, title_, tabs_, sheets_);
        return false;
    }
    // The menu acts on the selection, so it opens only over a control that belongs to it.
    if (event->type() == QEvent::ContextMenu && handles_->IsAttached(w)) {
        ShowSelectionMenu(static_cast<QContextMenuEvent*>(event)->globalPos());
        return true;
    }
    if (event->type() != QEvent::MouseButtonPress) return TWorkWindow::eventFilter(watched, event);
    auto* me = static_cast<QMouseEvent*>(event);
    if (me->button() != Qt::LeftButton) return false;
    const bool shift = me->modifiers() & Qt::ShiftModifier;
    const QPoint pos = me->position().toPoint();
    if (w == canvas_) {
        BackgroundClick();
        return true;
    }
    // The title bar is the form's grip: it selects and drags the whole form, while a press on the
    // form's surface is kept for placing and for clearing the selection.
    if (w == title_) {
        Select(formPanel_);
        handles_->BeginDrag(me->globalPosition().toPoint());
        return true;
    }
    if (w == formPanel_ || qobject_cast<TDotGridPanel*>(w)) {
        // With the form itself selected its surface does not place or deselect; the press is
        // passed on unhandled.
        if (w == formPanel_ && handles_->IsAttached(formPanel_)) return false;
        MouseDownAt(w, pos);
        return true;
    }
    const int index = ElementOf(w);
    if (index <= 0) return false;
    const QString type = model_.Elements[index].Type.toUpper();
    // While something is armed, a press on a Panel or radio group counts as placing. On other
    // controls it selects them as usual, and the armed kind stays armed.
    if ((armedKind_ >= 0 || !armedField_.isEmpty()) && (type == u"PANEL" || type == u"RADIOGROUP")) {
        MouseDownAt(w, pos);
        return true;
    }
    // A control already selected is not selected again, so pressing one of several keeps the group
    // together. Shift adds an unselected control to the group.
    if (!handles_->IsAttached(w)) {
        Select(w, shift);
        handles_->BeginDrag(me->globalPosition().toPoint());
    }
    setFocus();
    // The press ends here, so a check box on the canvas does not toggle and a button does not
    // fire.
    return true;
}

void TFormAdminForm::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Delete) {
        DeleteSelection();
        return;
    }
    // Keys the handles do not use go on to the base window.
    if (handles_->HandleKey(event->key(), event->modifiers() & ~Qt::ControlModifier & ~Qt::ShiftModifier)) return;
    TWorkWindow::keyPressEvent(event);
}

void TFormAdminForm::closeEvent(QCloseEvent* event) {
    if (model_.Modified) {
        const int answer = AskYesNoCancel(nullptr, model_.Lang(QStringLiteral("SaveChanges?")));
        // Cancel keeps the window open, and so does a save that failed after Yes, since the design
        // would otherwise be lost with it. No closes without storing.
        if (answer == mrCancel || (answer == mrYes && !SaveDesign())) {
            event->ignore();
            return;
        }
    }
    picker_->close();
    event->accept();
}

namespace designers {

void RegisterFormDesigner(WindowFactory& factory, TDbSession& dm) {
    // The lambda keeps a reference to the session, so the session has to outlive the factory's
    // entry.
    factory.Register(QLatin1String(winname::kFormDesigner), [&dm](const QVariantMap& args) {
        const auto mode = editor::ModeOfCall(editor::TModeReader::Editor, args, QStringLiteral("e"));
        if (!mode) return false;
        auto* w = new TFormAdminForm(dm);
        w->setAttribute(Qt::WA_DeleteOnClose);
        // Once shown, the window deletes itself on closing. A refused one was never shown and will
        // get no close event, so it is deleted by hand below.
        if (!w->Execute(args.value(QStringLiteral("Kind")).toString(), args.value(QStringLiteral("Caption")).toString(),
                        args.value(QStringLiteral("Table")).toString(), args.value(QStringLiteral("Alias")).toString(),
                        *mode)) {
            delete w;
            return false;
        }
        return true;
    });
}

}  // namespace designers

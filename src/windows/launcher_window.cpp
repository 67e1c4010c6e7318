// The launcher window: loading its `formi` row and placing the labels, starting their objects in run mode, and
// the design mode's selection, Text tool, deletion and save (the labels in launcher_label.cpp, the property
// dialog in launcher_properties.cpp).
#include "windows/launcher_window.h"

#include "common/icon_names.h"
#include "common/lang.h"
#include "common/messages.h"
#include "common/proptext.h"
#include "common/shell_services.h"
#include "common/text_helpers.h"
#include "database/db_session.h"
#include "platform/sql.h"
#include "platform/tdatetime.h"
#include "shell/command_runner.h"
#include "shell/program_icons.h"
#include "shell/window_factory.h"
#include "shell/window_names.h"
#include "windows/stretch_handles.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPaintEvent>
#include <QScrollArea>
#include <QToolBar>
#include <QVBoxLayout>

namespace {

// The painted dots and the handles' GridSize both take this step, so a change here keeps the two
// in agreement.
constexpr int kGridStep = 8;  // the design surface's grid

// The surface the labels stand on: the design grid in design mode, and a press on its empty part reported.
class DesignSurface : public QWidget {
public:
    explicit DesignSurface(QWidget* parent) : QWidget(parent) { setAutoFillBackground(true); }
    bool Grid = false;
    // May be left empty: mousePressEvent tests it before the call. The point is in the surface's
    // own coordinates, the same that a label's move() takes.
    std::function<void(const QPoint&)> OnPress;

protected:
    void paintEvent(QPaintEvent* event) override {
        QWidget::paintEvent(event);
        if (!Grid) return;
        QPainter p(this);
        p.setPen(QColor(0x9A, 0xA4, 0xB0));
        const QRect r = event->rect();
        // Only the part to be repainted is dotted, and the start is rounded down to a multiple of
        // the step, so the dots keep their places whatever part is redrawn. With left() at 13 the
        // first column is 13 - 5 = 8, then 16, 24 and so on.
        for (int x = r.left() - r.left() % kGridStep; x <= r.right(); x += kGridStep)
            for (int y = r.top() - r.top() % kGridStep; y <= r.bottom(); y += kGridStep) p.drawPoint(x, y);
    }
    void mousePressEvent(QMouseEvent* event) override {
        if (event->button() == Qt::LeftButton && OnPress) OnPress(event->position().toPoint());
        QWidget::mousePressEvent(event);
    }
};

}  // namespace

// Builds the parts for both run and design mode, because the mode is known only when Execute runs.
// The handlers connected here therefore test DesignMode() or Properties at the moment they are
// called.
TFormInterfaceWindow::TFormInterfaceWindow(TDbSession& dm, QWidget* parent)
    : TWorkWindow(QStringLiteral("FormInterfaceWindow"), QStringLiteral("mvqadminformi.htm"), parent), dm_(dm) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    ToolBar = new QToolBar(this);
    ToolBar->setObjectName(QStringLiteral("ToolBar"));
    ToolBar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    ToolBar->setIconSize(QSize(16, 16));
    SaveAction = ToolBar->addAction(ProgramIcon(NameIcoToIndex(QStringLiteral("Save")), 16), Lang("Save"));
    PropertiesAction = ToolBar->addAction(ProgramIcon(NameIcoToIndex(QStringLiteral("Property")), 16), Lang("Properties"));
    TextAction = ToolBar->addAction(ProgramIcon(NameIcoToIndex(QStringLiteral("Label")), 16), Lang("Text"));
    layout->addWidget(ToolBar);
    Scroll = new QScrollArea(this);
    Scroll->setFrameShape(QFrame::NoFrame);
    // FitSurface sets the surface's size. With a resizable widget the scroll area would impose its
    // own size on it.
    Scroll->setWidgetResizable(false);
    auto* surface = new DesignSurface(Scroll);
    surface->setObjectName(QStringLiteral("DesignPanel"));
    surface->setProperty("talvexDesign", true);
    // Presses in run mode stop here: SurfacePress uses Properties without a test, and Execute
    // creates that dialog only for design mode.
    surface->OnPress = [this](const QPoint& at) {
        if (DesignMode()) SurfacePress(at);
    };
    DesignPanel = surface;
    // The design keys are caught in eventFilter as key presses of this panel, so it must be able
    // to take the focus.
    DesignPanel->setFocusPolicy(Qt::ClickFocus);
    DesignPanel->installEventFilter(this);
    Scroll->setWidget(DesignPanel);
    Scroll->viewport()->installEventFilter(this);
    layout->addWidget(Scroll, 1);

    PopupMenu = new QMenu(this);
    PopupProperties = PopupMenu->addAction(Lang("Properties"));
    PopupDelete = PopupMenu->addAction(Lang("Delete"));
    PopupSave = PopupMenu->addAction(Lang("Save"));
    PopupDelete->setShortcut(QKeySequence(Qt::Key_Delete));
    RunMenu = new QMenu(this);
    RunDesign = RunMenu->addAction(ProgramIcon(NameIcoToIndex(QStringLiteral("Property")), 16), Lang("DesignWindow"));
    connect(RunDesign, &QAction::triggered, this, &TFormInterfaceWindow::OpenDesign);
    // With this policy a right click arrives as a signal, and the menu is chosen at that moment:
    // the design menu in design mode, the run menu for a user who may design, and none for the
    // others.
    setContextMenuPolicy(Qt::CustomContextMenu);
    connect(this, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        if (DesignMode()) {
            PopupDelete->setEnabled(Handles->Count() > 0);
            PopupMenu->exec(mapToGlobal(at));
        } else if (MayDesign()) {
            RunMenu->exec(mapToGlobal(at));
        }
    });

    connect(SaveAction, &QAction::triggered, this, [this] { SaveWindow(); });
    connect(PopupSave, &QAction::triggered, this, [this] { SaveWindow(); });
    connect(PropertiesAction, &QAction::triggered, this, &TFormInterfaceWindow::ShowProperties);
    connect(PopupProperties, &QAction::triggered, this, &TFormInterfaceWindow::ShowProperties);
    connect(TextAction, &QAction::triggered, this, &TFormInterfaceWindow::TextTool);
    connect(PopupDelete, &QAction::triggered, this, &TFormInterfaceWindow::DeleteSelection);
    // Keeps the popup's Save in step with the tool bar's even when SaveAction is switched by
    // something other than SetChanged.
    connect(SaveAction, &QAction::changed, this, [this] { PopupSave->setEnabled(SaveAction->isEnabled()); });

    Handles = new TStretchHandle(DesignPanel);
    Handles->GridSize = kGridStep;
    // While labels are dragged or stretched, the window counts as changed, the surface follows
    // their extent, and an open property dialog is refreshed from the first selected control.
    connect(Handles, &TStretchHandle::Moving, this, [this] {
        SetChanged(true);
        FitSurface();
        if (Properties && Properties->isVisible() && Handles->Count() > 0) Properties->Init(Handles->Control(0), QStringLiteral("Move"));
    });
    connect(Handles, &TStretchHandle::Released, this, [this] {
        if (Properties && Properties->isVisible() && Handles->Count() > 0) Properties->Init(Handles->Control(0), QStringLiteral("Click"));
    });
    connect(Handles, &TStretchHandle::DoubleClicked, this, [this] {
        // With several labels selected a double click opens nothing, since the dialog is given one
        // control.
        if (Properties && Handles->Count() == 1) Properties->Execute(Handles->Control(0), row_.SizeIco);
    });
    resize(500, 350);
}

TFormInterfaceWindow::~TFormInterfaceWindow() = default;

bool TFormInterfaceWindow::MayDesign() const {
    const int user = dm_.AuthorId();
    return UserMayDesign(dm_, user);
}

void TFormInterfaceWindow::OpenDesign() {
    if (DesignMode() || !MayDesign()) return;
    // Copied before close(), so that the call below does not read row_ from a window that has
    // already closed.
    const QString alias = row_.Alias;
    close();  // the run window would show the labels where they stood before the design
    Windows().Open(QLatin1String(winname::kLauncher), {{QStringLiteral("Alias"), alias}, {QStringLiteral("Mode"), QStringLiteral("d")}});
}

int TFormInterfaceWindow::GetActionsCount(TDbSession& dm, const QString& id, const QString& alias) {
    // The leading :: picks the free function. Without it the name would resolve to this member.
    return ::GetActionsCount(dm, id, alias);
}

// Brings the window back to blank before a load. The handles let go of the labels first, as they
// would otherwise still hold widgets that are being deleted.
void TFormInterfaceWindow::ClearState() {
    Handles->Detach();
    for (TLauncherLabel* l : Labels()) delete l;
    row_ = TLauncherRow();
    items_ = TLauncherItems();
    pendingLabel_.clear();
}

// Loads and shows one launcher. The order matters: mode_ comes first because the rest asks
// DesignMode(), ClearState comes before row_ is filled because it resets it, and the labels are
// built before FitSurface measures them.
void TFormInterfaceWindow::Execute(const QString& alias, const QString& mode, const QString& /*folder*/) {
    const QString m = TrimText(mode);
    // Only the first letter counts, in either case: "Design" gives 'd', and an empty or blank mode
    // gives 'r'.
    mode_ = m.isEmpty() ? u'r' : m.at(0).toLower();
    if (DesignMode() && !Properties) Properties = new TFormAdminObjIW(*this);
    ClearState();
    row_.Alias = LowerText(alias);
    ToolBar->hide();
    auto* surface = static_cast<DesignSurface*>(DesignPanel);
    // The cast holds because the constructor always makes DesignPanel a DesignSurface.
    surface->Grid = DesignMode();
    if (DesignMode()) ToolBar->show();
    // A new window starts as changed, so Save is enabled at once and closing it asks whether to
    // save.
    SetChanged(mode_ == u'n');
    if (mode_ == u'n') {
        setWindowTitle(QStringLiteral("New Interface window"));
        row_.SizeIco = 16;
        row_.Ico = 73;
        setWindowIcon(QIcon(ProgramIcon(row_.Ico, 16)));
    } else {
        LoadWindow();
    }
    BuildLabels();
    ShowInMain();
    // SetStoredSize looks for an MDI frame as the parent, so the size is applied after ShowInMain
    // and not before.
    ApplyStoredSize();
    FitSurface();
    if (DesignMode()) Properties->Execute(this, row_.SizeIco);
}

// Fills row_ and items_ for the alias. A failed read is reported and leaves a blank row with just
// the alias; Execute then goes on and opens the window without labels.
void TFormInterfaceWindow::LoadWindow() {
    const QString alias = row_.Alias;
    const ModelResult<TLauncherRow> read = ReadLauncherRow(dm_, alias);
    if (!ShowResult(nullptr, read)) {
        row_ = TLauncherRow();
        row_.Alias = alias;
        return;
    }
    row_ = read.Value();
    if (!row_.Found) return;  // no such window: it opens empty
    setWindowTitle(row_.Caption);
    setWindowIcon(QIcon(ProgramIcon(row_.Ico, 16)));
    QFont f = font();
    if (!row_.FontName.isEmpty()) f.setFamily(row_.FontName);
    if (row_.FontSize > 0) f.setPointSize(row_.FontSize);
    // Set on the window itself, so that labels inherit every font property their own item leaves
    // out.
    setFont(f);
    TArrInfoItems details;
    const QString fault = ReadDetailsItems(row_.Details, details);
    // A fault in the details is only a warning: loading goes on with whatever ReadDetailsItems put
    // into the list.
    if (!fault.isEmpty()) ShowWarning(nullptr, row_.Caption + QStringLiteral(": ") + fault);
    const ModelResult<TArrInfoItems> bound = ReadBoundEntries(dm_, row_.Id);
    ShowResult(nullptr, bound);
    // If the bound entries could not be read, ValueOr() supplies a default list in their place,
    // and the items from the details still take part.
    items_ = CollectShownItems(bound.ValueOr(), details);
}

// Creates a label as a direct child of the surface, which is how Labels() finds it later.
// BuildLabels and the Text tool both come through here, so each label in design mode can be
// selected and dragged.
TLauncherLabel* TFormInterfaceWindow::NewLabel(const QString& name) {
    auto* l = new TLauncherLabel(DesignPanel);
    l->setObjectName(name);
    if (DesignMode()) {
        connect(l, &TLauncherLabel::Pressed, this, [this, l](Qt::KeyboardModifiers mods, const QPoint& global) {
            // The selection is updated before the drag begins, so that the drag works on the label
            // just pressed.
            ItemClick(l, mods);
            Handles->BeginDrag(global);
        });
    }
    return l;
}

void TFormInterfaceWindow::ApplyLook(TLauncherLabel* label, const TInfoItems& it) {
    QFont f;  // only what the item sets is the label's own; the rest follows the window's font
    if (!it.FontName.isEmpty()) f.setFamily(it.FontName);
    if (it.FontSize > 0) f.setPointSize(it.FontSize);
    // A style flag that is off leaves the style to the window's font. An item can thus add bold to
    // a plain window but cannot take it away from a bold one; LabelState saves by the same rule.
    if (it.FontBold) f.setBold(true);
    if (it.FontItalic) f.setItalic(true);
    if (it.FontUnderline) f.setUnderline(true);
    if (it.FontStrikeOut) f.setStrikeOut(true);
    label->setFont(f);
    if (it.Angle > 0) label->SetAngle(it.Angle);
    label->SetColors(it.Color, it.FontColor);
}

void TFormInterfaceWindow::BuildLabels() {
    for (int k = 0; k < items_.Shown.size(); ++k) {
        const TInfoItems& it = items_.Shown[k];
        // The number is the item's index: a bound item at 0 becomes Action_0, an unbound one at 1
        // becomes Label_1.
        TLauncherLabel* l = NewLabel((it.Bound ? QStringLiteral("Action_%1") : QStringLiteral("Label_%1")).arg(k));
        // The link back to the item: JvLabel1Click and LabelState look up items_.Shown by it. The
        // list must therefore not be reordered or shortened while the labels stand.
        l->Tag = k;
        l->SetText(UnescapePropText(it.Name));
        l->SetHint(it.Hint);
        if (it.Bound) {
            // An item without an icon size of its own takes the window's: with SizeIco 0 in a
            // window set to 16, the label gets 16.
            l->SetImage(it.SizeIco <= 0 ? row_.SizeIco : it.SizeIco, it.Ico);
            // HotTrack also serves as the mark of a bound entry: ReInitActions and LabelState tell
            // action labels from plain text by it.
            l->SetHotTrack(true, !DesignMode());
            if (!DesignMode()) connect(l, &TLauncherLabel::Clicked, this, [this, l] { JvLabel1Click(l); });
        }
        l->move(it.Left, it.Top);
        ApplyLook(l, it);
        // Fitted last, once text, image, font and angle are in place, since the label is sized to
        // its content.
        l->AdjustToContent();
        l->show();
    }
}

// The surface's children are the only record of the labels. Deleting the widget is enough to take
// a label out of the next save, and a new child is saved without being registered anywhere.
QList<TLauncherLabel*> TFormInterfaceWindow::Labels() const {
    return DesignPanel->findChildren<TLauncherLabel*>(QString(), Qt::FindDirectChildrenOnly);
}

TLauncherLabel* TFormInterfaceWindow::LabelNamed(const QString& name) const {
    for (TLauncherLabel* l : Labels())
        if (l->objectName() == name) return l;
    return nullptr;
}

QString TFormInterfaceWindow::WindowFontName() const { return font().family(); }
int TFormInterfaceWindow::WindowFontSize() const { return font().pointSize(); }

void TFormInterfaceWindow::SetIconIndex(int index) {
    row_.Ico = index;
    setWindowIcon(QIcon(ProgramIcon(index, 16)));
    // The MDI frame carries an icon of its own, so it is set along with the window's.
    if (auto* frame = qobject_cast<QMdiSubWindow*>(parentWidget())) frame->setWindowIcon(windowIcon());
}

// The enabled state of Save is itself the changed flag; no separate variable exists to keep in
// step.
bool TFormInterfaceWindow::IsChanged() const { return SaveAction->isEnabled(); }

void TFormInterfaceWindow::SetChanged(bool changed) {
    SaveAction->setEnabled(changed);
    PopupSave->setEnabled(changed);
}

// Inside the main window this is the size of the MDI frame, borders and title included.
// SetStoredSize resizes the same frame, so a saved size comes back unchanged.
QSize TFormInterfaceWindow::StoredSize() const {
    if (auto* frame = qobject_cast<QMdiSubWindow*>(parentWidget())) return frame->size();
    return size();
}

void TFormInterfaceWindow::SetStoredSize(const QSize& size) {
    if (auto* frame = qobject_cast<QMdiSubWindow*>(parentWidget())) {
        // A maximized window keeps its state; the stored size is not forced on it.
        if (!frame->isMaximized()) frame->resize(size);
    } else if (!isMaximized()) {
        resize(size);
    }
}

void TFormInterfaceWindow::ApplyStoredSize() { SetStoredSize(QSize(row_.Width, row_.Height)); }

// Makes the surface as large as the view or the labels' extent plus 20 pixels, whichever is
// greater, in each direction. A label at x 480 and 60 wide has right() 539, so in a view 500 wide
// the surface becomes 559 wide. Without labels the view decides. It shrinks again when labels move
// back.
void TFormInterfaceWindow::FitSurface() {
    QRect all(0, 0, 1, 1);
    for (TLauncherLabel* l : Labels()) all |= l->geometry();
    const QSize view = Scroll->viewport()->size();
    DesignPanel->resize(std::max(view.width(), all.right() + 20), std::max(view.height(), all.bottom() + 20));
}

void TFormInterfaceWindow::resizeEvent(QResizeEvent* event) {
    TWorkWindow::resizeEvent(event);
    FitSurface();
    // Only when the dialog is showing the window itself does it need the new size; with labels
    // selected it is left alone.
    if (Properties && Properties->isVisible() && Handles->Count() == 0 && Properties->Control() == this)
        Properties->Init(this, QStringLiteral("Move"));
}

// Gives every action label the new icon size, including those that had a size of their own. Plain
// text labels are passed over.
void TFormInterfaceWindow::ReInitActions(int size) {
    row_.SizeIco = size;
    for (TLauncherLabel* l : Labels()) {
        if (!l->HotTrack()) continue;
        l->SetImage(size, l->ImageIndex());
        l->AdjustToContent();
    }
}

void TFormInterfaceWindow::ItemClick(TLauncherLabel* label, Qt::KeyboardModifiers modifiers) {
    // A plain click replaces the selection, while Shift keeps it and adds the label.
    if (!(modifiers & Qt::ShiftModifier)) Handles->Detach();
    Handles->Attach(label);
    // Moves the focus to the surface, without which the Delete and movement keys would not reach
    // eventFilter.
    DesignPanel->setFocus();
    SelectionChanged();
    // The dialog follows the first control of the selection, which after a Shift click need not be
    // the label just pressed.
    if (Properties && Properties->isVisible()) Properties->Init(Handles->Control(0), QStringLiteral("Click"));
}

void TFormInterfaceWindow::SelectionChanged() { PopupDelete->setEnabled(Handles->Count() > 0); }

// Starts the object behind a run mode label. The item's Table picks the kind of command: an item
// of "reports" runs as report, its alias, execute. An item with a table not named here does
// nothing.
void TFormInterfaceWindow::JvLabel1Click(TLauncherLabel* label) {
    if (!label || label->Tag < 0 || label->Tag >= items_.Shown.size()) return;
    const TInfoItems& it = items_.Shown[label->Tag];
    // Every start goes through the main window's command runner, so the user's rights and level apply as they do
    // to the same command in the menus.
    if (it.Table == u"reports") RunMenuCommand({QStringLiteral("report"), it.Alias, QStringLiteral("execute")});
    else if (it.Table == u"formi") RunMenuCommand({QStringLiteral("interface"), it.Alias, QStringLiteral("execute")});
    else if (it.Table == u"system") RunMenuCommand(TMenuCommand::System(it.Alias));
    else if (it.Table == u"files") RunMenuCommand(TMenuCommand::List(it.Alias));
}

// Describes a label as it stands now. Position, text, look and icon are read from the widget,
// because design work changes the widget and not items_; only the identity of the bound object
// comes from the loaded item.
TLauncherLabelState TFormInterfaceWindow::LabelState(const TLauncherLabel* l) const {
    TLauncherLabelState s;
    s.Action = l->HotTrack();
    // A label placed by the Text tool has Tag -1 and so keeps the empty table, alias and id.
    if (l->Tag >= 0 && l->Tag < items_.Shown.size()) {
        const TInfoItems& it = items_.Shown[l->Tag];
        s.Table = it.Table;
        s.Alias = it.Alias;
        s.Id = it.Id;
    }
    s.Caption = l->Text();
    s.Hint = l->Hint();
    s.Top = l->y();
    s.Left = l->x();
    s.Angle = l->Angle();
    s.Ico = l->ImageIndex();
    s.SizeIco = l->ImageListSize();
    const QFont f = l->font();
    // The effective family and size, whether the label's own or inherited. BuildDetailsText passes
    // the window's values along beside them.
    s.FontName = f.family();
    s.FontSize = f.pointSize();
    // Styles the label has beyond the window's font.
    const QFont w = font();
    // In a bold window a bold label is saved as not bold, and after loading it inherits the bold
    // again. Only bold in a window that is not bold is recorded.
    s.FontBold = f.bold() && !w.bold();
    s.FontItalic = f.italic() && !w.italic();
    s.FontUnderline = f.underline() && !w.underline();
    s.FontStrikeOut = f.strikeOut() && !w.strikeOut();
    s.Color = l->Color();
    s.FontColor = l->FontColor();
    return s;
}

QString TFormInterfaceWindow::BuildDetailsText() const {
    QList<TLauncherLabelState> labels;
    for (const TLauncherLabel* l : Labels()) labels << LabelState(l);
    return ::BuildDetailsText(labels, {WindowFontName(), WindowFontSize(), row_.SizeIco});
}

// Writes the window's row and returns false if that fails, leaving row_ and the changed flag
// untouched; closeEvent relies on this to keep the window open.
bool TFormInterfaceWindow::SaveWindow() {
    TLauncherSave s;
    s.Id = row_.Id;
    // The title bar holds the current caption. row_.Caption receives it only after a successful
    // save.
    s.Caption = windowTitle();
    s.Details = BuildDetailsText();
    s.FontName = row_.FontName;
    s.FontSize = row_.FontSize;
    s.Ico = row_.Ico;
    s.SizeIco = row_.SizeIco;
    const QSize size = StoredSize();
    s.Width = size.width();
    s.Height = size.height();
    auto* frame = qobject_cast<QMdiSubWindow*>(parentWidget());
    // A maximized window saves the size it was loaded with, so the full-screen size does not
    // become its stored one.
    if (frame ? frame->isMaximized() : isMaximized()) {
        s.Width = row_.Width;
        s.Height = row_.Height;
    }
    s.Author = dm_.AuthorId();
    s.Now = tdt::ToSqlDateTime(tdt::Now());
    const bool isNew = mode_ == u'n';
    if (!ShowResult(nullptr, SaveLauncherRow(dm_, s, isNew))) return false;
    row_.Id = s.Id;
    // Nothing above sets s.Alias; for a new window it is filled in by SaveLauncherRow.
    if (isNew) row_.Alias = s.Alias;
    row_.Caption = s.Caption;
    row_.Width = s.Width;
    row_.Height = s.Height;
    // Must come before the window is closed below, as closeEvent asks about saving for as long as
    // the flag is up.
    SetChanged(false);
    dm_.MarkChanged(QStringLiteral("formi"), s.Id.toInt());
    // mode_ stays 'n', so a further save from this window would again be passed on as a new row.
    // Closing it prevents that.
    if (isNew) CloseWindow();
    return true;
}

// Arms the tool: it picks a name for the next label and changes the cursor, and SurfacePress then
// creates the label where the user presses. Arming twice does no harm, as no label exists until
// the press.
void TFormInterfaceWindow::TextTool() {
    Handles->Detach();
    SelectionChanged();
    pendingLabel_.clear();
    for (int n = 1; n <= 500; ++n) {
        const QString name = QStringLiteral("Label_%1").arg(n);
        // Takes the lowest free number: with Label_1 and Label_3 present the new label becomes
        // Label_2.
        if (!findChild<QWidget*>(name)) {
            pendingLabel_ = name;
            break;
        }
    }
    // With all 500 names taken the tool does not arm.
    if (!pendingLabel_.isEmpty()) DesignPanel->setCursor(Handles->DragCursor);
}

// A press on the empty surface does one of two things: with the Text tool armed it places the
// pending label, otherwise it drops the selection and shows the window's own properties.
void TFormInterfaceWindow::SurfacePress(const QPoint& at) {
    if (!pendingLabel_.isEmpty()) {
        TLauncherLabel* l = NewLabel(pendingLabel_);
        // Not an index into items_.Shown, so the label is never taken for a loaded item.
        l->Tag = -1;
        l->SetText(pendingLabel_);
        l->move(at);
        l->AdjustToContent();
        l->show();
        // Disarms the tool, so each use of it places one label.
        pendingLabel_.clear();
        DesignPanel->unsetCursor();
        Handles->Detach();
        Handles->Attach(l);
        SelectionChanged();
        SetChanged(true);
        FitSurface();
        Properties->Execute(l, row_.SizeIco);
        return;
    }
    Handles->Detach();
    SelectionChanged();
    Properties->Execute(this, row_.SizeIco);
}

void TFormInterfaceWindow::DeleteSelection() {
    // The list is taken before Detach empties the selection.
    const QList<QWidget*> selected = Handles->Controls();
    if (selected.isEmpty()) return;
    Handles->Detach();
    // The dialog is turned to the window before the labels are deleted, so that it does not go on
    // referring to one that is gone.
    if (Properties && selected.contains(Properties->Control())) Properties->Init(this, QStringLiteral("Click"));
    for (QWidget* w : selected) delete w;
    SelectionChanged();
    // A deletion is a change to save like any other.
    SetChanged(true);
}

void TFormInterfaceWindow::ShowProperties() {
    // In run mode no dialog has been created unless the window was in design mode before.
    if (!Properties) return;
    if (Handles->Count() == 0) {
        if (!Properties->isVisible()) Properties->Execute(this, row_.SizeIco);
        return;
    }
    if (Properties->isVisible()) Properties->Init(Handles->Control(0), QStringLiteral("Click"));
    else Properties->Execute(Handles->Control(0), row_.SizeIco);
}

bool TFormInterfaceWindow::eventFilter(QObject* watched, QEvent* event) {
    // The base class watches the whole application: the parts here may not exist yet.
    if (DesignPanel && watched == DesignPanel && event->type() == QEvent::KeyPress && DesignMode()) {
        auto* ke = static_cast<QKeyEvent*>(event);
        // Only Delete without modifiers removes labels; with a modifier the key goes on to the
        // handles like any other.
        if (ke->key() == Qt::Key_Delete && ke->modifiers() == Qt::NoModifier) {
            DeleteSelection();
            return true;
        }
        if (Handles->HandleKey(ke->key(), ke->modifiers())) {
            if (Properties && Properties->isVisible()) Properties->Init(Handles->Control(0), QStringLiteral("Move"));
            return true;
        }
    }
    // The viewport can change size without the window doing so, for example when a scroll bar
    // appears, and resizeEvent would not notice.
    if (Scroll && watched == Scroll->viewport() && event->type() == QEvent::Resize) FitSurface();
    return TWorkWindow::eventFilter(watched, event);
}

// Asks whether the bar would be visible within this window, so the answer holds even while the
// window itself is hidden.
bool TFormInterfaceWindow::ToolBarShown() const { return ToolBar->isVisibleTo(this); }

QList<QWidget*> TFormInterfaceWindow::Selection() const { return Handles->Controls(); }

QString TFormInterfaceWindow::DesignCommandText() const { return RunDesign->text(); }

void TFormInterfaceWindow::closeEvent(QCloseEvent* event) {
    if (IsChanged()) {
        const int answer = AskYesNoCancel(this, Lang("SaveChanges"));
        if (answer == mrYes) {
            if (!SaveWindow()) {
                // The save failed, so the window stays open and the changes are not lost.
                event->ignore();
                return;
            }
        } else if (answer != mrNo) {
            event->ignore();
            return;
        }
        // After No the changes are given up, and a further close does not ask again.
        SetChanged(false);
    }
    Handles->Detach();
    if (Properties) Properties->hide();
    TWorkWindow::closeEvent(event);
}

// ================================================================================================= factory

void RegisterLauncherWindows(WindowFactory& factory, TDbSession& dm) {
    // Shared by all calls of the registered function and kept alive by it. The QPointers do not
    // own the windows and turn null when one is deleted. dm is captured by reference, so it must
    // outlive the factory's use of this function.
    auto open = std::make_shared<QList<QPointer<TFormInterfaceWindow>>>();
    factory.Register(QLatin1String(winname::kLauncher), [&dm, open](const QVariantMap& args) {
        const QString alias = args.value(QStringLiteral("Alias")).toString();
        const QString mode = TrimText(args.value(QStringLiteral("Mode")).toString());
        // Worked out by the same rule as in Execute, so that it can be compared with Mode() of the
        // open windows.
        const QChar letter = mode.isEmpty() ? u'r' : mode.at(0).toLower();
        open->removeAll(nullptr);
        // A new window is never matched to an open one, so several can be designed at once.
        if (letter != u'n') {
            for (const QPointer<TFormInterfaceWindow>& w : *open) {
                // Both letter and alias must match: a launcher open in run mode is not reused for
                // a design request.
                if (!w || w->Mode() != letter || w->Row().Alias != LowerText(alias)) continue;
                if (auto* frame = qobject_cast<QMdiSubWindow*>(w->parentWidget()); frame && frame->mdiArea())
                    frame->mdiArea()->setActiveSubWindow(frame);
                else w->activateWindow();
                w->OnActivate();
                return true;
            }
        }
        auto* w = new TFormInterfaceWindow(dm);
        open->append(w);
        w->Execute(alias, mode, args.value(QStringLiteral("Folder")).toString());
        return true;
    });
}

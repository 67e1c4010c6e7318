#include "windows/launcher_window.h"

#include "common/files_helpers.h"
#include "common/icon_names.h"
#include "common/lang.h"
#include "common/messages.h"
#include "common/proptext.h"
#include "common/shell_services.h"
#include "common/text_helpers.h"
#include "database/dmform.h"
#include "platform/sql.h"
#include "platform/tdatetime.h"
#include "shell/caption_list.h"
#include "shell/command_runner.h"
#include "shell/program_icons.h"
#include "shell/window_factory.h"
#include "shell/window_names.h"
#include "windows/designer_widgets.h"
#include "windows/stretch_handles.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QFontDialog>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPaintEvent>
#include <QPainterPath>
#include <QScrollArea>
#include <QSpinBox>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <QtMath>

namespace {

constexpr int kMargin = 3;      // between the frame and the content
constexpr int kGrow = 6;        // a label grows by this much beyond its content
constexpr int kIconGap = 4;     // between the icon and the text
constexpr int kGridStep = 8;    // the design surface's grid

// The surface the labels stand on: the design grid in design mode, and a press on its empty part reported.
class DesignSurface : public QWidget {
public:
    explicit DesignSurface(QWidget* parent) : QWidget(parent) { setAutoFillBackground(true); }
    bool Grid = false;
    std::function<void(const QPoint&)> OnPress;

protected:
    void paintEvent(QPaintEvent* event) override {
        QWidget::paintEvent(event);
        if (!Grid) return;
        QPainter p(this);
        p.setPen(QColor(0x9A, 0xA4, 0xB0));
        const QRect r = event->rect();
        for (int x = r.left() - r.left() % kGridStep; x <= r.right(); x += kGridStep)
            for (int y = r.top() - r.top() % kGridStep; y <= r.bottom(); y += kGridStep) p.drawPoint(x, y);
    }
    void mousePressEvent(QMouseEvent* event) override {
        if (event->button() == Qt::LeftButton && OnPress) OnPress(event->position().toPoint());
        QWidget::mousePressEvent(event);
    }
};

}  // namespace

// ================================================================================================= label

TLauncherLabel::TLauncherLabel(QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_Hover);
    setMouseTracking(true);
}

void TLauncherLabel::SetText(const QString& text) {
    text_ = text;
    update();
}

void TLauncherLabel::SetHint(const QString& hint) {
    hint_ = hint;
    setToolTip(hint);
}

void TLauncherLabel::SetImage(int listSize, int index) {
    listSize_ = listSize;
    imageIndex_ = listSize > 0 ? index : -1;
    picture_ = listSize > 0 && index >= 0 ? ProgramIcon(index, listSize) : QPixmap();
    update();
}

void TLauncherLabel::SetAngle(int degrees) {
    angle_ = degrees;
    update();
}

void TLauncherLabel::SetColors(int color, int fontColor) {
    color_ = color;
    fontColor_ = fontColor;
    update();
}

void TLauncherLabel::SetHotTrack(bool on, bool runMode) {
    hotTrack_ = on;
    runMode_ = runMode;
    if (on && runMode) setCursor(Qt::PointingHandCursor);
}

QSize TLauncherLabel::TextSize() const {
    const QFontMetrics fm(font());
    const QStringList lines = text_.split(QLatin1Char('\n'));
    int w = 0;
    for (const QString& l : lines) w = std::max(w, fm.horizontalAdvance(l));
    const int h = fm.height() * static_cast<int>(lines.size());
    if (angle_ % 360 == 0) return {w, h};
    const double a = qDegreesToRadians(static_cast<double>(angle_));
    const double c = std::abs(std::cos(a)), s = std::abs(std::sin(a));
    return {static_cast<int>(std::ceil(w * c + h * s)), static_cast<int>(std::ceil(w * s + h * c))};
}

QSize TLauncherLabel::ContentSize() const {
    const QSize text = TextSize();
    if (picture_.isNull()) return text;
    const QSize icon = picture_.deviceIndependentSize().toSize();
    return {icon.width() + (text_.isEmpty() ? 0 : kIconGap) + text.width(), std::max(icon.height(), text.height())};
}

void TLauncherLabel::AdjustToContent() { resize(ContentSize() + QSize(2 * kMargin + kGrow, 2 * kMargin + kGrow)); }

void TLauncherLabel::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -1.5, -1.5);
    if (const QColor back = TColorToQColor(color_); color_ != -1 && back.isValid()) {
        QPainterPath path;
        path.addRoundedRect(box, 2, 2);
        p.fillPath(path, back);
    }
    const bool lit = hotTrack_ && hot_ && isEnabled();
    if (lit) {
        // The hot frame with a one-pixel shadow.
        p.setPen(QPen(QColor(0, 0, 0, 60), 1));
        p.drawRoundedRect(box.translated(1, 1), 2, 2);
        p.setPen(QPen(palette().color(QPalette::Highlight), 1));
        p.setBrush(QColor(255, 255, 255, 90));
        p.drawRoundedRect(box, 2, 2);
    }
    const QSize content = ContentSize();
    QRect area = rect().adjusted(kMargin, kMargin, -kMargin, -kMargin);
    int x = area.left() + std::max(0, (area.width() - content.width()) / 2);
    if (!picture_.isNull()) {
        const QSize icon = picture_.deviceIndependentSize().toSize();
        p.drawPixmap(x, area.top() + (area.height() - icon.height()) / 2, picture_);
        x += icon.width() + (text_.isEmpty() ? 0 : kIconGap);
    }
    QFont f = font();
    if (lit) f.setUnderline(true);
    p.setFont(f);
    const QColor fore = TColorToQColor(fontColor_);
    p.setPen(fontColor_ != -1 && fore.isValid() ? fore : palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled,
                                                                             QPalette::WindowText));
    const QSize text = TextSize();
    const QRect textBox(x, area.top() + (area.height() - text.height()) / 2, text.width(), text.height());
    if (angle_ % 360 == 0) {
        p.drawText(textBox, Qt::AlignLeft | Qt::AlignVCenter, text_);
        return;
    }
    // Rotated text turns about the centre of its box, counter-clockwise as the angle grows.
    const QFontMetrics fm(f);
    const QStringList lines = text_.split(QLatin1Char('\n'));
    int w = 0;
    for (const QString& l : lines) w = std::max(w, fm.horizontalAdvance(l));
    const int h = fm.height() * static_cast<int>(lines.size());
    p.translate(textBox.center() + QPointF(0.5, 0.5));
    p.rotate(-angle_);
    p.drawText(QRectF(-w / 2.0, -h / 2.0, w, h), Qt::AlignLeft | Qt::AlignVCenter, text_);
}

void TLauncherLabel::enterEvent(QEnterEvent* event) {
    hot_ = true;
    update();
    QWidget::enterEvent(event);
}

void TLauncherLabel::leaveEvent(QEvent* event) {
    hot_ = false;
    if (pressed_) {
        pressed_ = false;
        move(pos() + QPoint(1, 1));
    }
    update();
    QWidget::leaveEvent(event);
}

void TLauncherLabel::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return QWidget::mousePressEvent(event);
    if (runMode_) {
        if (hotTrack_ && !pressed_) {
            pressed_ = true;
            move(pos() - QPoint(1, 1));  // the pressed look
        }
        return;
    }
    emit Pressed(event->modifiers(), event->globalPosition().toPoint());
}

void TLauncherLabel::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton || !runMode_) return QWidget::mouseReleaseEvent(event);
    if (!pressed_) return;
    pressed_ = false;
    move(pos() + QPoint(1, 1));
    if (hotTrack_ && rect().contains(event->position().toPoint())) emit Clicked();
}

void TLauncherLabel::mouseDoubleClickEvent(QMouseEvent* event) {
    if (!runMode_) emit DoubleClicked();
    QWidget::mouseDoubleClickEvent(event);
}

void TLauncherLabel::changeEvent(QEvent* event) {
    if (event->type() == QEvent::FontChange) AdjustToContent();
    QWidget::changeEvent(event);
}

// ================================================================================================= window

TFormInterfaceWindow::TFormInterfaceWindow(TDMform& dm, QWidget* parent)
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
    Scroll->setWidgetResizable(false);
    auto* surface = new DesignSurface(Scroll);
    surface->setObjectName(QStringLiteral("DesignPanel"));
    surface->setProperty("talvexDesign", true);
    surface->OnPress = [this](const QPoint& at) {
        if (DesignMode()) SurfacePress(at);
    };
    DesignPanel = surface;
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
    connect(SaveAction, &QAction::changed, this, [this] { PopupSave->setEnabled(SaveAction->isEnabled()); });

    Handles = new TStretchHandle(DesignPanel);
    Handles->GridSize = kGridStep;
    connect(Handles, &TStretchHandle::Moving, this, [this] {
        SetChanged(true);
        FitSurface();
        if (Properties && Properties->isVisible() && Handles->Count() > 0) Properties->Init(Handles->Control(0), QStringLiteral("Move"));
    });
    connect(Handles, &TStretchHandle::Released, this, [this] {
        if (Properties && Properties->isVisible() && Handles->Count() > 0) Properties->Init(Handles->Control(0), QStringLiteral("Click"));
    });
    connect(Handles, &TStretchHandle::DoubleClicked, this, [this] {
        if (Properties && Handles->Count() == 1) Properties->Execute(Handles->Control(0), row_.SizeIco);
    });
    resize(500, 350);
}

TFormInterfaceWindow::~TFormInterfaceWindow() = default;

bool TFormInterfaceWindow::MayDesign() const {
    const int user = dm_.AuthorId > 0 ? dm_.AuthorId : Shell().UserId;
    return UserMayDesign(dm_, user);
}

void TFormInterfaceWindow::OpenDesign() {
    if (DesignMode() || !MayDesign()) return;
    const QString alias = row_.Alias;
    close();  // the run window would show the labels where they stood before the design
    Windows().Open(QLatin1String(winname::kLauncher), {{QStringLiteral("Alias"), alias}, {QStringLiteral("Mode"), QStringLiteral("d")}});
}

int TFormInterfaceWindow::GetActionsCount(TDMform& dm, const QString& id, const QString& alias) {
    return ::GetActionsCount(dm, id, alias);
}

void TFormInterfaceWindow::ClearState() {
    Handles->Detach();
    for (TLauncherLabel* l : Labels()) delete l;
    row_ = TLauncherRow();
    items_ = TLauncherItems();
    pendingLabel_.clear();
}

void TFormInterfaceWindow::Execute(const QString& alias, const QString& mode, const QString& /*folder*/) {
    const QString m = TrimText(mode);
    mode_ = m.isEmpty() ? u'r' : m.at(0).toLower();
    if (DesignMode() && !Properties) Properties = new TFormAdminObjIW(*this);
    ClearState();
    row_.Alias = LowerText(alias);
    ToolBar->hide();
    auto* surface = static_cast<DesignSurface*>(DesignPanel);
    surface->Grid = DesignMode();
    if (DesignMode()) ToolBar->show();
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
    ApplyStoredSize();
    FitSurface();
    if (DesignMode()) Properties->Execute(this, row_.SizeIco);
}

void TFormInterfaceWindow::LoadWindow() {
    const QString alias = row_.Alias;
    try {
        row_ = ReadLauncherRow(dm_, alias);
    } catch (const sql::Error& e) {
        ShowError(nullptr, e.Message());
        row_ = TLauncherRow();
        row_.Alias = alias;
        return;
    }
    if (!row_.Found) return;  // no such window: it opens empty
    setWindowTitle(row_.Caption);
    setWindowIcon(QIcon(ProgramIcon(row_.Ico, 16)));
    QFont f = font();
    if (!row_.FontName.isEmpty()) f.setFamily(row_.FontName);
    if (row_.FontSize > 0) f.setPointSize(row_.FontSize);
    setFont(f);
    TArrInfoItems details;
    const QString fault = ReadDetailsItems(row_.Details, details);
    if (!fault.isEmpty()) ShowWarning(nullptr, row_.Caption + QStringLiteral(": ") + fault);
    TArrInfoItems bound;
    try {
        bound = ReadBoundEntries(dm_, row_.Id);
    } catch (const sql::Error& e) {
        ShowError(nullptr, e.Message());
    }
    items_ = CollectShownItems(bound, details);
}

TLauncherLabel* TFormInterfaceWindow::NewLabel(const QString& name) {
    auto* l = new TLauncherLabel(DesignPanel);
    l->setObjectName(name);
    if (DesignMode()) {
        connect(l, &TLauncherLabel::Pressed, this, [this, l](Qt::KeyboardModifiers mods, const QPoint& global) {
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
        TLauncherLabel* l = NewLabel((it.Bound ? QStringLiteral("Action_%1") : QStringLiteral("Label_%1")).arg(k));
        l->Tag = k;
        l->SetText(UnescapePropText(it.Name));
        l->SetHint(it.Hint);
        if (it.Bound) {
            l->SetImage(it.SizeIco <= 0 ? row_.SizeIco : it.SizeIco, it.Ico);
            l->SetHotTrack(true, !DesignMode());
            if (!DesignMode()) connect(l, &TLauncherLabel::Clicked, this, [this, l] { JvLabel1Click(l); });
        }
        l->move(it.Left, it.Top);
        ApplyLook(l, it);
        l->AdjustToContent();
        l->show();
    }
}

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
    if (auto* frame = qobject_cast<QMdiSubWindow*>(parentWidget())) frame->setWindowIcon(windowIcon());
}

bool TFormInterfaceWindow::IsChanged() const { return SaveAction->isEnabled(); }

void TFormInterfaceWindow::SetChanged(bool changed) {
    SaveAction->setEnabled(changed);
    PopupSave->setEnabled(changed);
}

QSize TFormInterfaceWindow::StoredSize() const {
    if (auto* frame = qobject_cast<QMdiSubWindow*>(parentWidget())) return frame->size();
    return size();
}

void TFormInterfaceWindow::SetStoredSize(const QSize& size) {
    if (auto* frame = qobject_cast<QMdiSubWindow*>(parentWidget())) {
        if (!frame->isMaximized()) frame->resize(size);
    } else if (!isMaximized()) {
        resize(size);
    }
}

void TFormInterfaceWindow::ApplyStoredSize() { SetStoredSize(QSize(row_.Width, row_.Height)); }

void TFormInterfaceWindow::FitSurface() {
    QRect all(0, 0, 1, 1);
    for (TLauncherLabel* l : Labels()) all |= l->geometry();
    const QSize view = Scroll->viewport()->size();
    DesignPanel->resize(std::max(view.width(), all.right() + 20), std::max(view.height(), all.bottom() + 20));
}

void TFormInterfaceWindow::resizeEvent(QResizeEvent* event) {
    TWorkWindow::resizeEvent(event);
    FitSurface();
    if (Properties && Properties->isVisible() && Handles->Count() == 0 && Properties->Control() == this)
        Properties->Init(this, QStringLiteral("Move"));
}

void TFormInterfaceWindow::ReInitActions(int size) {
    row_.SizeIco = size;
    for (TLauncherLabel* l : Labels()) {
        if (!l->HotTrack()) continue;
        l->SetImage(size, l->ImageIndex());
        l->AdjustToContent();
    }
}

void TFormInterfaceWindow::ItemClick(TLauncherLabel* label, Qt::KeyboardModifiers modifiers) {
    if (!(modifiers & Qt::ShiftModifier)) Handles->Detach();
    Handles->Attach(label);
    DesignPanel->setFocus();
    SelectionChanged();
    if (Properties && Properties->isVisible()) Properties->Init(Handles->Control(0), QStringLiteral("Click"));
}

void TFormInterfaceWindow::SelectionChanged() { PopupDelete->setEnabled(Handles->Count() > 0); }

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

TLauncherLabelState TFormInterfaceWindow::LabelState(const TLauncherLabel* l) const {
    TLauncherLabelState s;
    s.Action = l->HotTrack();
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
    s.FontName = f.family();
    s.FontSize = f.pointSize();
    // Styles the label has beyond the window's font.
    const QFont w = font();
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

bool TFormInterfaceWindow::SaveWindow() {
    TLauncherSave s;
    s.Id = row_.Id;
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
    if (frame ? frame->isMaximized() : isMaximized()) {
        s.Width = row_.Width;
        s.Height = row_.Height;
    }
    s.Author = dm_.AuthorId;
    s.Now = tdt::ToSqlDateTime(tdt::Now());
    const bool isNew = mode_ == u'n';
    if (!SaveLauncherRow(dm_, s, isNew)) return false;
    row_.Id = s.Id;
    if (isNew) row_.Alias = s.Alias;
    row_.Caption = s.Caption;
    row_.Width = s.Width;
    row_.Height = s.Height;
    SetChanged(false);
    dm_.MarkChanged(QStringLiteral("formi"), s.Id.toInt());
    if (isNew) CloseWindow();
    return true;
}

void TFormInterfaceWindow::TextTool() {
    Handles->Detach();
    SelectionChanged();
    pendingLabel_.clear();
    for (int n = 1; n <= 500; ++n) {
        const QString name = QStringLiteral("Label_%1").arg(n);
        if (!findChild<QWidget*>(name)) {
            pendingLabel_ = name;
            break;
        }
    }
    // With all 500 names taken the tool does not arm.
    if (!pendingLabel_.isEmpty()) DesignPanel->setCursor(Handles->DragCursor);
}

void TFormInterfaceWindow::SurfacePress(const QPoint& at) {
    if (!pendingLabel_.isEmpty()) {
        TLauncherLabel* l = NewLabel(pendingLabel_);
        l->Tag = -1;
        l->SetText(pendingLabel_);
        l->move(at);
        l->AdjustToContent();
        l->show();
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
    const QList<QWidget*> selected = Handles->Controls();
    if (selected.isEmpty()) return;
    Handles->Detach();
    if (Properties && selected.contains(Properties->Control())) Properties->Init(this, QStringLiteral("Click"));
    for (QWidget* w : selected) delete w;
    SelectionChanged();
    // A deletion is a change to save like any other.
    SetChanged(true);
}

void TFormInterfaceWindow::ShowProperties() {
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
        if (ke->key() == Qt::Key_Delete && ke->modifiers() == Qt::NoModifier) {
            DeleteSelection();
            return true;
        }
        if (Handles->HandleKey(ke->key(), ke->modifiers())) {
            if (Properties && Properties->isVisible()) Properties->Init(Handles->Control(0), QStringLiteral("Move"));
            return true;
        }
    }
    if (Scroll && watched == Scroll->viewport() && event->type() == QEvent::Resize) FitSurface();
    return TWorkWindow::eventFilter(watched, event);
}

void TFormInterfaceWindow::closeEvent(QCloseEvent* event) {
    if (IsChanged()) {
        const int answer = AskYesNoCancel(this, Lang("SaveChanges"));
        if (answer == mrYes) {
            if (!SaveWindow()) {
                event->ignore();
                return;
            }
        } else if (answer != mrNo) {
            event->ignore();
            return;
        }
        SetChanged(false);
    }
    Handles->Detach();
    if (Properties) Properties->hide();
    TWorkWindow::closeEvent(event);
}

// ================================================================================================= properties

TFormAdminObjIW::TFormAdminObjIW(TFormInterfaceWindow& window) : QDialog(&window, Qt::Tool), window_(window) {
    setObjectName(QStringLiteral("FormAdminObjIW"));
    setWindowTitle(Lang("Properties"));
    setModal(false);
    EditCaptionList = [](const QString& list, const QString& title, QString& result) {
        return TFormCaptionList::Execute(list, title, result);
    };
    ChooseFont = [this](QFont& font) {
        bool ok = false;
        const QFont chosen = QFontDialog::getFont(&ok, font, this);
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
    ComboIconSize->addItems({QString(), QStringLiteral("16"), QStringLiteral("24"), QStringLiteral("32")});
    form->addRow(Lang("IconSize"), ComboIconSize);

    ComboAngle = new QComboBox(this);
    ComboAngle->setEditable(true);
    for (int a = 45; a < 360; a += 45) ComboAngle->addItem(QString::number(a));
    ComboAngle->setValidator(new QIntValidator(-100000, 100000, ComboAngle));
    form->addRow(Lang("AngleText0_359"), ComboAngle);

    auto* coords = new QGroupBox(Lang("CoordDimen"), this);
    auto* grid = new QFormLayout(coords);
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

    connect(EditCaption, &QLineEdit::editingFinished, this, &TFormAdminObjIW::ApplyCaption);
    connect(ButtonCaptionList, &QToolButton::clicked, this, [this] {
        QString result;
        if (EditCaptionList && EditCaptionList(EditCaption->text(), control_ ? control_->objectName() : QString(), result)) {
            // The editor ends every line with a line feed; the last one is no line of the label.
            while (result.endsWith(QLatin1Char('\n')) || result.endsWith(QLatin1Char('\r'))) result.chop(1);
            EditCaption->setText(result);
            ApplyCaption();
        }
    });
    connect(EditHint, &QLineEdit::editingFinished, this, &TFormAdminObjIW::ApplyHint);
    connect(IconChoice, &TIconCombo::IndexChanged, this, &TFormAdminObjIW::ApplyIcon);
    connect(ComboIconSize, &QComboBox::currentIndexChanged, this, &TFormAdminObjIW::ApplyIconSize);
    connect(ComboAngle, &QComboBox::activated, this, &TFormAdminObjIW::ApplyAngle);
    connect(ComboAngle->lineEdit(), &QLineEdit::editingFinished, this, &TFormAdminObjIW::ApplyAngle);
    connect(SpinTop, &QSpinBox::valueChanged, this, &TFormAdminObjIW::ApplyPosition);
    connect(SpinLeft, &QSpinBox::valueChanged, this, &TFormAdminObjIW::ApplyPosition);
    connect(SpinWidth, &QSpinBox::valueChanged, this, &TFormAdminObjIW::ApplySize);
    connect(SpinHeight, &QSpinBox::valueChanged, this, &TFormAdminObjIW::ApplySize);
    connect(ButtonFont, &QToolButton::clicked, this, &TFormAdminObjIW::ApplyFont);
    setMinimumWidth(300);
}

QString TFormAdminObjIW::ObjectKind() const {
    const QString name = control_ ? control_->objectName() : QString();
    if (name.startsWith(QLatin1String("Action"))) return QStringLiteral("Action");
    if (name.startsWith(QLatin1String("Label"))) return QStringLiteral("Label");
    return QStringLiteral("Form");
}

void TFormAdminObjIW::Execute(QWidget* control, int windowIconSize) {
    windowIconSize_ = windowIconSize;
    Init(control, QStringLiteral("Click"));
    if (!isVisible()) {
        // Beside the launcher window, on the right.
        const QRect g = window_.frameGeometry();
        const QPoint at = window_.mapToGlobal(QPoint(window_.width() + 8, 0));
        move(at.x(), std::max(0, at.y() - (g.height() - window_.height())));
        show();
    }
    raise();
}

void TFormAdminObjIW::Init(QWidget* control, const QString& how) {
    control_ = control;
    if (how.compare(QLatin1String("Move"), Qt::CaseInsensitive) != 0) {
        InitForm();
        return;
    }
    filling_ = true;
    if (control_ == &window_) {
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
    auto* frame = qobject_cast<QMdiSubWindow*>(window_.parentWidget());
    const bool maximised = frame ? frame->isMaximized() : window_.isMaximized();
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
        if (size <= 0) return;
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
    if (angle >= 360 || angle < 0) angle = 0;
    filling_ = true;
    ComboAngle->setCurrentText(QString::number(angle));
    filling_ = false;
    if (label->Angle() == angle) return;
    label->SetAngle(angle);
    label->AdjustToContent();
    Changed();
}

void TFormAdminObjIW::ApplyPosition() {
    if (filling_ || !control_ || control_ == &window_) return;
    control_->move(SpinLeft->value(), SpinTop->value());
    Changed();
}

void TFormAdminObjIW::ApplySize() {
    if (filling_ || control_ != &window_) return;
    window_.SetStoredSize(QSize(SpinWidth->value(), SpinHeight->value()));
    Changed();
}

void TFormAdminObjIW::ApplyFont() {
    if (!control_ || !ChooseFont) return;
    QFont f = control_->font();
    if (!ChooseFont(f)) return;
    if (control_ == &window_) {
        window_.setFont(f);
        window_.SetOwnFont(f.family(), f.pointSize());
    } else if (auto* label = qobject_cast<TLauncherLabel*>(control_.data())) {
        label->setFont(f);
        label->AdjustToContent();
    }
    Changed();
}

void TFormAdminObjIW::keyPressEvent(QKeyEvent* event) {
    const Qt::KeyboardModifiers mods = event->modifiers() & ~Qt::KeypadModifier;
    if (event->key() == Qt::Key_Escape && mods == Qt::NoModifier) {
        hide();
        return;
    }
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && mods == Qt::NoModifier) {
        focusNextChild();
        return;
    }
    QDialog::keyPressEvent(event);
}

// ================================================================================================= factory

void RegisterLauncherWindows(WindowFactory& factory, TDMform& dm) {
    auto open = std::make_shared<QList<QPointer<TFormInterfaceWindow>>>();
    factory.Register(QLatin1String(winname::kLauncher), [&dm, open](const QVariantMap& args) {
        const QString alias = args.value(QStringLiteral("Alias")).toString();
        const QString mode = TrimText(args.value(QStringLiteral("Mode")).toString());
        const QChar letter = mode.isEmpty() ? u'r' : mode.at(0).toLower();
        open->removeAll(nullptr);
        if (letter != u'n') {
            for (const QPointer<TFormInterfaceWindow>& w : *open) {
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

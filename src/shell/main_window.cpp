/*
 * Runs the application's main window: an area of framed work windows, a strip with a tab for each
 * of them, the fixed menus, the status bar and a small settings store. PanelMDI takes a window in,
 * sizes it and makes its tab; DestroyChild undoes this, and FitTabs shares out the tab widths
 * after each change. Choosing a tab activates the frame, and an activated frame in turn selects
 * its tab. The constructor builds everything without a session, so captions begin as language keys
 * until AttachDataModule supplies the catalogue. DefineStatus fills the status panes and then
 * FitStatusPanes divides the width, using the tooltips as the stored whole texts.
 */
#include "shell/main_window.h"

#include "common/dates.h"
#include "database/db_session.h"
#include "database/langcatalog.h"
#include "platform/appdirs.h"
#include "platform/tdatetime.h"
#include "shell/command_runner.h"
#include "shell/desktop_alert.h"
#include "shell/menu_style.h"
#include "shell/qt_dialogs.h"
#include "script/charges.h"
#include "shell/tab_strip.h"
#include "shell/widget_helpers.h"
#include "shell/window_factory.h"
#include "shell/window_names.h"
#include "shell/work_window.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDesktopServices>
#include <QDir>
#include <QFontMetrics>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHeaderView>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QScreen>
#include <QSettings>
#include <QStatusBar>
#include <QTableView>
#include <QUrl>

namespace {

constexpr int kColorPanelThickness = 4;
constexpr const char* kTabTag = "talvexTabTag";     // set on a work window once its tab is made
constexpr const char* kLockTag = "talvexLockTag";   // set on a form hidden by the lock (the "Tag 55")

// The registry key path as a settings group: "\Software\TalvexSQL" -> "Software/TalvexSQL".
QString KeyGroup(const QString& keyPath) {
    // Backslashes are turned first so that the trimming below also catches the ones at either end.
    // QSettings separates groups with a forward slash.
    QString g = keyPath;
    g.replace(QLatin1Char('\\'), QLatin1Char('/'));
    while (g.startsWith(QLatin1Char('/'))) g.remove(0, 1);
    while (g.endsWith(QLatin1Char('/'))) g.chop(1);
    return g;
}

const QString kReestrKey = QStringLiteral("\\Software\\TalvexSQL");

// How much wider a shown window must be for the columns of its grids to show without scrolling: the largest width
// of columns a grid's viewport hides (0 when every grid shows its columns whole).
int HiddenColumnsWidth(QWidget* window) {
    // Starting from 0 drops grids with width to spare: columns of 900 in a viewport of 700 hide
    // 200, while a viewport of 950 gives -50 and changes nothing.
    int hidden = 0;
    for (const QTableView* grid : window->findChildren<QTableView*>()) {
        if (!grid->isVisible() || grid->horizontalScrollBarPolicy() == Qt::ScrollBarAlwaysOff) continue;
        hidden = std::max(hidden, grid->horizontalHeader()->length() - grid->viewport()->width());
    }
    return hidden;
}

}  // namespace

TForm1::TForm1(QWidget* parent) : QMainWindow(parent) {
    setObjectName(QStringLiteral("Form1"));
    // A replaceable function: FitTabs asks it for the width that the tabs share. With no screen
    // present 1920 is assumed.
    ScreenWidth = [] {
        const QScreen* s = QGuiApplication::primaryScreen();
        return s ? s->geometry().width() : 1920;
    };
    // Opens a new settings object for each read or write; as with ScreenWidth, another function
    // can be put in its place.
    Registry = [] { return std::make_unique<QSettings>(QStringLiteral("TalvexSQL"), QStringLiteral("TalvexSQL")); };

    // The body's grid has three rows and three columns. The strip, the colour line and the work
    // area are put into it by SetTabShow, not here.
    body_ = new QWidget(this);
    auto* grid = new QGridLayout(body_);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(0);
    MdiArea = new QMdiArea(body_);
    MdiArea->setObjectName(QStringLiteral("MDIArea"));
    MdiArea->setBackground(QColor(0xE4, 0xE8, 0xEE));
    // Closing a window brings back the one used before it (a saved record returns to its list), not the first
    // window opened.
    MdiArea->setActivationOrder(QMdiArea::ActivationHistoryOrder);
    PanelTab = new QWidget(body_);
    PanelTab->setObjectName(QStringLiteral("PanelTab"));
    auto* tabLayout = new QGridLayout(PanelTab);
    tabLayout->setContentsMargins(0, 0, 0, 0);
    PageControlInfo = new TTabStrip(PanelTab);
    PageControlInfo->setObjectName(QStringLiteral("PageControlInfo"));
    tabLayout->addWidget(PageControlInfo, 0, 0);
    PanelColor = new QWidget(body_);
    PanelColor->setObjectName(QStringLiteral("PanelColor"));
    PanelColor->setAutoFillBackground(true);
    setCentralWidget(body_);

    connect(PageControlInfo, &TTabStrip::CurrentChanged, this, &TForm1::OnTabChanged);
    // The tab's window is made active first, because the close below acts on the active window and
    // the clicked tab may belong to another one.
    connect(PageControlInfo, &TTabStrip::CloseRequested, this, [this](int index) {
        OnTabChanged(index);
        if (QMdiSubWindow* active = MdiArea->activeSubWindow()) active->close();
    });
    connect(PageControlInfo, &TTabStrip::MenuRequested, this, [this](const QPoint& at) { TabMenu->exec(at); });
    connect(MdiArea, &QMdiArea::subWindowActivated, this, &TForm1::OnSubWindowActivated);

    Factory = &Windows();
    // The runner captures this window, so the destructor has to replace it.
    SetCommandRunner([this](const TMenuCommand& command) { RunCommand(command); });
    BuildWindowMenu();
    BuildHelpMenu();
    BuildTabMenu();
    // The panes must exist before the first resizeEvent, which calls FitStatusPanes and reads
    // every one of them.
    BuildStatusBar();
    InstallWindowHelpKey();
    // The zeros ask for the default height and width. This call puts the three widgets into the
    // grid for the first time.
    SetTabShow(TabPlace, TabVerticalText, 0, 0);
    FitTabs();
    resize(1100, 720);
}

TForm1::~TForm1() {
    // The work windows go first, while the strip they unregister from still exists.
    for (QMdiSubWindow* frame : MdiArea->subWindowList()) delete frame;
    // An empty runner replaces the one that captured this window, so a later command cannot reach
    // a destroyed object.
    SetCommandRunner({});
    // The shell is reset just when it is this window; another window that has taken the place is
    // left there.
    if (&Shell() == this) SetShell(nullptr);
}

double TForm1::WorkDate() const { return dm_ ? dm_->Month().WorkDate : 0; }

void TForm1::AttachDataModule(TDbSession* session) {
    // The session is kept as a plain pointer and not owned here. The catalogue is made anew, so
    // captions read through a former session are dropped, and a language chosen before the session
    // existed is passed on to it. A null session detaches.
    dm_ = session;
    catalog_ = session ? std::make_unique<LangCatalog>(*session) : nullptr;
    if (session && !chosenLanguage_.isEmpty()) session->SetLanguageCode(chosenLanguage_);
}

// ------------------------------------------------------------------------------------------------- captions

QString TForm1::GetLangItem(const QString& item, const QString& defaultText) {
    // Captions read before (all of the language at the start) are answered without the server, so a box about a
    // lost connection shows its caption, not the key.
    if (catalog_ && dm_ && (dm_->Conn().Connected() || catalog_->Answers(dm_->LanguageCode(), item)))
        return catalog_->GetLangItem(dm_->LanguageCode(), item, defaultText);
    // Without an answer from the catalogue the caller's own text is used, and an empty item
    // without such text comes back empty. Otherwise the key itself is shown, put together again
    // from its two parts.
    if (!defaultText.isEmpty() || item.isEmpty()) return defaultText.isEmpty() ? item : defaultText;
    QString key, suffix;
    SplitLangKey(item, key, suffix);
    return key + suffix;
}

void TForm1::PreloadCaptions() {
    // A base without its caption table answers each key by itself.
    if (catalog_ && dm_ && dm_->Conn().Connected()) catalog_->Preload(dm_->LanguageCode());
}

void TForm1::SetLanguage(const QString& code) {
    // The codes are compared before the session receives the new one, since afterwards the old
    // code is gone. Choosing the same language again, even in other letter case, keeps the
    // captions already read.
    if (dm_ && code.compare(dm_->LanguageCode(), Qt::CaseInsensitive) != 0 && catalog_) catalog_->Clear();
    // Remembered even without a session, for AttachDataModule to apply.
    chosenLanguage_ = code;
    if (dm_) dm_->SetLanguageCode(code);
    UseQtTranslations(code);
}

// ------------------------------------------------------------------------------------------------- work windows

QMdiSubWindow* TForm1::FrameOf(QWidget* window) const {
    // Compares the frames' contents with the pointer and gives null for a window that is not in
    // the area. PanelMDI uses this to avoid framing a window twice.
    for (QMdiSubWindow* frame : MdiArea->subWindowList())
        if (frame->widget() == window) return frame;
    return nullptr;
}

QList<TWorkWindow*> TForm1::WorkWindows() const {
    QList<TWorkWindow*> out;
    for (QMdiSubWindow* frame : MdiArea->subWindowList(QMdiArea::CreationOrder))
        if (auto* w = qobject_cast<TWorkWindow*>(frame->widget())) out << w;
    return out;
}

// The first half frames a new window; the second makes tabs for every frame that has none yet. A
// null or already framed window skips the first half, so a repeated call adds nothing twice.
void TForm1::PanelMDI(QWidget* window) {
    if (window && !FrameOf(window)) {
        QMdiSubWindow* frame = MdiArea->addSubWindow(window);
        // Closing the frame deletes it together with the window in it.
        frame->setAttribute(Qt::WA_DeleteOnClose);
        static const QIcon noIcon = [] {
            QPixmap blank(16, 16);
            blank.fill(Qt::transparent);
            return QIcon(blank);
        }();
        frame->setWindowIcon(window->windowIcon().isNull() ? noIcon : window->windowIcon());
        // A new window opens at its contents' size, but not smaller than a usable work window (a dialog that set a
        // smaller size of its own keeps that one) nor larger than the area. A window that opens maximized, as it
        // does while the active one is, keeps the whole area.
        const QSize area = MdiArea->viewport()->size();
        // An area of 100 or less either way is taken as not laid out yet, and the window is then
        // not cut to it.
        const bool fitArea = area.width() > 100 && area.height() > 100;
        if (!frame->isMaximized()) {
            // The frame's border is its hint less the window's hint. A window set to 300 x 200
            // with hints of 280 x 180 for itself and 290 x 210 for the frame has a border of 10 x
            // 30, so its floor drops from 560 x 380 to 310 x 230, and it opens at that size.
            QSize floor(560, 380);
            if (window->testAttribute(Qt::WA_Resized) && window->sizeHint().isValid())
                floor = floor.boundedTo(window->size() + (frame->sizeHint() - window->sizeHint()));
            QSize size = frame->sizeHint().expandedTo(floor);
            // Applied last, so a small area wins over the floor.
            if (fitArea) size = size.boundedTo(area);
            frame->resize(size);
        }
        // The window has to be shown before the columns are measured, as HiddenColumnsWidth skips
        // grids that are not visible.
        window->show();
        // A window sized by its buttons may leave its grid's columns behind a scroll bar: it grows by the width they
        // need, as far as the area has room.
        if (fitArea && !frame->isMaximized() && frame->isVisible()) {
            // Pending layout requests are carried out now; without that the grids' viewports could
            // still have their old widths and the missing width would be wrong.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
            if (const int hidden = HiddenColumnsWidth(window); hidden > 0)
                frame->resize(std::min(frame->width() + hidden, area.width()), frame->height());
        }
        // The area's own placement may put a big window partly outside: it is moved back in; so is a window
        // restored from minimised or maximised to a place the area no longer holds.
        FitFrame(frame);
        connect(frame, &QMdiSubWindow::windowStateChanged, this, [this, frame](Qt::WindowStates, Qt::WindowStates now) {
            if (!(now & (Qt::WindowMinimized | Qt::WindowMaximized))) FitFrame(frame);
        });
        // This activation can come before the tab exists, and ActiveChild then finds no index and
        // selects nothing. The loop at the end selects the new tab instead.
        MdiArea->setActiveSubWindow(frame);
        // The new window takes the keyboard, so its keys (Esc, F1, Tab among its controls) work at once: at the
        // control it chose, else at its first control that takes the focus.
        if (QWidget* focus = QApplication::focusWidget(); !focus || !window->isAncestorOf(focus)) {
            // The control the window remembers is preferred. The focus chain is a ring that also
            // passes through widgets outside the window, hence the ancestor test and the stop on
            // coming back to the window.
            QWidget* first = window->focusWidget();
            for (QWidget* w = window->nextInFocusChain(); !first && w && w != window; w = w->nextInFocusChain())
                if (window->isAncestorOf(w) && w->isVisibleTo(window) && w->isEnabled() && (w->focusPolicy() & Qt::TabFocus))
                    first = w;
            (first ? first : window)->setFocus(Qt::OtherFocusReason);
        }
    }
    for (QMdiSubWindow* frame : MdiArea->subWindowList(QMdiArea::CreationOrder)) {
        QWidget* child = frame->widget();
        // The tag marks windows that already have a tab; without it each call would add another
        // tab for every open window.
        if (!child || child->property(kTabTag).toBool()) continue;
        const int index = PageControlInfo->AddTab(child->windowTitle(), child);
        child->setProperty(kTabTag, true);
        if (frame == MdiArea->activeSubWindow()) PageControlInfo->SetCurrentIndex(index);
        FitTabs();
    }
}

// A window without a tab leaves the selection as it is.
void TForm1::ActiveChild(QWidget* window) {
    const int index = PageControlInfo->IndexOf(window);
    if (index >= 0) PageControlInfo->SetCurrentIndex(index);
    FitTabs();
}

// Takes the tab away first and then the frame, if there still is one. Each half stands by itself,
// so a window that never got a tab still loses its frame.
void TForm1::DestroyChild(QWidget* window) {
    const int index = PageControlInfo->IndexOf(window);
    if (index >= 0) {
        PageControlInfo->RemoveTab(index);
        FitTabs();
        // With no work window left, help is the main window's again.
        if (PageControlInfo->Count() == 0) SetHelpTopic(QStringLiteral("mvqmain.htm"));
    }
    // A window deleted on its own leaves its frame behind: the frame goes too.
    if (QMdiSubWindow* frame = FrameOf(window)) {
        // The window is taken out of the frame first, otherwise the frame would delete it as its
        // child.
        frame->setWidget(nullptr);
        frame->deleteLater();
    }
}

// The more tabs, the smaller the share of the screen each gets. With 1920, three tabs get 1920 / 5
// = 384 each and ten get 1920 / 9 = 213. With vertical text the share goes into the height and is
// halved, 192 for three tabs. With no tabs the sizes stay and the colour is reset.
void TForm1::FitTabs() {
    const int count = PageControlInfo->Count();
    if (count >= 1) {
        const int width = ScreenWidth ? ScreenWidth() : 1920;
        const int divisor = count <= 4 ? 5 : count <= 9 ? 7 : count <= 14 ? 9 : count <= 19 ? 11 : 13;
        const int base = width / divisor;
        if (PageControlInfo->VerticalText()) PageControlInfo->SetTabSize(PageControlInfo->TabWidth(), base / 2);
        else PageControlInfo->SetTabSize(base, PageControlInfo->TabHeight());
        PageControlInfo->SetSelectedColor(SelectedColor);
    } else {
        PageControlInfo->SetSelectedColor(QColor());  // the button face
    }
}

// Brings forward every window of that name and tells whether there was one. With several of them,
// the one created last ends up active.
bool TForm1::ChildActive(const QString& name) {
    bool found = false;
    for (QMdiSubWindow* frame : MdiArea->subWindowList(QMdiArea::CreationOrder)) {
        QWidget* child = frame->widget();
        if (!child) continue;
        const QString upper = child->objectName().toUpper();
        // Equal length together with startsWith means equality. Only the object name is turned to
        // upper case, so the caller must pass the name in capitals: "frmlist" would never match.
        if (upper.size() != name.size() || !upper.startsWith(name)) continue;
        if (frame->isMinimized()) frame->showNormal();
        frame->show();
        MdiArea->setActiveSubWindow(frame);
        found = true;
    }
    return found;
}

// Does for lists what ChildActive does for names, with MatchesList deciding. FrameOf cannot give
// null here, because WorkWindows gathers its windows from the frames.
bool TForm1::SprActive(const QString& table, const QString& account, const QString& view) {
    bool found = false;
    for (TWorkWindow* w : WorkWindows()) {
        if (!w->MatchesList(table, account, view)) continue;
        QMdiSubWindow* frame = FrameOf(w);
        if (frame->isMinimized()) frame->showNormal();
        frame->show();
        MdiArea->setActiveSubWindow(frame);
        found = true;
    }
    return found;
}

// The name is the exception: windows with that object name stay open and all the others are
// closed, the newest first. The loop runs over a copy of the list, so closing does not disturb it.
void TForm1::CloseAllWindows(const QString& name) {
    const QList<QMdiSubWindow*> frames = MdiArea->subWindowList(QMdiArea::CreationOrder);
    for (auto it = frames.crbegin(); it != frames.crend(); ++it)
        if (!(*it)->widget() || (*it)->widget()->objectName() != name) (*it)->close();
}

// Closes just the work windows that show the table; a window of another class is passed over,
// since it cannot be asked.
void TForm1::CloseTableWindows(const QString& table) {
    const QList<QMdiSubWindow*> frames = MdiArea->subWindowList(QMdiArea::CreationOrder);
    for (auto it = frames.crbegin(); it != frames.crend(); ++it)
        if (auto* w = qobject_cast<TWorkWindow*>((*it)->widget()); w && w->ShowsTable(table)) (*it)->close();
}

// Changes the tab's text and hint, not the window's own title. A window without a tab is ignored.
void TForm1::SetChildCaption(QWidget* window, const QString& caption) {
    const int index = PageControlInfo->IndexOf(window);
    if (index < 0) return;
    PageControlInfo->Tab(index)->setText(caption);
    PageControlInfo->Tab(index)->setToolTip(caption);
}

void TForm1::ActionCloseAllExecute() {
    const QList<QMdiSubWindow*> frames = MdiArea->subWindowList(QMdiArea::CreationOrder);
    for (auto it = frames.crbegin(); it != frames.crend(); ++it) (*it)->close();
}

// Place 0 puts the strip at the bottom, 1 at the top, 2 at the left and 3 at the right. 9 hides it
// and leaves TabPlace and the layout as they were. Other values return as well, after making the
// strip visible.
void TForm1::SetTabShow(int place, bool verticalText, int height, int width) {
    if (height <= 0) height = PanelHeight;
    if (width <= 0) width = 150;
    auto* grid = static_cast<QGridLayout*>(body_->layout());
    PanelTab->setVisible(place != 9);
    if (place < 0 || place > 3) return;
    grid->removeWidget(PanelTab);
    grid->removeWidget(PanelColor);
    grid->removeWidget(MdiArea);
    // The limits left by an earlier setFixedHeight or setFixedWidth are lifted; without this a
    // strip moved from the bottom to a side would keep its small height.
    PanelTab->setMinimumSize(0, 0);
    PanelTab->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    PanelColor->setMinimumSize(0, 0);
    PanelColor->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    TabPlace = place;
    // Vertical text is meant for side strips; at the top or bottom the request is dropped.
    TabVerticalText = verticalText && (place == 2 || place == 3);
    PageControlInfo->SetReversed(false);
    PageControlInfo->SetVerticalText(TabVerticalText);
    const bool side = place == 2 || place == 3;
    PageControlInfo->SetVertical(side);
    // Place 0 gives row 2 for the strip and 2 - 2 = 0 for the colour line; place 1 gives 0 and 2.
    // The work area is always in row 1.
    const int tabPos = place == 0 ? 2 : 0;  // row of a horizontal strip, column of a side strip
    if (!side) {
        grid->addWidget(PanelTab, tabPos, 0, 1, 3);
        grid->addWidget(PanelColor, 2 - tabPos, 0, 1, 3);
        grid->addWidget(MdiArea, 1, 0, 1, 3);
        PanelTab->setFixedHeight(height);
        PanelColor->setFixedHeight(kColorPanelThickness);
        PageControlInfo->SetTabSize(180, height - 8);
    } else {
        const int column = place == 2 ? 0 : 2;
        // With the default width of 150 the strip is 160 wide, or 35 when the text runs
        // vertically.
        const int stripWidth = TabVerticalText ? 35 : width + 10;
        grid->addWidget(PanelTab, 0, column, 3, 1);
        grid->addWidget(MdiArea, 1, 1);
        if (TabVerticalText) {
            // With vertical text the colour line stands on the far side of the area, in column 2
            // for a strip at the left. Otherwise it lies above the area, in row 0.
            grid->addWidget(PanelColor, 0, 2 - column, 3, 1);
            PanelColor->setFixedWidth(kColorPanelThickness);
            PageControlInfo->SetTabSize(25, 150);
        } else {
            grid->addWidget(PanelColor, 0, 1);
            PanelColor->setFixedHeight(kColorPanelThickness);
            PageControlInfo->SetTabSize(width, height);
        }
        PanelTab->setFixedWidth(stripWidth);
    }
    // The tab sizes set above hold while the strip is empty; with tabs open, FitTabs replaces the
    // dimension that depends on their number.
    FitTabs();
}

// A style outside 0 to 5 keeps the former shape, but the colours are applied again in any case. An
// invalid SelectedColor gives the panel the button colour.
void TForm1::SetTabStyle(int style) {
    if (style >= 0 && style <= 5) TabShape = style;
    PageControlInfo->SetSelectedColor(PageControlInfo->Count() > 0 ? SelectedColor : QColor());
    QPalette pal = PanelColor->palette();
    pal.setColor(QPalette::Window, SelectedColor.isValid() ? SelectedColor : palette().color(QPalette::Button));
    PanelColor->setPalette(pal);
}

// The lock lasts as long as RunLockWindow runs, so that function has to return after the unlocking
// and not before. Without one the window is shown again straight away.
void TForm1::ActionLockExecute() {
    hide();
    Locked = true;
    QList<QWidget*> hidden;
    for (QWidget* w : QApplication::topLevelWidgets()) {
        // Ordinary windows are left alone: just the visible ones that stay on top are hidden, as
        // they could cover the lock window. The tag tells them from windows that were hidden
        // already, which must not appear after the unlocking.
        if (w == this || !w->isVisible() || !(w->windowFlags() & Qt::WindowStaysOnTopHint)) continue;
        w->setProperty(kLockTag, 55);
        w->hide();
    }
    if (RunLockWindow) RunLockWindow();
    show();
    Locked = false;
    // The list of windows is asked for again instead of keeping pointers, since a window may have
    // been deleted during the lock. The tag is reset so that the next lock starts anew.
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (w->property(kLockTag).toInt() != 55) continue;
        w->setProperty(kLockTag, 0);
        w->show();
    }
}

void TForm1::OnTabChanged(int index) {
    // Sets the process's working folder back to the program's at every change of tab, so relative
    // paths start from there even if something has moved it.
    QDir::setCurrent(appdirs::ProgramFolder());
    QWidget* window = PageControlInfo->TabWindow(index);
    if (!window) return;
    if (QMdiSubWindow* frame = FrameOf(window)) {
        if (frame->isMinimized()) frame->showNormal();
        MdiArea->setActiveSubWindow(frame);
    }
}

// Qt sends a null frame when no window in the area is active any more; the tab selection then
// stays. A work window reacts through its own OnActivate, while for other windows the tab is
// selected here.
void TForm1::OnSubWindowActivated(QMdiSubWindow* frame) {
    if (!frame) return;
    if (auto* w = qobject_cast<TWorkWindow*>(frame->widget())) w->OnActivate();
    else ActiveChild(frame->widget());
}

// Horizontal lays the windows in rows one above another, otherwise they stand side by side. The
// last one takes the remainder of the division: three windows in a height of 700 get 233, 233 and
// 234. Minimised and hidden windows take no share.
void TForm1::TileWindows(Qt::Orientation orientation) {
    QList<QMdiSubWindow*> frames;
    for (QMdiSubWindow* f : MdiArea->subWindowList(QMdiArea::CreationOrder))
        if (!f->isMinimized() && f->isVisible()) frames << f;
    if (frames.isEmpty()) return;
    const QRect area = MdiArea->viewport()->rect();
    const int n = static_cast<int>(frames.size());
    for (int i = 0; i < n; ++i) {
        // A maximised frame has to return to its normal state before it can take its share of the
        // area.
        frames[i]->showNormal();
        if (orientation == Qt::Horizontal) {
            const int h = area.height() / n;
            frames[i]->setGeometry(0, i * h, area.width(), i == n - 1 ? area.height() - i * h : h);
        } else {
            const int w = area.width() / n;
            frames[i]->setGeometry(i * w, 0, i == n - 1 ? area.width() - i * w : w, area.height());
        }
        // A window whose minimum size is more than its share stays inside the area, over its neighbour.
        FitFrame(frames[i]);
    }
}

// Moves a frame back into the area. Minimised and maximised frames are left alone, and so is
// everything while the area is 100 or less either way.
void TForm1::FitFrame(QMdiSubWindow* frame) {
    const QRect area = MdiArea->viewport()->rect();
    if (!frame || frame->isMinimized() || frame->isMaximized() || area.width() <= 100 || area.height() <= 100) return;
    const QRect g = frame->geometry();
    QRect fitted = PlaceInside(g, area);
    // The minimum size is applied after the fitting, so a window with a large minimum may still
    // reach past the area's edge.
    fitted.setSize(fitted.size().expandedTo(frame->minimumSize()));
    if (fitted != g) frame->setGeometry(fitted);
}

void TForm1::BuildWindowMenu() {
    // Captions are language keys, translated again once the database is open (TranslateFixedMenus).
    auto keyed = [](QAction* a, const char* key) {
        // The property's name must be the one TranslateFixedMenus reads, or the entry would keep
        // its first caption.
        a->setProperty("talvexLangKey", QString::fromLatin1(key));
        return a;
    };
    WindowMenu = menuBar()->addMenu(GetLangItem(QStringLiteral("Window")));
    WindowMenu->setObjectName(QStringLiteral("WindowMenu"));
    WindowMenu->setProperty("talvexLangKey", QStringLiteral("Window"));
    keyed(WindowMenu->addAction(GetLangItem(QStringLiteral("Cascade")), MdiArea, &QMdiArea::cascadeSubWindows), "Cascade");
    keyed(WindowMenu->addAction(GetLangItem(QStringLiteral("Horizontal")), this, [this] { TileWindows(Qt::Horizontal); }),
          "Horizontal");
    keyed(WindowMenu->addAction(GetLangItem(QStringLiteral("Vertical")), this, [this] { TileWindows(Qt::Vertical); }),
          "Vertical");
    WindowMenu->addSeparator();
    keyed(WindowMenu->addAction(GetLangItem(QStringLiteral("MinimizeAll")), this, [this] {
        for (QMdiSubWindow* f : MdiArea->subWindowList()) f->showMinimized();
    }), "MinimizeAll");
    CloseAllAction = WindowMenu->addAction(GetLangItem(QStringLiteral("CloseAll")), this,
                                           &TForm1::ActionCloseAllExecute);
    keyed(CloseAllAction, "CloseAll");
    CloseAllAction->setObjectName(QStringLiteral("ActionCloseAll"));
    // The state of the close-all entry is worked out when the menu opens, so opening and closing
    // windows need not update it.
    connect(WindowMenu, &QMenu::aboutToShow, this, &TForm1::PrepareWindowMenu);
}

void TForm1::PrepareWindowMenu() { CloseAllAction->setEnabled(!MdiArea->subWindowList().isEmpty()); }

void TForm1::BuildTabMenu() {
    TabMenu = new QMenu(this);
    TabMenu->setObjectName(QStringLiteral("PopupMenuTab"));
    QAction* restore = TabMenu->addAction(QStringLiteral("Восстановить"));
    QAction* minimise = TabMenu->addAction(QStringLiteral("Свернуть"));
    TabMenu->addSeparator();
    QAction* maximise = TabMenu->addAction(QStringLiteral("Развернуть"));
    QAction* close = TabMenu->addAction(QStringLiteral("Закрыть"));
    // PrepareTabMenu picks the entries by position: restore, minimise, maximise, close. A new
    // entry must keep the first three in place.
    TabMenuItems = {restore, minimise, maximise, close};
    connect(TabMenu, &QMenu::aboutToShow, this, &TForm1::PrepareTabMenu);
    connect(restore, &QAction::triggered, this, [this] {
        if (QMdiSubWindow* a = MdiArea->activeSubWindow()) a->showNormal();
    });
    connect(minimise, &QAction::triggered, this, [this] {
        if (QMdiSubWindow* a = MdiArea->activeSubWindow()) a->showMinimized();
    });
    connect(maximise, &QAction::triggered, this, [this] {
        if (QMdiSubWindow* a = MdiArea->activeSubWindow()) a->showMaximized();
    });
    connect(close, &QAction::triggered, this, [this] {
        if (QMdiSubWindow* a = MdiArea->activeSubWindow()) a->close();
    });
}

// Enables everything when there are windows, then switches off the entry for the state the active
// one is already in: a maximised window can be restored, minimised or closed. With windows open
// but none active, all four stay enabled.
void TForm1::PrepareTabMenu() {
    QAction* restore = TabMenuItems[0];
    QAction* minimise = TabMenuItems[1];
    QAction* maximise = TabMenuItems[2];
    QMdiSubWindow* active = MdiArea->activeSubWindow();
    const bool any = !MdiArea->subWindowList().isEmpty();
    for (QAction* a : TabMenuItems) a->setEnabled(any);
    if (!active) return;
    if (active->isMinimized()) minimise->setEnabled(false);
    else if (active->isMaximized()) maximise->setEnabled(false);
    else restore->setEnabled(false);
}

// ------------------------------------------------------------------------------------------------- status bar

void TForm1::BuildStatusBar() {
    auto pane = [this](const char* name, bool link) {
        auto* label = new QLabel(statusBar());
        label->setObjectName(QLatin1String(name));
        label->setAlignment(Qt::AlignCenter);
        label->setFrameShape(QFrame::StyledPanel);
        // The filter brings the mouse events of the link panes to eventFilter, which underlines
        // them and handles the clicks.
        if (link) label->installEventFilter(this);
        statusBar()->addPermanentWidget(label);
        return label;
    };
    // In the order of StatusPane, left to right; the month, computer, site and organisation panes are links.
    const struct {
        const char* name;
        bool link;
    } panes[] = {{"PaneMonth", true}, {"PaneComputer", true}, {"PaneUser", false}, {"PaneCaps", false},
                 {"PaneNum", false}, {"PaneInsert", false}, {"PaneSite", true}, {"PaneOrganisation", true},
                 {"PaneVersion", false}, {"PaneDatabase", false}};
    // Guards the number of names against the number of panes, but not their order: a pane added in
    // the middle of StatusPane has to be added at the same place in the table.
    static_assert(std::size(panes) == std::tuple_size_v<decltype(panes_)>);
    for (size_t i = 0; i < panes_.size(); ++i) panes_[i] = pane(panes[i].name, panes[i].link);
    // The keyboard's lock states cannot be read portably: the panes show their names, greyed.
    Pane(StatusPane::Caps)->setText(QStringLiteral("CAPS"));
    Pane(StatusPane::Num)->setText(QStringLiteral("NUM"));
    Pane(StatusPane::Insert)->setText(QStringLiteral("INS"));
    for (StatusPane p : {StatusPane::Caps, StatusPane::Num, StatusPane::Insert}) Pane(p)->setEnabled(false);
    // This text is a language key that DefineStatus reads back from the pane to translate, so it
    // has to be set before the first call of that method.
    Pane(StatusPane::Site)->setText(QStringLiteral("SitePGM"));
    statusBar()->setSizeGripEnabled(true);
}

void TForm1::ViewDateRas() {
    int year = 0, month = 0, day = 0;
    tdt::DecodeDate(WorkDate(), year, month, day);
    // No session attached, or none with a month yet: the caption waits for the month.
    if (month >= 1) setWindowTitle(GetLangItem(QStringLiteral("NamePGM")) + QStringLiteral(" - ") + MonthName(month, false) +
                   QLatin1Char(' ') + QString::number(year) + QLatin1Char(' ') +
                   GetLangItem(QStringLiteral("YearWhen")).toLower());
    // The status bar is refreshed even when there is no month yet for the caption.
    DefineStatus();
    ApplicationTitle = GetLangItem(QStringLiteral("NamePGM"));
}

void TForm1::ShowServerLink(const QString& warning) {
    // A repeated report of the same state costs no new layout. An empty warning means that the
    // link is back.
    if (warning == serverLinkWarning_) return;
    serverLinkWarning_ = warning;
    DefineStatus();
}

void TForm1::ShowOrganisationName(const QString& name) {
    OrganisationName = name;
    ViewDateRas();
}

void TForm1::DefineStatus() {
    // Fixes the pane at its text's width plus a margin, but not below the minimum: a name 120 wide
    // with 15 extra and a minimum of 200 gives 200.
    auto set = [](QLabel* pane, const QString& text, int extra, int minimum = 0) {
        pane->setText(text);
        pane->setFixedWidth(std::max(pane->fontMetrics().horizontalAdvance(text) + extra, minimum));
    };
    set(Pane(StatusPane::Organisation), OrganisationName, 15, 200);
    Pane(StatusPane::Organisation)->setToolTip(OrganisationName);  // the whole name, when the pane gives way
    // The server and base pane is the last: on a narrow screen it gives up width instead of pushing the other
    // panes over each other, and shows its whole text as a tooltip.
    // A lost link to the server is said first, whole, before the server and base.
    const QString warning = serverLinkWarning_.isEmpty() ? QString() : serverLinkWarning_ + QStringLiteral(" — ");
    const TSessionIdentity where = dm_ ? dm_->Identity() : TSessionIdentity{};
    // The limit is so large that the text comes back whole; FitStatusPanes shortens it afterwards.
    const QString database = warning + DatabasePaneText(QStringLiteral("%1:%2").arg(where.DatabaseHost).arg(where.DatabasePort),
                                                        where.DatabaseName, Pane(StatusPane::Database)->fontMetrics(),
                                                        QWIDGETSIZE_MAX);
    QLabel* databasePane = Pane(StatusPane::Database);
    databasePane->setStyleSheet(serverLinkWarning_.isEmpty() ? QString() : QStringLiteral("color: #c00000;"));
    databasePane->setText(database);
    // More than a hint: FitStatusPanes reads the tooltip as the pane's whole text, since the text
    // shown may be shortened. The organisation pane's tooltip has the same role.
    databasePane->setToolTip(database);
    databasePane->setMinimumWidth(40);
    databasePane->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    databasePane->setMaximumWidth(databasePane->fontMetrics().horizontalAdvance(database) + 30);
    set(Pane(StatusPane::Month), FormatDateStyle(11, WorkDate()), 40);
    set(Pane(StatusPane::Computer), ComputerName, 30);
    set(Pane(StatusPane::User), UserText.isEmpty() ? GetLangItem(QStringLiteral("NotDefined")) : UserText, 30);
    Pane(StatusPane::Site)->setText(GetLangItem(Pane(StatusPane::Site)->text()));
    set(Pane(StatusPane::Version), GetLangItem(QStringLiteral("Version")) + QLatin1Char(' ') + VersionText, 20);
    // Comes last because it adds up the widths set above.
    FitStatusPanes();
}

void TForm1::FitStatusPanes() {
    // The keyboard's panes only show their names (the lock states are not read), so they are the first to go; the
    // server pane takes what is left, its whole text when there is room.
    constexpr int kPaneSpacing = 8;   // a pane's frame and the layout's gap
    constexpr int kGripAndEdges = 30;
    QLabel* database = Pane(StatusPane::Database);
    const int databaseWhole = database->fontMetrics().horizontalAdvance(database->toolTip()) + 12;
    // The organisation pane starts whole; it gives way below when the base's name would not fit.
    QLabel* organisation = Pane(StatusPane::Organisation);
    const int organisationWhole = std::max(organisation->fontMetrics().horizontalAdvance(organisation->toolTip()) + 15, 200);
    // The name is restored in full at each run, so a window made wider again regains the text cut
    // before.
    organisation->setFixedWidth(organisationWhole);
    organisation->setText(organisation->toolTip());
    // For a pane of fixed width the minimum width is that width, so this gives the place it really
    // takes, gap included.
    const auto need = [this](QLabel* pane) {
        return std::max(pane->minimumWidth(), pane->minimumSizeHint().width()) + kPaneSpacing;
    };
    // The whole database text is reserved before the keyboard panes are tried. In a window 1100
    // wide, with a database text of 200 and other panes of 700, used is 30 + 200 + 8 + 700 = 938.
    // Three keyboard panes of 50 bring it to 1088 and all fit; at 1050 the third would be hidden.
    int used = kGripAndEdges + databaseWhole + kPaneSpacing;
    for (QLabel* pane : panes_)
        if (pane != database && pane != Pane(StatusPane::Caps) && pane != Pane(StatusPane::Num) &&
            pane != Pane(StatusPane::Insert))
            used += need(pane);
    for (StatusPane p : {StatusPane::Caps, StatusPane::Num, StatusPane::Insert}) {
        const bool room = used + need(Pane(p)) <= width();
        Pane(p)->setVisible(room);
        if (room) used += need(Pane(p));
    }
    // The pane gets what the others leave: the whole text, or the base's name whole with the server shortened.
    int room = std::clamp(width() - (used - databaseWhole), 40, databaseWhole);
    // The base's name is what tells the bases apart: the organisation's name (the same in every base of one
    // organisation) is shortened for it, down to a few letters.
    const QString warning = serverLinkWarning_.isEmpty() ? QString() : serverLinkWarning_ + QStringLiteral(" — ");
    const int warningWidth = warning.isEmpty() ? 0 : database->fontMetrics().horizontalAdvance(warning);
    const TSessionIdentity where = dm_ ? dm_->Identity() : TSessionIdentity{};
    // The least width that shows the base's name whole, with the server cut to an ellipsis and the
    // warning, if any, in front.
    const int nameNeed =
        database->fontMetrics().horizontalAdvance(QStringLiteral("…, ") + where.DatabaseName) + 12 + warningWidth;
    if (room < nameNeed) {
        // The organisation pane gives what is missing but keeps at least 80. With a room of 100, a
        // need of 150 and a pane of 200 it gives 50, and both end at 150. A pane of 200 can give
        // no more than 120.
        const int give = std::clamp(nameNeed - room, 0, std::max(0, organisationWhole - 80));
        organisation->setFixedWidth(organisationWhole - give);
        organisation->setText(organisation->fontMetrics().elidedText(organisation->toolTip(), Qt::ElideRight,
                                                                      organisationWhole - give - 15));
        room = std::min(room + give, databaseWhole);
    }
    // The warning is put in front uncut, so its width and the margin of 12 are taken off before
    // the rest is shortened.
    database->setText(warning + DatabasePaneText(QStringLiteral("%1:%2").arg(where.DatabaseHost).arg(where.DatabasePort),
                                                 where.DatabaseName, database->fontMetrics(),
                                                 std::max(40, room - 12 - warningWidth)));
    database->setMinimumWidth(room);
}

// Tries three forms: the whole text, the server shortened with the base whole, and the base alone.
// With a server of 90 and a tail of 60, a room of 120 leaves 60 for the server. A room of 80
// leaves 20, and if "127.…" needs 30 the base stands alone, shortened when it is wider than the
// room.
QString DatabasePaneText(const QString& server, const QString& base, const QFontMetrics& metrics, int room) {
    const QString whole = server + QStringLiteral(", ") + base;
    if (metrics.horizontalAdvance(whole) <= room) return whole;
    const QString tail = QStringLiteral(", ") + base;
    const int serverRoom = room - metrics.horizontalAdvance(tail);
    // A server cut to less than a few letters says nothing: the name alone then.
    if (serverRoom >= metrics.horizontalAdvance(QStringLiteral("127.…")))
        return metrics.elidedText(server, Qt::ElideRight, serverRoom) + tail;
    return metrics.elidedText(base, Qt::ElideRight, room);
}

void TForm1::resizeEvent(QResizeEvent* event) {
    QMainWindow::resizeEvent(event);
    // The shares depend on the window's width, so they are worked out again at every change of
    // size.
    FitStatusPanes();
}

bool TForm1::eventFilter(QObject* watched, QEvent* event) {
    auto* pane = qobject_cast<QLabel*>(watched);
    if (pane && pane->parent() == statusBar()) {
        // Every pane with the filter is underlined under the pointer, but clicks act just for the
        // computer pane, which opens the about window, and the site pane when an address is known.
        // The event is then passed on to the base class, not swallowed.
        if (event->type() == QEvent::Enter || event->type() == QEvent::Leave) {
            const bool in = event->type() == QEvent::Enter;
            QFont f = pane->font();
            f.setUnderline(in);
            pane->setFont(f);
            pane->setCursor(in ? Qt::PointingHandCursor : Qt::ArrowCursor);
        } else if (event->type() == QEvent::MouseButtonRelease) {
            if (pane == Pane(StatusPane::Computer)) {
                if (Windows().Has(QLatin1String(winname::kAbout))) Windows().Open(QLatin1String(winname::kAbout));
            } else if (pane == Pane(StatusPane::Site) && !SiteAddress().isEmpty()) {
                ActionSiteExecute();
            }
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

void TForm1::ShowAlert(const QString& text, const QString& header, int height) {
    TDesktopAlert::Style style;
    // A height of 0 or less keeps the default of the alert's style, and an empty header gets the
    // general one.
    if (height > 0) style.Height = height;
    auto* alert = new TDesktopAlert(header.isEmpty() ? QStringLiteral("Информация") : header,
                                    QStringLiteral("\n\r") + text, style);
    alert->show();
}

void TForm1::MaximizeActiveWindow() {
    if (QMdiSubWindow* active = MdiArea->activeSubWindow()) active->showMaximized();
}

// ------------------------------------------------------------------------------------------------- registry

void TForm1::WriteReestr(const QString& name, const QString& text) {
    if (!Registry) return;
    auto store = Registry();
    // A store that cannot be written to is passed over silently, so a caller cannot tell from here
    // that the value was lost.
    if (!store || !store->isWritable()) return;  // nothing written, nothing reported
    store->setValue(KeyGroup(kReestrKey) + QLatin1Char('/') + name, text);
}

QString TForm1::ReadReestr(const QString& name, const QString& keyPath) {
    if (!Registry) return QStringLiteral("none");
    auto store = Registry();
    if (!store) return QStringLiteral("none");
    store->beginGroup(KeyGroup(keyPath));
    // Tells a missing key from a missing value: when the group has neither values nor subgroups
    // the answer is "none", but a name absent from an existing group gives an empty string.
    // Callers have to allow for both.
    const bool exists = !store->childKeys().isEmpty() || !store->childGroups().isEmpty();
    const QString value = store->value(name).toString();
    store->endGroup();
    return exists ? value : QStringLiteral("none");
}

void TForm1::closeEvent(QCloseEvent* event) {
    // OnCloseQuery can refuse the closing by returning false; nothing has been closed at that
    // point.
    if (OnCloseQuery && !OnCloseQuery()) {
        event->ignore();
        return;
    }
    // OnClose takes the place of the default, so when it is set the work windows are not closed
    // here.
    if (OnClose) OnClose();
    else ActionCloseAllExecute();
    QMainWindow::closeEvent(event);
}

// ------------------------------------------------------------------------------------------------- for tests

QString TForm1::StatusText(StatusPane pane) const { return Pane(pane)->text(); }
int TForm1::StatusWidth(StatusPane pane) const { return Pane(pane)->width(); }

int TForm1::TabCount() const { return PageControlInfo->Count(); }
QString TForm1::TabText(int index) const { return PageControlInfo->TabText(index); }
QString TForm1::TabHint(int index) const { return PageControlInfo->Tab(index)->toolTip(); }
QWidget* TForm1::TabWindow(int index) const { return PageControlInfo->TabWindow(index); }
int TForm1::TabIndexOf(QWidget* window) const { return PageControlInfo->IndexOf(window); }
int TForm1::CurrentTab() const { return PageControlInfo->CurrentIndex(); }
QSize TForm1::TabSize() const { return {PageControlInfo->TabWidth(), PageControlInfo->TabHeight()}; }
QColor TForm1::TabStripColor() const { return PageControlInfo->StripColor(); }
// Clicks the tab's button itself, so the same signals run as for a user's click.
void TForm1::ClickTab(int index) { PageControlInfo->Tab(index)->click(); }
// Asked relative to the main window, so the answer is right even while that window is not shown.
bool TForm1::TabPanelShown() const { return PanelTab->isVisibleTo(this); }
int TForm1::TabPanelWidth() const { return PanelTab->width(); }

QList<QMdiSubWindow*> TForm1::Frames() const { return MdiArea->subWindowList(QMdiArea::CreationOrder); }
QMdiSubWindow* TForm1::ActiveFrame() const { return MdiArea->activeSubWindow(); }
void TForm1::ActivateFrame(QMdiSubWindow* frame) { MdiArea->setActiveSubWindow(frame); }
QSize TForm1::WorkAreaSize() const { return MdiArea->viewport()->size(); }
void TForm1::FocusWorkArea() { MdiArea->setFocus(); }

bool TForm1::CloseAllEnabled() {
    // Runs what opening the menu would run, since the state is not kept up to date in between;
    // TabMenuEnabled does the same for the tab menu.
    PrepareWindowMenu();
    return CloseAllAction->isEnabled();
}

QList<bool> TForm1::TabMenuEnabled() {
    PrepareTabMenu();
    QList<bool> enabled;
    for (const QAction* a : TabMenuItems) enabled << a->isEnabled();
    return enabled;
}

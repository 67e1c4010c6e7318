// The main window's menus and toolbars built from the user's menu set, its icon sets, and the running of commands
// under the user's rights.
#include "common/files_helpers.h"
#include "common/icon_names.h"
#include "common/messages.h"
#include "common/proptext.h"
#include "database/command_lists.h"
#include "database/db_session.h"
#include "database/model_result.h"
#include "platform/read_limits.h"
#include "shell/command_runner.h"
#include "shell/icon_strip.h"
#include "shell/interface_tree.h"
#include "shell/main_window.h"
#include "shell/program_icons.h"
#include "shell/menu_style.h"
#include "shell/window_factory.h"
#include "shell/window_names.h"
#include "shell/work_window.h"

#include <QApplication>
#include <QDesktopServices>
#include <QFile>
#include <QImage>
#include <QMdiArea>
#include <QMenu>
#include <QMenuBar>
#include <QToolBar>
#include <QToolButton>
#include <QToolTip>
#include <QUrl>

namespace {

constexpr const char* kLangKey = "talvexLangKey";  // the language key of a fixed menu's caption

// A picture's place in the list is its icon number, so the order is kept here as Icon and
// ProgramIcon look pictures up by position.
QList<QPixmap> Pixmaps(const QList<QImage>& images) {
    QList<QPixmap> pixmaps;
    for (const QImage& i : images) pixmaps << QPixmap::fromImage(i);
    return pixmaps;
}

// The family changes when the node names one, but bold, italic, underline and strike-out are
// always overwritten: a bold base turns regular for a node without FontBold. The size stays that
// of the base.
QFont ItemFont(const QFont& base, const TInterfaceNode& n) {
    QFont f = base;
    if (!n.FontName.isEmpty()) f.setFamily(n.FontName);
    f.setBold(n.FontBold);
    f.setItalic(n.FontItalic);
    f.setUnderline(n.FontUnderline);
    f.setStrikeOut(n.FontStrikeOut);
    return f;
}

}  // namespace

// ------------------------------------------------------------------------------------------------- icons

void TForm1::SetIconSets(const QByteArray& strip16, const QByteArray& strip24, const QByteArray& strip32) {
    // Static, so the warning comes once in a run of the program, however often the sets are loaded
    // again.
    static bool reported = false;
    // A stored strip is decoded in the program's reader; one it refused or failed at is left for the built-in
    // icons, and said once with its reason.
    QString problem;
    // Gives one set ready for use and falls back to the built-in strip of the same size when no
    // icon was read. A later refusal overwrites problem, so with two refused strips the warning
    // names the last one.
    auto load = [&problem](const QByteArray& bytes, int size, bool& foreign) {
        // The reader's refusal of a stored strip becomes the result's message.
        const ModelResult<QList<QImage>> stored = Attempt([&] { return CutStoredStrip(bytes, size); });
        QList<QImage> icons = stored.ValueOr();
        if (stored.Refused())
            problem = QStringLiteral("Набор значков %1 x %1 не прочитан: %2.").arg(size).arg(stored.Message());
        if (icons.isEmpty()) {
            // Empty bytes mean that no strip is stored, which is no fault: the built-in icons are
            // taken silently. Bytes that gave no icons raise the flag, and a flag raised by an
            // earlier size is kept.
            foreign = foreign || !bytes.isEmpty();
            icons = BuiltInStrip(size);
        }
        return Pixmaps(icons);
    };
    bool foreign = false;
    icons16_ = load(strip16, 16, foreign);
    icons24_ = load(strip24, 24, foreign);
    icons32_ = load(strip32, 32, foreign);
    if (foreign && !reported) {
        reported = true;
        ShowWarning(nullptr, problem.isEmpty() ? GetLangItem(QStringLiteral("IconSetOldFormat")) : problem);
    }
}

// A size other than 32 or 24 reads the 16 set, so Icon(5, 20) gives icons16_[5]. An index outside
// the set gives a null icon, which ProgramIcon relies on to notice a missing picture.
QIcon TForm1::Icon(int index, int size) const {
    const QList<QPixmap>& set = size == 32 ? icons32_ : size == 24 ? icons24_ : icons16_;
    if (index < 0 || index >= set.size()) return {};
    return QIcon(set[index]);
}

// Looks in the shell's current set first and then in the built-in strip of the same size, so a
// stored set with fewer pictures still leaves the higher numbers drawn. A number that neither has
// gives a null pixmap.
QPixmap ProgramIcon(int index, int size) {
    const int setSize = size == 24 || size == 32 ? size : 16;
    QPixmap picture;
    picture = Shell().Icon(index, setSize).pixmap(setSize, setSize);
    if (picture.isNull()) {
        // The built-in strips are cut at the first miss, all three sizes together, and kept for
        // later calls.
        static const QList<QPixmap> builtIn16 = Pixmaps(BuiltInStrip(16)), builtIn24 = Pixmaps(BuiltInStrip(24)),
                                    builtIn32 = Pixmaps(BuiltInStrip(32));
        const QList<QPixmap>& set = setSize == 32 ? builtIn32 : setSize == 24 ? builtIn24 : builtIn16;
        if (index < 0 || index >= set.size()) return {};
        picture = set[index];
    }
    return picture;
}

// Sizes other than 16 and 24 are refused and leave the bar as it was. For 16 the buttons are at
// least 25 and the bar 29 high; for 24 they are 30 and 34. The buttons must already be on the bar,
// since they are found as its direct children.
void TForm1::SetIcoSize(QToolBar* bar, int size) {
    if (size != 16 && size != 24) return;
    const int button = size == 16 ? 25 : 30;
    bar->setIconSize(QSize(size, size));
    bar->setMinimumHeight(button + 4);
    bar->setProperty("talvexIconSize", size);
    for (QToolButton* b : bar->findChildren<QToolButton*>(QString(), Qt::FindDirectChildrenOnly)) {
        b->setMinimumSize(button, button);
        const int image = b->property("talvexImage").toInt();
        // A button without a picture has no talvexImage property, and toInt then gives 0, which is
        // a real icon number. The isValid test keeps such a button from getting icon 0.
        if (b->property("talvexImage").isValid()) b->setIcon(Icon(image, size));
    }
}

// ------------------------------------------------------------------------------------------------- menus and toolbars

void TForm1::ClearInterface() {
    // The menu leaves the bar at once but is deleted when control returns to the event loop, so a
    // rebuild started from one of its own entries does not destroy the object whose signal is
    // still running.
    for (QMenu* m : BuiltMenus) {
        menuBar()->removeAction(m->menuAction());
        m->deleteLater();
    }
    BuiltMenus.clear();
    for (QToolBar* bar : ToolBars) {
        // The break is found through its bar, so it is removed while the bar is still in the
        // window's layout.
        removeToolBarBreak(bar);
        removeToolBar(bar);
        bar->deleteLater();
    }
    ToolBars.clear();
}

// Without a session both texts stay empty, and the build still runs: the former menus and toolbars
// are cleared and the fixed Window and Help menus remain.
void TForm1::BuildInterface(int menuSetId) {
    QString menu, panel;
    if (dm_) ReadInterfaceSet(*dm_, menuSetId, menu, panel);
    BuildInterfaceFromTexts(menu, panel);
}

void TForm1::BuildInterfaceFromTexts(const QString& menuText, const QString& panelText) {
    // The old entries go before the lists are read again, because they carry indexes into
    // MenuItems and PanelItems that would point at other commands afterwards.
    ClearInterface();
    // The icons must be loaded before the entries are made, since CreateMenuAction and
    // CreateToolBar take them from the sets at creation. Empty strips select the built-in icons
    // without a warning.
    if (icons16_.isEmpty() && icons24_.isEmpty()) SetIconSets({}, {});
    ReadInterfaceList(SplitPropLines(menuText), MenuItems);
    ReadInterfaceList(SplitPropLines(panelText), PanelItems);
    menuStyleDrawn_ = Setting(QStringLiteral("other.menustyle")).toInt() > 0;
    // A null style gives the widget back the application's style, so switching the setting off
    // takes effect at the next build.
    menuBar()->setStyle(menuStyleDrawn_ ? DrawnMenuStyle() : nullptr);
    for (QMenu* fixed : {WindowMenu, HelpMenu}) fixed->setStyle(menuStyleDrawn_ ? DrawnMenuStyle() : nullptr);
    const TInterfaceTree tree = BuildInterfaceTree(
        MenuItems, PanelItems, [this](const QString& item, const QString& caption) { return GetLangItem(item, caption); });

    for (int node : tree.Menus) {
        const TInterfaceNode& n = tree.Node(node);
        auto* menu = new QMenu(n.Caption, this);
        menu->setObjectName(n.Name);
        if (menuStyleDrawn_) menu->setStyle(DrawnMenuStyle());
        for (int child : n.Children) CreateMenuAction(tree, child, menu);
        // Inserting before the Window menu keeps the user's menus in the order of the set, with
        // Window and Help at the right end.
        menuBar()->insertMenu(WindowMenu->menuAction(), menu);
        BuiltMenus << menu;
    }
    const int iconSize = Setting(QStringLiteral("view.ico.mainpanel"), 16).toInt();
    for (int node : tree.ToolBars) {
        CreateToolBar(tree, node);
        // CreateToolBar appends its bar to ToolBars, so last() is the bar just made. The size is
        // set after the bar is filled, as SetIcoSize goes through its buttons.
        SetIcoSize(ToolBars.last(), iconSize);
    }
    // The fixed menus survive the rebuild, so their captions are read again here in case the
    // language or the session has changed since.
    TranslateFixedMenus();
}

// Makes the entry for one node and, through recursion, its whole submenu. It serves both the menu
// bar's menus and the drop-down lists of toolbar buttons. For a node with children the result is
// the action that opens the submenu. A separator returns early, without icon, hint or command.
QAction* TForm1::CreateMenuAction(const TInterfaceTree& tree, int node, QMenu* owner) {
    const TInterfaceNode& n = tree.Node(node);
    if (n.NodeKind == TInterfaceNode::Separator) {
        QAction* sep = owner->addSeparator();
        sep->setObjectName(n.Name);
        return sep;
    }
    QAction* action = nullptr;
    if (!n.Children.empty()) {
        auto* sub = new QMenu(n.Caption, owner);
        sub->setObjectName(n.Name);
        if (menuStyleDrawn_) sub->setStyle(DrawnMenuStyle());
        for (int child : n.Children) CreateMenuAction(tree, child, sub);
        action = owner->addMenu(sub);
    } else {
        action = owner->addAction(n.Caption);
    }
    action->setObjectName(n.Name);
    // Menu entries use the 16 set whatever size the toolbars have; a negative Image means no
    // picture.
    if (n.Image >= 0) action->setIcon(Icon(n.Image, 16));
    action->setToolTip(n.Hint);
    action->setStatusTip(n.Hint);
    action->setEnabled(n.Enabled);
    // The shortcut works while the main window (or one of its work windows) is active, also with the menu closed.
    if (!n.Shortcut.isEmpty()) action->setShortcut(n.Shortcut);
    // A drawn entry takes the font of its description.
    if (menuStyleDrawn_) {
        action->setFont(ItemFont(owner->font(), n));
        // FontColor of 0 or below leaves the property unset, so the menu style finds no colour of
        // the entry's own.
        if (n.FontColor > 0) action->setProperty(TMenuStyle::kFontColorProperty, TColorToQColor(n.FontColor));
    }
    if (n.Clickable) {
        // The index is copied because n refers into the tree, which is local to
        // BuildInterfaceFromTexts and gone by the time the entry is chosen.
        const int index = n.Index;
        // The node's origin decides which list the index belongs to: a drop-down entry reads
        // PanelItems, a menu entry MenuItems. Mixing them up would run another command.
        if (n.FromPanel) connect(action, &QAction::triggered, this, [this, index] { PanelMenuClick(index); });
        else connect(action, &QAction::triggered, this, [this, index] { MenuClick(index, false); });
    }
    return action;
}

void TForm1::CreateToolBar(const TInterfaceTree& tree, int node) {
    const TInterfaceNode& n = tree.Node(node);
    auto* bar = new QToolBar(n.Caption, this);
    bar->setObjectName(n.Name);
    bar->setMovable(false);
    bar->setFloatable(false);
    if (n.Gradient)
        bar->setStyleSheet(QStringLiteral("QToolBar { border: none; background: qlineargradient(x1:0, y1:0, x2:0, y2:1, "
                                          "stop:0 #ffffff, stop:1 palette(button)); }"));
    // A break before every bar but the first puts each toolbar on a row of its own.
    if (!ToolBars.isEmpty()) addToolBarBreak(Qt::TopToolBarArea);
    addToolBar(Qt::TopToolBarArea, bar);
    ToolBars << bar;
    for (int child : n.Children) {
        const TInterfaceNode& c = tree.Node(child);
        if (c.NodeKind == TInterfaceNode::Spacer) {
            bar->addSeparator()->setObjectName(c.Name);
            continue;
        }
        auto* button = new QToolButton(bar);
        button->setObjectName(c.Name);
        button->setEnabled(c.Enabled);
        button->setText(c.Caption);
        button->setToolTip(c.Hint);
        button->setAutoRaise(true);
        if (c.Image >= 0) {
            // The picture number is kept on the button so that SetIcoSize can fetch the same icon
            // from another set. The 16 icon put on here stays if that call refuses the size.
            button->setProperty("talvexImage", c.Image);
            button->setIcon(Icon(c.Image, 16));
        }
        if (c.UseCaption) {
            button->setToolButtonStyle(c.Image >= 0 ? Qt::ToolButtonTextBesideIcon : Qt::ToolButtonTextOnly);
            button->setFont(ItemFont(button->font(), c));
        } else {
            button->setToolButtonStyle(Qt::ToolButtonIconOnly);
        }
        if (c.Clickable) {
            const int index = c.Index;
            connect(button, &QToolButton::clicked, this, [this, index] { MenuClick(index, true); });
        }
        if (c.DropDown) {
            // setMenu does not take ownership, so the button is made the parent and the list is
            // deleted with it.
            auto* popup = new QMenu(button);
            popup->setObjectName(QStringLiteral("Popup_") + c.Name);
            if (menuStyleDrawn_) popup->setStyle(DrawnMenuStyle());
            for (int entry : c.Children) CreateMenuAction(tree, entry, popup);
            button->setMenu(popup);
            // A button with a command of its own runs it on a click and opens the list from its
            // arrow; one without a command opens the list wherever it is pressed.
            button->setPopupMode(c.Clickable ? QToolButton::MenuButtonPopup : QToolButton::InstantPopup);
        }
        bar->addWidget(button);
    }
}

// Works from the keys stored as properties, not from the captions shown, so it can run any number
// of times and in any language. Entries without a key, such as separators, are left alone.
void TForm1::TranslateFixedMenus() {
    for (QMenu* menu : {WindowMenu, HelpMenu}) {
        if (!menu) continue;
        const QString key = menu->property(kLangKey).toString();
        if (!key.isEmpty()) menu->setTitle(GetLangItem(key));
        for (QAction* a : menu->actions()) {
            const QString itemKey = a->property(kLangKey).toString();
            if (!itemKey.isEmpty()) a->setText(GetLangItem(itemKey));
        }
    }
}

void TForm1::BuildHelpMenu() {
    HelpMenu = menuBar()->addMenu(QStringLiteral("Help"));
    HelpMenu->setObjectName(QStringLiteral("HelpMenu"));
    HelpMenu->setProperty(kLangKey, QStringLiteral("Help"));
    // The key itself is the first caption and stays until TranslateFixedMenus replaces it. The
    // action is returned so that the caller can add a shortcut.
    auto add = [this](const char* name, const char* key, auto slot) {
        QAction* a = HelpMenu->addAction(QString::fromLatin1(key), this, slot);
        a->setObjectName(QLatin1String(name));
        a->setProperty(kLangKey, QString::fromLatin1(key));
        return a;
    };
    add("ActionHelp", "Help", [this] { ActionHelpExecute(); })->setShortcut(QKeySequence(Qt::Key_F1));
    add("ActionStart", "HowStart", [this] { Dispatcher().ActionStartExecute(); });
    HelpMenu->addSeparator();
    add("ActionSite", "WebsiteProgram...", [this] { ActionSiteExecute(); });
    // Factory is read when the entry is chosen, so a factory set after the menu was built is the
    // one used.
    add("ActionUpDate", "CheckUpdates...", [this] { (Factory ? *Factory : Windows()).Open(QLatin1String(winname::kUpdateCheck)); });
    HelpMenu->addSeparator();
    add("ActionAbout", "About...", [this] { (Factory ? *Factory : Windows()).Open(QLatin1String(winname::kAbout)); });
}

// Can be called again when the user changes: the old popup is deleted first, and for anyone but an
// administrator none is made and the area's context menu policy returns to the default.
void TForm1::BuildSystemPopup(bool administrator) {
    delete SystemPopup;
    SystemPopup = nullptr;
    MdiArea->setContextMenuPolicy(administrator ? Qt::CustomContextMenu : Qt::DefaultContextMenu);
    if (!administrator) return;
    SystemPopup = new QMenu(this);
    SystemPopup->setObjectName(QStringLiteral("PopupMenuSystem"));
    auto addCommand = [this](const char* key, const char* command) {
        QAction* a = SystemPopup->addAction(GetLangItem(QLatin1String(key)));
        a->setObjectName(QStringLiteral("Popup_") + QLatin1String(command));
        // The lambda keeps the bare pointer, which holds because the commands passed below are
        // string literals. Access is worked out at the click, from the rights held at that moment.
        connect(a, &QAction::triggered, this, [this, command] {
            TExecute exec;
            exec.Action = QStringLiteral("command");
            exec.ObjectKind = QStringLiteral("system");
            exec.ObjectAlias = QLatin1String(command);
            exec.Command = QStringLiteral("execute");
            exec.Access = SetAccess(QString(), true);
            ActionOneExecute(exec);
        });
    };
    addCommand("AdminData", "admindb");
    addCommand("AdminReports", "adminreport");
    SystemPopup->addSeparator();
    addCommand("AdminUsers", "adminusers");
    addCommand("AdminInterfaces", "admininterfaces");
    // Without this a second call for an administrator would add another connection, and one right
    // click would open the popup twice.
    disconnect(MdiArea, &QWidget::customContextMenuRequested, this, nullptr);
    connect(MdiArea, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        if (SystemPopup) SystemPopup->popup(MdiArea->mapToGlobal(at));
    });
}

bool TForm1::HasSystemPopup() const { return SystemPopup != nullptr; }

QStringList TForm1::BuiltMenuNames() const {
    QStringList names;
    for (const QMenu* m : BuiltMenus) names << m->objectName();
    return names;
}

QStringList TForm1::ToolBarNames() const {
    QStringList names;
    for (const QToolBar* bar : ToolBars) names << bar->objectName();
    return names;
}

void TForm1::SetHintStyle(int style, int corner, const QColor& color) {
    // Qt's tooltips have one shape: the balloon style and its corner change nothing; the colour is applied.
    Q_UNUSED(style);
    Q_UNUSED(corner);
    QPalette pal = QToolTip::palette();
    // An invalid colour stands for none chosen and restores the application's own tooltip colour.
    pal.setColor(QPalette::ToolTipBase, color.isValid() ? color : QApplication::palette().color(QPalette::ToolTipBase));
    QToolTip::setPalette(pal);
}

// ------------------------------------------------------------------------------------------------- commands

TCommandDispatcher& TForm1::Dispatcher() {
    // Made at the first call and kept for later ones. ActionOneExecute tests dm_ before coming
    // here, because the construction dereferences it.
    if (!dispatcher_) dispatcher_ = std::make_unique<TCommandDispatcher>(*dm_, *this, *this, Factory ? *Factory : Windows());
    return *dispatcher_;
}

void TForm1::ActionOneExecute(const TExecute& command) {
    if (!dm_) return;
    Dispatcher().ActionOneExecute(command);
}

// The command is dressed as a menu item so that it passes through GetExec with the user's rights,
// as a click does. An empty Command becomes "execute".
void TForm1::RunCommand(const TMenuCommand& command) {
    TMyInterface item;
    item.Action = QStringLiteral("command");
    item.IdObject = command.ObjectKind;
    item.Object = command.ObjectAlias;
    item.Command = command.Command.isEmpty() ? QStringLiteral("execute") : command.Command;
    CurrentCommand = GetExec(item, Rights);
    ActionOneExecute(CurrentCommand);
}

// The rights are kept here for the menus and also written into the session's author, so both work
// from the same set. The leading :: is needed because the method's name hides the free function.
void TForm1::LoadRights(int rightsSetId) {
    if (!dm_) return;
    Rights = ::LoadRights(*dm_, rightsSetId);
    TAuthor author = dm_->Author();
    author.Rights = Rights;
    dm_->SetAuthor(author);
}

TAccess TForm1::SetAccess(const QString& table, bool defaultValue) const { return ::SetAccess(Rights, table, defaultValue); }

// A toolbar button runs whatever GetExec returns, while a menu entry runs it when the action is
// "command"; in both cases CurrentCommand is replaced. An index outside the list does nothing.
void TForm1::MenuClick(int index, bool isButton) {
    const TArrMyInterface& list = isButton ? PanelItems : MenuItems;
    if (index < 0 || index >= list.size()) return;
    CurrentCommand = GetExec(list[index], Rights);
    if (isButton || CurrentCommand.Action == u"command") ActionOneExecute(CurrentCommand);
}

// For entries in a button's drop-down list. Unlike MenuClick it works on a local copy and leaves
// CurrentCommand unchanged.
void TForm1::PanelMenuClick(int index) {
    if (index < 0 || index >= PanelItems.size()) return;
    const TExecute exec = GetExec(PanelItems[index], Rights);
    if (exec.Action == u"command") ActionOneExecute(exec);
}

void TForm1::ActionHelpExecute() { ShowHelpTopic(HelpTopic().isEmpty() ? QStringLiteral("mvqmain.htm") : HelpTopic()); }

// The about.site setting goes before SiteUrl; a setting of blanks counts as empty. An empty result
// makes ActionSiteExecute show a message and the status bar's site pane ignore clicks.
QString TForm1::SiteAddress() const {
    const QString site = Setting(QStringLiteral("about.site")).toString().trimmed();
    return site.isEmpty() ? SiteUrl.trimmed() : site;
}

void TForm1::ActionSiteExecute() {
    const QString site = SiteAddress();
    if (site.isEmpty()) {
        ShowInfo(nullptr, GetLangItem(QStringLiteral("SiteNotSet")));
        return;
    }
    // An address without a scheme is a web page.
    const QUrl url = QUrl::fromUserInput(site);
    if (!QDesktopServices::openUrl(url)) ShowError(nullptr, GetLangItem(QStringLiteral("SiteNotOpened")) + QStringLiteral(" ") + site);
}

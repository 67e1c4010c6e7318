// The list window's toolbar and menus, built from the stored view: the standard and the view's own buttons with
// their drop-down menus, the find panel beside the Find button, the menu of search columns and the grid's context
// menu.
#include "windows/list_window.h"

#include "common/text_helpers.h"
#include "database/db_session.h"

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QMap>
#include <QMenu>
#include <QStyle>
#include <QToolBar>
#include <QToolButton>

using editor::TRecordMode;

namespace {

// CreateButton compares these with the lower-cased item name, so they must stay in lower case. A
// button listed here goes into std_ and calls SystemButtonClick; any other calls CommandClick.
const QStringList& StandardNames() {
    static const QStringList names{"new",    "copy",   "edit", "delete", "find",
                                   "filter", "report", "view", "date",   "select"};
    return names;
}

// A picture for a standard button while the program's icon sets are not at hand.
QIcon StandardIcon(QStyle* style, const QString& name) {
    static const QMap<QString, QStyle::StandardPixmap> icons{
        {"new", QStyle::SP_FileIcon},
        {"copy", QStyle::SP_FileLinkIcon},
        {"edit", QStyle::SP_FileDialogDetailedView},
        {"delete", QStyle::SP_TrashIcon},
        {"find", QStyle::SP_FileDialogContentsView},
        {"filter", QStyle::SP_FileDialogListView},
        {"report", QStyle::SP_FileDialogInfoView},
        {"view", QStyle::SP_DesktopIcon},
        {"date", QStyle::SP_FileDialogBack},
        {"select", QStyle::SP_DialogApplyButton}};
    // A name without an entry gives a null icon, and CreateButton then shows the caption alone.
    const auto it = icons.constFind(name);
    return it == icons.constEnd() ? QIcon() : style->standardIcon(it.value());
}

}  // namespace

// Walks the stored items in order. Top-level items land on the toolbar, children of a button are
// left to CreateButton, and the rest hang under the action their parent names. That action must
// exist when the child's turn comes, or the child is skipped: for a menu item at index 5 under a
// drop-down button at index 2, a child at index 3 already finds it, since button 2 built its whole
// menu.
void TFormListOne::BuildButtons() {
    // CreateButton adds to both containers as well, so they are emptied once, before the loop.
    hotKeys_.clear();
    std_.clear();
    for (qsizetype i = 0; i < data_.Buttons.size(); ++i) {
        const TMyInterface& item = data_.Buttons[i];
        const QString parent = LowerText(item.Parent);
        if (parent == u"_root") continue;
        if (parent.isEmpty() || parent == u"panellist1") {
            if (LowerText(item.Type) == u"spacer") {
                PanelList->addSeparator();
            } else if (LowerText(item.Type) == u"button") {
                // The index into data_.Buttons goes into the Tag and the click handlers, so the
                // list must keep its order while these controls live. A null result means an
                // invisible item, which gets no hot key either.
                QToolButton* b = CreateButton(PanelList, item, static_cast<int>(i));
                if (b && !item.Shortcut.isEmpty()) hotKeys_ << THotKey{QStringLiteral("button"), b, QKeySequence(item.Shortcut)};
            }
            continue;
        }
        // A child of a drop-down button is in that button's menu already; a child of a menu item goes into the
        // item's own menu.
        bool underButton = false;
        // Only name and type are compared, so children of an invisible button count as handled and
        // get no entry.
        for (const TMyInterface& other : data_.Buttons)
            if (LowerText(other.Name) == parent && LowerText(other.Type) == u"button") underButton = true;
        if (underButton) continue;
        QAction* owner = nullptr;
        // Searches the whole form, including the menus of the tool buttons. The loop does not stop
        // at a match, so among equal names the last one found wins.
        for (QAction* a : findChildren<QAction*>())
            if (LowerText(a->objectName()) == parent) owner = a;
        if (!owner) continue;
        QMenu* sub = owner->menu();
        // The first child creates the submenu; later siblings find it through the owner and join
        // it.
        if (!sub) {
            sub = new QMenu(this);
            owner->setMenu(sub);
        }
        QAction* a = sub->addAction(item.Caption.isEmpty() ? item.Name : item.Caption);
        a->setObjectName(item.Name);
        a->setProperty("Tag", static_cast<int>(i));
        connect(a, &QAction::triggered, this, [this, i] { CommandClick(static_cast<int>(i), true); });
        if (!item.Shortcut.isEmpty()) hotKeys_ << THotKey{QStringLiteral("menu"), a, QKeySequence(item.Shortcut)};
    }
}

// Returns null for an invisible item, which also keeps it out of std_. The click handler is
// connected before the drop-down part, because that part may remove it again.
QToolButton* TFormListOne::CreateButton(QToolBar* bar, const TMyInterface& item, int index) {
    if (!item.Visible) return nullptr;
    const QString name = LowerText(item.Name);
    auto* b = new QToolButton(bar);
    b->setObjectName(item.Name);
    b->setToolTip(item.Hint.isEmpty() ? item.Caption : item.Hint);
    b->setProperty("Tag", index);
    b->setEnabled(item.Enabled);
    b->setAutoRaise(true);
    QIcon icon;
    // A missing provider, a negative Image or a null answer leads to the standard picture instead.
    if (IconProvider && item.Image >= 0) icon = IconProvider(item.Image);
    if (icon.isNull()) icon = StandardIcon(style(), name);
    b->setIcon(icon);
    b->setText(item.Caption.isEmpty() ? item.Name : item.Caption);
    // Without the program's icon sets every button shows its caption; with them, those that ask for it.
    b->setToolButtonStyle(icon.isNull() ? Qt::ToolButtonTextOnly
                          : (IconProvider && !item.UseCaption) ? Qt::ToolButtonIconOnly
                                                                : Qt::ToolButtonTextBesideIcon);
    // The bold, italic, underline and strikeout flags count only if the item asks for its caption
    // or names a font.
    if (item.UseCaption || !item.FontName.isEmpty()) {
        QFont f = b->font();
        if (!item.FontName.isEmpty()) f.setFamily(item.FontName);
        f.setBold(item.FontBold);
        f.setItalic(item.FontItalic);
        f.setUnderline(item.FontUnderline);
        f.setStrikeOut(item.FontStrikeOut);
        b->setFont(f);
    }
    if (StandardNames().contains(name)) {
        std_.insert(name, b);
        connect(b, &QToolButton::clicked, this, [this, index] { SystemButtonClick(index); });
    } else {
        connect(b, &QToolButton::clicked, this, [this, index] { CommandClick(index, false); });
    }
    QAction* placed = bar->addWidget(b);
    // A widget on a toolbar is shown and hidden through the action that addWidget returns, not
    // through the widget itself.
    if (name == u"select") placed->setVisible(!data_.CallerName.isEmpty());

    if (name == u"find") {
        PanelFind = new QWidget(bar);
        PanelFind->setObjectName(QStringLiteral("PanelFind"));
        PanelFind->setFixedSize(250, 25);
        LabelFind = new QLabel(PanelFind);
        LabelFind->setObjectName(QStringLiteral("LabelFind"));
        LabelFind->setGeometry(5, 4, 80, 18);
        EditFind = new QLineEdit(PanelFind);
        EditFind->setObjectName(QStringLiteral("EditFind"));
        EditFind->setGeometry(87, 1, 160, 23);
        EditFind->setClearButtonEnabled(true);
        QAction* go = EditFind->addAction(style()->standardIcon(QStyle::SP_ArrowForward), QLineEdit::TrailingPosition);
        connect(go, &QAction::triggered, this, &TFormListOne::FindText);
        // textEdited comes from typing and not from setText, so the handler does not call itself.
        // setText moves the cursor to the end, so the position is saved and put back; otherwise
        // typing in the middle of a word would jump.
        connect(EditFind, &QLineEdit::textEdited, EditFind, [this](const QString& t) {
            const int pos = EditFind->cursorPosition();
            EditFind->setText(t.toUpper());
            EditFind->setCursorPosition(pos);
        });
        // While the find panel has the focus it stands out in its colour.
        EditFind->installEventFilter(this);
        QAction* panel = bar->addWidget(PanelFind);
        panel->setVisible(item.Panel);
        findPanelAlways_ = item.Panel;
        PanelFind->setProperty("PanelAction", QVariant::fromValue(static_cast<QObject*>(panel)));
    }

    if (LowerText(item.Style) == u"dropdown") {
        auto* menu = new QMenu(b);
        menu->setObjectName(QStringLiteral("PopupL_") + item.Name);
        for (qsizetype j = 0; j < data_.Buttons.size(); ++j) {
            const TMyInterface& child = data_.Buttons[j];
            // Children may stand before or after the button in the list. The index test keeps a
            // button that names itself as parent out of its own menu.
            if (LowerText(child.Parent) != name || j == index) continue;
            QAction* a = menu->addAction(child.Caption.isEmpty() ? child.Name : child.Caption);
            a->setObjectName(child.Name);
            a->setProperty("Tag", static_cast<int>(j));
            connect(a, &QAction::triggered, this, [this, j] { CommandClick(static_cast<int>(j), true); });
            if (!child.Shortcut.isEmpty()) hotKeys_ << THotKey{QStringLiteral("menu"), a, QKeySequence(child.Shortcut)};
        }
        b->setMenu(menu);
        // Without an IdObject a click just opens the menu, so the handler connected above is cut.
        // With one, the main part still runs the handler and the arrow opens the menu.
        if (item.IdObject.isEmpty()) {
            b->disconnect(this);
            b->setPopupMode(QToolButton::InstantPopup);
        } else {
            b->setPopupMode(QToolButton::MenuButtonPopup);
        }
    }
    return b;
}

// Needs std_ as BuildButtons fills it, so it has to run afterwards. Without a Find button or with
// fewer than two columns, the button keeps its plain click.
void TFormListOne::BuildKeyMenu() {
    QToolButton* find = std_.value(QStringLiteral("find"));
    if (!find || data_.Columns.size() < 2) return;
    RxMenuKey = new QMenu(find);
    RxMenuKey->setObjectName(QStringLiteral("RxMenuKey"));
    const TListQuery& q = data_.Query();
    for (qsizetype k = 0; k < q.Columns.size(); ++k) {
        // k is the position among all query columns, not among the menu entries: if only columns 0
        // and 2 can be sorted, the two entries pass 0 and 2.
        if (!q.Columns[k].Info.Sort) continue;
        QAction* a = RxMenuKey->addAction(q.Columns[k].Info.Caption);
        a->setObjectName(QStringLiteral("Key_") + q.Columns[k].ViewName);
        connect(a, &QAction::triggered, this, [this, k] {
            data_.ChooseSortColumn(static_cast<int>(k));
            AfterRowsChanged();
            ShowFind();
        });
    }
    // Drops the click handler from CreateButton, so that a click only opens the column menu.
    find->disconnect(this);
    find->setMenu(RxMenuKey);
    find->setPopupMode(QToolButton::InstantPopup);
}

// Empties the menu first, so a repeated call does not double the entries. The Button property
// names the toolbar button an entry corresponds to and stays empty for Find and View.
void TFormListOne::BuildContextMenu() {
    PopupMenuContext->clear();
    const auto add = [this](const QString& name, const QString& key, const QString& button, auto slot) {
        QAction* a = PopupMenuContext->addAction(Lang(key));
        a->setObjectName(name);
        a->setProperty("Button", button);
        connect(a, &QAction::triggered, this, slot);
        return a;
    };
    add(QStringLiteral("FindItem"), QStringLiteral("Find"), QString(), [this] { ShowFind(); });
    PopupMenuContext->addSeparator();
    // The button's index is looked up at the click, not when the menu is built.
    add(QStringLiteral("NewItem"), QStringLiteral("New"), QStringLiteral("new"),
        [this] { EditClick(TRecordMode::New, ButtonIndex(QStringLiteral("new"))); });
    add(QStringLiteral("EditItem"), QStringLiteral("Edit"), QStringLiteral("edit"),
        [this] { EditClick(TRecordMode::Edit, ButtonIndex(QStringLiteral("edit"))); });
    add(QStringLiteral("DeleteItem"), QStringLiteral("Delete"), QStringLiteral("delete"), [this] { DeleteClick(); });
    PopupMenuContext->addSeparator();
    add(QStringLiteral("ViewItem"), QStringLiteral("View"), QString(), [this] { ViewClick(); });
}

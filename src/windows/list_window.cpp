// The list window: its controls, opening a view, the grid's look, the folder tree and the state shown (the
// toolbar and menus in list_window_toolbar.cpp, the commands and keys in list_window_commands.cpp).
#include "windows/list_window.h"

#include "common/shell_services.h"
#include "common/text_helpers.h"
#include "database/db_session.h"
#include "shell/dataset_view.h"
#include "shell/window_factory.h"
#include "shell/window_names.h"

#include <algorithm>

#include <QApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QSplitter>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QToolBar>
#include <QToolButton>
#include <QTreeView>
#include <QVBoxLayout>

#include <utility>

namespace {

// The folder column: a closed folder for folder rows, an open one for the current folder's own row.
class TFolderDelegate : public QStyledItemDelegate {
public:
    // Keeps a reference to the window's list data, not a copy, so each paint sees the folder that
    // is current at that moment.
    TFolderDelegate(TListData& data, QObject* parent) : QStyledItemDelegate(parent), data_(data) {}
    // Draws the cell in two layers: first the style paints the empty cell, so selection and
    // background look as in the other columns, then folder rows get a centred icon on top.
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        QStyleOptionViewItem o(option);
        initStyleOption(&o, index);
        // Without this the cell's value would be written under the icon.
        o.text.clear();
        QStyle* style = o.widget ? o.widget->style() : QApplication::style();
        style->drawControl(QStyle::CE_ItemViewItem, &o, painter, o.widget);
        if (!data_.IsFolderRow(index.row())) return;
        // At the top level Folder is 0 and no row counts as the current folder's own, whatever its
        // key.
        const bool own = data_.Folder != 0 && data_.Model().KeyOfRow(index.row()) == data_.Folder;
        const QIcon icon = style->standardIcon(own ? QStyle::SP_DirOpenIcon : QStyle::SP_DirIcon);
        // The icon shrinks with the row to leave a pixel above and below: a cell 20 high gives 16,
        // a cell 14 high gives 12.
        const int side = qMin(16, o.rect.height() - 2);
        const QRect r(o.rect.center().x() - side / 2, o.rect.center().y() - side / 2, side, side);
        icon.paint(painter, r);
    }

private:
    TListData& data_;
};

// The button is added to the bar at once, and its name is also its object name, by which searches
// among the window's children find it.
QToolButton* ToolButton(QToolBar* bar, const QString& name, const QString& hint, QStyle::StandardPixmap icon) {
    auto* b = new QToolButton(bar);
    b->setObjectName(name);
    b->setToolTip(hint);
    b->setIcon(bar->style()->standardIcon(icon));
    bar->addWidget(b);
    return b;
}

}  // namespace

// Creates the fixed widgets and their connections, and nothing that depends on a view; Execute
// adds that later. dm_ is initialised from data_, so data_ must stay declared before dm_ in the
// class.
TFormListOne::TFormListOne(TDMform& dm, QWidget* parent)
    : TWorkWindow(QStringLiteral("FormListOne"), QStringLiteral("mvqlist.htm"), parent), data_(dm), dm_(data_.Session()) {
    PanelList = new QToolBar(this);
    PanelList->setObjectName(QStringLiteral("PanelList"));
    PanelList->setIconSize(QSize(16, 16));
    PanelList->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);

    RzToolbarLevels = new QToolBar(this);
    RzToolbarLevels->setObjectName(QStringLiteral("RzToolbarLevels"));
    RzToolbarLevels->setIconSize(QSize(16, 16));
    SbFolderAdd = ToolButton(RzToolbarLevels, QStringLiteral("SbFolderAdd"), QStringLiteral("Новая папка"),
                             QStyle::SP_FileDialogNewFolder);
    SbFolderMove = ToolButton(RzToolbarLevels, QStringLiteral("SbFolderMove"),
                              QStringLiteral("Перенести в другую папку"), QStyle::SP_ArrowRight);
    SbFolderBack = ToolButton(RzToolbarLevels, QStringLiteral("SbFolderBack"),
                              QStringLiteral("Выйти на предыдущий уровень"), QStyle::SP_FileDialogToParent);
    SbFolderIs = ToolButton(RzToolbarLevels, QStringLiteral("SbFolderIs"),
                            QStringLiteral("Установить/отключить вывод по папкам"), QStyle::SP_DirIcon);
    SbFolderIs->setCheckable(true);
    // Set before the toggled signal is connected below, so that the initial state does not start a
    // re-listing while the window has no view yet.
    SbFolderIs->setChecked(true);
    // Stays hidden until Execute knows whether the table has folders; the folder panel below is
    // treated the same way.
    RzToolbarLevels->setVisible(false);

    RxDBGrid1 = new QTableView(this);
    RxDBGrid1->setObjectName(QStringLiteral("RxDBGrid1"));
    RxDBGrid1->setSelectionBehavior(QAbstractItemView::SelectRows);
    RxDBGrid1->setSelectionMode(QAbstractItemView::SingleSelection);
    // A double click has to open the row's record, so it must not start editing in the cell.
    RxDBGrid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    RxDBGrid1->setContextMenuPolicy(Qt::CustomContextMenu);
    RxDBGrid1->setAlternatingRowColors(false);
    RxDBGrid1->verticalHeader()->setDefaultSectionSize(RxDBGrid1->fontMetrics().height() + 8);
    RxDBGrid1->horizontalHeader()->setDefaultAlignment(Qt::AlignCenter);
    RxDBGrid1->horizontalHeader()->setStretchLastSection(false);

    RzSizePanelInfo = new QWidget(this);
    RzSizePanelInfo->setObjectName(QStringLiteral("RzSizePanelInfo"));
    RzTreeViewInfo = new QTreeView(RzSizePanelInfo);
    RzTreeViewInfo->setObjectName(QStringLiteral("RzTreeViewInfo"));
    // The tree model belongs to data_ and is attached while still empty; BuildFolderTree fills it
    // once the view is open.
    RzTreeViewInfo->setModel(&data_.FolderTree());
    RzTreeViewInfo->setHeaderHidden(true);
    auto* treeLayout = new QVBoxLayout(RzSizePanelInfo);
    treeLayout->setContentsMargins(0, 0, 0, 0);
    treeLayout->addWidget(RzTreeViewInfo);
    RzSizePanelInfo->setVisible(false);

    Splitter = new QSplitter(Qt::Horizontal, this);
    Splitter->setObjectName(QStringLiteral("Splitter"));
    Splitter->addWidget(RzSizePanelInfo);
    Splitter->addWidget(RxDBGrid1);
    // With factors 0 and 1 the grid takes the width gained when the window grows, and the folder
    // panel keeps its own.
    Splitter->setStretchFactor(0, 0);
    Splitter->setStretchFactor(1, 1);
    Splitter->setChildrenCollapsible(false);

    auto* status = new QFrame(this);
    status->setObjectName(QStringLiteral("PanelStatus"));
    status->setFrameShape(QFrame::StyledPanel);
    RzFieldStatus1 = new QLabel(status);
    RzFieldStatus1->setObjectName(QStringLiteral("RzFieldStatus1"));
    RzFieldStatus2 = new QLabel(status);
    RzFieldStatus2->setObjectName(QStringLiteral("RzFieldStatus2"));
    RzGlyphStatusFilter = new QLabel(status);
    RzGlyphStatusFilter->setObjectName(QStringLiteral("RzGlyphStatusFilter"));
    RzGlyphStatusFilter->setVisible(false);
    findStatus_ = new QLabel(status);
    findStatus_->setObjectName(QStringLiteral("findStatusLabel"));
    findStatus_->setStyleSheet(QStringLiteral("color: #A01818;"));
    auto* sl = new QHBoxLayout(status);
    sl->setContentsMargins(6, 2, 6, 2);
    sl->addWidget(RzFieldStatus1);
    sl->addSpacing(24);
    sl->addWidget(RzFieldStatus2);
    sl->addSpacing(24);
    sl->addWidget(findStatus_);
    sl->addStretch(1);
    sl->addWidget(RzGlyphStatusFilter);

    auto* bars = new QHBoxLayout;
    bars->setContentsMargins(0, 0, 0, 0);
    bars->addWidget(PanelList, 1);
    bars->addWidget(RzToolbarLevels);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(2, 2, 2, 2);
    layout->setSpacing(2);
    layout->addLayout(bars);
    layout->addWidget(Splitter, 1);
    layout->addWidget(status);

    PopupMenuContext = new QMenu(this);
    PopupMenuContext->setObjectName(QStringLiteral("PopupMenuContext"));

    connect(SbFolderAdd, &QToolButton::clicked, this, &TFormListOne::FolderAddClick);
    connect(SbFolderMove, &QToolButton::clicked, this, &TFormListOne::MoveToFolder);
    connect(SbFolderBack, &QToolButton::clicked, this, [this] {
        data_.FolderBack();
        AfterRowsChanged();
    });
    // Connected to toggled and not to clicked, so a change of the check state made by code also
    // reaches the data.
    connect(SbFolderIs, &QToolButton::toggled, this, [this](bool on) {
        data_.SetByFolders(on);
        AfterRowsChanged();
    });
    connect(RxDBGrid1, &QTableView::doubleClicked, this, [this](const QModelIndex&) {
        data_.DisarmSort();
        OpenCurrentRow();
    });
    // A header receives its mouse events on its viewport, so a filter installed on the header
    // itself would miss the clicks on titles.
    titleViewport_ = RxDBGrid1->horizontalHeader()->viewport();
    titleViewport_->installEventFilter(this);
    // The position arrives in the viewport's coordinates, since the grid is a scroll area; mapping
    // it from the grid itself would shift the menu by the headers.
    connect(RxDBGrid1, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& p) { PopupMenuContext->popup(RxDBGrid1->viewport()->mapToGlobal(p)); });
    connect(RzTreeViewInfo, &QTreeView::doubleClicked, this, [this](const QModelIndex& node) {
        // The folder whose rows the list shows has the open picture.
        TFolderTreeModel& tree = data_.FolderTree();
        // All nodes get the closed picture first and the chosen one the open picture after it; in
        // the reverse order the open picture would be wiped out.
        tree.SetLookOfAll(style()->standardIcon(QStyle::SP_DirIcon));
        tree.SetLook(node, style()->standardIcon(QStyle::SP_DirOpenIcon));
        // The folder is set before Resort, because the folder's condition of the new statement is
        // bound to the current folder.
        data_.Folder = tree.IdOf(node);
        data_.Resort();
        AfterRowsChanged();
    });
    resize(900, 520);
}

TFormListOne::~TFormListOne() = default;

QString TFormListOne::Lang(const QString& key) const { return dm_.Shell().GetLangItem(key); }

// The exact name is looked up among the standard buttons first, whose index is kept in the Tag
// property; otherwise the view's button list is searched without regard to case. The result is -1
// when neither has the name.
int TFormListOne::ButtonIndex(const QString& name) const {
    if (QToolButton* b = std_.value(name)) return b->property("Tag").toInt();
    for (qsizetype i = 0; i < data_.Buttons.size(); ++i)
        if (data_.Buttons[i].Name.compare(name, Qt::CaseInsensitive) == 0) return static_cast<int>(i);
    return -1;
}

// Opens the view: stores the caller's request, lets the data initialise, then builds buttons and
// menus, attaches the grid and shows the window. On false nothing has been built or shown, and the
// caller must dispose of the window. Meant to run once per window, since a second run would
// connect the title handler again and sort twice per click.
bool TFormListOne::Execute(const TExecute& exec, const QString& locateValue, const QString& where,
                           const QString& callerName, const QString& locateField, QLineEdit* callerEdit) {
    data_.Exec = exec;
    data_.LocateValue = locateValue;
    data_.Where = where;
    data_.CallerName = callerName;
    data_.LocateField = locateField;
    callerEdit_ = callerEdit;
    if (data_.Init() != TListData::InitResult::Ok) return false;
    // The toolbar's icons in the size of the setting: 16 or 24 pixels (other sizes change nothing).
    const int icons = dm_.Shell().PanelIconSize();
    if (icons == 16 || icons == 24) PanelList->setIconSize(QSize(icons, icons));

    // A picker always has a way to hand the row back, also when its view shows no Select button.
    if (!callerName.isEmpty() && !data_.HasButton(QStringLiteral("select"))) {
        // This has to come before BuildButtons, so that the added button is in the list when the
        // toolbar is made.
        for (const TMyInterface& s : dm_.Shell().StdButtons()) {
            if (s.Name.compare(QStringLiteral("select"), Qt::CaseInsensitive) != 0) continue;
            // The changes go to a copy, which leaves the shell's own list of standard buttons as
            // it was for other windows.
            TMyInterface b = s;
            b.Type = QStringLiteral("button");
            b.Object = QStringLiteral("system");
            b.Parent = QStringLiteral("panellist1");
            data_.Buttons << b;
        }
    }
    BuildButtons();
    BuildKeyMenu();
    BuildContextMenu();

    // A table view gets a new selection model together with a new model, so the connection to
    // currentRowChanged must follow the attaching.
    AttachDatasetView(*RxDBGrid1, data_.Model());
    RxDBGrid1->horizontalHeader()->setDefaultAlignment(Qt::AlignCenter);
    // With folders the grid has one column in front of the view's columns, which shows the folder
    // picture.
    if (data_.HasFolders()) RxDBGrid1->setItemDelegateForColumn(0, new TFolderDelegate(data_, RxDBGrid1));
    connect(RxDBGrid1->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex& current, const QModelIndex&) {
                // Moves made by SyncGridToData are ignored here, as the data already stands on
                // that row; an invalid index means that no row is current.
                if (syncing_ || !current.isValid()) return;
                data_.SetCurrentRow(current.row());
                SetButtonStates();
            });
    connect(RxDBGrid1->horizontalHeader(), &QHeaderView::sectionClicked, this, [this](int section) {
        // Reads and clears the flag in one step, so a double click on a title suppresses one click
        // and the next one sorts again.
        if (std::exchange(titleDoubleClick_, false)) return;
        // The section is turned into a view column: with folders section 3 is column 2 and the
        // folder column becomes -1, without folders the numbers agree. When the click changes
        // nothing, the find text and the rows shown stay.
        if (!data_.TitleClick(section - (data_.HasFolders() ? 1 : 0))) return;
        // The find edit is null in a list that has no find panel.
        if (EditFind) EditFind->clear();
        AfterRowsChanged();
    });
    ApplyGridProps();

    RzToolbarLevels->setVisible(data_.HasFolders());
    RzSizePanelInfo->setVisible(data_.HasFolders());
    if (data_.HasFolders()) {
        BuildFolderTree();
        // The splitter shares out its real width in the proportion of these two numbers, so they
        // need not add up to it.
        Splitter->setSizes({180, 700});
    }
    SetCaptionText(data_.Caption);
    // The mark appears only where the view has a Filter button; a condition passed to a list
    // without one is applied without it.
    if (!where.isEmpty() && data_.HasButton(QStringLiteral("filter"))) {
        RzGlyphStatusFilter->setText(Lang(QStringLiteral("FilterSet")));
        RzGlyphStatusFilter->setVisible(true);
    }
    ShowInMain();
    // When the parent is no MDI frame the cast gives null, and no deactivation is reported from
    // here.
    if (auto* frame = qobject_cast<QMdiSubWindow*>(parentWidget())) {
        connect(frame, &QMdiSubWindow::windowStateChanged, this, [this](Qt::WindowStates was, Qt::WindowStates now) {
            // Only the step from active to inactive counts; other state changes, such as
            // maximising, also raise this signal and must not deactivate the list.
            if ((was & Qt::WindowActive) && !(now & Qt::WindowActive)) OnDeactivate();
        });
    }
    // Set last, because showing the window may already activate it: until now OnActivate leaves
    // the data alone, OnDeactivate does nothing and MatchesList refuses. The rows are therefore
    // shown by the explicit call that follows.
    opened_ = true;
    AfterRowsChanged();
    RxDBGrid1->setFocus();
    return true;
}

bool TFormListOne::ShowsTable(const QString& table) const { return data_.Table.compare(table, Qt::CaseInsensitive) == 0; }

bool TFormListOne::MatchesList(const QString& table, const QString& account, const QString& view) const {
    // A filtered list is the filter's own; the account matters where the rows are the account's.
    if (!opened_ || !data_.Where.isEmpty()) return false;
    // The view name is lowered before comparing, while the table is compared as given, so the
    // caller must pass it in the same case as the data holds it.
    if (data_.Table != table || data_.View != LowerText(view)) return false;
    return data_.KeyField != u"id" || data_.OwnerCode == account;
}

// When the data reports a change, the whole display is refreshed; when it reports none, the button
// states are still renewed.
void TFormListOne::OnActivate() {
    TWorkWindow::OnActivate();
    if (!opened_) return;
    if (data_.Activate() != TListData::Activation::Nothing) AfterRowsChanged();
    SetButtonStates();
}

void TFormListOne::OnDeactivate() {
    if (opened_) data_.Deactivate();
}

// ---- building

void TFormListOne::ApplyGridProps() {
    const TGridProps& p = data_.Props;
    // The table view has a single switch for its grid, so asking for row lines or column lines
    // alone shows both.
    RxDBGrid1->setShowGrid(p.RowLines || p.ColumnLines);
    RxDBGrid1->verticalHeader()->setVisible(p.RowIndicator);
    RxDBGrid1->setWordWrap(p.WordWrap);
    QHeaderView* h = RxDBGrid1->horizontalHeader();
    // The height is a percentage of the designed one; 100 leaves the header as it is, and zero or
    // negative values are ignored. With a font 16 high the design is 24, and 150 gives a fixed
    // height of 36.
    if (p.TitleRowHeight != 100 && p.TitleRowHeight > 0) {
        const int design = h->fontMetrics().height() + 8;
        h->setFixedHeight(qRound(design * p.TitleRowHeight / 100.0));
    }
}

void TFormListOne::BuildFolderTree() {
    TFolderTreeModel& tree = data_.FolderTree();
    tree.SetFolderLook(style()->standardIcon(QStyle::SP_DirIcon));
    // The root carries id 0, the value of Folder at the top level, so a double click on it leads
    // back there. It starts with the open picture because the tree is built with the list at that
    // level.
    tree.SetRoot(data_.BaseCaption, 0, style()->standardIcon(QStyle::SP_DirOpenIcon));
    tree.Load(tree.Root());
    RzTreeViewInfo->expand(tree.Root());
}

// ---- state shown

void TFormListOne::SyncGridToData() {
    // Without a current row, as in an empty list, the grid is left alone.
    const int row = data_.CurrentRow();
    if (row < 0) return;
    // Guards the moves below, which would otherwise come back through the currentRowChanged
    // handler as if the user had made them.
    syncing_ = true;
    // The column the user was in is kept when the row changes. With no current cell its number is
    // -1 and becomes 0; column 5 in a model of four columns becomes 3.
    const int column = qMax(0, RxDBGrid1->currentIndex().column());
    const QModelIndex at = data_.Model().index(row, qMin(column, data_.Model().columnCount() - 1));
    RxDBGrid1->setCurrentIndex(at);
    RxDBGrid1->scrollTo(at);
    syncing_ = false;
}

void TFormListOne::ShowCounts() {
    RzFieldStatus1->setText(Lang(QStringLiteral("NumberRecords")) + QStringLiteral(": ") +
                            QString::number(data_.ShownCount()));
    RzFieldStatus2->setText(Lang(QStringLiteral("RequestTime")) + QStringLiteral(": ") +
                            QString::number(data_.RequestMs) + QStringLiteral(" мсек"));
}

// The common last step after anything that changes the rows or their order. The grid is put on the
// data's current row first, then the rest of the program is told of that row, and the counts,
// buttons and find label follow.
void TFormListOne::AfterRowsChanged() {
    SyncGridToData();
    // The row shown is the table's current record for the rest of the program (a report over the current house,
    // the meters of the current account) also when it was never moved to: the first row of a list just opened.
    data_.AfterScroll();
    ShowCounts();
    SetButtonStates();
    if (LabelFind) {
        // A list without a sortable column has -1 here, which must not be used as an index; the
        // label is then empty.
        const int sort = data_.SortColumn;
        LabelFind->setText(sort >= 0 ? data_.Query().Columns[sort].Info.Caption : QString());
        LayOutFind();
    }
}

// Places the find label, edit and panel by hand, from the width of the label's text. It uses all
// three without a check, so the caller tests LabelFind first. A text 60 wide gives a label of 64,
// the edit at 71 and a panel of 234; an empty text still gets a label of 40 and a panel of 210.
void TFormListOne::LayOutFind() {
    constexpr int kEditWidth = 160;
    const int label = std::max(40, LabelFind->fontMetrics().horizontalAdvance(LabelFind->text()) + 4);
    LabelFind->setGeometry(5, 4, label, 18);
    EditFind->setGeometry(label + 7, 1, kEditWidth, 23);
    PanelFind->setFixedSize(label + 7 + kEditWidth + 3, 25);
}

// An empty argument clears the message of the previous search.
void TFormListOne::ShowFindResult(const QString& notFound) {
    findStatus_->setText(notFound.isEmpty() ? QString() : QStringLiteral("«%1» не найдено").arg(notFound));
}

// Applies the states worked out by the data to the toolbar, the context menu and the folder bar.
// Names without a button in this view are skipped.
void TFormListOne::SetButtonStates() {
    const TButtonStates s = data_.ButtonStates();
    const auto set = [this](const char* name, bool on) {
        if (QToolButton* b = std_.value(QLatin1String(name))) b->setEnabled(on);
    };
    set("new", s.New);
    set("copy", s.Copy);
    set("edit", s.Edit);
    set("delete", s.Delete);
    set("find", s.Find);
    set("filter", s.Filter);
    set("report", s.Report);
    set("view", s.View);
    // Print is searched for among all tool buttons of the window by object name in any case, so
    // several buttons of that name change together.
    for (QToolButton* b : findChildren<QToolButton*>())
        if (LowerText(b->objectName()) == u"print") b->setEnabled(s.Print);
    // Menu items copy the state of the toolbar button named in their Button property, so this must
    // run after the buttons are set. Items without the property keep their state, and items whose
    // button is absent are disabled.
    for (QAction* a : PopupMenuContext->actions()) {
        const QString button = a->property("Button").toString();
        if (button.isEmpty()) continue;
        QToolButton* b = std_.value(button);
        a->setEnabled(b && b->isEnabled());
    }
    // Handled after the loop and straight from the state, so the item follows the right to open
    // the designer even when the toolbar has no such button.
    if (QAction* view = PopupMenuContext->findChild<QAction*>(QStringLiteral("ViewItem"))) view->setEnabled(s.View);
    SbFolderBack->setEnabled(s.FolderBack);
    SbFolderMove->setEnabled(s.FolderMove);
}

void TFormListOne::SetCaptionText(const QString& caption) {
    setWindowTitle(caption);
    dm_.Shell().SetChildCaption(this, caption);
}

// The delete command's boxes point at the Delete button, right of the folder panel, level with the row.
int TFormListOne::BalloonX() const { return (data_.HasFolders() ? RzSizePanelInfo->width() : 0) + 50; }
// Without a current row the position of the first row is used.
int TFormListOne::BalloonY() const { return RxDBGrid1->rowViewportPosition(qMax(0, data_.CurrentRow())); }

// ---- for tests

bool TFormListOne::HasStdButton(const QString& name) const { return std_.contains(name); }

bool TFormListOne::StdButtonEnabled(const QString& name) const {
    const QToolButton* b = std_.value(name);
    return b && b->isEnabled();
}

void TFormListOne::ClickStdButton(const QString& name) {
    // A click sent to a disabled button does nothing, just as for the user.
    if (QToolButton* b = std_.value(name)) b->click();
}

// Searches the main toolbar without regard to case and clicks the first match. True means that the
// button exists, not that it was enabled or that its command succeeded.
bool TFormListOne::ClickButton(const QString& name) {
    for (QToolButton* b : PanelList->findChildren<QToolButton*>()) {
        if (b->objectName().compare(name, Qt::CaseInsensitive) != 0) continue;
        b->click();
        return true;
    }
    return false;
}

bool TFormListOne::ContextItemEnabled(const QString& name) const {
    const QAction* a = PopupMenuContext->findChild<QAction*>(name);
    return a && a->isEnabled();
}

void TFormListOne::TriggerContextItem(const QString& name) {
    if (QAction* a = PopupMenuContext->findChild<QAction*>(name)) a->trigger();
}

void TFormListOne::FocusGrid() { RxDBGrid1->setFocus(); }

// The event is handled before sendEvent returns, so a test can check the result on the next line,
// and the event may live on the stack.
void TFormListOne::KeyInGrid(int key, const QString& text, Qt::KeyboardModifiers modifiers) {
    QKeyEvent press(QEvent::KeyPress, key, modifiers, text);
    QApplication::sendEvent(RxDBGrid1, &press);
}

// Gives -1 when the grid has no current cell.
int TFormListOne::GridRow() const { return RxDBGrid1->currentIndex().row(); }

// Sends the event to the middle of the title, on the viewport where the event filter listens. The
// section counts the folder column, if there is one. A section starting at 100 and 80 wide is hit
// at x 140.
void TFormListOne::MouseOnTitle(int section, QEvent::Type type) {
    QHeaderView* header = RxDBGrid1->horizontalHeader();
    const QPoint at(header->sectionViewportPosition(section) + header->sectionSize(section) / 2, header->height() / 2);
    // A release reports no button as still held, while a press or double click reports the left
    // one, as real mouse events do.
    QMouseEvent e(type, QPointF(at), QPointF(header->viewport()->mapToGlobal(at)), Qt::LeftButton,
                  type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(header->viewport(), &e);
}

int TFormListOne::ColumnWidth(int column) const { return RxDBGrid1->columnWidth(column); }

// The size hint depends on whether the sort marker is shown, so the marker is switched for the
// measurement and then put back.
int TFormListOne::TitleWidthNeeded(int column, bool sortMarker) {
    QHeaderView* header = RxDBGrid1->horizontalHeader();
    const bool shown = header->isSortIndicatorShown();
    header->setSortIndicatorShown(sortMarker);
    const int need = header->sectionSizeHint(column);
    header->setSortIndicatorShown(shown);
    return need;
}

int TFormListOne::TextWidthNeeded(const QString& text) const {
    // The text, the focus frame's margins on both sides and the cell's own pixel each way.
    return RxDBGrid1->fontMetrics().horizontalAdvance(text) +
           2 * (RxDBGrid1->style()->pixelMetric(QStyle::PM_FocusFrameHMargin) + 1) + 2;
}

QString TFormListOne::CountText() const { return RzFieldStatus1->text(); }

// Visibility is asked relative to this window, so the answer is right even while the window itself
// is not on screen.
bool TFormListOne::FindShown() const { return PanelFind && PanelFind->isVisibleTo(this); }

void TFormListOne::SetFindText(const QString& text) {
    // The text is put in as capitals; setText raises textChanged but not textEdited.
    if (EditFind) EditFind->setText(text.toUpper());
}

QString TFormListOne::FindStatusText() const { return findStatus_->text(); }

bool TFormListOne::FindLabelWhole() const {
    return LabelFind && LabelFind->width() >= LabelFind->fontMetrics().horizontalAdvance(LabelFind->text());
}

// Registers the function that opens a list window from named arguments. It keeps a reference to
// dm, which must therefore outlive the factory's use of it.
void RegisterListWindows(WindowFactory& factory, TDMform& dm) {
    factory.Register(QLatin1String(winname::kList), [&dm](const QVariantMap& args) {
        auto* w = new TFormListOne(dm);
        // A missing or foreign CallerEdit becomes null here, and the missing text arguments become
        // empty strings, which Execute takes as no caller and no filter.
        auto* edit = qobject_cast<QLineEdit*>(args.value(QStringLiteral("CallerEdit")).value<QObject*>());
        const bool ok = w->Execute(args.value(QStringLiteral("Execute")).value<TExecute>(),
                                   args.value(QStringLiteral("LocateValue")).toString(),
                                   args.value(QStringLiteral("Where")).toString(),
                                   args.value(QStringLiteral("CallerName")).toString(),
                                   args.value(QStringLiteral("LocateField")).toString(), edit);
        // A window whose view did not open is never shown, so it is disposed of here, once control
        // is back in the event loop.
        if (!ok) w->deleteLater();
        return ok;
    });
}

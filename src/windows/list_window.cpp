// The list window.
#include "windows/list_window.h"

#include "common/dates.h"
#include "common/messages.h"
#include "common/shell_services.h"
#include "common/text_helpers.h"
#include "database/dmform.h"
#include "database/write_exec.h"
#include "shell/dataset_view.h"
#include "shell/window_factory.h"
#include "shell/window_names.h"
#include "windows/period_dialog.h"
#include "windows/window_lookup.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPainter>
#include <QSplitter>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <utility>

namespace {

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
    const auto it = icons.constFind(name);
    return it == icons.constEnd() ? QIcon() : style->standardIcon(it.value());
}

// The folder column: a closed folder for folder rows, an open one for the current folder's own row.
class TFolderDelegate : public QStyledItemDelegate {
public:
    TFolderDelegate(TListData& data, QObject* parent) : QStyledItemDelegate(parent), data_(data) {}
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        QStyleOptionViewItem o(option);
        initStyleOption(&o, index);
        o.text.clear();
        QStyle* style = o.widget ? o.widget->style() : QApplication::style();
        style->drawControl(QStyle::CE_ItemViewItem, &o, painter, o.widget);
        if (!data_.IsFolderRow(index.row())) return;
        const bool own = data_.Folder != 0 && data_.Model().KeyOfRow(index.row()) == data_.Folder;
        const QIcon icon = style->standardIcon(own ? QStyle::SP_DirOpenIcon : QStyle::SP_DirIcon);
        const int side = qMin(16, o.rect.height() - 2);
        const QRect r(o.rect.center().x() - side / 2, o.rect.center().y() - side / 2, side, side);
        icon.paint(painter, r);
    }

private:
    TListData& data_;
};

QToolButton* ToolButton(QToolBar* bar, const QString& name, const QString& hint, QStyle::StandardPixmap icon) {
    auto* b = new QToolButton(bar);
    b->setObjectName(name);
    b->setToolTip(hint);
    b->setIcon(bar->style()->standardIcon(icon));
    bar->addWidget(b);
    return b;
}

}  // namespace

TFormListOne::TFormListOne(TDMform& dm, QWidget* parent)
    : TWorkWindow(QStringLiteral("FormListOne"), QStringLiteral("mvqlist.htm"), parent), dm_(dm), data_(dm) {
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
    SbFolderIs->setChecked(true);
    RzToolbarLevels->setVisible(false);

    RxDBGrid1 = new QTableView(this);
    RxDBGrid1->setObjectName(QStringLiteral("RxDBGrid1"));
    RxDBGrid1->setSelectionBehavior(QAbstractItemView::SelectRows);
    RxDBGrid1->setSelectionMode(QAbstractItemView::SingleSelection);
    RxDBGrid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    RxDBGrid1->setContextMenuPolicy(Qt::CustomContextMenu);
    RxDBGrid1->setAlternatingRowColors(false);
    RxDBGrid1->verticalHeader()->setDefaultSectionSize(RxDBGrid1->fontMetrics().height() + 8);
    RxDBGrid1->horizontalHeader()->setDefaultAlignment(Qt::AlignCenter);
    RxDBGrid1->horizontalHeader()->setStretchLastSection(false);

    RzSizePanelInfo = new QWidget(this);
    RzSizePanelInfo->setObjectName(QStringLiteral("RzSizePanelInfo"));
    RzTreeViewInfo = new QTreeWidget(RzSizePanelInfo);
    RzTreeViewInfo->setObjectName(QStringLiteral("RzTreeViewInfo"));
    RzTreeViewInfo->setHeaderHidden(true);
    auto* treeLayout = new QVBoxLayout(RzSizePanelInfo);
    treeLayout->setContentsMargins(0, 0, 0, 0);
    treeLayout->addWidget(RzTreeViewInfo);
    RzSizePanelInfo->setVisible(false);

    Splitter = new QSplitter(Qt::Horizontal, this);
    Splitter->setObjectName(QStringLiteral("Splitter"));
    Splitter->addWidget(RzSizePanelInfo);
    Splitter->addWidget(RxDBGrid1);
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
    auto* sl = new QHBoxLayout(status);
    sl->setContentsMargins(6, 2, 6, 2);
    sl->addWidget(RzFieldStatus1);
    sl->addSpacing(24);
    sl->addWidget(RzFieldStatus2);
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
    connect(SbFolderIs, &QToolButton::toggled, this, [this](bool on) {
        data_.SetByFolders(on);
        AfterRowsChanged();
    });
    connect(RxDBGrid1, &QTableView::doubleClicked, this, [this](const QModelIndex&) {
        data_.DisarmSort();
        OpenCurrentRow();
    });
    titleViewport_ = RxDBGrid1->horizontalHeader()->viewport();
    titleViewport_->installEventFilter(this);
    connect(RxDBGrid1, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& p) { PopupMenuContext->popup(RxDBGrid1->viewport()->mapToGlobal(p)); });
    connect(RzTreeViewInfo, &QTreeWidget::itemExpanded, this, &TFormListOne::LoadFolderChildren);
    connect(RzTreeViewInfo, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem* node, int) {
        for (QTreeWidgetItemIterator it(RzTreeViewInfo); *it; ++it)
            (*it)->setIcon(0, style()->standardIcon(QStyle::SP_DirIcon));
        node->setIcon(0, style()->standardIcon(QStyle::SP_DirOpenIcon));
        data_.Folder = node->data(0, Qt::UserRole).toLongLong();
        data_.Resort();
        AfterRowsChanged();
    });
    resize(900, 520);
}

TFormListOne::~TFormListOne() = default;

QString TFormListOne::Lang(const QString& key) const { return dm_.Shell().GetLangItem(key); }

int TFormListOne::ButtonIndex(const QString& name) const {
    if (QToolButton* b = std_.value(name)) return b->property("Tag").toInt();
    for (qsizetype i = 0; i < data_.Buttons.size(); ++i)
        if (data_.Buttons[i].Name.compare(name, Qt::CaseInsensitive) == 0) return static_cast<int>(i);
    return -1;
}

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
    const int icons = dm_.Shell().Settings.value(QStringLiteral("view.ico.panel")).toInt();
    if (icons == 16 || icons == 24) PanelList->setIconSize(QSize(icons, icons));

    // A picker always has a way to hand the row back, also when its view shows no Select button.
    if (!callerName.isEmpty() && !data_.HasButton(QStringLiteral("select"))) {
        for (const TMyInterface& s : dm_.Shell().StdButtons) {
            if (s.Name.compare(QStringLiteral("select"), Qt::CaseInsensitive) != 0) continue;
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

    AttachDatasetView(*RxDBGrid1, data_.Model());
    RxDBGrid1->horizontalHeader()->setDefaultAlignment(Qt::AlignCenter);
    if (data_.HasFolders()) RxDBGrid1->setItemDelegateForColumn(0, new TFolderDelegate(data_, RxDBGrid1));
    connect(RxDBGrid1->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex& current, const QModelIndex&) {
                if (syncing_ || !current.isValid()) return;
                data_.SetCurrentRow(current.row());
                SetButtonStates();
            });
    connect(RxDBGrid1->horizontalHeader(), &QHeaderView::sectionClicked, this, [this](int section) {
        if (std::exchange(titleDoubleClick_, false)) return;
        if (!data_.TitleClick(section - (data_.HasFolders() ? 1 : 0))) return;
        if (EditFind) EditFind->clear();
        AfterRowsChanged();
    });
    ApplyGridProps();

    RzToolbarLevels->setVisible(data_.HasFolders());
    RzSizePanelInfo->setVisible(data_.HasFolders());
    if (data_.HasFolders()) {
        BuildFolderTree();
        Splitter->setSizes({180, 700});
    }
    SetCaptionText(data_.Caption);
    if (!where.isEmpty() && data_.HasButton(QStringLiteral("filter"))) {
        RzGlyphStatusFilter->setText(Lang(QStringLiteral("FilterSet")));
        RzGlyphStatusFilter->setVisible(true);
    }
    ShowInMain();
    if (auto* frame = qobject_cast<QMdiSubWindow*>(parentWidget())) {
        connect(frame, &QMdiSubWindow::windowStateChanged, this, [this](Qt::WindowStates was, Qt::WindowStates now) {
            if ((was & Qt::WindowActive) && !(now & Qt::WindowActive)) OnDeactivate();
        });
    }
    opened_ = true;
    AfterRowsChanged();
    RxDBGrid1->setFocus();
    return true;
}

bool TFormListOne::ShowsTable(const QString& table) const { return data_.Table.compare(table, Qt::CaseInsensitive) == 0; }

bool TFormListOne::MatchesList(const QString& table, const QString& account, const QString& view) const {
    // A filtered list is the filter's own; the account matters where the rows are the account's.
    if (!opened_ || !data_.Where.isEmpty()) return false;
    if (data_.Table != table || data_.View != LowerText(view)) return false;
    return data_.KeyField != u"id" || data_.OwnerCode == account;
}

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

void TFormListOne::BuildButtons() {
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
                QToolButton* b = CreateButton(PanelList, item, static_cast<int>(i));
                if (b && !item.Shortcut.isEmpty()) hotKeys_ << THotKey{QStringLiteral("button"), b, QKeySequence(item.Shortcut)};
            }
            continue;
        }
        // A child of a drop-down button is in that button's menu already; a child of a menu item goes into the
        // item's own menu.
        bool underButton = false;
        for (const TMyInterface& other : data_.Buttons)
            if (LowerText(other.Name) == parent && LowerText(other.Type) == u"button") underButton = true;
        if (underButton) continue;
        QAction* owner = nullptr;
        for (QAction* a : findChildren<QAction*>())
            if (LowerText(a->objectName()) == parent) owner = a;
        if (!owner) continue;
        QMenu* sub = owner->menu();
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
    if (IconProvider && item.Image >= 0) icon = IconProvider(item.Image);
    if (icon.isNull()) icon = StandardIcon(style(), name);
    b->setIcon(icon);
    b->setText(item.Caption.isEmpty() ? item.Name : item.Caption);
    // Without the program's icon sets every button shows its caption; with them, those that ask for it.
    b->setToolButtonStyle(icon.isNull() ? Qt::ToolButtonTextOnly
                          : (IconProvider && !item.UseCaption) ? Qt::ToolButtonIconOnly
                                                                : Qt::ToolButtonTextBesideIcon);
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
        connect(EditFind, &QLineEdit::textEdited, EditFind, [this](const QString& t) {
            const int pos = EditFind->cursorPosition();
            EditFind->setText(t.toUpper());
            EditFind->setCursorPosition(pos);
        });
        // While the find panel has the focus it stands out in its colour.
        EditFind->installEventFilter(this);
        QAction* panel = bar->addWidget(PanelFind);
        panel->setVisible(item.Panel);
        PanelFind->setProperty("PanelAction", QVariant::fromValue(static_cast<QObject*>(panel)));
    }

    if (LowerText(item.Style) == u"dropdown") {
        auto* menu = new QMenu(b);
        menu->setObjectName(QStringLiteral("PopupL_") + item.Name);
        for (qsizetype j = 0; j < data_.Buttons.size(); ++j) {
            const TMyInterface& child = data_.Buttons[j];
            if (LowerText(child.Parent) != name || j == index) continue;
            QAction* a = menu->addAction(child.Caption.isEmpty() ? child.Name : child.Caption);
            a->setObjectName(child.Name);
            a->setProperty("Tag", static_cast<int>(j));
            connect(a, &QAction::triggered, this, [this, j] { CommandClick(static_cast<int>(j), true); });
            if (!child.Shortcut.isEmpty()) hotKeys_ << THotKey{QStringLiteral("menu"), a, QKeySequence(child.Shortcut)};
        }
        b->setMenu(menu);
        if (item.IdObject.isEmpty()) {
            b->disconnect(this);
            b->setPopupMode(QToolButton::InstantPopup);
        } else {
            b->setPopupMode(QToolButton::MenuButtonPopup);
        }
    }
    return b;
}

void TFormListOne::BuildKeyMenu() {
    QToolButton* find = std_.value(QStringLiteral("find"));
    if (!find || data_.Columns.size() < 2) return;
    RxMenuKey = new QMenu(find);
    RxMenuKey->setObjectName(QStringLiteral("RxMenuKey"));
    const TListQuery& q = data_.Query();
    for (qsizetype k = 0; k < q.Columns.size(); ++k) {
        if (!q.Columns[k].Info.Sort) continue;
        QAction* a = RxMenuKey->addAction(q.Columns[k].Info.Caption);
        a->setObjectName(QStringLiteral("Key_") + q.Columns[k].ViewName);
        connect(a, &QAction::triggered, this, [this, k] {
            data_.ChooseSortColumn(static_cast<int>(k));
            AfterRowsChanged();
            ShowFind();
        });
    }
    find->disconnect(this);
    find->setMenu(RxMenuKey);
    find->setPopupMode(QToolButton::InstantPopup);
}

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
    add(QStringLiteral("NewItem"), QStringLiteral("New"), QStringLiteral("new"),
        [this] { EditClick(QStringLiteral("n"), ButtonIndex(QStringLiteral("new"))); });
    add(QStringLiteral("EditItem"), QStringLiteral("Edit"), QStringLiteral("edit"),
        [this] { EditClick(QStringLiteral("e"), ButtonIndex(QStringLiteral("edit"))); });
    add(QStringLiteral("DeleteItem"), QStringLiteral("Delete"), QStringLiteral("delete"), [this] { DeleteClick(); });
    PopupMenuContext->addSeparator();
    add(QStringLiteral("ViewItem"), QStringLiteral("View"), QString(), [this] { ViewClick(); });
}

void TFormListOne::ApplyGridProps() {
    const TGridProps& p = data_.Props;
    RxDBGrid1->setShowGrid(p.RowLines || p.ColumnLines);
    RxDBGrid1->verticalHeader()->setVisible(p.RowIndicator);
    RxDBGrid1->setWordWrap(p.WordWrap);
    QHeaderView* h = RxDBGrid1->horizontalHeader();
    if (p.TitleRowHeight != 100 && p.TitleRowHeight > 0) {
        const int design = h->fontMetrics().height() + 8;
        h->setFixedHeight(qRound(design * p.TitleRowHeight / 100.0));
    }
}

void TFormListOne::BuildFolderTree() {
    RzTreeViewInfo->clear();
    auto* root = new QTreeWidgetItem(RzTreeViewInfo, QStringList{data_.BaseCaption});
    root->setData(0, Qt::UserRole, 0);
    root->setIcon(0, style()->standardIcon(QStyle::SP_DirOpenIcon));
    root->setChildIndicatorPolicy(QTreeWidgetItem::ShowIndicator);
    LoadFolderChildren(root);
    root->setExpanded(true);
}

void TFormListOne::LoadFolderChildren(QTreeWidgetItem* node) {
    if (node->data(0, Qt::UserRole + 1).toBool()) return;  // read once, on the first expansion
    node->setData(0, Qt::UserRole + 1, true);
    const auto children = data_.FolderChildren(node->data(0, Qt::UserRole).toLongLong());
    for (const TListData::TFolderNode& c : children) {
        auto* item = new QTreeWidgetItem(node, QStringList{c.Name});
        item->setData(0, Qt::UserRole, c.Id);
        item->setIcon(0, style()->standardIcon(QStyle::SP_DirIcon));
        item->setChildIndicatorPolicy(c.HasChildren ? QTreeWidgetItem::ShowIndicator
                                                    : QTreeWidgetItem::DontShowIndicatorWhenChildless);
    }
    if (children.isEmpty()) node->setChildIndicatorPolicy(QTreeWidgetItem::DontShowIndicatorWhenChildless);
}

// ---- state shown

void TFormListOne::SyncGridToData() {
    const int row = data_.CurrentRow();
    if (row < 0) return;
    syncing_ = true;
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

void TFormListOne::AfterRowsChanged() {
    SyncGridToData();
    // The row shown is the table's current record for the rest of the program (a report over the current house,
    // the meters of the current account) also when it was never moved to: the first row of a list just opened.
    data_.AfterScroll();
    ShowCounts();
    SetButtonStates();
    if (LabelFind) {
        const int sort = data_.SortColumn;
        LabelFind->setText(sort >= 0 ? data_.Query().Columns[sort].Info.Caption : QString());
    }
}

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
    for (QToolButton* b : findChildren<QToolButton*>())
        if (LowerText(b->objectName()) == u"print") b->setEnabled(s.Print);
    for (QAction* a : PopupMenuContext->actions()) {
        const QString button = a->property("Button").toString();
        if (button.isEmpty()) continue;
        QToolButton* b = std_.value(button);
        a->setEnabled(b && b->isEnabled());
    }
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
int TFormListOne::BalloonY() const { return RxDBGrid1->rowViewportPosition(qMax(0, data_.CurrentRow())); }

// ---- commands

void TFormListOne::SystemButtonClick(int index) {
    if (index < 0 || index >= data_.Buttons.size()) return;
    const TMyInterface& item = data_.Buttons[index];
    if (LowerText(item.Object) != u"system") {
        ShowError(nullptr, QStringLiteral("Not found function \"%1\"").arg(item.Name));
        return;
    }
    const QString name = LowerText(item.Name);
    if (name == u"new" || name == u"copy" || name == u"edit") EditClick(name.left(1), index);
    else if (name == u"delete") DeleteClick();
    else if (name == u"find") ShowFind();
    else if (name == u"filter") FilterClick();
    else if (name == u"report") ReportClick();
    else if (name == u"date") DatesClick();
    else if (name == u"view") ViewClick();
    else if (name == u"select") SelectClick();
}

void TFormListOne::CommandClick(int index, bool fromMenu) {
    if (index < 0 || index >= data_.Buttons.size()) return;
    // A button's own click script runs first; a button that names no object to open ends with it.
    if (data_.RunButtonScript(index, false) && data_.Buttons[index].Object.isEmpty()) return;
    Windows().Open(QLatin1String(winname::kListCommand),
                   {{QStringLiteral("Item"), QVariant::fromValue(data_.Buttons[index])}, {QStringLiteral("Menu"), fromMenu}});
}

void TFormListOne::EditClick(const QString& mode, int buttonIndex) {
    QString formAlias;
    if (data_.RunButtonScript(buttonIndex, mode == u"n")) formAlias = data_.ScriptFormAlias();
    const QString id = QString::number(data_.CurrentId());
    switch (data_.PrepareEdit(mode, formAlias)) {
    case TEditRoute::TariffEditor: {
        TExecute rights = data_.Exec;
        rights.Access = data_.Rights;
        Windows().Open(QLatin1String(winname::kTariffEditor),
                       {{QStringLiteral("CallerName"), objectName()},
                        {QStringLiteral("Id"), id},
                        {QStringLiteral("Execute"), QVariant::fromValue(rights)},
                        {QStringLiteral("Mode"), mode}});
        return;
    }
    case TEditRoute::ServiceEditor:
        Windows().Open(QLatin1String(winname::kServiceEditor),
                       {{QStringLiteral("Id"), id}, {QStringLiteral("Mode"), mode}});
        return;
    case TEditRoute::NoAuthority: ShowError(nullptr, Lang(QStringLiteral("NoAuthority!!!"))); return;
    case TEditRoute::FolderDialog: EditFolder(); return;
    case TEditRoute::RecordEditor: break;
    }
    const TExecute exec = data_.EditorCommand();
    if (data_.EditFormExists(exec)) {
        Windows().Open(QLatin1String(winname::kEditor),
                       {{QStringLiteral("Execute"), QVariant::fromValue(exec)},
                        {QStringLiteral("Id"), id},
                        {QStringLiteral("Mode"), mode}});
    } else if (dm_.LastError.isEmpty()) {
        ShowError(nullptr, Lang(QStringLiteral("NotFoundDescForm")) + QStringLiteral(" \"") + exec.FormAlias +
                               QStringLiteral("\" (") + data_.Table + QStringLiteral(")!!!"));
    }
}

void TFormListOne::DeleteClick() {
    QToolButton* button = std_.value(QStringLiteral("delete"));
    if (data_.CurrentRow() < 0) return;
    bool locked = false;
    if (data_.RunButtonScript(ButtonIndex(QStringLiteral("delete")), false)) locked = data_.ScriptLockedDelete();
    const TDeleteFacts facts = data_.DeleteFactsOfCurrent(locked);
    const TDeleteVerdict verdict = DeleteVerdict(facts);
    if (verdict != TDeleteVerdict::Allowed) {
        ShowError(button,
                  verdict == TDeleteVerdict::FiscalReceipt ? kFiscalRowText : Lang(DeleteRefusalKey(verdict)), true,
                  BalloonX(), BalloonY());
        ShowCounts();
        SetButtonStates();
        return;
    }
    QString message = Lang(QStringLiteral("RecordRemoved!!!")) + QLatin1Char('\r');
    if (data_.Table == u"accounts") {
        message = Lang(QStringLiteral("PersonalAccount")) + QStringLiteral(" \"") + data_.CurrentValue(QStringLiteral("code")) +
                  QStringLiteral("\" ") + Lang(QStringLiteral("WillBeRemoved")) + QStringLiteral("!!!\r");
    }
    if (facts.Folders && facts.IsFolder) {
        message = Lang(QStringLiteral("Folder")) + QStringLiteral(" \"") + data_.CurrentValue(QStringLiteral("name")) +
                  QStringLiteral("\"") + Lang(QStringLiteral("WillBeRemoved")) + QStringLiteral(" !!!\r");
    }
    if (AskYesNo(button, message + QLatin1Char(' ') + Lang(QStringLiteral("ConfirmDelete!")), BalloonX(), BalloonY())) {
        const QString info = data_.CurrentRecordInfo();
        if (data_.DeleteCurrent(info)) {
            dm_.Shell().ShowAlert(info, Lang(QStringLiteral("DeletedRecord")) + QStringLiteral(" \"") + data_.BaseCaption +
                                            QLatin1Char('"'), 100);
        }
    }
    AfterRowsChanged();
}

void TFormListOne::ShowFind() {
    if (!PanelFind || !EditFind) return;
    if (auto* panel = qobject_cast<QAction*>(PanelFind->property("PanelAction").value<QObject*>())) panel->setVisible(true);
    PanelFind->setVisible(true);
    EditFind->setFocus();
    dm_.SetRussian();
}

void TFormListOne::FindText() {
    if (!EditFind) return;
    const int sort = data_.SortColumn;
    if (sort < 0) return;
    const TListColumn& column = data_.Query().Columns[sort];
    if (data_.Table == u"accounts" && column.ViewName == u"addres") {
        OpenAddressFinder(EditFind->text());
        return;
    }
    if (data_.LocatePartial(sort, SearchTextFor(column, EditFind->text()))) AfterRowsChanged();
}

void TFormListOne::OpenAddressFinder(const QString& street) {
    // Below the find panel (below the toolbar while the panel is hidden).
    QWidget* anchor = PanelFind && PanelFind->isVisible() ? PanelFind : static_cast<QWidget*>(PanelList);
    const QPoint at = anchor->mapToGlobal(QPoint(0, anchor->height()));
    Windows().Open(QLatin1String(winname::kFindHouse),
                   {{QStringLiteral("Street"), street},
                    {QStringLiteral("Left"), at.x()},
                    {QStringLiteral("Top"), at.y()},
                    {QStringLiteral("Owner"), QVariant::fromValue<QWidget*>(this)}});
}

void TFormListOne::FilterClick() {
    Windows().Open(QLatin1String(winname::kListFilter), {{QStringLiteral("Execute"), QVariant::fromValue(data_.Exec)}});
}

void TFormListOne::ReportClick() {
    const bool doc = data_.TableKind == u"doc";
    Windows().Open(QLatin1String(winname::kRegisterBuilder),
                   {{QStringLiteral("Table"), data_.Table},
                    {QStringLiteral("View"), data_.View},
                    {QStringLiteral("Where"), data_.Where},
                    {QStringLiteral("KeyField"), data_.KeyField},
                    {QStringLiteral("OwnerId"), data_.KeyField == u"id" ? data_.OwnerId : 0},
                    {QStringLiteral("PeriodFrom"), doc ? data_.PeriodFrom : QString()},
                    {QStringLiteral("PeriodTo"), doc ? data_.PeriodTo : QString()}});
}

void TFormListOne::DatesClick() {
    QString from = data_.PeriodFrom, to = data_.PeriodTo, format = QStringLiteral("00");
    const bool days = data_.DateMode == u"d";
    const bool ok = PeriodDialog ? PeriodDialog(from, to, format, QString(), days)
                                 : TFormSetDate::Execute(from, to, format, QString(), days, this);
    if (!ok) return;
    data_.Caption = data_.BaseCaption + QLatin1Char(' ') + PeriodRangeText(from, to);
    SetCaptionText(data_.Caption);
    data_.ApplyPeriod(from, to);
    AfterRowsChanged();
}

void TFormListOne::ViewClick() {
    Windows().Open(QLatin1String(winname::kListViewDesigner),
                   {{QStringLiteral("Table"), data_.Table},
                    {QStringLiteral("View"), data_.View},
                    {QStringLiteral("Mode"), QStringLiteral("l")},
                    {QStringLiteral("Caller"), QStringLiteral("List")},
                    {QStringLiteral("Id"), data_.CurrentId()}});
}

void TFormListOne::SelectClick() {
    if (data_.CallerName.isEmpty() || data_.CurrentRow() < 0) return;
    const qint64 id = data_.CurrentId();
    TWorkWindow* caller = FindWorkWindow(data_.CallerName);
    if (caller && caller != this) {
        if (data_.LocateField == u"#") {
            const int element = callerEdit_ ? callerEdit_->property("Tag").toInt() : 0;
            if (auto* taker = dynamic_cast<TPickedValueTaker*>(caller); taker && element != 0)
                taker->TakePickedValue(element, id, callerEdit_);
        } else if (callerEdit_) {
            ShowWorkWindow(caller);
            QString field = data_.LocateField;
            if (field.isEmpty()) field = data_.Table == u"accounts" ? QStringLiteral("code") : QStringLiteral("id");
            callerEdit_->setText(data_.CurrentValue(field));
            const int i = dm_.FindTableSet(data_.Table);
            if (i >= 0) dm_.RegistryList[static_cast<size_t>(i)].CurrentId = static_cast<int>(id);
        }
    }
    CloseWindow();
}

void TFormListOne::FolderAddClick() { OpenFolderDialog(QStringLiteral("n")); }

void TFormListOne::EditFolder() { OpenFolderDialog(QStringLiteral("k")); }

void TFormListOne::OpenFolderDialog(const QString& mode) {
    Windows().Open(QLatin1String(winname::kAddFolder),
                   {{QStringLiteral("Table"), data_.Table},
                    {QStringLiteral("Folder"), data_.Folder},
                    {QStringLiteral("Id"), data_.CurrentId()},
                    {QStringLiteral("Mode"), mode},
                    {QStringLiteral("HasCode"), true}});
}

void TFormListOne::MoveToFolder() {
    const int row = data_.CurrentRow();
    if (row < 0) return;
    const int rows = data_.RowCount();
    const qint64 select = rows == 1 ? -1 : data_.Model().KeyOfRow(row + 1 < rows ? row + 1 : row - 1);
    Windows().Open(QLatin1String(winname::kMoveFolder),
                   {{QStringLiteral("Table"), data_.Table},
                    {QStringLiteral("Id"), data_.CurrentId()},
                    {QStringLiteral("SelectId"), select}});
}

void TFormListOne::OpenCurrentRow() {
    const int row = data_.CurrentRow();
    if (row < 0) return;
    if (data_.IsFolderRow(row)) {
        if (!data_.ByFolders) {
            EditClick(QStringLiteral("e"), ButtonIndex(QStringLiteral("edit")));
        } else {
            data_.OpenFolder(data_.CurrentId());
            AfterRowsChanged();
        }
        return;
    }
    if (!data_.CallerName.isEmpty()) {
        SelectClick();
        return;
    }
    if (QToolButton* edit = std_.value(QStringLiteral("edit")); edit && edit->isEnabled())
        EditClick(QStringLiteral("e"), ButtonIndex(QStringLiteral("edit")));
}

// ---- keys

bool TFormListOne::eventFilter(QObject* watched, QEvent* event) {
    if (watched == titleViewport_) {
        // A double click on a title disarms sorting; the click that its release may still report is dropped, so
        // the double click does not arm the next single click again.
        if (event->type() == QEvent::MouseButtonPress) titleDoubleClick_ = false;
        else if (event->type() == QEvent::MouseButtonDblClick) {
            data_.DisarmSort();
            titleDoubleClick_ = true;
        }
    }
    if (watched == EditFind && PanelFind) {
        if (event->type() == QEvent::FocusIn)
            PanelFind->setStyleSheet(QStringLiteral("#PanelFind { background: #FFD7AE; }"));
        else if (event->type() == QEvent::FocusOut)
            PanelFind->setStyleSheet(QString());
    }
    if (event->type() == QEvent::KeyPress) {
        auto* w = qobject_cast<QWidget*>(watched);
        if (w && (w == this || isAncestorOf(w)) && w == QApplication::focusWidget() &&
            HandleKey(w, static_cast<QKeyEvent*>(event)))
            return true;
    }
    return TWorkWindow::eventFilter(watched, event);
}

bool TFormListOne::HandleKey(QWidget* target, QKeyEvent* event) {
    const int key = event->key();
    const Qt::KeyboardModifiers mods = event->modifiers() & ~Qt::KeypadModifier;
    const bool grid = target == RxDBGrid1;
    const bool enter = (key == Qt::Key_Return || key == Qt::Key_Enter) && mods == Qt::NoModifier;
    if (key == Qt::Key_F && mods == Qt::ControlModifier) {
        ShowFind();
        return true;
    }
    if (grid && mods == Qt::NoModifier && (key == Qt::Key_Insert || key == Qt::Key_F2)) {
        if (QToolButton* b = std_.value(QStringLiteral("new")); b && b->isEnabled())
            EditClick(QStringLiteral("n"), ButtonIndex(QStringLiteral("new")));
        return true;
    }
    if (key == Qt::Key_F4 && mods == Qt::NoModifier) {
        if (QToolButton* b = std_.value(QStringLiteral("edit")); b && b->isEnabled())
            EditClick(QStringLiteral("e"), ButtonIndex(QStringLiteral("edit")));
        return true;
    }
    if (grid && key == Qt::Key_Delete && mods == Qt::NoModifier) {
        if (QToolButton* b = std_.value(QStringLiteral("delete")); b && b->isEnabled()) DeleteClick();
        return true;
    }
    if (enter && target == EditFind) {
        FindText();
        RxDBGrid1->setFocus();
        return true;
    }
    if (enter && !data_.CallerName.isEmpty() && std_.contains(QStringLiteral("select"))) {
        SelectClick();
        return true;
    }
    if (enter && grid) {
        OpenCurrentRow();
        return true;
    }
    if (grid && !(mods & (Qt::ControlModifier | Qt::AltModifier)) && event->text().size() == 1 &&
        event->text()[0].isPrint()) {
        const TListData::SearchOutcome found = data_.SearchKey(event->text()[0], data_.Clock());
        if (EditFind) EditFind->setText(data_.SearchBuffer.toUpper());
        if (found == TListData::SearchOutcome::Found) AfterRowsChanged();
        if (found == TListData::SearchOutcome::AddressFinder) OpenAddressFinder(data_.SearchBuffer);
        return true;
    }
    if (key != Qt::Key_Escape && key != Qt::Key_F1) {
        const QKeySequence typed(QKeyCombination(mods, static_cast<Qt::Key>(key)));
        for (const THotKey& h : hotKeys_) {
            if (h.Keys.isEmpty() || h.Keys[0] != typed[0]) continue;
            if (auto* b = qobject_cast<QToolButton*>(h.Target); b && b->isEnabled()) b->click();
            else if (auto* a = qobject_cast<QAction*>(h.Target); a && a->isEnabled()) a->trigger();
            return true;
        }
    }
    return false;
}

void RegisterListWindows(WindowFactory& factory, TDMform& dm) {
    factory.Register(QLatin1String(winname::kList), [&dm](const QVariantMap& args) {
        auto* w = new TFormListOne(dm);
        auto* edit = qobject_cast<QLineEdit*>(args.value(QStringLiteral("CallerEdit")).value<QObject*>());
        const bool ok = w->Execute(args.value(QStringLiteral("Execute")).value<TExecute>(),
                                   args.value(QStringLiteral("LocateValue")).toString(),
                                   args.value(QStringLiteral("Where")).toString(),
                                   args.value(QStringLiteral("CallerName")).toString(),
                                   args.value(QStringLiteral("LocateField")).toString(), edit);
        if (!ok) w->deleteLater();
        return ok;
    });
}

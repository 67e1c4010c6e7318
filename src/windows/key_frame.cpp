// The key-selection frame.
#include "windows/key_frame.h"

#include "common/lang.h"
#include "common/messages.h"
#include "common/shell_services.h"
#include "database/db_session.h"
#include "database/lookups.h"
#include "shell/window_factory.h"
#include "shell/window_names.h"
#include "windows/check_tree_view.h"

#include <QApplication>
#include <QComboBox>
#include <QPushButton>
#include <QStyle>
#include <QToolButton>
#include <QTreeView>

#include <set>

namespace {

// Lets the user check sectors or houses in a tree and turns the marks into an SQL condition or a
// list of names; the company kind gives neither. KindChanged loads the sectors at once, while
// houses are first picked in the streets window, handed back through TakePickedHouses and loaded
// by CheckPendingHouses. The model fetches its rows through LoadLevel, and CheckedLeafIds gathers
// the marks for GetSelection. Pending and PickedHouses carry the state between the two windows.
const char* const kKindKeys[] = {"Company", "ListLocality", "ListHouses"};

}  // namespace

// "12, 7,x,9," gives 12, 7 and 9: blanks are trimmed and an item that is no number is skipped.
// "12,7" gives 12 alone. Order and duplicates are kept.
QList<int> PickedHouseIds(const QString& pickedHouses) {
    QList<int> ids;
    const QStringList items = pickedHouses.split(QLatin1Char(','));
    // Only items followed by "," count: the text after the last "," is no item.
    for (qsizetype i = 0; i + 1 < items.size(); ++i) {
        bool ok = false;
        const int id = items[i].trimmed().toInt(&ok);
        if (ok) ids.append(id);
    }
    return ids;
}

// Ids 5 and 8 give "houses.id=5 or houses.id=8" when the base table is houses, otherwise the same
// on accounts.addres. No brackets enclose the whole, so a caller joining it to another condition
// with "and" must add them. No ids or the company kind gives an empty text.
QString KeySelectionSql(int kind, const QString& baseTable, const QList<int>& ids) {
    if (ids.isEmpty()) return {};
    QStringList parts;
    if (kind == kkListHouses) {
        const QString field = baseTable.compare(QLatin1String("houses"), Qt::CaseInsensitive) == 0
                                  ? QStringLiteral("houses.id")
                                  : QStringLiteral("accounts.addres");
        for (int id : ids) parts << QStringLiteral("%1=%2").arg(field).arg(id);
        return parts.join(QStringLiteral(" or "));
    }
    if (kind == kkListLocality) {
        for (int id : ids) parts << QStringLiteral("(houses.sector1=%1 )").arg(id);
        return parts.join(QStringLiteral(" or ")) + QLatin1Char(' ');
    }
    return {};
}

TFrameKey::TFrameKey(TDbSession* dm, QWidget* parent) : QGroupBox(parent), dm_(dm) {
    setObjectName(QStringLiteral("FrameKey"));
    setTitle(QStringLiteral("Key execute"));
    ComboKind = new QComboBox(this);
    ComboKind->setObjectName(QStringLiteral("ComboKind"));
    for (const char* k : kKindKeys) ComboKind->addItem(QLatin1String(k));
    ButtonStreets = new QToolButton(this);
    ButtonStreets->setObjectName(QStringLiteral("ButtonStreets"));
    ButtonStreets->setText(QStringLiteral("…"));
    ButtonExpand = new QPushButton(QStringLiteral("Expand"), this);
    ButtonExpand->setObjectName(QStringLiteral("ButtonExpand"));
    ButtonTurn = new QPushButton(QStringLiteral("Turn"), this);
    ButtonTurn->setObjectName(QStringLiteral("ButtonTurn"));
    Tree = new QTreeView(this);
    Tree->setObjectName(QStringLiteral("Tree"));
    Tree->setHeaderHidden(true);
    Model = new TFolderTreeModel([this](qint64 parent) { return LoadLevel(parent); }, this);

    // Connected after the items are added: the first item makes the combo box change its current
    // index, which would run KindChanged during construction.
    connect(ComboKind, &QComboBox::currentIndexChanged, this, &TFrameKey::KindChanged);
    connect(ButtonStreets, &QToolButton::clicked, this, &TFrameKey::StreetsClick);
    WireLazyTree(Tree, Model, ButtonExpand, ButtonTurn);
    resize(320, 220);
}

TFrameKey::~TFrameKey() = default;

void TFrameKey::resizeEvent(QResizeEvent*) {
    const int top = 20, h = 24, gap = 4;
    const int buttonsWidth = 2 * 90 + gap;
    // At width 320 this is 320 - 16 - 24 - 4 - 184 - 8 = 84; from width 316 down it stays at 80.
    const int comboWidth = std::max(80, width() - 16 - h - gap - buttonsWidth - 2 * gap);
    ComboKind->setGeometry(8, top, comboWidth, h);
    ButtonStreets->setGeometry(8 + comboWidth + gap, top, h, h);
    ButtonExpand->setGeometry(width() - 8 - buttonsWidth, top, 90, h);
    ButtonTurn->setGeometry(width() - 8 - 90, top, 90, h);
    Tree->setGeometry(8, top + h + gap, width() - 16, height() - top - h - gap - 8);
}

void TFrameKey::InitFrame(const QString& caption) {
    ShellServices& shell = Shell();
    {
        // Going back to the company kind must not run KindChanged, which would set Pending; the
        // buttons and the tree are therefore reset by hand below.
        const QSignalBlocker block(ComboKind);
        for (int i = 0; i < 3; ++i) ComboKind->setItemText(i, shell.GetLangItem(QLatin1String(kKindKeys[i])));
        ComboKind->setCurrentIndex(kkCompany);
    }
    ButtonStreets->setEnabled(false);
    ButtonExpand->setEnabled(false);
    ButtonTurn->setEnabled(false);
    setTitle(caption == QLatin1String("KeyExecute") ? shell.GetLangItem(QStringLiteral("KeyExecute")) : caption);
    ButtonExpand->setText(shell.GetLangItem(QStringLiteral("Expand")));
    ButtonTurn->setText(shell.GetLangItem(QStringLiteral("Turn")));
    Model->Clear();
    PickedHouses.clear();
    Pending = false;
}

int TFrameKey::Kind() const { return ComboKind->currentIndex(); }

void TFrameKey::SetKind(int kind) {
    // The combo box signals just a change of index, so choosing the present kind again has to call
    // KindChanged directly.
    if (ComboKind->currentIndex() == kind) KindChanged(kind);
    else ComboKind->setCurrentIndex(kind);
}

void TFrameKey::KindChanged(int index) {
    Pending = true;
    ButtonStreets->setEnabled(index == kkListHouses);
    ButtonExpand->setEnabled(index != kkCompany);
    ButtonTurn->setEnabled(index != kkCompany);
    if (index == kkListLocality) {
        ButtonStreets->setToolTip(Lang(QStringLiteral("ListLocality")));
        LoadSectors();
    } else if (index == kkListHouses) {
        ButtonStreets->setToolTip(Lang(QStringLiteral("ListHouses")));
        StreetsClick();
    } else {
        FreeItems();
    }
}

void TFrameKey::StreetsClick() {
    Pending = true;
    if (Kind() != kkListHouses || design_) return;
    Windows().Open(QLatin1String(winname::kStreets),
                   {{QStringLiteral("HouseIds"), PickedHouses},
                    {QStringLiteral("CallerName"), CallerName},
                    {QStringLiteral("Mode"), 2}});
}

void TFrameKey::CheckPendingHouses() {
    if (Pending && Kind() == kkListHouses) LoadHouses();
    Pending = false;
}

void TFrameKey::TakePickedHouses(QString& handedBack) {
    // A null string means nothing was handed back and keeps the former houses; an empty one that
    // is not null replaces them with none. Nulling the caller's string makes a hand-back count
    // once.
    if (!handedBack.isNull()) {
        PickedHouses = handedBack;
        handedBack = QString();
    }
    CheckPendingHouses();
}

void TFrameKey::AddRoot(const QString& captionKey) {
    FreeItems();
    Model->SetRoot(Lang(captionKey), 0, FolderLook(false));
}

void TFrameKey::LoadHouses() {
    if ((dm_ && dm_->Closing()) || Kind() != kkListHouses) return;
    AddRoot(QStringLiteral("ListHouses"));
    Model->Load(Model->Root());
    if (PickedHouseIds(PickedHouses).isEmpty() || !dm_) return;
    Tree->expandAll();
    Model->SetLook(Model->Root(), FolderLook(true));
}

void TFrameKey::LoadSectors() {
    if ((dm_ && dm_->Closing()) || Kind() != kkListLocality) return;
    AddRoot(QStringLiteral("ListLocality"));
    OpenRootLevel(Tree, Model);
}

// Gives the model the rows under one parent. Houses form a single flat level, so parent matters
// for sectors alone.
QList<TFolderTreeModel::TFolder> TFrameKey::LoadLevel(qint64 parent) {
    QList<TFolderTreeModel::TFolder> level;
    if (!dm_ || dm_->Closing()) return level;
    const bool houses = Kind() == kkListHouses;
    const ModelResult<QList<TTreeRow>> rows =
        houses ? ReadPickedHouses(*dm_, PickedHouseIds(PickedHouses)) : ReadSectorLevel(*dm_, parent);
    ShowResult(Tree, rows);
    for (const TTreeRow& row : rows.ValueOr())
        level.append({row.Id, row.Text, row.HasChildren, row.Folder,
                      houses ? QVariant(HouseIcon()) : row.Folder ? FolderLook(false) : QVariant()});
    return level;
}

QList<int> TFrameKey::CheckedLeafIds() {
    QList<int> ids;
    if (!Model->Root().isValid()) return ids;
    // Sector levels are read as they are opened; the rest must be read here, or the leaves under
    // an unopened folder would be left out.
    if (Kind() == kkListLocality) Model->LoadAll();
    // A row with children is skipped even when checked: folder 10 with checked leaves 11 and 12
    // gives 11 and 12. The root is excluded explicitly because without children it would pass the
    // leaf test and add its id 0.
    for (const QModelIndex& node : Model->NodesInOrder())
        if (node != Model->Root() && Model->rowCount(node) == 0 && Model->CheckState(node) == Qt::Checked)
            ids.append(int(Model->IdOf(node)));
    return ids;
}

void TFrameKey::GetSelection(const QString& kind, QString& text) {
    text.clear();
    const int k = Kind();
    if (k == kkCompany) return;
    const QList<int> ids = CheckedLeafIds();
    if (kind.compare(QLatin1String("Sql"), Qt::CaseInsensitive) == 0) {
        text = KeySelectionSql(k, BaseTable, ids);
        return;
    }
    if (kind.compare(QLatin1String("Text"), Qt::CaseInsensitive) != 0 || !dm_) return;
    const ModelResult<QStringList> names = ReadKeyNames(*dm_, k == kkListHouses, ids);
    ShowResult(Tree, names);
    // After a failed read the text carries the failure's details in place of the names.
    text = (names.Ok() ? names.Value() : names.Detail()).join(QStringLiteral(", "));
}

QString TFrameKey::Selection(const QString& kind) {
    QString text;
    GetSelection(kind, text);
    return text;
}

void TFrameKey::SetDesignView() {
    // The flag is needed beside the disabled widgets: SetKind still works from code, and
    // StreetsClick tests the flag before opening a window.
    design_ = true;
    setFlat(false);
    setEnabled(false);
    ComboKind->setEnabled(false);
}

void TFrameKey::FreeItems() {
    // The nodes are plain values kept in the model: starting it anew frees them.
    Model->Clear();
}

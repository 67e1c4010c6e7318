// The record check tree.
#include "windows/check_tree_frame.h"

#include "common/messages.h"
#include "common/shell_services.h"
#include "database/db_session.h"
#include "database/table_catalog.h"
#include "platform/sql.h"
#include "windows/check_tree_view.h"

#include <QPushButton>
#include <QRegularExpression>
#include <QTreeView>

#include <set>

namespace {

// A table or column name that may go into a statement: letters, digits and "_" only.
bool IsSafeName(const QString& name) {
    static const QRegularExpression re(QStringLiteral("^[A-Za-z0-9_]+$"));
    return re.match(name).hasMatch();
}

}  // namespace

QString CheckTreeNameColumn(const QString& table) {
    return table.compare(QLatin1String("users"), Qt::CaseInsensitive) == 0 ? QStringLiteral("UserName")
                                                                          : QStringLiteral("Name");
}

QStringList CheckTreeChildrenSql(const QString& table, bool isList, bool withFolders, const QString& nameColumn,
                                 const QString& filter) {
    QStringList lines;
    if (isList) {
        lines << QStringLiteral("select * from `listings`") << QStringLiteral("where `alias`=:alias");
    } else if (withFolders) {
        lines << QStringLiteral("select `id`, %1, `isfolder`, `parent` from %2").arg(sql::QuoteName(nameColumn), sql::QuoteName(table.toLower()))
              << QStringLiteral("where `parent`=:parent");
    } else {
        // A table without folders: all its rows at one level.
        lines << QStringLiteral("select `id`, %1 from %2").arg(sql::QuoteName(nameColumn), sql::QuoteName(table.toLower()))
              << QStringLiteral("where 1=1");
    }
    if (!filter.trimmed().isEmpty()) lines << QStringLiteral("and ") + filter;
    lines << QStringLiteral("order by %1").arg(sql::QuoteName(nameColumn));
    return lines;
}

TFrameFileCheckTree::TFrameFileCheckTree(TDbSession* dm, QWidget* parent) : QGroupBox(parent), dm_(dm) {
    setObjectName(QStringLiteral("FrameFileCheckTree"));
    setTitle(QStringLiteral("List of table"));
    Tree = new QTreeView(this);
    Tree->setObjectName(QStringLiteral("Tree"));
    Tree->setHeaderHidden(true);
    ButtonExpand = new QPushButton(QStringLiteral("Expand"), this);
    ButtonExpand->setObjectName(QStringLiteral("ButtonExpand"));
    ButtonTurn = new QPushButton(QStringLiteral("Turn"), this);
    ButtonTurn->setObjectName(QStringLiteral("ButtonTurn"));
    Model = new TFolderTreeModel([this](qint64 parent) { return LoadLevel(parent); }, this);
    WireLazyTree(Tree, Model, ButtonExpand, ButtonTurn);
    resize(260, 240);
}

void TFrameFileCheckTree::resizeEvent(QResizeEvent*) {
    const int top = 20, h = 24, gap = 4;
    const int w = (width() - 16 - gap) / 2;
    ButtonExpand->setGeometry(8, top, w, h);
    ButtonTurn->setGeometry(8 + w + gap, top, w, h);
    Tree->setGeometry(8, top + h + gap, width() - 16, height() - top - h - gap - 8);
}

void TFrameFileCheckTree::InitFrame(const TObjInfo& info) {
    ShellServices& shell = Shell();
    setTitle(info.Caption);
    ButtonExpand->setText(shell.GetLangItem(QStringLiteral("Expand")));
    ButtonTurn->setText(shell.GetLangItem(QStringLiteral("Turn")));
    table_ = info.Table.trimmed();
    filter_ = info.Filter;
    rootCaption_ = shell.GetLangItem(info.Root);
    files_ = TFiles{};
    withFolders_ = true;
    if (dm_ && !table_.isEmpty() && IsSafeName(table_)) {
        try {
            TTableCatalog(*dm_).RetTableInfo(table_, files_);
            if (!IsList()) {
                auto columns = dm_->OpenRead({QStringLiteral("select * from %1 limit 0").arg(sql::QuoteName(table_.toLower()))});
                withFolders_ = columns->HasField(QStringLiteral("isfolder")) && columns->HasField(QStringLiteral("parent"));
            }
        } catch (const sql::Error& e) {
            ShowError(this, e.Message());
        }
    }
    checkedText_.clear();
}

bool TFrameFileCheckTree::IsList() const { return files_.Type.compare(QLatin1String("list"), Qt::CaseInsensitive) == 0; }

void TFrameFileCheckTree::SetDesignView() {
    setFlat(false);
    setEnabled(false);
}

void TFrameFileCheckTree::LoadTree() {
    Model->Clear();
    if (table_.isEmpty()) return;
    if (!IsSafeName(table_)) {
        ShowError(this, QStringLiteral("Недопустимое имя таблицы \"%1\"").arg(table_));
        return;
    }
    Model->SetRoot(rootCaption_, 0, FolderLook(false));
    OpenRootLevel(Tree, Model);
}

QList<TFolderTreeModel::TFolder> TFrameFileCheckTree::LoadLevel(qint64 parent) {
    QList<TFolderTreeModel::TFolder> level;
    if (!dm_ || dm_->Closing()) return level;
    const QString name = CheckTreeNameColumn(table_);
    const bool list = IsList();
    try {
        QVariantMap params;
        if (list) params.insert(QStringLiteral("alias"), files_.Alias.isEmpty() ? table_ : files_.Alias);
        else params.insert(QStringLiteral("parent"), parent);
        auto ds = dm_->OpenRead(CheckTreeChildrenSql(table_, list, withFolders_, name, filter_), params);
        // Folders with children of their own: one count for the level.
        std::set<qint64> withChildren;
        if (!list && withFolders_ && !ds->IsEmpty()) withChildren = RowsWithChildren(*dm_, table_, int(parent), true);
        for (ds->First(); !ds->Eof(); ds->Next()) {
            const qint64 id = ds->AsInteger("id");
            const bool folder = !list && withFolders_ && ds->AsInteger("isfolder") == 1;
            level.append({id, ds->AsString(name), withChildren.count(id) > 0, folder, folder ? FolderLook(false) : QVariant()});
        }
    } catch (const sql::Error& e) {
        ShowError(this, e.Message());
    }
    return level;
}

void TFrameFileCheckTree::GetChecked(const QString& field, QString& text) {
    text.clear();
    if (!Model->Root().isValid()) return;
    const bool byId = field.compare(QLatin1String("id"), Qt::CaseInsensitive) == 0;
    if (!byId && !IsSafeName(field)) {
        ShowError(this, QStringLiteral("Недопустимое имя поля \"%1\"").arg(field));
        return;
    }
    Model->LoadAll();
    int unchecked = 0;
    QString out;
    const QString from = IsList() ? QStringLiteral("listings") : table_.toLower();
    try {
        for (const QModelIndex& node : Model->NodesInOrder()) {
            if (node == Model->Root()) continue;
            if (Model->CheckState(node) != Qt::Checked) {
                ++unchecked;
                continue;
            }
            const qint64 id = Model->IdOf(node);
            if (byId) {
                out += QString::number(id) + QLatin1Char(',');
                continue;
            }
            auto ds = dm_->OpenRead({QStringLiteral("select %1 from %2").arg(sql::QuoteName(field), sql::QuoteName(from)),
                                     QStringLiteral("where `id`=:id")},
                                    {{QStringLiteral("id"), id}});
            out += (ds->IsEmpty() ? QString() : ds->AsString(0)) + QLatin1Char(',');
        }
    } catch (const sql::Error& e) {
        ShowError(this, e.Message());
        return;
    }
    if (unchecked > 0) text = out;
    checkedText_ = text;
}

QString TFrameFileCheckTree::Checked(const QString& field) {
    QString text;
    GetChecked(field, text);
    return text;
}

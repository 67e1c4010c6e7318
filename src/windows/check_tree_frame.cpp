// The record check tree.
#include "windows/check_tree_frame.h"

#include "common/messages.h"
#include "common/shell_services.h"
#include "database/db_session.h"
#include "platform/sql.h"
#include "windows/check_tree_view.h"

#include <QPushButton>
#include <QRegularExpression>
#include <QTreeView>

#include <set>

namespace {

// A table or column name that may go into a statement: letters, digits and "_" only.
bool IsSafeName(const QString& name) {
    // Names are put into the statement text and cannot be bound as parameters, hence the strict
    // character set. An empty name fails too, as at least one character is required.
    static const QRegularExpression re(QStringLiteral("^[A-Za-z0-9_]+$"));
    return re.match(name).hasMatch();
}

}  // namespace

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
    // The model asks for a level by its parent id, and LoadLevel answers from the table and filter
    // current at that moment. InitFrame therefore has to come before LoadTree.
    Model = new TFolderTreeModel([this](qint64 parent) { return LoadLevel(parent); }, this);
    WireLazyTree(Tree, Model, ButtonExpand, ButtonTurn);
    resize(260, 240);
}

void TFrameFileCheckTree::resizeEvent(QResizeEvent*) {
    const int top = 20, h = 24, gap = 4;
    // The two buttons share the width left after margins of 8 and the gap. At 260 by 240 each is
    // (260 - 16 - 4) / 2 = 120 wide, at x 8 and 132; the tree starts at y 48 and is 240 - 48 - 8 =
    // 184 high.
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
    // These defaults stay in force when there is no session or the table name is empty or not
    // allowed; nothing is read then.
    files_ = TFiles{};
    withFolders_ = true;
    if (dm_ && !table_.isEmpty() && IsSafeName(table_)) {
        const ModelResult<TCheckTreeTable> read = ReadCheckTreeTable(*dm_, table_);
        ShowResult(this, read);
        // A failed read still carries a table description in its detail, which is used after the
        // error has been shown. The name hides the parameter info inside this block.
        const TCheckTreeTable& info = read.Ok() ? read.Value() : read.Detail();
        files_ = info.Files;
        withFolders_ = info.WithFolders;
    }
    checkedText_.clear();
}

// Wraps the two fields in a TCheckTreeTable so that the rule for what counts as a list stays in
// that type.
bool TFrameFileCheckTree::IsList() const { return TCheckTreeTable{files_, withFolders_}.IsList(); }

void TFrameFileCheckTree::SetDesignView() {
    setFlat(false);
    setEnabled(false);
}

void TFrameFileCheckTree::LoadTree() {
    // Clearing comes first, so an empty or refused table name leaves a tree without a root, and
    // GetChecked then returns an empty text.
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
    // No session, or one that is closing, gives an empty level without a query.
    if (!dm_ || dm_->Closing()) return level;
    const ModelResult<QList<TTreeRow>> rows = ReadCheckTreeLevel(*dm_, table_, {files_, withFolders_}, filter_, parent);
    ShowResult(this, rows);
    for (const TTreeRow& row : rows.ValueOr())
        level.append({row.Id, row.Text, row.HasChildren, row.Folder, row.Folder ? FolderLook(false) : QVariant()});
    return level;
}

void TFrameFileCheckTree::GetChecked(const QString& field, QString& text) {
    // Emptied first, so every early return below leaves an empty text and not the caller's old
    // one.
    text.clear();
    if (!Model->Root().isValid()) return;
    // Ids are already on the nodes, so "id" in any letter case needs no query and no name check.
    // Other fields are read from the database.
    const bool byId = field.compare(QLatin1String("id"), Qt::CaseInsensitive) == 0;
    if (!byId && !IsSafeName(field)) {
        ShowError(this, QStringLiteral("Недопустимое имя поля \"%1\"").arg(field));
        return;
    }
    // Folders that were never expanded have no child nodes yet, and their records would be missing
    // from the walk.
    Model->LoadAll();
    int unchecked = 0;
    QList<qint64> checked;
    for (const QModelIndex& node : Model->NodesInOrder()) {
        if (node == Model->Root()) continue;
        // A partly checked folder counts as unchecked: its own id is left out, while its checked
        // children are still listed.
        if (Model->CheckState(node) != Qt::Checked) ++unchecked;
        else checked.append(Model->IdOf(node));
    }
    QString out;
    if (byId) {
        // Every id is followed by a comma, the last one included: 3 and 7 give "3,7,".
        for (qint64 id : checked) out += QString::number(id) + QLatin1Char(',');
    } else {
        const QString from = IsList() ? QStringLiteral("listings") : table_.toLower();
        const ModelResult<QString> values = ReadCheckedValues(*dm_, field, from, checked);
        if (!ShowResult(this, values)) return;
        out = values.Value();
    }
    // With ids 3 and 7 checked and another node unchecked the text is "3,7,". With every node
    // checked it stays empty, which callers read as no restriction.
    if (unchecked > 0) text = out;
    checkedText_ = text;
}

QString TFrameFileCheckTree::Checked(const QString& field) {
    QString text;
    GetChecked(field, text);
    return text;
}

// The folder dialogs' statements and writes.
#include "windows/folder_data.h"

#include "common/field_types.h"
#include "common/shell_services.h"
#include "common/text_helpers.h"
#include "database/db_session.h"
#include "database/lookups.h"
#include "database/table_catalog.h"
#include "platform/sql.h"
#include "platform/tdatetime.h"

#include <QSet>

// Builds and runs the SQL behind the folder dialogs: reading a row, proposing an id, checking text
// widths, saving a folder, listing sub-folders and moving a row. The free functions produce
// statement text with named placeholders, and the TFolderData methods bind the values and execute
// them, so a placeholder added to the text also needs a bind in SaveFolder. Start and check
// methods wrap their reads in Attempt, while SaveFolder and MoveRow catch sql::Error themselves
// and turn it into a refusal. Table and name column are fixed at construction and shared by the
// methods; rows and columns are read afresh on each call.
QString FolderNameField(const QString& table) {
    return LowerText(table) == u"users" ? QStringLiteral("username") : QStringLiteral("name");
}

// Each item after the first carries its own leading comma, so the `id` line can drop out without
// leaving a stray one. The row is found by :id, its old id, while :code holds the new one; the two
// need separate names because an edit may change the id.
QStringList FolderUpdateLines(const QString& table, bool hasCode) {
    QStringList lines{QStringLiteral("UPDATE %1 SET ").arg(sql::QuoteName(table)), QStringLiteral("`isfolder`=1")};
    if (hasCode) lines << QStringLiteral(",`id`=:code");
    lines << QStringLiteral(",%1=:name").arg(sql::QuoteName(FolderNameField(table))) << QStringLiteral(",`name_short`=:nameshort")
          << QStringLiteral(",`comment`=:comment") << QStringLiteral(",`date_upd`=:now") << QStringLiteral(",`author`=:author")
          << QStringLiteral("WHERE `id`=:id");
    return lines;
}

// Column list and value list are built separately and must stay in step. With a code, one text
// column `note` and one unique column `guid`, the columns are isfolder, parent, id, name,
// name_short, comment, note, guid, date_ins, author, and the values 1, :parent, :code, :name,
// :nameshort, :comment, '', :uniquecode, :now, :author: ten of each.
QStringList FolderInsertLines(const QString& table, bool hasCode, const QStringList& textColumns,
                              const QStringList& uniqueColumns) {
    QStringList lines{QStringLiteral("INSERT into %1 (").arg(sql::QuoteName(table))};
    lines << (hasCode ? QStringLiteral("`isfolder`, `parent`, `id`, %1, `name_short`, `comment`, ")
                      : QStringLiteral("`isfolder`, `parent`, %1, `name_short`, `comment`, "))
                 .arg(sql::QuoteName(FolderNameField(table)));
    for (const QString& c : textColumns) lines << sql::QuoteName(c) + QStringLiteral(", ");
    for (const QString& c : uniqueColumns) lines << sql::QuoteName(c) + QStringLiteral(", ");
    lines << QStringLiteral("`date_ins`, `author`) ") << QStringLiteral(" VALUES (") << QStringLiteral("1")
          << QStringLiteral(",:parent");
    if (hasCode) lines << QStringLiteral(",:code");
    lines << QStringLiteral(",:name") << QStringLiteral(",:nameshort") << QStringLiteral(",:comment");
    for (qsizetype i = 0; i < textColumns.size(); ++i) lines << QStringLiteral(",''");
    // The same placeholder name is repeated for each unique column, so SaveFolder binds a single
    // value for them all.
    for (qsizetype i = 0; i < uniqueColumns.size(); ++i) lines << QStringLiteral(",:uniquecode");
    lines << QStringLiteral(",:now") << QStringLiteral(",:author") << QStringLiteral(" )");
    return lines;
}

// Walks upward from the target. With parents 7 -> 5 -> 3 -> 0, target 7 and folder 3, it visits 7,
// 5 and 3 and returns true; for folder 9 it runs on to 0 and returns false. A target of 0 fails
// the loop condition at once, so the top level counts as inside no folder.
bool IsInsideFolder(qint64 target, qint64 folder, const std::function<qint64(qint64)>& parentOf) {
    QSet<qint64> seen;
    for (qint64 at = target; at != 0 && !seen.contains(at); at = parentOf(at)) {
        if (at == folder) return true;
        seen.insert(at);
    }
    return false;
}

// The table name is kept in lower case because later code compares it directly with "users".
TFolderData::TFolderData(TDbSession& dm, const QString& table)
    : dm_(dm), table_(LowerText(table)), nameField_(FolderNameField(table)) {}

// The maximum runs over elements as well as folders, since both take their ids from the same
// column. The number is read, not reserved.
qint64 TFolderData::NextId() {
    auto ds = dm_.OpenRead({QStringLiteral("SELECT MAX(`id`) AS `id` from %1").arg(sql::QuoteName(table_))});
    return ds->AsInteger(QStringLiteral("id")) + 1;
}

// Also serves tables that lack some of the folder columns, which a move can meet: naming a missing
// column would make the select fail, so such a table is read with "select *" and the absent fields
// come back as empty text or 0.
bool TFolderData::ReadRow(qint64 id, TFolderRow& row) {
    const bool full = MissingFolderColumn().isEmpty();
    auto ds = dm_.OpenRead(
        {full ? QStringLiteral("select `id`, %1, `name_short`, `comment`, `isfolder`, `parent` from %2")
                    .arg(sql::QuoteName(nameField_), sql::QuoteName(table_))
              : QStringLiteral("select * from %1").arg(sql::QuoteName(table_)),
         QStringLiteral("where `id`=:id")},
        {{QStringLiteral("id"), id}});
    // Returns before the output is touched, so the caller's row keeps what it held when the id is
    // not found.
    if (ds->IsEmpty()) return false;
    const auto text = [&](const char* field) {
        return ds->HasField(QLatin1String(field)) ? ds->AsString(QLatin1String(field)) : QString();
    };
    row.Id = ds->AsInteger(QStringLiteral("id"));
    row.Name = ds->HasField(nameField_) ? ds->AsString(nameField_) : QString();
    row.NameShort = text("name_short");
    row.Comment = text("comment");
    row.IsFolder = ds->HasField(QStringLiteral("isfolder")) ? static_cast<int>(ds->AsInteger(QStringLiteral("isfolder"))) : 0;
    row.Parent = ds->HasField(QStringLiteral("parent")) ? ds->AsInteger(QStringLiteral("parent")) : 0;
    return true;
}

// Reads the column list from the catalog on each call and tests the wanted names in a fixed order,
// so a table without `name_short` and `comment` reports "name_short". The wanted names are lower
// case already; the catalog's are lowered for the comparison.
QString TFolderData::MissingFolderColumn() {
    TArrStrucSQL columns;
    TTableCatalog(dm_).ColumnsToArray(columns, table_, false);
    for (const QString& wanted : {QStringLiteral("isfolder"), nameField_, QStringLiteral("name_short"),
                                  QStringLiteral("comment")}) {
        bool found = false;
        for (const TStrucSQL& c : columns)
            if (LowerText(c.Field) == wanted) found = true;
        if (!found) return wanted;
    }
    return QString();
}

QString TFolderData::TextsRefusal(const TSave& save, FolderText& which) {
    // Reset first, so that a field left over from an earlier check cannot be taken for this one's.
    which = FolderText::None;
    TArrStrucSQL columns;
    TTableCatalog(dm_).ColumnsToArray(columns, table_, false);
    // The widths are this table's own: the folder tables' columns differ.
    const auto width = [&columns](const char* column) {
        for (const TStrucSQL& c : columns)
            if (LowerText(c.Field) == QLatin1String(column)) return c.Len;
        return 0;  // a column the table lacks holds nothing to refuse
    };
    // Each entry ties a field to its label, its text and its column width. The folder's name is
    // not among them, so its length is not checked here.
    return FirstTextRefusal<FolderText>(
        {{FolderText::NameShort, dm_.Shell().GetLangItem(QStringLiteral("NameShort")), save.NameShort, width("name_short")},
         {FolderText::Comment, dm_.Shell().GetLangItem(QStringLiteral("Comment")), save.Comment, width("comment")}},
        which);
}

// Every mode except Edit takes the insert path, so a copy becomes a new row. Time and user are
// fetched before the transaction starts, and savedId is filled inside it through the captured
// reference.
ModelResult<qint64> TFolderData::SaveFolder(const TSave& save) {
    sql::Connection* c = dm_.ConnectionOk();
    if (!c) return ModelResult<qint64>::AlreadyShown();
    qint64 savedId = 0;
    const QString now = tdt::ToSqlDateTime(tdt::Now());
    const int user = dm_.AuthorId();
    const bool update = save.Mode == editor::TRecordMode::Edit;
    try {
        // The folder's row and, after a change of id, its children are written in one transaction:
        // if the second statement throws, the new id is undone too and no child is left pointing
        // at an id that is gone.
        sql::RunTransaction(*c, [&](sql::Connection& conn) {
            sql::Query q(conn);
            if (update) {
                for (const QString& l : FolderUpdateLines(table_, save.HasCode)) q.Add(l);
                q.Bind(QStringLiteral("id"), save.RecordId);
            } else {
                // The catalog answers with a comma-separated list of column names. Skipping empty
                // parts matters: a table without such columns would otherwise yield one column
                // with an empty name.
                const QStringList text = TTableCatalog(dm_).TableToStruc(table_, QStringLiteral("text")).split(',', Qt::SkipEmptyParts);
                QStringList unique;
                // For `users` the list stays empty, so its unique columns get no generated value.
                if (table_ != u"users") unique = TTableCatalog(dm_).TableToStruc(table_, QStringLiteral("uni")).split(',', Qt::SkipEmptyParts);
                // Columns the statement writes anyway are not written twice.
                const QStringList own{QStringLiteral("isfolder"), QStringLiteral("parent"), QStringLiteral("id"), nameField_,
                                      QStringLiteral("name_short"), QStringLiteral("comment"), QStringLiteral("date_ins"),
                                      QStringLiteral("author")};
                // SQL rejects an INSERT that names a column twice. A column found in both lists
                // therefore stays with the text columns and is left out of the unique ones, and
                // columns the statement writes itself are dropped from both.
                QStringList textColumns, uniqueColumns;
                for (const QString& t : text)
                    if (!own.contains(t)) textColumns << t;
                for (const QString& u : unique)
                    if (!own.contains(u) && !textColumns.contains(u)) uniqueColumns << u;
                for (const QString& l : FolderInsertLines(table_, save.HasCode, textColumns, uniqueColumns)) q.Add(l);
                q.Bind(QStringLiteral("parent"), save.ParentId);
                // The placeholder is in the statement only when there are unique columns, hence
                // the condition. Code 42 gives "folder-42", which keeps the value different from
                // one folder to the next as long as the codes differ.
                if (!uniqueColumns.isEmpty()) q.BindText(QStringLiteral("uniquecode"), QStringLiteral("folder-") + save.Code);
            }
            // :code appears in the text only with HasCode, in the UPDATE and the INSERT alike, so
            // the bind follows the same flag.
            if (save.HasCode) q.BindText(QStringLiteral("code"), save.Code.trimmed());
            q.BindText(QStringLiteral("name"), save.Name)
                .BindText(QStringLiteral("nameshort"), save.NameShort)
                .BindText(QStringLiteral("comment"), save.Comment)
                .BindText(QStringLiteral("now"), now)
                .Bind(QStringLiteral("author"), user);
            q.Exec();
            if (update) {
                // Without a code the id cannot change, so the record keeps the one it was opened
                // with.
                savedId = save.HasCode ? save.Code.trimmed().toLongLong() : save.RecordId;
                // A folder whose id changed takes its rows along.
                if (save.HasCode && savedId != save.RecordId) {
                    // Folder 12 saved with code 20 turns `parent` 12 into 20 in the rows below it.
                    // There is no filter on `isfolder`, so elements move along with sub-folders.
                    sql::Query children(conn);
                    children.Add(QStringLiteral("UPDATE %1 SET `parent`=:code").arg(sql::QuoteName(table_)))
                        .Add(QStringLiteral("WHERE `parent`=:id"))
                        .Bind(QStringLiteral("code"), savedId)
                        .Bind(QStringLiteral("id"), save.RecordId);
                    children.Exec();
                }
            } else {
                // Read from the connection that ran the INSERT, before another statement runs on
                // it.
                savedId = static_cast<qint64>(conn.LastInsertId());
            }
        });
        return savedId;
    } catch (const sql::Error& e) {
        ShellServices& shell = dm_.Shell();
        // The text joins the error for the kind of write, the table's name and the server's
        // message.
        return ModelResult<qint64>::Refusal(
            QStringLiteral("EDatabaseError ") +
            shell.GetLangItem(update ? QStringLiteral("ErrCorTableEntries") : QStringLiteral("ErrAddTableEntries")) +
            QStringLiteral(" \"") + table_ + QStringLiteral(" .") + shell.GetLangItem(QStringLiteral("Error")) +
            QLatin1Char(' ') + e.Message());
    }
}

// Runs one query for the level and one more for each folder found, so a level of 10 sub-folders
// costs 11 queries.
QList<TFolderData::TFolderNode> TFolderData::SubFolders(qint64 parent) {
    QList<TFolderNode> out;
    auto ds = dm_.OpenRead({QStringLiteral("select `id`, %1, `isfolder`, `parent` from %2").arg(sql::QuoteName(nameField_), sql::QuoteName(table_)),
                            QStringLiteral("where `parent`=:parent and `isfolder`=1"),
                            QStringLiteral("order by %1").arg(sql::QuoteName(nameField_))},
                           {{QStringLiteral("parent"), parent}});
    for (ds->First(); !ds->Eof(); ds->Next()) {
        TFolderNode n;
        n.Id = ds->AsInteger(QStringLiteral("id"));
        n.Name = ds->AsString(nameField_);
        // Elements are left out of the count: a folder holding nothing but elements is reported as
        // having no children, because the tree shows folders alone.
        auto count = dm_.OpenRead({QStringLiteral("select count(*) as `ChildCount` from %1").arg(sql::QuoteName(table_)),
                                   QStringLiteral("where `parent`=:parent and `isfolder`=1")},
                                  {{QStringLiteral("parent"), n.Id}});
        n.HasChildren = count->AsInteger(QStringLiteral("ChildCount")) > 0;
        out << n;
    }
    return out;
}

// An edit checks the columns before it reads the row. When one is missing, Found stays false
// although the row may exist, so callers must look at Missing first.
ModelResult<TFolderData::TFolderStart> TFolderData::StartFolder(editor::TRecordMode mode, qint64 recordId) {
    return Attempt([&] {
        TFolderStart start;
        TFiles info;
        TTableCatalog(dm_).RetTableInfo(table_, info);
        start.CodeLength = info.LenKey;
        if (mode == editor::TRecordMode::Edit) {
            start.Missing = MissingFolderColumn();
            if (start.Missing.isEmpty()) start.Found = ReadRow(recordId, start.Row);
        } else {
            start.NextId = NextId();
        }
        return start;
    });
}

// The refused field goes straight into the result, so text and field come from the same check.
ModelResult<TFolderData::TTextsCheck> TFolderData::CheckTexts(const TSave& save) {
    return Attempt([&] {
        TTextsCheck check;
        check.Refusal = TextsRefusal(save, check.Which);
        return check;
    });
}

ModelResult<TFolderData::TMoveStart> TFolderData::StartMove(qint64 recordId) {
    return Attempt([&] {
        TMoveStart start;
        start.Found = ReadRow(recordId, start.Row);
        // Caption and tree are not needed for a row that is gone, and reading the tree can take
        // many queries.
        if (!start.Found) return start;
        start.RootCaption = TLookups(dm_).GetName(table_, QStringLiteral("name"));
        // Level by level from the top, each folder with sub-folders read once.
        QList<qint64> pending{0};
        // Works as a queue. If the top holds folders 3 and 8, and 3 holds 5, it reads level 0,
        // queues 3 but not 8, then reads level 3. The map ends with entries for 0 and 3; folders
        // without sub-folders get no entry.
        while (!pending.isEmpty()) {
            const qint64 parent = pending.takeFirst();
            // An id that turns up again is skipped, so the loop ends even when the rows lead back
            // to a folder already read.
            if (start.SubFolders.contains(parent)) continue;
            const QList<TFolderNode> level = SubFolders(parent);
            start.SubFolders.insert(parent, level);
            for (const TFolderNode& n : level)
                if (n.HasChildren) pending << n.Id;
        }
        return start;
    });
}

// Costs one query per call, so IsInsideFolder pays one for each level it climbs. The 0 for a
// missing row ends that climb as if the top had been reached.
qint64 TFolderData::ParentOf(qint64 id) {
    auto ds = dm_.OpenRead({QStringLiteral("select `parent` from %1 where `id`=:id").arg(sql::QuoteName(table_))},
                           {{QStringLiteral("id"), id}});
    return ds->IsEmpty() ? 0 : ds->AsInteger(QStringLiteral("parent"));
}

// The row is read and the target checked before anything is written. These reads have their own
// try block, so a failed read is refused in the same way as a failed write.
ModelResult<TFolderData::MoveEnd> TFolderData::MoveRow(qint64 recordId, qint64 target) {
    using R = ModelResult<MoveEnd>;
    ShellServices& shell = dm_.Shell();
    const auto failed = [&](const QString& message) {
        return R(WriteResult::Refusal(shell.GetLangItem(QStringLiteral("ErrCorTableEntries")) + QStringLiteral(" \"") +
                                      table_ + QStringLiteral("\"!!!\n\r") + shell.GetLangItem(QStringLiteral("Error")) +
                                      QLatin1Char(' ') + message),
                 MoveEnd::Failed);
    };
    const auto notAllowed = [&](const QString& key) {
        return R(WriteResult::Refusal(shell.GetLangItem(key)), MoveEnd::NotAllowed);
    };
    TFolderRow row;
    try {
        // A row deleted meanwhile leaves nothing to move: the list it came from is shown again.
        if (!ReadRow(recordId, row)) return MoveEnd::Moved;
        // An element contains no other rows, so it cannot be moved into itself or below itself;
        // just folders need the checks.
        if (row.IsFolder == 1) {
            // Has to come before the next test: IsInsideFolder is also true for the folder itself,
            // which would then get the message about sub-folders.
            if (target == recordId) return notAllowed(QStringLiteral("NotMoveFolderYourself!!!"));
            // Moving folder 4 into folder 9, whose parent is 4, is refused here. Allowing it would
            // cut both off from the top, and a walk down from 0 would no longer find them.
            if (IsInsideFolder(target, recordId, [this](qint64 id) { return ParentOf(id); }))
                return notAllowed(QStringLiteral("NotMoveFolderIntoSubfolder!!!"));
        }
    } catch (const sql::Error& e) {
        return failed(e.Message());
    }
    sql::Connection* c = dm_.ConnectionOk();
    if (!c) return R::AlreadyShown();
    const int user = dm_.AuthorId();
    try {
        // Changes the row's parent and author and nothing else. Rows inside a moved folder need no
        // update, because they refer to it by its id, which stays the same.
        sql::RunWrite(*c, [&](sql::Connection& conn) {
            sql::Query q(conn);
            q.SetSQL(QStringLiteral("UPDATE %1 SET \n`parent`=:parent\n,`author`=:author\nWHERE `Id`=:id")
                         .arg(sql::QuoteName(table_)))
                .Bind(QStringLiteral("parent"), target)
                .Bind(QStringLiteral("author"), user)
                .Bind(QStringLiteral("id"), recordId);
            q.Exec();
        });
        return MoveEnd::Moved;
    } catch (const sql::Error& e) {
        return failed(e.Message());
    }
}

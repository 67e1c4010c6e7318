/*
 * Checks index names and column lists, builds the ALTER TABLE text and runs it. CreateIndex,
 * ChangeIndex and DropIndex each hand a statement builder to BuildAndRun, which turns a builder
 * exception into a refusal and otherwise calls RunIndexChange to execute the text and reload
 * model.Indexes. NormalizedColumns is shared by the change test, the uniqueness test and the
 * statements, so all three see the same column list.
 */
#include "admin/admin_index_model.h"

#include "admin/admin_ref_model.h"
#include "database/structures.h"
#include "database/table_catalog.h"
#include "database/write_exec.h"

namespace admin {

// With "index1" and "Index3" in the list the result is "Index2". If all hundred are taken, the
// returned "Index100" fails IndexNameValid, so the user has to type another name.
QString NextIndexName(const TArrIndexTable& indexes) {
    for (int n = 1; n <= 100; ++n) {
        const QString name = QStringLiteral("Index") + QString::number(n);
        bool taken = false;
        for (const TIndexTable& ix : indexes) taken = taken || ix.KeyName.compare(name, Qt::CaseInsensitive) == 0;
        if (!taken) return name;
    }
    return QStringLiteral("Index100");
}

bool IndexNameValid(const QString& name, const TArrIndexTable& indexes) {
    if (!ddl::IsColumnName(name)) return false;
    for (const TIndexTable& ix : indexes)
        if (ix.KeyName.compare(name, Qt::CaseInsensitive) == 0) return false;
    return true;
}

// " Code , Name" becomes "Code,Name". Letter case and empty items are kept.
QString NormalizedColumns(const QString& columns) {
    QStringList items = columns.split(QLatin1Char(','));
    for (QString& item : items) item = item.trimmed();
    return items.join(QLatin1Char(','));
}

bool IndexColumnsValid(const QString& columns, const TArrStrucDb& fields, const QList<int>& order) {
    if (columns.trimmed().isEmpty()) return false;
    for (const QString& item : columns.split(QLatin1Char(','))) {
        const QString name = item.trimmed();
        bool found = false;
        // The order list holds positions in fields, so only fields it refers to can match, and
        // those marked "delete" are passed over.
        for (int position : order) {
            const TStrucDb& f = fields[size_t(position)];
            found = found || (f.Mark != QLatin1String("delete") && f.Name.compare(name, Qt::CaseInsensitive) == 0);
        }
        if (!found || !ddl::IsColumnName(name)) return false;
    }
    return true;
}

bool NewIndexUnique(const QString& columns) { return NormalizedColumns(columns).toLower() == QLatin1String("code"); }

bool IndexOkEnabled(bool isNew, const QString& name, const QString& columns, const TIndexTable* edited,
                    const TArrIndexTable& indexes, const TArrStrucDb& fields, const QList<int>& order) {
    if (!IndexColumnsValid(columns, fields, order)) return false;
    if (isNew) return IndexNameValid(name.trimmed(), indexes);
    // The comparison is case-sensitive: against a stored "a,b", typing "a, b" is no change but
    // "A,b" is one. A null edited index gives false.
    return edited && NormalizedColumns(columns) != edited->Columns;
}

QString CreateIndexStatement(const QString& table, const QString& name, const QString& columns) {
    return ddl::AlterTable(table, {ddl::AddIndex(name.trimmed(), NormalizedColumns(columns), NewIndexUnique(columns))});
}

QString ChangeIndexStatement(const QString& table, const TIndexTable& index, const QString& columns) {
    // The drop comes first because the add reuses the same name. Uniqueness is taken from the
    // index and not worked out from the new columns.
    return ddl::AlterTable(table, {ddl::DropIndex(index.KeyName), ddl::AddIndex(index.KeyName, NormalizedColumns(columns), index.Unique)});
}

QString DropIndexStatement(const QString& table, const QString& name) {
    return ddl::AlterTable(table, {ddl::DropIndex(name)});
}

void LoadIndexes(TDbSession& dm, const QString& table, TArrIndexTable& indexes) {
    TTableCatalog(dm).TableIndexes(table, indexes);
    for (TIndexTable& ix : indexes) ix.System = IsSystemIndex(ix);
}

WriteResult RunIndexChange(TDbSession& dm, TAdminRefModel& model, const QString& statement) {
    const WriteResult r = ExecWrite(dm, {statement}, {});
    if (!r.Ok()) return r;
    try {
        LoadIndexes(dm, model.Alias, model.Indexes);
    } catch (const sql::Error& e) {
        // The statement has already run at this point; the refusal reports only that the list
        // could not be read again.
        return WriteResult::Refusal(e.Message());
    }
    return r;
}

namespace {

// The statement of Build run on the model's table; a name the builder refuses is the name field's refusal.
template <class Build>
ModelResult<bool> BuildAndRun(TDbSession& dm, TAdminRefModel& model, Build build) {
    QString statement;
    try {
        statement = build();
    } catch (const sql::Error&) {
        // The detail true tells the page to point at the name field.
        return {WriteResult::Refusal(kInvalidIndexName), true};
    }
    const WriteResult r = RunIndexChange(dm, model, statement);
    if (!r.Ok()) return {r, false};
    // This false is the success result: the bool is only the name-field detail, so callers must
    // test Ok() and not the value.
    return false;
}

}  // namespace

ModelResult<bool> CreateIndex(TDbSession& dm, TAdminRefModel& model, const QString& name, const QString& columns) {
    return BuildAndRun(dm, model, [&] { return CreateIndexStatement(model.Alias, name, columns); });
}

ModelResult<bool> ChangeIndex(TDbSession& dm, TAdminRefModel& model, const TIndexTable& index, const QString& columns) {
    // The index may be an element of model.Indexes. That works because the statement text is
    // complete before the reload replaces the list.
    return BuildAndRun(dm, model, [&] { return ChangeIndexStatement(model.Alias, index, columns); });
}

ModelResult<bool> DropIndex(TDbSession& dm, TAdminRefModel& model, const QString& name) {
    return BuildAndRun(dm, model, [&] { return DropIndexStatement(model.Alias, name); });
}

}  // namespace admin

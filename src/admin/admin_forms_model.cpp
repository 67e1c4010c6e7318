/*
 * Reads, adds and deletes the form rows of a table, with the kind choosing between `forme` and
 * `forml`. InsertTableFormRow does every insert on a connection it is given, while
 * InsertTableForm, AddDefaultForms and NewListView wrap it in a transaction and turn a refusal
 * into the common message. DeleteForm goes through CheckDeleteForm before it writes.
 * TTableFormList keeps the last list read and serves it to a view through its rows model.
 */
#include "admin/admin_forms_model.h"

#include "admin/admin_write.h"
#include "database/db_session.h"
#include "database/write_exec.h"
#include "common/captions.h"
#include "common/form_desc.h"
#include "common/lang.h"
#include "common/shell_services.h"

namespace admin {

namespace {

// A table name cannot be bound as a parameter. It is put into the SQL text directly, which works
// because the result is one of two fixed literals.
QString TableOf(TFormKind kind) { return kind == TFormKind::Edit ? QStringLiteral("forme") : QStringLiteral("forml"); }
const QString kCrLf = QStringLiteral("\r\n");

}  // namespace

// "main - Default" has its first blank at index 4 and gives "main". An entry without a blank gives
// an empty alias, which CheckDeleteForm refuses.
QString FormAliasOfEntry(const QString& entry) {
    const int blank = entry.indexOf(QLatin1Char(' '));
    return blank < 0 ? QString() : entry.left(blank).trimmed();
}

QString DefaultEditFormText() {
    QStringList lines;
    DefaultDialogDescription(lines);
    return lines.join(kCrLf);
}

ModelResult<QList<TTableForm>> ReadTableForms(TDbSession& dm, TFormKind kind, const QString& table) {
    return Attempt([&] {
        QList<TTableForm> forms;
        auto ds = dm.OpenRead({QStringLiteral("select `file`,`alias`,`name` from `") + TableOf(kind) + u'`',
                               QStringLiteral("where `file`=:table order by `id`")},
                              {{QStringLiteral("table"), table}});
        for (ds->First(); !ds->Eof(); ds->Next())
            forms << TTableForm{ds->AsString(QStringLiteral("alias")), ds->AsString(QStringLiteral("name"))};
        return forms;
    });
}

// Neither commits nor catches anything: the caller owns the transaction, and an error leaves
// through the caller's body. For an edit form the source, document and own columns have no effect.
void InsertTableFormRow(sql::Connection& c, int author, TFormKind kind, const QString& table, const QString& alias,
                        const QString& name, const QString& source, bool document, const TArrInfoGrid& ownColumns) {
    sql::Query q(c);
    if (kind == TFormKind::Edit) {
        q.Add(QStringLiteral("insert into `forme` (`file`, `alias`, `name`, `caption`, `formula`, `forms`, `date_ins`, `author`)"))
            .Add(QStringLiteral(" VALUES (:table,:alias,:name,'form','',:forms,:now,:author )"))
            .BindText(QStringLiteral("forms"), DefaultEditFormText());
    } else {
        TListFormTexts t = DefaultListFormTexts(document);
        if (!ownColumns.isEmpty()) t.List += QStringLiteral("\r\n") + GridColumnsToText(ownColumns).join(QStringLiteral("\r\n"));
        // A source view replaces all five default texts, including any own columns just appended.
        // If the table has no view of that alias, the defaults stay.
        if (!source.isEmpty()) {
            sql::Query s(c);
            s.Add(QStringLiteral("select `buttons`, `list`, `sort`, `colors`, `properties` from `forml`"))
                .Add(QStringLiteral("where `file`=:table and `alias`=:source"))
                .BindText(QStringLiteral("table"), table)
                .BindText(QStringLiteral("source"), source);
            auto ds = s.Open();
            // The columns are read by name, so their order in the select does not matter. The
            // order of the values here does: it has to match the members of TListFormTexts, which
            // is list, buttons, colors, sort, properties.
            if (!ds->IsEmpty())
                t = TListFormTexts{ds->AsString(QStringLiteral("list")), ds->AsString(QStringLiteral("buttons")),
                                   ds->AsString(QStringLiteral("colors")), ds->AsString(QStringLiteral("sort")),
                                   ds->AsString(QStringLiteral("properties"))};
        }
        q.Add(QStringLiteral("insert into `forml` (`file`, `alias`, `name`, `caption`, "))
            .Add(QStringLiteral("`buttons`, `list`, `sort`, `colors`, `properties`, `date_ins`, `author`) "))
            .Add(QStringLiteral(" VALUES (:table,:alias,:name,'form',:buttons,:list,:sort,:colors,:properties,:now,:author )"))
            .BindText(QStringLiteral("buttons"), t.Buttons)
            .BindText(QStringLiteral("list"), t.List)
            .BindText(QStringLiteral("sort"), t.Sort)
            .BindText(QStringLiteral("colors"), t.Colors)
            .BindText(QStringLiteral("properties"), t.Properties);
    }
    // Both statements contain these five parameters, so they are bound once after the branches. A
    // new branch must use the same names.
    q.BindText(QStringLiteral("table"), table)
        .BindText(QStringLiteral("alias"), alias)
        .BindText(QStringLiteral("name"), name)
        .BindText(QStringLiteral("now"), NowText())
        .Bind(QStringLiteral("author"), author);
    q.Exec();
}

namespace {

QString AddFailed(const QString& server) {
    return Lang("ErrAddTableEntries") + QStringLiteral(" \"FormE\"!!!\n\r") + CapError + u' ' + server;
}
// A failed add: refused with AddFailed, or shown already when there was no connection.
WriteResult AddFailed(const WriteResult& written) {
    return written.Refused() ? WriteResult::Refusal(AddFailed(written.Message)) : written;
}

}  // namespace

ModelResult<void> InsertTableForm(TDbSession& dm, TFormKind kind, const QString& table, const QString& alias,
                                  const QString& name, const QString& source, bool document) {
    const WriteResult written = ExecTransaction(
        dm, [&](sql::Connection& c) { InsertTableFormRow(c, dm.AuthorId(), kind, table, alias, name, source, document); });
    // Success passes through AddFailed unchanged, because only a refusal gets the longer text.
    return AddFailed(written);
}

ModelResult<void> AddDefaultForms(TDbSession& dm, const QString& table, bool document, bool& addedEdit, bool& addedList) {
    bool edit = false, list = false;
    const WriteResult written = ExecTransaction(
        dm,
        [&](sql::Connection& c) {
            // Cleared inside the body, so that the flags describe the latest run if the body is
            // run more than once.
            edit = list = false;
            for (TFormKind kind : {TFormKind::Edit, TFormKind::List}) {
                sql::Query has(c);
                // The locking read belongs to the same transaction as the insert that depends on
                // its count.
                has.Add(QStringLiteral("select count(*) from `") + TableOf(kind) + QStringLiteral("` where `file`=:table for update"))
                    .BindText(QStringLiteral("table"), table);
                // Any form of this kind is enough, whatever its alias: a table whose only list
                // view is "users-5" gets no "main" view.
                if (has.Open()->AsInteger(0) > 0) continue;
                InsertTableFormRow(c, dm.AuthorId(), kind, table, QStringLiteral("main"), Lang("Default"), {}, document);
                (kind == TFormKind::Edit ? edit : list) = true;
            }
        });
    // The caller's flags are written only after the transaction has succeeded; on a failure they
    // keep their old values.
    if (!written.Ok()) return AddFailed(written);
    addedEdit = edit;
    addedList = list;
    return {};
}

ModelResult<QString> NewListView(TDbSession& dm, const QString& table, const QString& source, bool document) {
    QString made;
    const WriteResult written = ExecTransaction(
        dm,
        [&](sql::Connection& c) {
            sql::Query maxId(c);
            // The maximum is taken over the views of all tables, not just this one; coalesce turns
            // the null of an empty `forml` into 0, so the first number tried is 1.
            maxId.Add(QStringLiteral("select coalesce(max(`id`), 0) from `forml` for update"));
            qint64 n = maxId.Open()->AsInteger(0) + 1;
            // The highest id does not rule out that the alias is already in use in this table.
            // With a highest id of 41, "users-42" is tried first, and "users-43" if the table
            // already has that one.
            for (;; ++n) {
                sql::Query taken(c);
                taken.Add(QStringLiteral("select count(*) from `forml` where `file`=:table and `alias`=:alias"))
                    .BindText(QStringLiteral("table"), table)
                    .BindText(QStringLiteral("alias"), QStringLiteral("users-") + QString::number(n));
                if (taken.Open()->AsInteger(0) == 0) break;
            }
            made = QStringLiteral("users-") + QString::number(n);
            InsertTableFormRow(c, dm.AuthorId(), TFormKind::List, table, made, Lang("New"), source, document);
        });
    if (!written.Ok()) return AddFailed(written);
    return made;
}

// Refuses an empty alias and "main" in any letter case before asking the server. On success the
// value is the question to show; nothing is deleted here.
ModelResult<QString> CheckDeleteForm(TDbSession& dm, TFormKind kind, const QString& table, const QString& alias) {
    if (alias.isEmpty() || alias.compare(QLatin1String("main"), Qt::CaseInsensitive) == 0)
        return ModelResult<QString>::Refusal(Lang("CanNotDelete"));
    try {
        // The quotes belong to the pattern, so "users-1" is not found inside "users-12". Only the
        // alias is searched for, so a mention that belongs to another table's form also counts.
        const QString pattern = QStringLiteral("%\"") + alias + QStringLiteral("\"%");
        auto menus = dm.OpenRead({QStringLiteral("select count(*) from `interface` where `menu` like :p or `panel` like :p")},
                                 {{QStringLiteral("p"), pattern}});
        auto rights = dm.OpenRead({QStringLiteral("select count(*) from `access` where `info` like :p")},
                                  {{QStringLiteral("p"), pattern}});
        if (menus->AsInteger(0) > 0 || rights->AsInteger(0) > 0) return ModelResult<QString>::Refusal(Lang("CanNotDelete"));
    } catch (const sql::Error& e) {
        // If the menus or rights cannot be read, the delete is refused, since it is then unknown
        // whether the form is in use.
        return ModelResult<QString>::Refusal(e.Message());
    }
    Q_UNUSED(kind);
    return QString(CapDelete + QStringLiteral(" \"") + table + QStringLiteral(" - ") + alias + QStringLiteral("\"?"));
}

WriteResult DeleteForm(TDbSession& dm, TFormKind kind, const QString& table, const QString& alias) {
    // The check is repeated because the menus or rights may have changed since the question was
    // shown, and a caller may not have asked at all. Only its status is passed on.
    if (const ModelResult<QString> check = CheckDeleteForm(dm, kind, table, alias); !check.Ok()) return check.Status();
    return ExecTransaction(
        dm,
        [&](sql::Connection& c) {
            sql::Query q(c);
            q.Add(QStringLiteral("delete from `") + TableOf(kind) + QStringLiteral("` where `file`=:table and `alias`=:alias"))
                .BindText(QStringLiteral("table"), table)
                .BindText(QStringLiteral("alias"), alias);
            // The number of deleted rows is not examined, so an alias that has no row also ends in
            // success.
            q.Exec();
        });
}

// The callbacks hold `this` and read `forms_` on each call, so the rows model keeps no copy of the
// entries. They would point to the wrong object after a copy, hence the deleted copy operations.
TTableFormList::TTableFormList()
    : rows_({QString()}, [this] { return Count(); },
            [this](int row, int, int role) { return role == Qt::DisplayRole ? QVariant(forms_.at(row).Entry()) : QVariant(); }) {}

ModelResult<void> TTableFormList::Read(TDbSession& dm, TFormKind kind, const QString& table) {
    ModelResult<QList<TTableForm>> read = ReadTableForms(dm, kind, table);
    // The list is replaced first and the rows model reset afterwards, because its callbacks read
    // `forms_` directly. This happens on a refusal too, so the forms of the previously read table
    // do not stay on show.
    forms_ = std::move(read.Value());
    rows_.Reset();
    return read.Status();
}

void TTableFormList::Clear() {
    forms_.clear();
    rows_.Reset();
}

// Compares the whole entry, alias and name, with regard to case: "main" alone does not find "main
// - Default". Of equal entries the first one is returned.
int TTableFormList::RowOfEntry(const QString& entry) const {
    for (int r = 0; r < forms_.size(); ++r)
        if (forms_[r].Entry() == entry) return r;
    return -1;
}

}  // namespace admin

/*
 * Serves the administration lists of the `files` registry, one dataset and sort order per tab, and
 * decides which rows may be edited or deleted. Open fills the tabs through Reopen and SortBy, and
 * the row lookups then read the kept datasets without querying again. Deleting takes two steps:
 * CheckDelete returns either a refusal or the question to confirm, and Delete repeats that check
 * before it drops the table and removes the rows that describe it. The helpers that search for
 * uses of a table select broadly with LIKE, then settle each hit in code by an exact comparison.
 */
#include "admin/admin_db_model.h"

#include "admin/admin_write.h"
#include "common/captions.h"
#include "common/interface_items.h"
#include "common/lang.h"
#include "common/proptext.h"
#include "common/shell_services.h"
#include "database/db_session.h"
#include "database/product_info.h"
#include "database/structures.h"
#include "database/table_catalog.h"
#include "database/model_result.h"
#include "database/write_exec.h"
#include "shell/window_names.h"

#include <QRegularExpression>

#include <vector>

namespace admin {

namespace {

// The built-in tables besides RequiredTables: the users, rights and code lists of the fresh base.
const QStringList& BuiltInExtra() {
    // Keep these names in lower case: IsBuiltInTable lower-cases the alias and looks it up
    // case-sensitively. A name taken out of here and absent from RequiredTables becomes deletable
    // through CanDelete.
    static const QStringList kNames = {"users",  "priv",     "law_priv", "setup", "docums", "place",    "citizen",
                                       "pol",    "pr_ub",    "prper",    "katd",  "kin",    "married",  "vids",
                                       "mode_reg", "docflat", "archive", "servpay", "cash", "leave",    "streets"};
    return kNames;
}

}  // namespace

// The result is compared with the lower-cased `type` column in AdminFilesQuery and Delete, so it
// has to stay lower case. A tab number without a case of its own counts as a reference.
QString AdminTabType(int tab) {
    switch (tab) {
    case kTabEnums: return QStringLiteral("list");
    case kTabDocuments: return QStringLiteral("doc");
    case kTabRegisters: return QStringLiteral("reg");
    default: return QStringLiteral("ref");
    }
}

// The left join keeps registry rows whose author has no matching user; their `username` is then
// null.
QStringList AdminFilesQuery(int tab, const QString& field, bool descending) {
    QStringList lines{QStringLiteral("select `files`.*, `users`.`username` from `files`"),
                      QStringLiteral("left join `users` on (`files`.`author` = `users`.`id`) "),
                      QStringLiteral("where lower(`files`.`type`)=\"") + AdminTabType(tab) + QStringLiteral("\"")};
    // The registry row of `listings`, the table that holds the values of the enumerations, is kept
    // out of the reference tab.
    if (tab == kTabReference) lines << QStringLiteral("and lower(`files`.`alias`)<>\"listings\"");
    // The field is mapped to one of two fixed column names and never put into the SQL itself.
    // Anything but "name", in whatever letter case, sorts by alias.
    const QString column = field.compare(QLatin1String("name"), Qt::CaseInsensitive) == 0 ? QStringLiteral("name")
                                                                                          : QStringLiteral("alias");
    lines << QStringLiteral("order by `files`.`") + column + (descending ? QStringLiteral("` DESC") : QStringLiteral("` ASC"));
    return lines;
}

bool IsBuiltInTable(const QString& alias) {
    const QString a = alias.trimmed().toLower();
    return RequiredTables().contains(a) || BuiltInExtra().contains(a);
}

// Looks for a ref="alias" pair in the structure text, with optional quotes around ref and spaces
// around the equals sign. For the alias "streets", ref = "Streets" matches, while xref="streets"
// fails on the letter before ref and ref="streets2" fails on the closing quote. The alias is
// escaped, so its characters are matched literally.
bool StructureRefersTo(const QString& structure, const QString& alias) {
    if (alias.isEmpty()) return false;
    const QRegularExpression re(QStringLiteral("(^|[^A-Za-z_])\"?ref\"?\\s*=\\s*\"") +
                                    QRegularExpression::escape(alias) + QStringLiteral("\""),
                                QRegularExpression::CaseInsensitiveOption);
    return re.match(structure).hasMatch();
}

// Collects typed characters into a search prefix. The wait is counted from the first character,
// not from the latest one: with waitMs 1000, "a" at 0 and "b" at 600 give "ab", but "c" at 1100
// starts over as "c".
QString TTypingSearch::Key(QChar ch, qint64 nowMs, qint64 waitMs) {
    // A space gives no search text but leaves the collected prefix as it is, unlike the
    // punctuation below, which clears it.
    if (ch.isSpace() || ch.isNull()) return {};
    if (!ch.isLetterOrNumber()) {
        Text.clear();
        return {};
    }
    if (!Text.isEmpty() && nowMs - Start > waitMs) Text.clear();
    if (Text.isEmpty()) Start = nowMs;
    Text += ch;
    return Text;
}

qint64 TypingWaitMs(TDbSession& dm) {
    return dm.Shell().TypeAheadPauseMs();
}

// ---- rows

ModelResult<void> TAdminDbModel::Open(TDbSession& dm) {
    // A tab that fails does not stop the others from loading; the first failure is the one
    // reported.
    ModelResult<void> first;
    for (int tab = 0; tab < kTabCount; ++tab) {
        tabs_[tab].Field = QStringLiteral("alias");
        tabs_[tab].Descending = false;
        if (ModelResult<void> opened = Reopen(dm, tab); !opened.Ok() && first.Ok()) first = opened;
    }
    return first;
}

ModelResult<void> TAdminDbModel::Reopen(TDbSession& dm, int tab) {
    return SortBy(dm, tab, tabs_[tab].Field, tabs_[tab].Descending).Status();
}

// The returned dataset belongs to the tab, so the pointer is good only until the next successful
// SortBy or Reopen of that tab.
ModelResult<sql::Dataset*> TAdminDbModel::SortBy(TDbSession& dm, int tab, const QString& field, bool descending) {
    const ModelResult<void> read = Attempt([&] {
        auto rows = dm.OpenRead(AdminFilesQuery(tab, field, descending));
        rows->First();
        // The old rows are replaced only after the new query has opened. On failure the tab keeps
        // its previous rows, field and direction, so these still agree with each other.
        tabs_[tab].Rows = std::move(rows);
    });
    if (!read.Ok()) return read.Status();
    // Stores the column really sorted by, using the same rule as AdminFilesQuery, because Locate
    // searches in this field. Reopen passes this very field in by reference; the comparison is
    // finished before the assignment changes it.
    tabs_[tab].Field = field.compare(QLatin1String("name"), Qt::CaseInsensitive) == 0 ? QStringLiteral("name")
                                                                                       : QStringLiteral("alias");
    tabs_[tab].Descending = descending;
    return tabs_[tab].Rows.get();
}

// Gives an empty alias for a tab without rows loaded or a row out of range, such as -1 for no
// selection.
QString TAdminDbModel::AliasAt(int tab, int row) const {
    const sql::Dataset* ds = Rows(tab);
    if (!ds || row < 0 || row >= ds->RecordCount()) return {};
    return ds->AsStringAt(row, ds->FieldIndex(QStringLiteral("alias")));
}

// Returns 0 where AliasAt would return an empty string.
int TAdminDbModel::IdAt(int tab, int row) const {
    const sql::Dataset* ds = Rows(tab);
    if (!ds || row < 0 || row >= ds->RecordCount()) return 0;
    return int(ds->AsIntegerAt(row, ds->FieldIndex(QStringLiteral("id"))));
}

// Scans from the top for the first row whose sorted column begins with the text, ignoring case.
// With the rows cash, citizen, city, the text "ci" gives 1 and "cit" also gives 1. Returns -1 for
// empty text or no match.
int TAdminDbModel::Locate(int tab, const QString& text) const {
    const sql::Dataset* ds = Rows(tab);
    if (!ds || text.isEmpty()) return -1;
    const int field = ds->FieldIndex(tabs_[tab].Field);
    for (int row = 0; row < ds->RecordCount(); ++row)
        if (ds->AsStringAt(row, field).startsWith(text, Qt::CaseInsensitive)) return row;
    return -1;
}

// ---- commands

bool TAdminDbModel::CanNew(int tab, const QString& alias) { return tab != kTabRegisters && CanEdit(alias); }

// CanNew relies on this too, so standing on `users` or `setup` also disables creating. An empty
// alias passes, which lets a new row be made in an empty list.
bool TAdminDbModel::CanEdit(const QString& alias) {
    const QString a = alias.toLower();
    return a != u"users" && a != u"setup";
}

// The empty alias needs its own test, since it is not a built-in name and would otherwise pass.
bool TAdminDbModel::CanDelete(const QString& alias) { return !alias.isEmpty() && !IsBuiltInTable(alias); }

// Only describes the window to open: its name and arguments, or an error text with neither of them
// filled in.
TAdminDbModel::TOpen TAdminDbModel::EditorFor(TDbSession& dm, int tab, editor::TRecordMode mode, const QString& alias,
                                              int id) {
    TOpen out;
    const bool isNew = mode == editor::TRecordMode::New;
    // A new record starts without the alias and id of the row the cursor happens to stand on.
    const QString a = isNew ? QString() : alias;
    const int i = isNew ? 0 : id;
    // Enumerations have no table of their own, so they leave before the table check and are passed
    // by alias alone, without a kind or id.
    if (tab == kTabEnums) {
        out.Window = QLatin1String(winname::kAdminEnum);
        out.Args = {{QStringLiteral("Alias"), a}, {QStringLiteral("Mode"), editor::LetterOf(mode)}};
        return out;
    }
    // An existing row can be opened only when its table is found; a new one has no table yet, so
    // the check is skipped.
    if (!isNew && !TTableCatalog(dm).IsTable(alias)) {
        out.Error = CapTable + u' ' + Quoted(alias) + u' ' + CapNotFound + QStringLiteral("!!!");
        return out;
    }
    out.Window = QLatin1String(winname::kAdminRef);
    out.Args = {{QStringLiteral("Kind"), AdminTabType(tab)}, {QStringLiteral("Alias"), a}, {QStringLiteral("Id"), i},
                {QStringLiteral("Mode"), editor::LetterOf(mode)}};
    return out;
}

// ---- delete

namespace {

// The alias of a registry row whose structure refers to the alias; empty for none.
QString ReferringTable(TDbSession& dm, const QString& alias) {
    // LIKE is only a first sieve: it also hits longer names, and an underscore in the alias, as in
    // mode_reg, matches any character. StructureRefersTo decides. The table's own row is left out,
    // so a reference to itself does not block its deletion.
    auto ds = dm.OpenRead({QStringLiteral("select `alias`, `structure` from `files`"),
                           QStringLiteral("where `structure` like :pattern and lower(`alias`)<>:alias")},
                          {{QStringLiteral("pattern"), QStringLiteral("%") + alias + QStringLiteral("%")},
                           {QStringLiteral("alias"), alias.toLower()}});
    for (ds->First(); !ds->Eof(); ds->Next())
        if (StructureRefersTo(ds->AsString(QStringLiteral("structure")), alias)) return ds->AsString(QStringLiteral("alias"));
    // A reference can also stand in the `ref` column of the registry row instead of in the
    // structure text.
    auto refs = dm.OpenRead({QStringLiteral("select `alias` from `files` where lower(`ref`)=:alias and lower(`alias`)<>:alias")},
                            {{QStringLiteral("alias"), alias.toLower()}});
    return refs->IsEmpty() ? QString() : refs->AsString(0);
}

// The rights sets whose entries name the table, as (id, entries without them).
struct TRightsWithout {
    int Id = 0;
    QString Name;
    // May be empty when each entry of the set named the table.
    TArrAccess Kept;
};
std::vector<TRightsWithout> RightsNaming(TDbSession& dm, const QString& alias) {
    std::vector<TRightsWithout> out;
    auto ds = dm.OpenRead({QStringLiteral("select `id`, `name`, `info` from `access` where `info` like :pattern order by `id`")},
                          {{QStringLiteral("pattern"), QStringLiteral("%") + alias + QStringLiteral("%")}});
    for (ds->First(); !ds->Eof(); ds->Next()) {
        TArrAccess entries;
        ReadAccessList(SplitPropLines(ds->AsString(QStringLiteral("info"))), entries);
        TRightsWithout r{static_cast<int>(ds->AsInteger(QStringLiteral("id"))), ds->AsString(QStringLiteral("name")), {}};
        for (const TAccess& a : entries)
            if (a.Table.compare(alias, Qt::CaseInsensitive) != 0) r.Kept << a;
        // A set is returned only if it loses something. With 5 entries of which 1 names the table,
        // 4 are kept and the set is listed; if LIKE hit only a longer name, all 5 are kept and it
        // is skipped.
        if (r.Kept.size() != entries.size()) out.push_back(r);
    }
    return out;
}

}  // namespace

// Does not catch database errors itself; CheckDelete calls it inside its try block.
TTableUsers TAdminDbModel::UsersOf(TDbSession& dm, const QString& alias) {
    TTableUsers u;
    auto sets = dm.OpenRead({QStringLiteral("select `name`, `menu`, `panel` from `interface` where `menu` like :pattern "
                                            "or `panel` like :pattern order by `id`")},
                            {{QStringLiteral("pattern"), QStringLiteral("%") + alias + QStringLiteral("%")}});
    for (sets->First(); !sets->Eof(); sets->Next()) {
        for (const char* column : {"menu", "panel"}) {
            TArrMyInterface items;
            ReadInterfaceList(SplitPropLines(sets->AsString(QLatin1String(column))), items);
            for (const TMyInterface& item : items) {
                // The pattern may have matched a caption or part of another name, so the item's
                // object must equal the alias apart from case.
                if (item.Object.compare(alias, Qt::CaseInsensitive) != 0) continue;
                // The caption as the menu shows it: its own, else its language key's, else its name.
                QString caption = item.Caption;
                if (caption.isEmpty() && !item.Item.isEmpty()) caption = Lang(item.Item);
                if (caption.isEmpty()) caption = item.Name;
                u.MenuItems << Quoted(caption) + QStringLiteral(" (") + sets->AsString(QStringLiteral("name")) + u')';
            }
        }
    }
    // These two queries use the same condition as the deletes from `forml` and `forme` in Delete,
    // so the question names just what will go. Change them together.
    auto views = dm.OpenRead({QStringLiteral("select `alias` from `forml` where lower(`file`)=:alias order by `alias`")},
                             {{QStringLiteral("alias"), alias.toLower()}});
    for (views->First(); !views->Eof(); views->Next()) u.ListViews << views->AsString(0);
    auto forms = dm.OpenRead({QStringLiteral("select `alias` from `forme` where lower(`file`)=:alias order by `alias`")},
                             {{QStringLiteral("alias"), alias.toLower()}});
    for (forms->First(); !forms->Eof(); forms->Next()) u.Forms << forms->AsString(0);
    for (const TRightsWithout& r : RightsNaming(dm, alias)) u.RightsSets << Quoted(r.Name);
    return u;
}

// Returns an empty string when nothing uses the table, and CheckDelete then leaves the question at
// one line.
QString TableUsersText(const TTableUsers& u) {
    QStringList parts;
    if (!u.MenuItems.isEmpty()) parts << QStringLiteral("пункты меню: ") + u.MenuItems.join(QStringLiteral(", "));
    if (!u.ListViews.isEmpty()) parts << QStringLiteral("списки: ") + u.ListViews.join(QStringLiteral(", "));
    if (!u.Forms.isEmpty()) parts << QStringLiteral("формы: ") + u.Forms.join(QStringLiteral(", "));
    if (!u.RightsSets.isEmpty()) parts << QStringLiteral("наборы прав: ") + u.RightsSets.join(QStringLiteral(", "));
    if (parts.isEmpty()) return {};
    QString text = QStringLiteral("Таблицу называют ") + parts.join(QStringLiteral("; ")) + u'.';
    // The two notes mirror Delete: it removes lists, forms and rights entries but does not touch
    // `interface`, where the menu items are stored.
    if (!u.ListViews.isEmpty() || !u.Forms.isEmpty() || !u.RightsSets.isEmpty())
        text += QStringLiteral("\nСписки, формы и записи наборов прав удаляются вместе с таблицей.");
    if (!u.MenuItems.isEmpty()) text += QStringLiteral("\nПункты меню остаются: исправьте их в конструкторе меню.");
    return text;
}

// On success the value is the question to show the user, not a plain yes. The tests that need no
// database come first.
ModelResult<QString> TAdminDbModel::CheckDelete(TDbSession& dm, int tab, const QString& alias) {
    using R = ModelResult<QString>;
    // Each refusal says its own reason.
    if (!ddl::IsColumnName(alias)) return R::Refusal(QStringLiteral("Нельзя удалить %1: это не имя таблицы").arg(Quoted(alias)));
    if (!CanDelete(alias)) return R::Refusal(QStringLiteral("Нельзя удалить %1: она нужна программе").arg(Quoted(alias)));
    QString users;
    try {
        // This applies to enumerations as well, since a structure can refer to them by alias.
        if (const QString user = ReferringTable(dm, alias); !user.isEmpty())
            return R::Refusal(
                QStringLiteral("Нельзя удалить %1: на нее ссылается таблица %2").arg(Quoted(alias), Quoted(user)));
        // Without a table there is nothing to count, so a registry row left without one can still
        // be deleted. The alias is put into the statement as a name, which the IsColumnName test
        // above has to precede.
        if (tab != kTabEnums && TTableCatalog(dm).IsTable(alias)) {
            auto n = dm.OpenRead({QStringLiteral("select count(*) from ") + ddl::Name(alias.toLower())});
            if (n->AsInteger(0) > 0)
                return R::Refusal(QStringLiteral("Нельзя удалить %1: в ней есть записи (%2: %3)")
                                      .arg(Quoted(alias), CapNumberRecords)
                                      .arg(n->AsInteger(0)));
        }
        if (tab != kTabEnums) users = TableUsersText(UsersOf(dm, alias));
    } catch (const sql::Error& e) {
        return R::Refusal(e.Message());
    }
    QString question = CapDelete + u' ' + Quoted(alias) + u'?';
    if (!users.isEmpty()) question += u'\n' + users;
    return question;
}

// Checks again because records or references may have appeared while the question was on screen;
// the question text itself is dropped here.
WriteResult TAdminDbModel::Delete(TDbSession& dm, int tab, const QString& alias) {
    if (const ModelResult<QString> check = CheckDelete(dm, tab, alias); !check.Ok()) return check.Status();
    const QString a = alias.toLower();
    const QVariantMap bind{{QStringLiteral("alias"), a}, {QStringLiteral("type"), AdminTabType(tab)}};
    // For an enumeration the answer is false without asking the catalog, so no drop is attempted
    // even if a table has the same name.
    const ModelResult<bool> isTable = Attempt([&] { return tab != kTabEnums && TTableCatalog(dm).IsTable(a); });
    if (!isTable.Ok()) return isTable.Status();
    if (isTable.Value()) {
        // The drop comes before the transaction: if it fails, Delete returns with the registry row
        // and the descriptions still in place.
        if (WriteResult dropped = ExecWrite(dm, {ddl::DropTable(a)}, {}); !dropped.Ok()) return dropped;
    }
    return ExecTransaction(
        dm,
        [&](sql::Connection& c) {
            // Binds only the parameters a statement mentions: `type` is used by the first delete
            // alone, the others take just the alias.
            const auto run = [&](const QString& statement) {
                sql::Query q(c);
                q.Add(statement);
                for (auto it = bind.begin(); it != bind.end(); ++it)
                    if (statement.contains(u':' + it.key())) q.Bind(it.key(), it.value());
                q.Exec();
            };
            // The type condition spares a row with the same alias that belongs to another tab.
            run(QStringLiteral("delete from `files` where lower(`alias`)=:alias and lower(`type`)=:type"));
            if (tab == kTabEnums) {
                // An enumeration's values are the `listings` rows under its alias; the table
                // clean-up below does not apply to it.
                run(QStringLiteral("delete from `listings` where lower(`alias`)=:alias"));
                return;
            }
            run(QStringLiteral("delete from `forml` where lower(`file`)=:alias"));
            run(QStringLiteral("delete from `forme` where lower(`file`)=:alias"));
            // Only the rows marked 'description' go; other `photo` rows of that table name are
            // left.
            run(QStringLiteral("delete from `photo` where lower(`table`)=:alias and `alias`='description'"));
            // The rights sets lose their entries of the table; their other entries stay as they were.
            for (const TRightsWithout& r : RightsNaming(dm, a)) {
                QString info;
                // Each entry line ends with CRLF, the last one included. A set with no entries
                // left gets an empty text, but its row in `access` remains.
                for (const QString& line : AccessListToText(r.Kept)) info += line + QStringLiteral("\r\n");
                sql::Query q(c);
                q.Add(QStringLiteral("update `access` set `info`=:info where `id`=:id"))
                    .BindText(QStringLiteral("info"), info)
                    .Bind(QStringLiteral("id"), r.Id);
                q.Exec();
            }
        });
}

}  // namespace admin

// Table access of one analyzer: the registry's tables by alias, their datasets, field reads and writes.
#include "script/script_tables.h"

#include "platform/sql_read_cap.h"

#include "common/messages.h"
#include "common/text_helpers.h"
#include "database/db_session.h"
#include "database/lookups.h"
#include "database/typed_sql.h"
#include "platform/sql_read_cap.h"
#include "platform/tdatetime.h"
#include "script/builtins.h"
#include "script/lent_module.h"

namespace {

// Gives scripts their tables: reads the registry, finds an entry by alias or synonym, opens its
// dataset, and reads or writes fields of the current row. list_ points to the object's own
// entries, loaded on demand, or to a list handed to SetTables, and the other methods work through
// it. Reopening a table refills its dataset and clears the cached column ordinals. A written field
// goes straight to the database and is registered, so later reads of it bypass the open dataset.
// OpenQuery and Reopened keep AccountId in step with the current accounts row.
const QString kAccounts = QStringLiteral("accounts");

QString Lower(const QString& s) { return s.toLower(); }

// A number given as text (an account id) must be a plain integer before it goes into a statement.
bool IsIntegerText(const QString& text) {
    bool ok = false;
    // Blanks around the number are allowed, and OpenTable trims them again before converting. An
    // empty text, "12a" or a number beyond 64 bits is refused.
    text.trimmed().toLongLong(&ok);
    return ok;
}

}  // namespace

// ---------------------------------------------------------------------------------------------------------------
// SQL texts from scripts

void CheckSingleStatement(const QString& sql) {
    // Read by the one reader of typed SQL (quotes, escapes and comments as the server reads them): a ";" with
    // anything after it would start a second statement.
    if (typedsql::SecondStatement(sql) >= 0)
        throw EScriptError(QStringLiteral("Only one SQL statement may be given: ") + sql);
}

// Lower-cases names and keywords but keeps quoted values as written. Works on a copy of the same
// length, changing characters outside quotes only, so Code='It''s A' becomes code='It''s A'. Names
// in back quotes are lowered as well.
QString LowerOutsideQuotes(const QString& sql) {
    QString out = sql;
    const int n = static_cast<int>(sql.size());
    QChar quote;
    for (int i = 0; i < n; ++i) {
        const QChar c = sql[i];
        if (!quote.isNull()) {
            if (c == QLatin1Char('\\')) {
                // The character after a backslash is skipped, so an escaped quote does not end the
                // value.
                ++i;
            } else if (c == quote) {
                // A doubled quote stands for one quote inside the value: both are stepped over and
                // the value goes on. A single one ends it.
                if (i + 1 < n && sql[i + 1] == quote)
                    ++i;
                else
                    quote = QChar();
            }
            continue;
        }
        if (c == QLatin1Char('\'') || c == QLatin1Char('"'))
            quote = c;
        else
            out[i] = c.toLower();
    }
    return out;
}

QString QuoteName(const QString& name) {
    // A script may not name a table or column with a back quote in it (it would not be the object it wrote).
    if (name.trimmed().isEmpty() || name.contains(QLatin1Char('`')))
        throw EScriptError(QStringLiteral("Invalid table or field name \"") + name + QLatin1Char('"'));
    // A name that sql::QuoteName refuses is reported as the same script error as the ones refused
    // above.
    try {
        return sql::QuoteName(name);
    } catch (const sql::Error&) {
        throw EScriptError(QStringLiteral("Invalid table or field name \"") + name + QLatin1Char('"'));
    }
}

// ---------------------------------------------------------------------------------------------------------------

TScriptTables& ScriptTables(TLexicalAnalyzer& an) {
    // The tables live in the analyzer's state, so each analyzer has its own. A field reader
    // already set on the analyzer is left in place.
    TScriptTables& t = an.State<TScriptTables>();
    t.Attach(an);
    if (!an.Fields) an.Fields = &t;
    return t;
}

// Frees the object's own entries; those of a list given to SetTables stay with their owner,
// because loaded_ is false then.
TScriptTables::~TScriptTables() { CloseTables(); }

TDbSession& TScriptTables::Session() const {
    return Required(an_ ? LentSession(*an_) : nullptr, QStringLiteral("No database is open for the script"));
}

// Null for an index out of range, for an entry without a query and for a query that keeps no
// dataset. Callers can therefore pass an unset index of -1, as LastOpenedDataSet does.
sql::Dataset* TScriptTables::Data(int index) const {
    if (index < 0 || index >= static_cast<int>(list_->size())) return nullptr;
    const auto& e = (*list_)[static_cast<std::size_t>(index)];
    return e.Query ? e.Query->Kept() : nullptr;
}

// The index is not checked here, so the caller must have found the entry first. An existing query
// object is used again, because the entry's dataset hangs on it and OpenKeptInPlace refills that
// dataset.
sql::Query& TScriptTables::NewQuery(int index) {
    auto& e = (*list_)[static_cast<std::size_t>(index)];
    sql::Connection* conn = Session().ConnectionOk();
    if (!conn) throw EScriptError(QStringLiteral("No connection to the database"));
    if (!e.Query) e.Query = std::make_shared<sql::Query>(*conn);
    e.Query->Clear();
    return *e.Query;
}

// Both forms yield the same column names, the house ones as nulls in the short form, so reading a
// field by name works either way. The lines end before the where clause, which callers add using
// the acc alias.
QStringList TScriptTables::AccountsSelect() const {
    // A typed run of a user who may not read the houses reads the accounts alone.
    if (Closed(QStringLiteral("houses")))
        return {QStringLiteral("select acc.*, null as `sdm_flras`, null as `sdm_id`"), QStringLiteral("from `accounts` as `acc`")};
    // The left join keeps accounts whose house is not found.
    return {QStringLiteral("select acc.*, h.flras as `sdm_flras`, `h`.`id` as `sdm_id`"),
            QStringLiteral("from `accounts` as `acc`"),
            QStringLiteral("left join `houses` as `h` on (`acc`.`addres` = `h`.`id`) ")};
}

// An empty text means the table may be read. Rights are asked for just when the analyzer is
// read-only and has a session; otherwise no table counts as closed.
QString TScriptTables::FieldsRefusal(const QString& table) const {
    const TDbSession* dm = an_ && an_->ReadOnly ? LentSession(*an_) : nullptr;
    return dm ? typedsql::FieldsRefusal(*dm, table) : QString();
}

bool TScriptTables::Closed(const QString& table) const { return !FieldsRefusal(table).isEmpty(); }

// Runs the query into the entry's dataset. A dataset made earlier is refilled in place, so whatever holds it
// (the main dataset of a list window, a data source) sees the new rows.
static sql::Dataset& OpenKeptInPlace(sql::Query& q) {
    // The new rows are fetched into a separate dataset first, so a query that throws leaves the
    // old rows as they were. Moving them in keeps the dataset's address, and First sets it on the
    // first new row.
    if (q.Kept()) {
        auto fresh = q.Conn().Open(q.Expanded());
        q.Kept()->Reset(std::move(*fresh));
        q.Kept()->First();
        return *q.Kept();
    }
    return q.OpenKept();
}

// Reads the registry anew and returns the index of the last table opened here, or -1. Accounts is
// opened whenever it is listed and not closed to the run; the named table is opened too if
// OpenNamedTable is set.
int TScriptTables::LoadTables(const QString& alias, int id) {
    const QString named = Lower(alias);
    MainTable = named;
    // The base's list of tables and the entries opened with it, whatever a typed text asks for: no cap of a typed
    // run holds for them.
    const sql::UncappedRead own(Session().ConnectionOk());
    auto rows = Session().OpenRead({QStringLiteral("select * from `files`"),
                                    QStringLiteral("where lower(`type`)=\"ref\" or lower(`type`)=\"doc\" or "
                                                   "lower(`type`)=\"reg\""),
                                    QStringLiteral("or lower(`type`)=\"list\"")});
    // Done after the registry was read, so a failing read leaves the open tables alone. Pointing
    // list_ at own_ also ends the use of a list given to SetTables.
    CloseTables();
    list_ = &own_;
    own_.clear();
    for (rows->First(); !rows->Eof(); rows->Next()) {
        TBaseInfo e;
        e.Type = rows->AsString("type");
        e.Kind = e.Type;
        e.Alias = Lower(rows->AsString("alias"));
        e.Name = rows->AsString("name");
        // The synonyms are one comma-separated text. The first five are kept, trimmed and in lower
        // case, and further ones are ignored.
        const QString syn = rows->AsString("synonym") + QLatin1Char(',');
        QString* synonyms[] = {&e.Synonym1, &e.Synonym2, &e.Synonym3, &e.Synonym4, &e.Synonym5};
        for (int k = 0; k < 5; ++k) *synonyms[k] = Lower(GetListItem(syn, k + 1, QStringLiteral(",")).trimmed());
        own_.push_back(std::move(e));
    }
    lastOpened_ = -1;
    for (int i = 0; i < static_cast<int>(own_.size()); ++i) {
        const QString& a = own_[static_cast<std::size_t>(i)].Alias;
        const bool isAccounts = a == kAccounts;
        // A table a typed run may not read is not loaded for it.
        if ((isAccounts || (OpenNamedTable && a == named)) && !Closed(a)) {
            OpenTable(i, QString(), id, QString());
            MainDataSet = Data(i);
            lastOpened_ = i;
            if (isAccounts) accountsIndex_ = i;
        }
    }
    // CloseTables frees the entries just when this is set.
    loaded_ = true;
    return lastOpened_;
}

// Switches to a list the caller owns. Its address is kept, so the list must live as long as it is
// used here. The object's own entries are closed first, while loaded_ still says there are some.
void TScriptTables::SetTables(TArrBaseInfo& tables) {
    CloseTables();
    list_ = &tables;
    loaded_ = false;
    accountsIndex_ = -1;
    for (int i = 0; i < static_cast<int>(tables.size()); ++i)
        if (Lower(tables[static_cast<std::size_t>(i)].Alias) == kAccounts) {
            accountsIndex_ = i;
            break;
        }
}

// OpenQuery takes the first filter that fits, so a second one for the same alias has no effect.
// The alias is compared with lower-cased names and has to be given in lower case.
int TScriptTables::AddTableFilter(const QString& alias, const QString& condition) {
    filters_.push_back({alias, condition});
    return static_cast<int>(filters_.size()) - 1;
}

// Queries the table unless it is open already, then moves to the row with the given id. True means
// a query was run; for a table already open the result is false, and the order and condition are
// not used.
bool TScriptTables::OpenTable(int index, const QString& orderBy, qint64 id, const QString& where) {
    if (index < 0 || index >= static_cast<int>(list_->size())) return false;
    auto& e = (*list_)[static_cast<std::size_t>(index)];
    bool opened = false;
    if (!e.Opened || !Data(index)) {
        sql::Query& q = NewQuery(index);
        if (Lower(e.Type) == QLatin1String("list")) {
            // Tables of type "list" have no table of their own here: they share one, and the alias
            // column tells their rows apart.
            q.Add(QStringLiteral("select * from `listings`")).Add(QStringLiteral("where `alias`=:alias"));
            q.Bind(QStringLiteral("alias"), e.Alias);
        } else if (e.Alias == kAccounts) {
            for (const QString& l : AccountsSelect()) q.Add(l);
            // The id takes precedence over the code. With neither set, all accounts are read.
            if (!AccountId.isEmpty()) {
                if (!IsIntegerText(AccountId))
                    throw EScriptError(QStringLiteral("Invalid account id \"") + AccountId + QLatin1Char('"'));
                q.Add(QStringLiteral("where acc.id=:id")).Bind(QStringLiteral("id"), AccountId.trimmed().toLongLong());
            } else if (!AccountCode.isEmpty()) {
                q.Add(QStringLiteral("where acc.code=:code")).Bind(QStringLiteral("code"), AccountCode);
            }
        } else {
            q.Add(QStringLiteral("select * from ") + QuoteName(e.Alias));
            // Without WholeTables one row is read by id, so the extra condition is joined with
            // "and"; with it there is no where clause yet, and the condition starts one.
            if (!WholeTables) q.Add(QStringLiteral("where `id`=:id")).Bind(QStringLiteral("id"), id);
            if (!where.isEmpty()) {
                CheckSingleStatement(where);
                q.Add((WholeTables ? QStringLiteral("where ") : QStringLiteral("and ")) + where);
            }
        }
        if (!orderBy.isEmpty()) {
            // The form's sort fields are names: each one checked, and quoted unless plain.
            q.Add(QStringLiteral("order by ") + sql::NameList(orderBy));
        }
        OpenKeptInPlace(q);
        // The cache is keyed by the dataset's address, which a refill keeps, so old ordinals could
        // be taken for those of the new columns.
        columns_.clear();
        e.Opened = true;
        opened = true;
    }
    // Applies to a table opened earlier too, so a repeated call moves the current row without a
    // query. An id of 0 or less leaves the position alone.
    if (id > 0) {
        if (sql::Dataset* ds = Data(index); ds && ds->HasField(QStringLiteral("id")))
            ds->Locate(QStringLiteral("id"), QVariant(id));
    }
    return opened;
}

// Compares aliases only, where IndexOfAlias takes synonyms too. The result 0 can mean the first
// entry or no match.
int TScriptTables::OpenTableFiltered(const QString& alias, const QString& orderBy, bool /*withSource*/, qint64 id,
                                     const QString& where) {
    // Data sources are the windows' business: a window makes its own over the entry's dataset, which stays the
    // same object when the table is reopened.
    const QString a = Lower(alias);
    if (a.isEmpty()) return 0;
    for (int i = 0; i < static_cast<int>(list_->size()); ++i)
        if ((*list_)[static_cast<std::size_t>(i)].Alias == a) {
            OpenTable(i, orderBy, id, where);
            return i;
        }
    return 0;
}

int TScriptTables::OpenTableById(const QString& alias, qint64 id) {
    // Every entry is searched, the first one too; 0 still means "not found" to callers, so a table whose entry
    // comes first is opened and reported as index 0 like a miss, as before, but it is opened.
    const QString a = Lower(alias);
    if (a.isEmpty()) return 0;
    for (int i = 0; i < static_cast<int>(list_->size()); ++i)
        if ((*list_)[static_cast<std::size_t>(i)].Alias == a) {
            OpenTable(i, QString(), id, QString());
            return i;
        }
    return 0;
}

// Lets go of the object's own entries together with what refers to them: the main dataset, the
// indexes and the cached ordinals. AccountId is kept, so if it is set the next LoadTables opens
// accounts for that id. Returns false and changes nothing when no registry is loaded.
bool TScriptTables::CloseTables() {
    if (!loaded_) return false;
    for (auto& e : own_) {
        e.Query.reset();
        e.Opened = false;
    }
    own_.clear();
    MainDataSet = nullptr;
    accountsIndex_ = -1;
    lastOpened_ = -1;
    columns_.clear();
    loaded_ = false;
    return true;
}

// Letter case does not matter, and the first match in list order wins.
int TScriptTables::IndexOfAlias(const QString& name) const {
    const QString n = Lower(name);
    if (n.isEmpty()) return -1;  // an empty name would match the empty synonym slots
    for (int i = 0; i < static_cast<int>(list_->size()); ++i)
        if ((*list_)[static_cast<std::size_t>(i)].Matches(n)) return i;
    return -1;
}

// Returns the entry's dataset, opening it if needed. For a table already open, with reopen false,
// the condition, limit and order are ignored and the dataset comes back at its current row. An
// empty alias means CurrentAlias, which OpenSelect sets.
sql::Dataset* TScriptTables::OpenQuery(const QString& alias, const QString& where, int limit, bool reopen,
                                       const QString& orderBy) {
    const QString a = Lower(alias.isEmpty() ? CurrentAlias : alias);
    // Loading may itself open the table asked for, and then the test for an open table below
    // returns it without a second query.
    if (list_->empty()) LoadTables(a, 0);
    const int i = IndexOfAlias(a);
    if (i < 0) an_->RaiseSyntaxError(QStringLiteral("Not found alias \"") + a + QLatin1Char('"'), 0, QString());
    auto& e = (*list_)[static_cast<std::size_t>(i)];
    const bool isAccounts = e.Alias == kAccounts;
    if (e.Opened && Data(i) && !reopen) {
        if (isAccounts) {
            accountsIndex_ = i;
            // The current row may have moved since the last call, so the id is taken from it
            // again.
            AccountId = CurrentId(*Data(i));
        }
        return Data(i);
    }
    QString condition = where;
    sql::Query& q = NewQuery(i);
    if (isAccounts) {
        for (const QString& l : AccountsSelect()) q.Add(l);
    } else {
        q.Add(QStringLiteral("select * from ") + QuoteName(e.Alias));
        for (const TIQuery& f : filters_)
            if (f.Alias == a || f.Alias == e.Alias) {
                // A registered filter replaces the caller's condition and is not joined to it.
                // Accounts takes no filters.
                condition = f.Condition;
                break;
            }
    }
    if (!condition.isEmpty()) {
        CheckSingleStatement(condition);
        q.Add(QStringLiteral("where ") + LowerOutsideQuotes(condition));
    }
    if (!orderBy.isEmpty()) {
        CheckSingleStatement(orderBy);
        q.Add(QStringLiteral("order by ") + LowerOutsideQuotes(orderBy));
    }
    // A limit of 0 or less reads all rows.
    if (limit > 0) q.Add(QStringLiteral("limit ") + QString::number(limit));
    sql::Dataset& ds = OpenKeptInPlace(q);
    columns_.clear();
    e.Opened = true;
    if (isAccounts) {
        accountsIndex_ = i;
        AccountId = CurrentId(ds);
    }
    return &ds;
}

// An empty text stands for no current row or no id column.
QString TScriptTables::CurrentId(const sql::Dataset& ds) {
    if (ds.IsEmpty() || ds.Eof()) return {};
    const int id = ds.FieldIndex(QStringLiteral("id"));
    return id >= 0 ? ds.AsString(id) : QString();
}

sql::Dataset* TScriptTables::DataSetOf(const QString& alias) { return OpenQuery(alias, QString(), 0, false, QString()); }

// Runs a script's own select and keeps its rows in the entry of the table named after the first
// "from", so reading that table's fields then takes them from this result. Returns the number of
// rows.
int TScriptTables::OpenSelect(const QString& sqlText) {
    const QString lower = sqlText.toLower();
    const qsizetype from = lower.indexOf(QLatin1String("from"));
    if (!lower.trimmed().startsWith(QLatin1String("select ")) || from < 0)
        throw ESyntaxError(QStringLiteral("Error SQL in ") + sqlText);
    CheckSingleStatement(sqlText);
    // The name follows the blanks and back-quote after "from" ("from `houses`" names houses too).
    qsizetype p = from + 4;
    while (p < lower.size() && (lower[p].isSpace() || lower[p] == QLatin1Char('`'))) ++p;
    // The name ends at a blank, a line break, a tab or a back quote: in "select * from houses
    // where id=5" p stands on the "h" and end on the blank after "houses".
    qsizetype end = p;
    while (end < lower.size() && lower[end] != QLatin1Char(' ') && lower[end] != QLatin1Char('`') &&
           lower[end] != QLatin1Char('\n') && lower[end] != QLatin1Char('\r') && lower[end] != QLatin1Char('\t'))
        ++end;
    QString table = sqlText.mid(p, end - p);
    while (table.startsWith(QLatin1Char('`'))) table.remove(0, 1);
    while (table.endsWith(QLatin1Char('`'))) table.chop(1);
    if (list_->empty()) LoadTables(table, 0);
    const int i = IndexOfAlias(table);
    if (i < 0) throw ESyntaxError(QStringLiteral("Not found table in SQL ") + sqlText);
    sql::Query& q = NewQuery(i);
    q.Add(sqlText);
    sql::Dataset& ds = OpenKeptInPlace(q);
    columns_.clear();
    (*list_)[static_cast<std::size_t>(i)].Opened = true;
    // Later calls without an alias now mean this table.
    CurrentAlias = table.toLower();
    return ds.RecordCount();
}

// Raises a syntax error for an unknown alias, so the callers can use the index without a test.
int TScriptTables::EntryToReopen(const QString& alias) {
    const QString a = Lower(alias);
    if (list_->empty()) LoadTables(a, 0);
    const int i = IndexOfAlias(a);
    if (i < 0) an_->RaiseSyntaxError(QStringLiteral("Not found alias \"") + a + QLatin1Char('"'), 0, QString());
    return i;
}

// Bookkeeping after a dataset was refilled outside OpenQuery. It must follow the refill, because
// AccountId is taken from the new current row and becomes empty when there is none.
void TScriptTables::Reopened(int index, sql::Dataset& ds) {
    auto& e = (*list_)[static_cast<std::size_t>(index)];
    columns_.clear();
    e.Opened = true;
    if (e.Alias == kAccounts) {
        accountsIndex_ = index;
        AccountId = CurrentId(ds);
    }
}

// Queries even when the table is open, and returns the number of rows. The names in params must
// match the placeholders in the condition.
int TScriptTables::ReopenWhere(const QString& alias, const QString& condition, const QVariantMap& params) {
    const int i = EntryToReopen(alias.isEmpty() ? CurrentAlias : alias);
    auto& e = (*list_)[static_cast<std::size_t>(i)];
    CheckSingleStatement(condition);
    sql::Query& q = NewQuery(i);
    if (e.Alias == kAccounts) {
        for (const QString& l : AccountsSelect()) q.Add(l);
        // The condition follows the alias directly, so for accounts it has to begin with a column
        // name: id=:id becomes acc.id=:id. The prefix is needed because the joined houses have an
        // id column too.
        q.Add(QStringLiteral("where `acc`.") + condition);
    } else {
        q.Add(QStringLiteral("select * from ") + QuoteName(e.Alias)).Add(QStringLiteral("where ") + condition);
    }
    for (auto it = params.begin(); it != params.end(); ++it) q.Bind(it.key(), it.value());
    sql::Dataset& ds = OpenKeptInPlace(q);
    Reopened(i, ds);
    return ds.RecordCount();
}

// Reads many accounts ahead, 500 ids a statement, into one dataset from which OpenAccount takes
// single rows. Without ids or a connection nothing is kept, and OpenAccount queries.
void TScriptTables::ReadAccountRows(const std::vector<qint64>& ids) {
    accountRows_.reset();
    accountRowOf_.clear();
    sql::Connection* conn = Session().ConnectionOk();
    if (!conn || ids.empty()) return;
    // Noted before the first statement, so a write sent while the parts are being read also makes
    // the rows count as outdated.
    accountRowsWrites_ = conn->WritesSent();
    std::unique_ptr<sql::Dataset> all;
    constexpr std::size_t kPerStatement = 500;
    for (std::size_t from = 0; from < ids.size(); from += kPerStatement) {
        sql::Query q(*conn);
        for (const QString& l : AccountsSelect()) q.Add(l);
        QStringList names;
        for (std::size_t k = from; k < std::min(ids.size(), from + kPerStatement); ++k) {
            // Placeholders start again at a1 in each statement: in the second part from is 500, so
            // k = 500 gives a1 and k = 699 gives a200.
            const QString name = QStringLiteral("a%1").arg(k - from + 1);
            q.Bind(name, ids[k]);
            names << QLatin1Char(':') + name;
        }
        q.Add(QStringLiteral("where `acc`.`id` in (") + names.join(QLatin1Char(',')) + QLatin1Char(')'));
        std::unique_ptr<sql::Dataset> part = q.Open();
        if (!all) {
            all = std::move(part);
            continue;
        }
        // ResetRows takes the complete set of rows, so the rows gathered so far and those of the
        // new part are copied into one list.
        std::vector<std::vector<std::optional<QByteArray>>> rows;
        rows.reserve(std::size_t(all->RecordCount() + part->RecordCount()));
        for (const auto* ds : {all.get(), part.get()})
            for (int r = 0; r < ds->RecordCount(); ++r) rows.push_back(ds->RawRow(r));
        all->ResetRows(std::move(rows));
    }
    // -1 marks an id that was asked for but has no row, which OpenAccount answers with an empty
    // dataset and no query. An id absent from the map was not read ahead.
    for (const qint64 id : ids) accountRowOf_[id] = -1;
    const int idColumn = all->FieldIndex(QStringLiteral("id"));
    for (int r = 0; r < all->RecordCount(); ++r) accountRowOf_[all->AsIntegerAt(r, idColumn)] = r;
    accountRows_ = std::move(all);
}

// Makes the account current from the rows read ahead if the id is among them and the connection
// has sent no write since. Otherwise the whole cache is dropped and this account, like those after
// it, is read by a query until ReadAccountRows runs again.
int TScriptTables::OpenAccount(qint64 id) {
    const QVariantMap params{{QStringLiteral("id"), id}};
    const auto known = accountRowOf_.find(id);
    const sql::Connection* conn = Session().ConnectionOk();
    if (known == accountRowOf_.end() || !accountRows_ || !conn || conn->WritesSent() != accountRowsWrites_) {
        accountRows_.reset();
        accountRowOf_.clear();
        return ReopenWhere(kAccounts, QStringLiteral("`id`=:id"), params);
    }
    const int i = EntryToReopen(kAccounts);
    sql::Query& q = NewQuery(i);
    for (const QString& l : AccountsSelect()) q.Add(l);
    // The query gets the text that would read this row but is not run; Keep receives the row
    // already in memory.
    q.Add(QStringLiteral("where `acc`.`id`=:id")).Bind(QStringLiteral("id"), id);
    std::vector<std::vector<std::optional<QByteArray>>> rows;
    if (known->second >= 0) rows.push_back(accountRows_->RawRow(known->second));
    sql::Dataset& ds = q.Keep(std::make_unique<sql::Dataset>(accountRows_->Fields(), std::move(rows)));
    Reopened(i, ds);
    return ds.RecordCount();
}

// ---------------------------------------------------------------------------------------------------------------
// Fields

::Value TScriptTables::FieldValue(const sql::Dataset& ds, int column) {
    // RecNo counts from 1 and rows from 0. With no current row, -1 is passed, which gives the
    // empty value of the column's type.
    return FieldValueAt(ds, ds.IsEmpty() || ds.Eof() ? -1 : ds.RecNo() - 1, column);
}

::Value TScriptTables::FieldValueAt(const sql::Dataset& ds, int row, int column) {
    // An unknown column gives false, not an error, so ReadField tests the ordinal before it gets
    // here.
    if (column < 0) return ::Value(false);
    if (row < 0 || row >= ds.RecordCount()) {
        // No such row: the empty value of the column's type.
        switch (ds.Field(column).kind) {
        case sql::FieldKind::String:
        case sql::FieldKind::Memo: return ::Value(QString());
        case sql::FieldKind::Integer: return ::Value(0);
        case sql::FieldKind::LargeInt: return ::Value::Integer(0, IntWidth::Int64);
        case sql::FieldKind::Float: return ::Value(0.0);
        case sql::FieldKind::Date:
        case sql::FieldKind::DateTime: return ::Value::Date(0);
        case sql::FieldKind::Boolean: return ::Value(false);
        default: return ::Value::Null();
        }
    }
    switch (ds.Field(column).kind) {
    case sql::FieldKind::String:
    case sql::FieldKind::Memo: return ::Value(ds.AsStringAt(row, column));
    case sql::FieldKind::Integer: {
        const qint64 v = ds.AsIntegerAt(row, column);
        // An integer column can hold more than 32 bits allow, such as an unsigned 3000000000; the
        // cast to int would change it, so it is returned as a 64-bit integer.
        if (v >= INT32_MIN && v <= INT32_MAX) return ::Value(static_cast<int>(v));
        return ::Value::Integer(v, IntWidth::Int64);
    }
    case sql::FieldKind::LargeInt: return ::Value::Integer(ds.AsIntegerAt(row, column), IntWidth::Int64);
    case sql::FieldKind::Float: return ::Value(ds.AsFloatAt(row, column));
    case sql::FieldKind::Date:
    case sql::FieldKind::DateTime: return ::Value::Date(ds.AsDateTimeAt(row, column));
    case sql::FieldKind::Boolean: return ::Value(ds.AsIntegerAt(row, column) != 0);
    default: {
        // Columns of other kinds have no typed empty value, so a null stays a null.
        if (ds.IsNullAt(row, column)) return ::Value::Null();
        return ::Value(ds.AsStringAt(row, column));
    }
    }
}

// A field that is not found is cached too, with its negative ordinal. The key holds the name as
// the script wrote it, so other letter case makes another entry.
int TScriptTables::ColumnOf(const sql::Dataset& ds, const QString& field) {
    // Column ordinals are resolved once per opened dataset; reopening clears the cache.
    auto key = std::make_pair(&ds, field);
    auto it = columns_.find(key);
    if (it != columns_.end()) return it->second;
    const int c = ds.FieldIndex(field);
    columns_.emplace(std::move(key), c);
    return c;
}

::Value TScriptTables::ReadField(TLexicalAnalyzer& an, const QString& alias, const QString& field) {
    an_ = &an;
    // The alias "constant" names no table; its fields are looked up as constants.
    if (alias.compare(QLatin1String("constant"), Qt::CaseInsensitive) == 0) return TLookups(Session()).GetConstant(field);
    sql::Dataset* ds = nullptr;
    int entry = -1;
    // In mode 1 the alias does not choose a table: the main dataset is read, and entry stays -1,
    // so the check for written fields is passed over.
    if (an.Mode == 1) {
        ds = MainDataSet;
    } else {
        // A typed run reads a table's fields as a statement on that table would: under the user's rights set.
        const QString a = Lower(alias.isEmpty() ? CurrentAlias : alias);
        if (list_->empty()) LoadTables(a, 0);
        // Asked before OpenQuery, so a refused table is not queried for this read.
        if (const int i = IndexOfAlias(a); i >= 0)
            if (const QString refusal = FieldsRefusal((*list_)[std::size_t(i)].Alias); !refusal.isEmpty())
                throw EScriptError(refusal);
        ds = OpenQuery(alias, QString(), 0, false, QString());
        entry = IndexOfAlias(alias);
    }
    if (!ds)
        an.RaiseSyntaxError(QStringLiteral("No database field ") + alias + QLatin1Char('.') + field, 0, QString());
    try {
        // A write does not change the open dataset, so a field written earlier is read from the
        // database again, for the id of the current row.
        if (entry >= 0 && !updates_.empty()) {
            const QString& table = (*list_)[static_cast<std::size_t>(entry)].Alias;
            if (IndexOfUpdate(table, field) >= 0)
                return ReadFieldFresh(table, field, QStringLiteral("`id`=") + QString::number(ds->AsInteger("id")));
        }
        const int c = ColumnOf(*ds, field);
        if (c < 0) throw sql::Error(0, QStringLiteral("Field '%1' not found").arg(field));
        return FieldValue(*ds, c);
    } catch (const ESyntaxError&) {
        throw;
    } catch (const std::exception& e) {
        // Errors other than ESyntaxError are shown, set ErrorFlag and give an empty value, so the
        // caller goes on and has to look at the flag.
        ShowError(nullptr, an.Context + QStringLiteral(" Field ") + alias + QLatin1Char('.') + field +
                               QLatin1Char('\r') + QStringLiteral("An exception occurred ") + ScriptErrorMessage(e));
        an.ErrorFlag = true;
        return ::Value();
    }
}

// Turns the value into text by the column's kind and updates the record with the current row's id.
// An unknown alias raises a syntax error, while a known table that is not open is passed over in
// silence.
void TScriptTables::WriteField(TLexicalAnalyzer& an, const QString& alias, const QString& field,
                               const ::Value& value) {
    an_ = &an;
    const int i = IndexOfAlias(alias);
    if (i < 0)
        an.RaiseSyntaxError(QStringLiteral("No database field \"") + alias + QLatin1Char('.') + field +
                                QLatin1Char('"'),
                            0, QString());
    sql::Dataset* ds = Data(i);
    if (!ds) return;  // the table was never opened: nothing to write
    const QString table = (*list_)[static_cast<std::size_t>(i)].Alias;
    // An empty dataset has no id to take, so 0 is used.
    const QString where = QStringLiteral("`id`=") + QString::number(ds->IsEmpty() ? 0 : ds->AsInteger("id"));
    QString text;
    // A column the dataset does not have counts as kind Other, and its value is written as plain
    // text.
    const int c = ds->FieldIndex(field);
    const sql::FieldKind kind = c >= 0 ? ds->Field(c).kind : sql::FieldKind::Other;
    if (value.Kind() == ValueKind::Date && kind == sql::FieldKind::Date) {
        text = tdt::ToSqlDate(value.RawFloat());
        // Day zero of the date type is 1899-12-30; it stands for no date and is stored as the zero
        // date.
        if (text == QLatin1String("1899-12-30")) text = QStringLiteral("0000-00-00");
    } else if (value.Kind() == ValueKind::Date && kind == sql::FieldKind::DateTime) {
        text = tdt::ToSqlDateTime(value.RawFloat());
        // Only the date part is replaced: "1899-12-30 08:30:00" becomes "0000-00-00 08:30:00",
        // since mid(10) starts at the blank.
        if (text.startsWith(QLatin1String("1899-12-30"))) text = QStringLiteral("0000-00-00") + text.mid(10);
    } else {
        text = value.ToText();
    }
    UpdateField(table, field, text, where);
    // UpdateField throws when the write fails, so a failed write is not registered.
    RegisterUpdate(table, field);
}

// The value is bound and the names are quoted, but the where text goes into the statement as it
// is, so the caller must build it from checked parts.
void TScriptTables::UpdateField(const QString& table, const QString& field, const QString& value,
                                const QString& where) {
    sql::Connection* conn = Session().ConnectionOk();
    try {
        if (!conn) throw sql::Error(0, QStringLiteral("No connection to the database"));
        // A formula's assignment keeps the lenient sql_mode the formulas were written for.
        sql::RunWrite(*conn, [&](sql::Connection& c) {
            sql::Query q(c);
            q.Add(QStringLiteral("update ") + QuoteName(Lower(table)) + QStringLiteral(" set ") + QuoteName(field) +
                  QStringLiteral("=:value where ") + where + QLatin1Char(';'));
            q.Bind(QStringLiteral("value"), value);
            q.Exec();
        }, /*lenient=*/true);
    } catch (const std::exception& e) {
        // The analyzer gets the flag and the text before the exception leaves, so the error can
        // still be read there after a caller has caught it.
        if (an_) {
            an_->ErrorFlag = true;
            an_->ErrorText = QStringLiteral("Table \"") + table + QStringLiteral("\" ") + ScriptErrorMessage(e);
        }
        throw ESyntaxError(QStringLiteral("Table \"") + table + QStringLiteral("\" ") + ScriptErrorMessage(e));
    }
}

// Keeps each table and field pair once, in lower case, and returns its index. Mode 1 registers
// nothing and gets -1, as in IndexOfUpdate.
int TScriptTables::RegisterUpdate(const QString& table, const QString& field) {
    if (an_ && an_->Mode == 1) return -1;
    const int k = IndexOfUpdate(table, field);
    if (k >= 0) return k;
    updates_.push_back({Lower(table), Lower(field)});
    return static_cast<int>(updates_.size()) - 1;
}

int TScriptTables::IndexOfUpdate(const QString& table, const QString& field) const {
    if (an_ && an_->Mode == 1) return -1;
    const QString t = Lower(table), f = Lower(field);
    for (int k = 0; k < static_cast<int>(updates_.size()); ++k)
        if (updates_[static_cast<std::size_t>(k)].Table == t && updates_[static_cast<std::size_t>(k)].Field == f)
            return k;
    return -1;
}

::Value TScriptTables::ReadFieldFresh(const QString& table, const QString& field, const QString& where) {
    if (an_ && an_->Mode == 1) return ::Value();
    try {
        auto ds = Session().OpenRead({QStringLiteral("select ") + QuoteName(field) + QStringLiteral(" from ") +
                                     QuoteName(Lower(table)),
                                 QStringLiteral("WHERE ") + where + QLatin1Char(';')});
        // The select names one column, hence ordinal 0. If no row has the id, FieldValue gives the
        // empty value of the column's type.
        return FieldValue(*ds, 0);
    } catch (const EScriptError&) {
        throw;
    } catch (const std::exception& e) {
        throw ESyntaxError(QStringLiteral("select from table \"") + table + QStringLiteral("\" ") +
                           ScriptErrorMessage(e));
    }
}

// ---------------------------------------------------------------------------------------------------------------
// Context of the accounting built-ins

sql::Dataset* TScriptTables::AccountDataSet() {
    // Uses the index remembered from an earlier opening while its dataset exists; otherwise it
    // loads the registry if the list is empty and looks accounts up. Null means the list has no
    // such entry.
    if (accountsIndex_ >= 0 && Data(accountsIndex_)) return Data(accountsIndex_);
    if (list_->empty()) LoadTables(QString(), 0);
    const int i = IndexOfAlias(kAccounts);
    if (i < 0) return nullptr;
    accountsIndex_ = i;
    // A list given to SetTables may hold accounts without a dataset. An id of 0 leaves the row
    // position alone, and AccountId or AccountCode still narrows the query.
    if (!Data(i)) OpenTable(i, QString(), 0, QString());
    return Data(i);
}

// Taken from the dataset's current row and not from AccountId, which does not follow when the row
// is moved.
QString TScriptTables::CurrentAccountIdText() {
    sql::Dataset* ds = AccountDataSet();
    return ds ? CurrentId(*ds) : QString();
}

// LoadTables sets this index; tables opened afterwards by OpenQuery or OpenSelect do not change
// it. Null when loading opened none.
sql::Dataset* TScriptTables::LastOpenedDataSet() { return Data(lastOpened_); }

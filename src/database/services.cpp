// Records of any table and the stored files (database/records.h): stored templates and icon sets, pictures
// attached to records, counts and keys of tables, deletion by id, related-record counts, changes of an account's
// service list, the account row, the last period of a report; and the fixed name tables (database/name_tables.h).
#include "common/service_list.h"
#include "common/captions.h"
#include "common/messages.h"
#include "common/text_helpers.h"
#include "database/db_session.h"
#include "database/lookups.h"
#include "database/name_tables.h"
#include "database/records.h"
#include "database/table_catalog.h"
#include "database/write_exec.h"
#include "platform/tdatetime.h"

namespace {

// The alias goes into the text exactly as it is passed, so the caller decides its case:
// GetTemplate lowers it first, LoadTemplate leaves it alone.
QString NotFoundTemplate(TDbSession& dm, const QString& alias) {
    return dm.Shell().GetLangItem(QStringLiteral("NotFoundTemplate")) + QStringLiteral(" \"") + alias +
           QStringLiteral("\"!!!");
}

// A write whose refusal reads errorText followed by the server's message.
WriteResult WriteAndCommit(TDbSession& dm, const QStringList& lines, const QVariantMap& params,
                           const QString& errorText) {
    // A result that was not refused goes back just as ExecWrite made it. For a refused one the two
    // texts are joined with nothing between them, so errorText has to bring its own closing blank
    // where one is wanted, as InsertPhoto does.
    WriteResult r = ExecWrite(dm, lines, params);
    if (r.Refused()) r.Message = errorText + r.Message;
    return r;
}

}  // namespace

// ---- templates and pictures

QString TTemplates::GetTemplate(const QString& alias, const QString& field) {
    // An empty alias gets an empty text with no query and no message box, so a caller may ask for
    // a template that was never set.
    if (alias.isEmpty()) return QString();
    // A column name cannot be bound as a parameter, so it is quoted into the text, while the alias
    // is bound. Only the type is lowered here; the alias is compared as given, whereas
    // LoadTemplate lowers both sides.
    auto ds = db_.OpenRead({QStringLiteral("select %1 from `template`").arg(sql::QuoteName(field)),
                        QStringLiteral("where lower(`type`)='temp' and `alias`=:alias")},
                       {{QStringLiteral("alias"), alias}});
    if (ds->IsEmpty()) {
        // An empty text comes back both for a missing row and for an empty column; the message is
        // what tells the two apart.
        ShowMessage(NotFoundTemplate(db_, LowerText(alias)));
        return QString();
    }
    return ds->AsString(0);
}

// The alias alone selects the row, whatever its type. A missing template is answered quietly with
// false and leaves bytes as they were, so the caller has to test the result before using them.
bool TTemplates::ReadTemplateXLS(const QString& alias, QByteArray& bytes) {
    auto ds = db_.OpenRead({QStringLiteral("select `template` from `template` where `alias`=:alias")},
                       {{QStringLiteral("alias"), alias}});
    if (ds->IsEmpty()) return false;
    bytes = ds->AsBytes(0);
    return true;
}

bool TTemplates::LoadTemplate(const QString& alias, const QString& kind, QByteArray& bytes) {
    // Cleared before the query, so a missing template and a switched-off block both leave an empty
    // array rather than the content of an earlier call.
    bytes.clear();
    auto ds = db_.OpenRead({QStringLiteral("select `template`, `enable` from `template`"),
                        QStringLiteral("where lower(`type`)=:kind and lower(`alias`)=:alias")},
                       {{QStringLiteral("kind"), LowerText(kind)}, {QStringLiteral("alias"), LowerText(alias)}});
    if (ds->IsEmpty()) {
        ShowMessage(NotFoundTemplate(db_, alias));
        return false;
    }
    // An advertising block switched off for receipts is found but puts nothing.
    if (LowerText(kind) == QLatin1String("recl") && ds->AsInteger(1) == 0) return true;
    bytes = ds->AsBytes(0);
    return true;
}

// The result is the size in bytes, and 0 stands both for a missing row and for an empty icon. In
// both cases bytes is empty.
int TTemplates::InitIcon(const QString& alias, QByteArray& bytes) {
    bytes.clear();
    auto ds = db_.OpenRead({QStringLiteral("select * from `ico`"), QStringLiteral("where `alias`=:alias")},
                       {{QStringLiteral("alias"), alias}});
    if (ds->IsEmpty()) return 0;
    bytes = ds->AsBytes(QStringLiteral("ico"));
    return static_cast<int>(bytes.size());
}

// Both sides of each comparison are lowered, so rows that InsertPhoto stored in mixed case are
// counted too. A count without grouping gives one row even when nothing matches, so the first
// value is read without a test for emptiness.
int TTemplates::CountPhoto(const QString& table, const QString& alias) {
    auto ds = db_.OpenRead({QStringLiteral("select count(*) as `CountResult` from `photo`"),
                        QStringLiteral("WHERE Lower(`table`)=:table and Lower(`alias`)=:alias")},
                       {{QStringLiteral("table"), LowerText(table)}, {QStringLiteral("alias"), LowerText(alias)}});
    return static_cast<int>(ds->AsInteger(0));
}

// Adds only the row that describes a picture: where it belongs, its type, the time and the author.
// The picture's bytes are not among the columns written. The owner is the fixed value '0', and the
// time is taken from this program's clock, not from the server's.
WriteResult TTemplates::InsertPhoto(const QString& table, const QString& alias, const QString& kind) {
    return WriteAndCommit(db_,
                   {QStringLiteral("INSERT into `photo` "),
                    QStringLiteral("(`table`, `alias`, `type`, `idowner`, `date_ins`, `author`) "),
                    QStringLiteral(" VALUES ("), QStringLiteral(":table,:alias,:type,"), QStringLiteral("'0',"),
                    QStringLiteral(":date_ins,"), QStringLiteral(":author"), QStringLiteral(" )")},
                   {{QStringLiteral("table"), table},
                    {QStringLiteral("alias"), alias},
                    {QStringLiteral("type"), kind},
                    {QStringLiteral("date_ins"), tdt::ToSqlDateTime(tdt::Now())},
                    {QStringLiteral("author"), db_.AuthorId()}},
                   db_.Shell().GetLangItem(QStringLiteral("ErrAddTableEntries")) + QStringLiteral(" \"Photo\". ") + CapError +
                       QLatin1Char(' '));
}

// Writes bytes as a hexadecimal literal: the two bytes 10 and 255 become 0x0AFF. The prefix is
// added after the upper-casing because MySQL accepts only a lower-case x there. A null pointer or
// an empty array gives an empty text, not a bare prefix, which would be no valid literal.
QString TTemplates::BlobSteamToStr(const QByteArray* bytes) {
    if (!bytes || bytes->isEmpty()) return QString();
    return QStringLiteral("0x") + QString::fromLatin1(bytes->toHex().toUpper());
}

// ---- tables and records

int TRecords::CountTableKey(const QString& table, const QString& field, const QString& value) {
    // Table and field names are quoted into the text because a statement cannot bind them; only
    // the value is a parameter.
    auto ds = db_.OpenRead({QStringLiteral("select count(*) as `CountResult` from %1").arg(sql::QuoteName(LowerText(table))),
                        QStringLiteral("WHERE %1=:value").arg(sql::QuoteName(field))},
                       {{QStringLiteral("value"), value}});
    return static_cast<int>(ds->AsInteger(0));
}

namespace {
// The clause must be the last line of the select, after the where. It keeps other sessions from
// changing the rows read until the current transaction ends, so it helps only when the count and
// the write that depends on it share one transaction.
QString LockLine(bool lockRows) { return lockRows ? QStringLiteral("lock in share mode") : QString(); }
}  // namespace

// Counts by the `parent` column, the link between rows of one tree; NumberRelated below counts by
// `idowner` instead.
int TRecords::CountChild(const QString& table, const QString& parentId, bool lockRows) {
    auto ds = db_.OpenRead({QStringLiteral("select count(*) as `CountResult` from %1").arg(sql::QuoteName(LowerText(table))),
                        QStringLiteral("WHERE `parent`=:parent"), LockLine(lockRows)},
                       {{QStringLiteral("parent"), parentId}});
    return static_cast<int>(ds->AsInteger(0));
}

// The condition is SQL text without the word where, and an empty one counts the whole table. For
// table T and condition `parent`=5 the statement reads: select count(*) as `number` from `t` where
// `parent`=5.
int TRecords::RetTableCount(const QString& table, const QString& condition) {
    QString line = QStringLiteral("select count(*) as `number` from %1").arg(sql::QuoteName(LowerText(table)));
    if (!condition.isEmpty()) line += QStringLiteral(" where ") + condition;
    return static_cast<int>(db_.OpenRead({line})->AsInteger(QStringLiteral("number")));
}

// Returns 0 when nothing matches. With several matches the first row the server returns is taken,
// and no order is asked for, so the condition should single out one row.
int TRecords::RetTableId(const QString& table, const QString& condition) {
    QString line = QStringLiteral("select `id` from %1").arg(sql::QuoteName(LowerText(table)));
    if (!condition.isEmpty()) line += QStringLiteral(" where ") + condition;
    auto ds = db_.OpenRead({line});
    return ds->IsEmpty() ? 0 : static_cast<int>(ds->AsInteger(0));
}

// Unlike in RetTableCount and RetTableId, the word where is always written here, so the condition
// must not be empty.
bool TRecords::OkRecord(const QString& table, const QString& condition) {
    auto ds = db_.OpenRead({QStringLiteral("select count(*) as `CountResult` from %1").arg(sql::QuoteName(LowerText(table))),
                        QStringLiteral("where ") + condition});
    return ds->AsInteger(0) > 0;
}

int TRecords::GetMaxKey(const QString& table, const QString& field) {
    // A code that is not a number casts to 0; the server warns but does not fail.
    auto ds = db_.OpenRead({QStringLiteral("SELECT max(cast(%1 as unsigned)) AS `MaxKey` from %2")
                            .arg(sql::QuoteName(field), sql::QuoteName(LowerText(table)))});
    // The result is the next number, not the highest one. Codes 7, 12 and A3 cast to 7, 12 and 0,
    // the maximum is 12, and 13 is returned.
    return static_cast<int>(ds->AsInteger(0)) + 1;
}

// Removes the one row and looks at nothing that refers to it; a caller who must not leave orphans
// asks CountChild, NumberRelated or NumberRelatedDoc first. An id without a row is no error to the
// server: the statement simply deletes nothing.
WriteResult TRecords::DeleteRecord(const QString& table, const QString& id) {
    return WriteAndCommit(db_, {QStringLiteral("delete from %1 where `id`=:id").arg(sql::QuoteName(LowerText(table)))},
                   {{QStringLiteral("id"), id}},
                   db_.Shell().GetLangItem(QStringLiteral("ErrDeleteTableRecord")) + QStringLiteral(" \"") + table +
                       QStringLiteral("\".") + CapError);
}

int TRecords::NumberRelated(const QString& table, const QString& ownerId, bool lockRows) {
    auto ds = db_.OpenRead({QStringLiteral("select count(*) as `kol` from %1 where `idowner`=:owner").arg(sql::QuoteName(LowerText(table))),
                        LockLine(lockRows)},
                       {{QStringLiteral("owner"), ownerId}});
    return static_cast<int>(ds->AsInteger(0));
}

// Finds dependent tables through the registry: each row of `files` whose `ref` names this table
// gives an alias, and the rows of that table owned by id are added up. With stopAtFirst the result
// only tells zero from non-zero: tables holding 0, 3 and 4 such rows give 3 instead of 7, and the
// last one is not queried.
int TRecords::NumberRelatedDoc(const QString& table, const QString& id, bool stopAtFirst, bool lockRows) {
    auto ds = db_.OpenRead({QStringLiteral("select `alias` from `files` where `ref`=:table")},
                       {{QStringLiteral("table"), LowerText(table)}});
    int total = 0;
    for (ds->First(); !ds->Eof(); ds->Next()) {
        const QString alias = ds->AsString(0);
        // The registry can name a table that the base does not have. Counting in it would raise an
        // error and stop the whole check, so it is passed over.
        if (!TTableCatalog(db_).IsTable(alias)) continue;
        total += NumberRelated(alias, id, lockRows);
        if (stopAtFirst && total > 0) break;
    }
    return total;
}

bool TRecords::FiscalReceiptRow(const QString& table, qint64 id, bool lockRows) {
    // Other tables and ids that are not positive are answered without a query. The statement below
    // can therefore name `pay` and its `id_kkm` column directly.
    if (LowerText(table) != u"pay" || id <= 0) return false;
    auto ds = db_.OpenRead({QStringLiteral("select `id_kkm` from `pay` where `id`=:id"), LockLine(lockRows)},
                       {{QStringLiteral("id"), id}});
    // A missing row, a null and a 0 all mean no fiscal receipt. Emptiness is tested first so that
    // no value is read from a row that is not there.
    return !ds->IsEmpty() && !ds->IsNull(0) && ds->AsInteger(0) != 0;
}

// ---- accounts and reports

ModelResult<bool> TRecords::AddServTar(const QString& accountId, int serviceId, int tariffId) {
    // The same condition serves the read and the write, so the list is put back into the row it
    // came from.
    const sql::ColumnValues condition{{QStringLiteral("id"), accountId}};
    const QString list = TLookups(db_).ReadField(QStringLiteral("accounts"), QStringLiteral("services"), condition);
    // False means the service was already in the list and nothing was written. A refused write is
    // returned as a status instead, so the caller can tell the two apart.
    if (FindServiceEntry(ReadServiceList(list, ExtraParts::Drop), serviceId) >= 0) return false;
    // The new entry goes in front of the stored text, which is kept character for character,
    // including parts the parser drops. Service 5 with tariff 12 on the list 3,100,7; gives
    // 5,100,12;3,100,7;. The list is joined after both arg calls, so a percent sign in it is never
    // taken for a placeholder.
    const ModelResult<bool> written = db_.Replace(QStringLiteral("accounts"), QStringLiteral("services"), condition,
                                                  QStringLiteral("%1,100,%2;").arg(serviceId).arg(tariffId) + list);
    if (!written.Ok()) return written.Status();
    return true;
}

WriteResult TRecords::ReDefTar(const QString& accountId, int serviceId, int tariffId) {
    const sql::ColumnValues condition{{QStringLiteral("id"), accountId}};
    // Each entry is written back with its first three parts.
    std::vector<TServiceListEntry> entries = ReadServiceList(
        TLookups(db_).ReadField(QStringLiteral("accounts"), QStringLiteral("services"), condition), ExtraParts::Drop);
    // Every entry of the service gets the tariff, should it occur more than once. If it does not
    // occur, the list is still written back, with no tariff changed.
    for (TServiceListEntry& e : entries)
        if (e.Service == serviceId) e.Tariff = tariffId;
    return db_.Replace(QStringLiteral("accounts"), QStringLiteral("services"), condition, ServiceListText(entries))
        .Status();
}

// The left join keeps the account's row when its house is not found; the house columns are then
// null. So an empty dataset means the account itself is missing. The house's flras gets a name of
// its own, which keeps it apart from any account column called flras.
std::unique_ptr<sql::Dataset> TRecords::AccountWithHouse(const QString& accountId) {
    return db_.OpenRead({QStringLiteral("select acc.*,"),
                          QStringLiteral("h.street, h.home, h.home_alpha, h.flras as sdm_flras"),
                          QStringLiteral("from `accounts` as `acc`"),
                          QStringLiteral("left join `houses` as `h` on (`acc`.`addres` = `h`.`Id`) "),
                          QStringLiteral("where `acc`.`id`=:id")},
                         {{QStringLiteral("id"), accountId}});
}

void TRecords::UpdateDatesReport(const QString& reportId, double date1, double date2) {
    // The report's last period is a convenience of its callers: a refusal is said here and the report goes on.
    ShowResult(nullptr, WriteAndCommit(db_,
                   {QStringLiteral("UPDATE `reports` SET "), QStringLiteral("`date1`=:date1"),
                    QStringLiteral(",`date2`=:date2"), QStringLiteral("where `id`=:id")},
                   {{QStringLiteral("date1"), tdt::ToSqlDateTime(date1)},
                    {QStringLiteral("date2"), tdt::ToSqlDateTime(date2)},
                    {QStringLiteral("id"), reportId}},
                   QStringLiteral("sql::Error ") + db_.Shell().GetLangItem(QStringLiteral("ErrCorTableEntries")) +
                       QStringLiteral(" \"Reports\" .") + CapError + QLatin1Char(' ')));
}

// ---- name tables

namespace {

// Any code outside the list gives an empty text. That includes the -1 which CodeOf returns for an
// empty report kind or mode, so an empty value survives the way there and back.
QString NameOf(const QStringList& names, int code) {
    return code >= 0 && code < names.size() ? names.at(code) : QString();
}

// An empty text and an unknown one are treated differently: the first gives emptyCode, the second
// gives 0, the code of the first name. The comparison is case-sensitive. With the report kinds and
// emptyCode -1, template gives 1, Template gives 0 and an empty text gives -1.
int CodeOf(const QStringList& names, const QString& text, int emptyCode) {
    if (text.isEmpty()) return emptyCode;
    const qsizetype i = names.indexOf(text);
    return i < 0 ? 0 : static_cast<int>(i);
}

// A name's position is its code, here and in the lists below, so a new name belongs at the end:
// put anywhere else it would renumber those after it. The list is built at the first call and
// lives until the program ends, which makes returning a reference valid.
const QStringList& ReportKinds() {
    static const QStringList names = {"list", "template"};
    return names;
}
const QStringList& ReportModes() {
    static const QStringList names = {"report", "calc"};
    return names;
}
const QStringList& OrgKinds() {
    static const QStringList names = {"УО", "РСО", "ОМС"};
    return names;
}

}  // namespace

QString nametables::GetNameTypeReport(int kind) { return NameOf(ReportKinds(), kind); }
int nametables::GetNumTypeReport(const QString& text) { return CodeOf(ReportKinds(), text, -1); }
QString nametables::GetNameModeReport(int mode) { return NameOf(ReportModes(), mode); }
int nametables::GetNumModeReport(const QString& text) { return CodeOf(ReportModes(), text, -1); }

QString nametables::RetModeString(int mode) {
    static const QStringList names = {"exact", "left", "right", "substr"};
    return NameOf(names, mode);
}

QString nametables::RetModeDate(int mode) {
    static const QStringList names = {"date", "year", "month", "day"};
    return NameOf(names, mode);
}

// A code outside the list falls back to the first name instead of an empty text. This matches
// GetTypeOrg, where an empty or unknown text gives 0.
QString nametables::RetTypeOrg(int kind) {
    const QString name = NameOf(OrgKinds(), kind);
    return name.isEmpty() ? OrgKinds().at(0) : name;
}

int nametables::GetTypeOrg(const QString& text) { return CodeOf(OrgKinds(), text, 0); }

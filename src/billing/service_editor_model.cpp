/*
 * Turns one row of `services` into a TServiceRecord and back, and holds the rules that a service's
 * code, texts and payment division must meet. Reads and writes go through the session and come
 * back as a ModelResult, so a failure of the server reaches the window as a refusal and not as an
 * exception. The insert and the update take their columns from one shared list, while reading
 * keeps its own. A service that became charged is followed up in two calls, first the search for
 * missing register columns and then the structure upgrade, with the window's messages in between.
 */
#include "billing/service_editor_model.h"

#include "common/captions.h"
#include "common/dates.h"
#include "common/field_types.h"
#include "common/numbers.h"
#include "common/shell_services.h"
#include "database/db_session.h"
#include "database/lookups.h"
#include "database/records.h"
#include "database/registers.h"
#include "database/upgrade.h"
#include "database/table_catalog.h"
#include "database/write_exec.h"
#include "platform/sql.h"
#include "platform/tdatetime.h"
#include "windows/calc_model.h"

#include <algorithm>
#include <utility>
#include <vector>

namespace {

QString SqlNow(double now) { return DateTimeToKey(2, QStringLiteral("-"), now); }

}  // namespace

// Both codes are assigned, so a code left from the other kind cannot stay behind: with ServType 1
// a code of 12 gives ServMain 12 and ServMop 0. ServType must be set before the call.
void TServiceRecord::SetRelatedCode(int code) {
    if (ServType == 1) {
        ServMain = code;
        ServMop = 0;
    } else {
        ServMop = code;
        ServMain = 0;
    }
}

// ---- code rules

QString CodeTooLargeText() { return QStringLiteral("Код услуги должен быть < 150!!!"); }
QString CodeRepeatedText() { return QStringLiteral("Повторение кода услуги!!!"); }
QString CodeNotPositiveText() { return QStringLiteral("Код услуги должен быть > 0!!!"); }

// The range is judged before Exists, so a code out of range gets the range message even if a row
// has it: 150 is too large, 0 is not positive, and 149 is refused only when Exists is true.
QString ServiceCodeError(int code, bool exists) {
    if (code >= kServiceCodeLimit) return CodeTooLargeText();
    if (code <= 0) return CodeNotPositiveText();
    if (exists) return CodeRepeatedText();
    return {};
}

// ---- list texts

std::vector<int> IdsOfList(const QString& text) {
    std::vector<int> ids;
    // Skipping empty parts makes the closing comma harmless: "3,5," gives 3 and 5. Order and
    // repeated ids are kept, and "7,x, 9" gives 7 and 9, as items are trimmed first.
    for (const QString& item : text.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        qint32 id = 0;
        if (TryStrToInt(item.trimmed(), id)) ids.push_back(id);
    }
    return ids;
}

// Ids 3, 5, 7 with the marks true, false, true give "3,7,". An id beyond the end of Checked counts
// as unchecked, and with nothing checked the text is empty.
QString ListOfChecked(const std::vector<int>& ids, const std::vector<bool>& checked) {
    QString text;
    for (size_t i = 0; i < ids.size(); ++i)
        if (i < checked.size() && checked[i]) text += QString::number(ids[i]) + QLatin1Char(',');
    return text;
}

// Choice is the id of the checked button and -1 when none is, which becomes 0 while the division
// applies. So (false, true, -1) gives 0, (false, true, 4) gives 4 and (true, true, 2) gives -1.
int StoredVardel(bool charged, bool separateSum, int choice) {
    return !charged && separateSum ? std::max(0, choice) : -1;
}

// ---- statements

namespace {

// The columns of a service's row that its insert and its update both write, in the order of the insert, each with
// its value: the texts, the flags as 0/1 and the numbers. The companion codes are given (the update writes the one
// of the service's kind only).
std::vector<std::pair<QString, QVariant>> ServiceColumns(const TServiceRecord& r, int servMain, int servMop) {
    auto bit = [](bool on) { return QVariant(on ? 1 : 0); };
    // Each name serves both as the column and as its bound parameter. A column added here reaches
    // the insert and the update at once, but ReadServiceRow must learn it too, or saving an opened
    // service would put the field's default over the stored value.
    return {{QStringLiteral("name"), r.Name},
            {QStringLiteral("name_short"), r.NameShort},
            {QStringLiteral("formula"), r.Formula},
            {QStringLiteral("flag_eval"), bit(r.FlagEval)},
            {QStringLiteral("flag_all"), bit(r.FlagAll)},
            {QStringLiteral("flag_ssb"), bit(r.FlagSsb)},
            {QStringLiteral("flag_nac"), bit(r.FlagNac)},
            {QStringLiteral("flag_pu"), bit(r.FlagPu)},
            {QStringLiteral("flag_pay"), bit(r.FlagPay)},
            {QStringLiteral("flag_sum"), bit(r.FlagSum)},
            {QStringLiteral("flag_on"), bit(r.FlagOn)},
            {QStringLiteral("flag_kkm"), bit(r.FlagKkm)},
            {QStringLiteral("flag_jil"), bit(r.FlagJil)},
            {QStringLiteral("flag_kom"), bit(r.FlagKom)},
            {QStringLiteral("flag_tep"), bit(r.FlagTep)},
            {QStringLiteral("flag_pen"), bit(r.FlagPen)},
            {QStringLiteral("flag_lg"), bit(r.FlagLg)},
            {QStringLiteral("flag_subs"), bit(r.FlagSubs)},
            {QStringLiteral("serv_type"), r.ServType},
            {QStringLiteral("serv_mop"), servMop},
            {QStringLiteral("serv_main"), servMain},
            {QStringLiteral("serv_sber"), bit(r.ServSber)},
            {QStringLiteral("cod_sber"), r.CodSber},
            {QStringLiteral("pu_year"), r.PuYear},
            {QStringLiteral("pu_month"), r.PuMonth},
            {QStringLiteral("cod_nov"), r.CodNov},
            {QStringLiteral("cod_oookp"), r.CodOookp},
            {QStringLiteral("vardel"), r.Vardel},
            {QStringLiteral("list_pay"), r.ListPay},
            {QStringLiteral("list_recalc"), r.ListRecalc},
            {QStringLiteral("gr1"), r.Gr1},
            {QStringLiteral("gr2"), r.Gr2},
            {QStringLiteral("spr_gisjkh"), r.SprGisjkh},
            {QStringLiteral("cod_gisjkh"), r.CodGisjkh},
            {QStringLiteral("nogis"), bit(r.Nogis)},
            {QStringLiteral("soi"), bit(r.Soi)}};
}

}  // namespace

sql::Statement ServiceUpdateSql(const TServiceRecord& r, double now, int userId) {
    // A kind other than 1 counts as a main service. With ServType 1, ServMain 12 and ServMop 7 the
    // row gets serv_main 12 and serv_mop 0.
    const bool common = r.ServType == 1;
    sql::Statement s{{QStringLiteral("update `services` set ")}, {}};
    QStringList assignments;
    for (const auto& [column, value] : ServiceColumns(r, common ? r.ServMain : 0, common ? 0 : r.ServMop)) {
        assignments << sql::QuoteName(column) + QStringLiteral("=:") + column;
        s.params.insert(column, value);
    }
    // The id only selects the row and is not among the assignments, so an update cannot renumber a
    // service. The leading comma continues the joined list above.
    s.lines << assignments.join(QStringLiteral("\n,")) << QStringLiteral(",`date_upd`=:date_upd,`author`=:author")
            << QStringLiteral("WHERE (`Id`=:id)");
    s.params.insert(QStringLiteral("date_upd"), SqlNow(now));
    s.params.insert(QStringLiteral("author"), userId);
    s.params.insert(QStringLiteral("id"), r.Id);
    return s;
}

// Unlike the update, the insert writes both companion codes as the record holds them; the record
// must come with one of them cleared, as SetRelatedCode leaves it.
sql::Statement ServiceInsertSql(const TServiceRecord& r, double now, int userId) {
    sql::Statement s{{}, {{QStringLiteral("id"), r.Id}, {QStringLiteral("date_ins"), SqlNow(now)},
                          {QStringLiteral("author"), userId}}};
    QStringList columns = {QStringLiteral("`id`")}, values = {QStringLiteral(":id")};
    // Column and placeholder are appended in the same pass, which keeps the two lists in step by
    // position; the date and the author follow in both for the same reason.
    for (const auto& [column, value] : ServiceColumns(r, r.ServMain, r.ServMop)) {
        columns << sql::QuoteName(column);
        values << QStringLiteral(":") + column;
        s.params.insert(column, value);
    }
    columns << QStringLiteral("`date_ins`") << QStringLiteral("`author`");
    values << QStringLiteral(":date_ins") << QStringLiteral(":author");
    s.lines << QStringLiteral("insert into `services` (") + columns.join(QStringLiteral(", ")) + u')'
            << QStringLiteral(" VALUES (") + values.join(u',') + u')';
    return s;
}

// ---- reading and writing

// The row of that id (false when there is none); throws what the read throws.
static bool ReadServiceRow(TDbSession& dm, int id, TServiceRecord& r);

ModelResult<bool> ReadServiceRecord(TDbSession& dm, int id, TServiceRecord& r) {
    return Attempt([&] { return ReadServiceRow(dm, id, r); });
}

ModelResult<int> NextServiceCode(TDbSession& dm) {
    ModelResult<int> next = Attempt([&] { return TRecords(dm).GetMaxKey(QStringLiteral("services"), QStringLiteral("id")); });
    // The refusal carries 1 along with its status. The editor shows the message and then takes
    // this 1 from Detail() as the offered code.
    if (!next.Ok()) return ModelResult<int>(next.Status(), 1);
    return next;
}

ModelResult<bool> ServiceCodeExists(TDbSession& dm, int code) {
    return Attempt([&] { return TLookups(dm).OkService(code); });
}

ModelResult<QStringList> ChargedServiceMissing(TDbSession& dm, TRegisters& registers, int code) {
    return Attempt([&] {
        // The list is refreshed before the columns are looked up and inside the same Attempt, so
        // when it fails the lookup is not made and the caller gets one refusal.
        registers.InitListNacService();
        return RegistersMissingColumns(dm, code);
    });
}

ModelResult<void> AddChargedServiceColumns(TDbSession& dm, TRegisters& registers, const QStringList& missing) {
    return Attempt([&] {
        // The service's code is not passed on here; Missing alone chooses the routines.
        // ChargedServiceMissing therefore comes first, since it refreshes the registers handed to
        // the upgrade. An empty list runs no routine.
        TStructureUpgrade upgrade(dm, registers);
        if (missing.contains(QLatin1String("pay"))) upgrade.UpgradePay();
        if (missing.contains(QLatin1String("reg_accounts"))) upgrade.UpgradeRegAccounts();
        if (missing.contains(QLatin1String("reg_houses"))) upgrade.UpgradeRegHouses();
    });
}

ModelResult<TServiceLookups> ReadServiceLookups(TDbSession& dm) {
    return Attempt([&] { return TServiceLookups{ReadGisServiceKinds(dm), ReadChargedServices(dm)}; });
}

static bool ReadServiceRow(TDbSession& dm, int id, TServiceRecord& r) {
    auto ds = dm.OpenRead({QStringLiteral("select * from `services`"), QStringLiteral("where id=:id")},
                          {{QStringLiteral("id"), id}});
    // Returning before the reset below leaves the caller's record as it was when the id has no
    // row.
    if (ds->IsEmpty()) return false;
    // A flag is on only when the column holds exactly 1; a 2, for example, reads as off.
    auto flag = [&ds](const char* column) { return ds->AsInteger(column) == 1; };
    auto number = [&ds](const char* column) { return static_cast<int>(ds->AsInteger(column)); };
    r = TServiceRecord();
    r.Id = number("id");
    r.Name = ds->AsString("name");
    r.NameShort = ds->AsString("name_short").trimmed();
    r.Formula = ds->AsString("formula");
    r.FlagEval = flag("flag_eval");
    r.FlagAll = flag("flag_all");
    r.FlagSsb = flag("flag_ssb");
    r.FlagNac = flag("flag_nac");
    r.FlagPu = flag("flag_pu");
    // FlagSum has to be read before FlagPay, which is derived from it: a row with flag_pay 0 and
    // flag_sum 1 loads with both set.
    r.FlagSum = flag("flag_sum");
    r.FlagPay = flag("flag_pay") || r.FlagSum;  // paid only separately is paid
    r.FlagOn = flag("flag_on");
    r.FlagKkm = flag("flag_kkm");
    r.FlagJil = flag("flag_jil");
    r.FlagKom = flag("flag_kom");
    r.FlagTep = flag("flag_tep");
    r.FlagPen = flag("flag_pen");
    r.FlagLg = flag("flag_lg");
    r.FlagSubs = flag("flag_subs");
    r.ServType = number("serv_type");
    r.ServMop = number("serv_mop");
    r.ServMain = number("serv_main");
    r.ServSber = flag("serv_sber");
    r.CodSber = number("cod_sber");
    r.PuYear = number("pu_year");
    r.PuMonth = number("pu_month");
    // Spaces around the code are dropped, so they take up none of the 12 characters its edit field
    // accepts.
    r.CodNov = ds->AsString("cod_nov").trimmed();
    r.CodOookp = ds->AsString("cod_oookp").trimmed();
    r.Vardel = number("vardel");
    r.ListPay = ds->AsString("list_pay");
    r.ListRecalc = ds->AsString("list_recalc");
    r.Gr1 = number("gr1");
    r.Gr2 = number("gr2");
    r.SprGisjkh = ds->AsString("spr_gisjkh").trimmed();
    r.CodGisjkh = ds->AsString("cod_gisjkh").trimmed();
    r.Nogis = flag("nogis");
    r.Soi = flag("soi");
    return true;
}

QString ServiceTextsRefusal(const TServiceRecord& r, ServiceText& which) {
    // Which is set even when the result is empty, so the returned text must be tested before Which
    // is used.
    which = ServiceText::Name;
    // Blankness is judged on the trimmed name, so a name of spaces is refused. The length check
    // below gets the name untrimmed, because that is the text the statements bind.
    if (r.Name.trimmed().isEmpty()) return QStringLiteral("Не заполнено поле \"%1\"").arg(QStringLiteral("Название полное"));
    return FirstTextRefusal<ServiceText>(
        {{ServiceText::Name, QStringLiteral("Название полное"), r.Name, 100},
         {ServiceText::NameShort, QStringLiteral("Название короткое"), r.NameShort, 30},
         {ServiceText::SprGis, QStringLiteral("Реестровый номер справочника"), r.SprGisjkh, 50},
         {ServiceText::CodGis, QStringLiteral("Реестровый номер позиции"), r.CodGisjkh, 50}},
        which);
}

ModelResult<void> SaveServiceRecord(TDbSession& dm, editor::TRecordMode mode, const TServiceRecord& record) {
    const bool update = mode == editor::TRecordMode::Edit;
    // The statement is built before the transaction starts, so only its execution happens inside.
    // The author and the time come from the session and the clock, not from the record.
    const sql::Statement statement = update ? ServiceUpdateSql(record, tdt::Now(), dm.AuthorId())
                                            : ServiceInsertSql(record, tdt::Now(), dm.AuthorId());
    const WriteResult written = ExecTransaction(dm, [&](sql::Connection& c) {
        sql::Execute(c, statement);
    });
    if (written.Refused()) {
        // This error object is made only to obtain the exception's class name for the message; its
        // 0 is not the server's error number.
        const sql::Error cls(0, written.Message);
        return ModelResult<void>::Refusal(ExceptionClassName(cls) + u' ' +
                               Shell().GetLangItem(update ? QStringLiteral("ErrCorTableEntries")
                                                          : QStringLiteral("ErrAddTableEntries")) +
                               QStringLiteral(" \"Services\" .") + CapError + u' ' + written.Message);
    }
    return written;
}

QStringList RegistersMissingColumns(TDbSession& dm, int code) {
    QStringList tables;
    // For code 12 these are balance12 in reg_accounts and sum12 in both reg_houses and pay. The
    // order of the array is the order of the returned tables.
    const std::pair<const char*, QString> wanted[] = {{"reg_accounts", QStringLiteral("balance%1").arg(code)},
                                                      {"reg_houses", QStringLiteral("sum%1").arg(code)},
                                                      {"pay", QStringLiteral("sum%1").arg(code)}};
    // A result other than 0 from FindRecSQL is taken as a missing column and puts the table on the
    // list.
    for (const auto& [table, column] : wanted)
        if (TTableCatalog(dm).FindRecSQL(QLatin1String(table), column) != 0) tables << QLatin1String(table);
    return tables;
}

QString RegisterChangeText(const QString& table) {
    return QStringLiteral("Необходимо изменить структуру регистра \"%1\"!").arg(table);
}

// The editor matches a choice's Id with the `gr2` value of the service, so the choices are read by
// `code`.
TChoices ReadGisServiceKinds(TDbSession& dm) {
    return ReadChoices(dm, {QStringLiteral("select * from `listings`"), QStringLiteral("WHERE `alias`='servicegis'"),
                            QStringLiteral("order by `code`")},
                       QStringLiteral("code"));
}

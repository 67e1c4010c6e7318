/*
 * Keeps a tariff and its dated price values consistent in `price` and `priceval`. Pure rule
 * functions judge a value list that is already in start-date order, statement builders turn values
 * into bound SQL, and TTariffStore runs both inside transactions. AddValue and DeleteValue first
 * read the list on the transaction's own connection, let ValueToClose or ValueToReopen pick the
 * neighbour to adjust, write the rows, and finish by copying the last value back into `price`.
 * That copy has to come after the other writes, because it reads the list afresh. CheckPriceValues
 * is not called by the writes, so a caller applies it separately.
 */
#include "billing/tariff_editor_model.h"

#include "common/captions.h"
#include "common/dates.h"
#include "common/field_types.h"
#include "common/lang.h"
#include "common/messages.h"
#include "common/numbers.h"
#include "common/shell_services.h"
#include "database/db_session.h"
#include "database/tariffs.h"
#include "database/write_exec.h"
#include "platform/sql.h"
#include "platform/tdatetime.h"

namespace {

// "yyyy-mm-dd" of a start or end date; an open end is "0000-00-00".
QString SqlDay(double date) { return IsEmptyDate(date) ? QStringLiteral("0000-00-00") : DateToSQL(date); }

QString SqlNow(double now) { return DateTimeToKey(2, QStringLiteral("-"), now); }

// A stored open end has to arrive here as a date before 1900, since OpenEnd and every rule built
// on it test the number and not the stored text.
TPriceValue ValueOfRow(const sql::Dataset& ds) {
    TPriceValue v;
    v.Id = ds.AsInteger("id");
    v.Value = ds.AsFloat("value");
    v.DateStart = ds.AsDateTime("date_start");
    v.DateEnd = ds.AsDateTime("date_end");
    return v;
}

// Takes the connection as a parameter so that a caller inside a transaction sees its own
// uncommitted inserts, updates and deletes. ReadValues uses the same function outside a
// transaction.
TPriceValues ReadValuesOn(sql::Connection& c, qint64 tariffId) {
    sql::Query q(c);
    for (const QString& l : SelectPriceValuesLines()) q.Add(l);
    q.Bind(QStringLiteral("id"), tariffId);
    auto ds = q.Open();
    TPriceValues values;
    for (ds->First(); !ds->Eof(); ds->Next()) values.push_back(ValueOfRow(*ds));
    return values;
}

// `price`.`last_value` and `date_start` from the last value of the list as it stands now.
void SetLastValue(sql::Connection& c, qint64 tariffId) {
    // Reading here, not taking a list from the caller, makes the result include the change just
    // made. The call therefore belongs after the last write to `priceval` in the transaction.
    const TPriceValues values = ReadValuesOn(c, tariffId);
    sql::Query q(c);
    q.Add(QStringLiteral("update `price` set `last_value`=:value, `date_start`=:start"))
        .Add(QStringLiteral("where `id`=:id"))
        .Bind(QStringLiteral("id"), tariffId);
    // A tariff whose last value was deleted has no row to copy from, so 0 and the zero date are
    // written in place of the old figures.
    if (values.empty()) {
        q.Bind(QStringLiteral("value"), 0).Bind(QStringLiteral("start"), QStringLiteral("0000-00-00 00:00:00"));
    } else {
        q.Bind(QStringLiteral("value"), values.back().Value)
            .Bind(QStringLiteral("start"), DateTimeToKey(2, QStringLiteral("-"), values.back().DateStart));
    }
    q.Exec();
}

// The write error box: the caption of the operation, the table in double quotes, the error caption and the
// server's message.
// A failed write: refused with the error text of its table, or shown already when there was no connection.
WriteResult WriteFailure(const QString& key, const QString& table, const WriteResult& written) {
    // Success also passes through here unchanged, which lets ChangeValue hand over its result
    // without testing it first. Only a refusal gets the longer text.
    if (!written.Refused()) return written;
    return WriteResult::Refusal(Lang(key) + QStringLiteral(" \"") + table + QStringLiteral("\" . ") + CapError +
                                written.Message);
}

// Each key of params has to match a ":name" in lines, without the colon.
void Exec(sql::Connection& c, const QStringList& lines, const QVariantMap& params = {}) {
    sql::Query q(c);
    for (const QString& l : lines) q.Add(l);
    for (auto it = params.constBegin(); it != params.constEnd(); ++it) q.Bind(it.key(), it.value());
    q.Exec();
}

}  // namespace

bool TPriceValue::OpenEnd() const { return IsEmptyDate(DateEnd); }

// ---- messages

QString NoTariffInForceText() { return QStringLiteral("Нет действующего тарифа!!!"); }
QString OneDayRuleText() {
    return QStringLiteral("Дата начала тарифа д.б. +1 день от \nокончания предыдущего тарифа!!!");
}
QString IdentifierRuleText() {
    return QStringLiteral("Идентификатор тарифа может содержать латинские буквы,\nбуквы национального алфавита, "
                          "цифры, подчеркивание и дефис !");
}
QString WrongDateText() { return QStringLiteral("Неверно задана дата!!!"); }
QString EmptyStartText() { return QStringLiteral("Дата начала действия тарифа не должна быть пустой!!!"); }
QString EndBeforeStartText() { return QStringLiteral("Дата окончания тарифа раньше даты начала!!!"); }
QString StartNotAfterLastText(double lastStart) {
    return QStringLiteral("Новое значение должно начинаться позже действующего (с %1)!!!").arg(DateToStr(lastStart));
}

// ---- rules

QString CheckPriceValues(const TPriceValues& values) {
    // The last value is judged first, so an empty list or a closed last value gives this message
    // even when there are gaps earlier in the list. A single open value passes, as the loop below
    // has no pair to compare.
    if (values.empty() || !values.back().OpenEnd()) return NoTariffInForceText();
    for (size_t i = 1; i < values.size(); ++i) {
        const TPriceValue& before = values[i - 1];
        // An open value before the last has no end day to count from, so the start of its
        // successor is not checked.
        if (before.OpenEnd()) continue;
        // Only days are compared, the time of day being dropped. A value ending 31.01 must be
        // followed by one starting 01.02: a start on 31.01 overlaps and one on 02.02 leaves a gap,
        // and both are refused.
        if (tdt::DateOf(values[i].DateStart) != tdt::DateOf(before.DateEnd) + 1) return OneDayRuleText();
    }
    return {};
}

bool ValidTariffIdentifier(const QString& identifier) {
    if (identifier.isEmpty()) return false;
    for (const QChar c : identifier) {
        const char16_t u = c.unicode();
        const bool latin = (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z');
        // Ё and ё have codes outside the unbroken run from А to я, so each needs its own test.
        const bool national = (u >= 0x0410 && u <= 0x044F) || u == 0x0401 || u == 0x0451;  // А-я, Ё, ё
        const bool digit = u >= '0' && u <= '9';
        if (!latin && !national && !digit && u != '_' && u != '-') return false;
    }
    return true;
}

bool IsFixedTariffIdentifier(const QString& identifier) {
    // Blanks around the identifier and its case are ignored, so " nds " counts as fixed too.
    const QString a = identifier.trimmed().toUpper();
    return a == QLatin1String("PROCPENI") || a == QLatin1String("NDS");
}

bool NdsFlagOf(const QString& stored) {
    // Anything else, including an empty text and "0", reads as no VAT. PriceParams writes 1 or 0,
    // which this reads back as the same flag.
    const QString s = stored.trimmed().toUpper();
    return s == QLatin1String("1") || s == QLatin1String("Y") || s == QLatin1String("YES") || s == QLatin1String("TRUE");
}

int ValueToClose(const TPriceValues& values, double newStart, double newEnd) {
    // A new value with its own end date never closes another one, whatever the dates are.
    if (values.empty() || !IsEmptyDate(newEnd)) return -1;
    const TPriceValue& last = values.back();
    // With a last value ending 31.03, an open value from 15.03 closes it, and AddValue then sets
    // its end to 14.03. An open value from 01.04 gives -1, as the last one is already over. The
    // new start should be later than the last value's own start, otherwise the shortened period
    // would end before it begins; that is not tested here.
    if (last.OpenEnd() || tdt::DateOf(last.DateEnd) >= tdt::DateOf(newStart)) return static_cast<int>(values.size()) - 1;
    return -1;
}

int ValueToReopen(const TPriceValues& values, int index) {
    // The first value has no predecessor. An index of -1, which DeleteValue passes when the row is
    // not in the list, also ends here.
    if (index <= 0 || index >= static_cast<int>(values.size())) return -1;
    const TPriceValue& before = values[static_cast<size_t>(index) - 1];
    const TPriceValue& deleted = values[static_cast<size_t>(index)];
    if (before.OpenEnd() || IsEmptyDate(deleted.DateStart)) return -1;
    // If the earlier value ends 14.03 and the deleted one starts 15.03, they adjoin and the
    // earlier index is returned. If it ends 10.03, there was a gap already and its end is left
    // alone.
    return tdt::DateOf(before.DateEnd) == tdt::DateOf(deleted.DateStart) - 1 ? index - 1 : -1;
}

QString NegativeValueQuestion(double value) {
    return QStringLiteral("Значение тарифа %1 отрицательное. Записать его?").arg(PriceNumberText(value));
}

QString TariffTextsRefusal(const TTariffRecord& r) {
    // The name is examined only when the identifier fits, so the user gets one message at a time.
    const QString refusal = TextFitRefusal(QStringLiteral("Идентификатор"), r.Alias, kTariffAliasWidth);
    return refusal.isEmpty() ? TextFitRefusal(QStringLiteral("Название"), r.Name, 100) : refusal;
}

QString PriceValueRefusal(const QString& typed) {
    // A decimal(12,5) column has seven digits before the point and five after, so the largest
    // value it holds is 9999999.99999.
    return NumberFitRefusal(QStringLiteral("Значение"), typed, 12, 5, false);
}

// ---- statements

QStringList SelectPriceValuesLines() {
    // The order is part of the rules: values.back() is taken as the last value and neighbours in
    // the list as neighbours in time. The id settles the order of equal start dates.
    return {QStringLiteral("select * from `priceval`"), QStringLiteral("where `idowner`=:id"),
            QStringLiteral("order by `date_start`, `id`")};
}

sql::Statement InsertPriceValueSql(qint64 tariffId, double start, double end, double value, double now, int userId) {
    return {{QStringLiteral("INSERT into `priceval` ("),
             QStringLiteral("`idowner`, `date_start`, `date_end`, `info`, `value`, "),
             QStringLiteral("`date_ins`, `author`) "),
             QStringLiteral(" VALUES (:idowner,:date_start,:date_end,:info,:value,:date_ins,:author)")},
            {{QStringLiteral("idowner"), tariffId},
             {QStringLiteral("date_start"), SqlDay(start)},
             {QStringLiteral("date_end"), SqlDay(end)},
             {QStringLiteral("info"), QString()},
             {QStringLiteral("value"), PriceNumberText(value)},
             {QStringLiteral("date_ins"), SqlNow(now)},
             {QStringLiteral("author"), userId}}};
}

// The owner, `info` and `date_ins` stay as they were inserted; the row is found by its own id
// alone.
sql::Statement UpdatePriceValueSql(qint64 rowId, double start, double end, double value, double now, int userId) {
    return {{QStringLiteral("UPDATE `priceval` SET "),
             QStringLiteral("`date_start`=:date_start,`date_end`=:date_end,`value`=:value,`date_upd`=:date_upd,"
                            "`author`=:author"),
             QStringLiteral("WHERE `id`=:id")},
            {{QStringLiteral("date_start"), SqlDay(start)},
             {QStringLiteral("date_end"), SqlDay(end)},
             {QStringLiteral("value"), PriceNumberText(value)},
             {QStringLiteral("date_upd"), SqlNow(now)},
             {QStringLiteral("author"), userId},
             {QStringLiteral("id"), rowId}}};
}

namespace {

// The values both statements of a tariff write.
QVariantMap PriceParams(const TTariffRecord& r, double now, int userId) {
    // The names must cover both statements: "now" goes to `date_upd` in the update and to
    // `date_ins` in the insert, and "alias" fills both `alias` and `code`, so the two columns stay
    // equal.
    return {{QStringLiteral("service"), r.Service},  {QStringLiteral("measure"), r.Measure},
            {QStringLiteral("alias"), r.Alias},      {QStringLiteral("name"), r.Name},
            {QStringLiteral("size_len"), r.SizeLen}, {QStringLiteral("size_dec"), r.SizeDec},
            {QStringLiteral("nds"), r.Nds ? 1 : 0},  {QStringLiteral("now"), SqlNow(now)},
            {QStringLiteral("author"), userId}};
}

}  // namespace

sql::Statement UpdatePriceSql(qint64 tariffId, const TTariffRecord& r, double now, int userId) {
    sql::Statement s{{QStringLiteral("update `price` set "),
                      QStringLiteral("`service`=:service,`measure`=:measure,`alias`=:alias,`code`=:alias"),
                      QStringLiteral(",`name`=:name,`size_len`=:size_len,`size_dec`=:size_dec,`nds`=:nds"),
                      QStringLiteral(",`date_upd`=:now,`author`=:author"),
                      QStringLiteral("where `id`=:id")},
                     PriceParams(r, now, userId)};
    // Added separately because the insert shares PriceParams and has no :id.
    s.params.insert(QStringLiteral("id"), tariffId);
    return s;
}

// `last_value` and `date_start` are not among the columns; SetLastValue fills them once a value of
// the tariff is written.
sql::Statement InsertPriceSql(const TTariffRecord& r, double now, int userId) {
    return {{QStringLiteral("insert into `price` ("),
             QStringLiteral("`service`, `measure`, `alias`, `code`, `name`, `size_len`, `size_dec`, `nds`, "),
             QStringLiteral("`date_ins`, `author`) "),
             QStringLiteral(" values (:service,:measure,:alias,:alias,:name,:size_len,:size_dec,:nds,:now,:author)")},
            PriceParams(r, now, userId)};
}

QString PriceNumberText(double value) { return FloatToStr(value); }

// ---- the writes

bool TTariffStore::ReadTariff(qint64 id, TTariffRecord& record) {
    auto ds = dm_.OpenRead({QStringLiteral("select * from `price`"), QStringLiteral("where `id`=:id")},
                           {{QStringLiteral("id"), id}});
    // The record is left untouched when the row is missing, so defaults set by the caller survive.
    if (ds->IsEmpty()) return false;
    record.Alias = ds->AsString("alias").trimmed();
    record.Name = ds->AsString("name");
    record.SizeLen = static_cast<int>(ds->AsInteger("size_len"));
    record.SizeDec = static_cast<int>(ds->AsInteger("size_dec"));
    record.Measure = static_cast<int>(ds->AsInteger("measure"));
    record.Service = static_cast<int>(ds->AsInteger("service"));
    record.Nds = NdsFlagOf(ds->AsString("nds"));
    return true;
}

ModelResult<TPriceValues> TTariffStore::ReadValues(qint64 tariffId) {
    sql::Connection* c = dm_.ConnectionOk();
    // Without a connection the caller gets an empty list, not a refusal, the same as for a tariff
    // that has no values.
    if (!c) return TPriceValues();
    return Attempt([&] { return ReadValuesOn(*c, tariffId); });
}

ModelResult<qint64> TTariffStore::AddValue(qint64 tariffId, double start, double end, double value) {
    const double now = tdt::Now();
    const int user = dm_.AuthorId();
    const QString table = QStringLiteral("PriceVal");
    // Captured by reference and reset before each step, so that after a failure it names the
    // operation that was under way: adding a row or correcting one.
    QString key = QStringLiteral("ErrAddTableEntries");
    qint64 id = 0;
    const WriteResult written = ExecTransaction(dm_, [&](sql::Connection& c) {
        // The list is read again inside the change, so the value closed is the last one as it stands now.
        const TPriceValues values = ReadValuesOn(c, tariffId);
        const int close = ValueToClose(values, start, end);
        if (close >= 0) {
            key = QStringLiteral("ErrCorTableEntries");
            Exec(c, {QStringLiteral("update `priceval` set `date_end`=:value where (id=:id)")},
                 {{QStringLiteral("value"), DateTimeToKey(2, QStringLiteral("-"), tdt::DateOf(start) - 1)},
                  {QStringLiteral("id"), values[static_cast<size_t>(close)].Id}});
        }
        key = QStringLiteral("ErrAddTableEntries");
        sql::Execute(c, InsertPriceValueSql(tariffId, start, end, value, now, user));
        // Taken straight after the insert on the same connection, before SetLastValue runs further
        // statements.
        id = static_cast<qint64>(c.LastInsertId());
        key = QStringLiteral("ErrCorTableEntries");
        // The new value need not be the last. Adding a closed January period to a list whose open
        // value starts in March leaves March's figures in `price`.
        SetLastValue(c, tariffId);
    });
    if (!written.Ok()) return WriteFailure(key, table, written);
    return id;
}

// Neighbouring values are not closed or reopened here, so moving a date can leave a gap or an
// overlap that CheckPriceValues reports. The row must belong to tariffId, because only that
// tariff's last value is refreshed.
ModelResult<void> TTariffStore::ChangeValue(qint64 tariffId, qint64 rowId, double start, double end, double value) {
    const double now = tdt::Now();
    const WriteResult written = ExecTransaction(dm_, [&](sql::Connection& c) {
        sql::Execute(c, UpdatePriceValueSql(rowId, start, end, value, now, dm_.AuthorId()));
        SetLastValue(c, tariffId);
    });
    return WriteFailure(QStringLiteral("ErrCorTableEntries"), QStringLiteral("PriceVal"), written);
}

ModelResult<void> TTariffStore::DeleteValue(qint64 tariffId, qint64 rowId) {
    const WriteResult written = ExecTransaction(dm_, [&](sql::Connection& c) {
        // The list as it stands now: the value the deleted one closed is given the deleted value's end.
        const TPriceValues values = ReadValuesOn(c, tariffId);
        int index = -1;
        for (size_t i = 0; i < values.size(); ++i)
            if (values[i].Id == rowId) index = static_cast<int>(i);
        // Decided before the delete, while the index still matches the list that was read.
        const int reopen = ValueToReopen(values, index);
        Exec(c, {QStringLiteral("delete from `priceval` where `id`=:id")}, {{QStringLiteral("id"), rowId}});
        if (reopen >= 0) {
            // With values 01.01 to 14.03 and 15.03 to open, deleting the second gives the first an
            // open end again, and SetLastValue then copies the first one's value and start into
            // `price`.
            const TPriceValue& deleted = values[static_cast<size_t>(index)];
            Exec(c, {QStringLiteral("update `priceval` set `date_end`=:value where `id`=:id")},
                 {{QStringLiteral("value"), SqlDay(deleted.DateEnd)},
                  {QStringLiteral("id"), values[static_cast<size_t>(reopen)].Id}});
        }
        SetLastValue(c, tariffId);
    });
    if (written.Refused())
        return ModelResult<void>::Refusal(Shell().GetLangItem(QStringLiteral("ErrDeleteTableRecord")) +
                                          QStringLiteral(" \"priceval\".") + CapError + written.Message);
    return written;
}

ModelResult<void> TTariffStore::SaveTariff(editor::TRecordMode mode, qint64& id, const TTariffRecord& record) {
    const double now = tdt::Now();
    // Every mode except Edit inserts a row.
    const bool update = mode == editor::TRecordMode::Edit;
    qint64 newId = 0;
    const WriteResult written = ExecTransaction(dm_, [&](sql::Connection& c) {
        if (update) {
            sql::Execute(c, UpdatePriceSql(id, record, now, dm_.AuthorId()));
        } else {
            sql::Execute(c, InsertPriceSql(record, now, dm_.AuthorId()));
            newId = static_cast<qint64>(c.LastInsertId());
        }
    });
    if (!written.Ok())
        return WriteFailure(update ? QStringLiteral("ErrCorTableEntries") : QStringLiteral("ErrAddTableEntries"),
                            QStringLiteral("Price"), written);
    // The caller's id is changed only after the transaction has succeeded; a failed insert leaves
    // it as it was.
    if (!update) id = newId;
    return {};
}

TChoices ReadMeasures(TDbSession& dm) { return ReadChoices(dm, {QStringLiteral("select * from `measure`")}); }

ModelResult<TTariffLookups> ReadTariffLookups(TDbSession& dm) {
    // Both reads share one Attempt, so a failure of either refuses the pair. The order in the
    // braces must follow the field order of TTariffLookups, as both fields have the same type and
    // a swap would compile.
    return Attempt([&] { return TTariffLookups{ReadChargedServices(dm), ReadMeasures(dm)}; });
}

// Separate from the store's transactions: a refusal here does not undo a save already made.
ModelResult<void> RereadWorkingTariffs(TDbSession& dm) {
    return Attempt([&] { TTariffs(dm).DefTarifs(WorkPeriodDate(dm.Month().WorkDate, QStringLiteral("min"))); });
}

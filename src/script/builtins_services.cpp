// Built-ins: services, tariffs, meters and volumes.
//
// The members answer a script's questions about the services of the current account (positions in its service
// list, names, units of measure, tariffs, supplier) and about meters: how many there are, their readings, the
// volumes of the account and of its house, and columns of the account's meters. Service ids and meter numbers
// are full integers.
#include "common/dates.h"
#include "database/db_session.h"
#include "database/lookups.h"
#include "database/meters.h"
#include "database/registers.h"
#include "database/table_catalog.h"
#include "database/tariffs.h"
#include "script/lent_module.h"
#include "script/account_context.h"
#include "script/account_sql.h"
#include "script/analyzer.h"
#include "script/builtins.h"
#include "script/run_data.h"
#include "script/script_tables.h"

namespace {

QString ServiceList(TCall& c) { return CurrentAccountField(c.An, QStringLiteral("services")); }

// A short-name flag argument: its low 16 bits non-zero; false when the call left it out.
bool ShortArg(TCall& c, int k) { return c.Has(k) && (c.I(k) & 0xFFFF) != 0; }

// ПОСТАВЩИК: the supplier organisation of a service for the account.
Value Provider(TCall& c) { return TTariffs(AccountingDM(c.An)).DefiPost(CurrentAccountId(c.An), c.I(0)); }

// ТАРИФ: the tariff value of a service for the account: in the working month the value of the tariff the
// account's service list gives it, from the tariff cache; in another month the register's `tarif<N>`.
Value Tariff(TCall& c) {
    const int service = c.I(0);
    if (service <= 0) return 0.0;
    TDbSession& dm = AccountingDM(c.An);
    if (InWorkMonth(dm, c.An.Period.Date1)) {
        const int tariff = TTariffs::CodPrice(ServiceList(c), service);
        return tariff < 0 ? 0.0 : TTariffs(dm).RetTarif(tariff, QString());
    }
    const TAccountPeriod p = CurrentAccountPeriod(c.An);
    auto ds = OpenSql(dm, ArchivedTariffSql(p.AccountId, service, p.Month1));
    return FirstNumber(*ds, QStringLiteral("tarif%1").arg(service));
}

// ЗНАЧТАРИФ: a value of the tariff with an alias: Field "value" or "measure", at a date or in the working month.
Value TariffByAlias(TCall& c) {
    return TTariffs(AccountingDM(c.An)).GetTarif(c.C(0), c.Has(1) ? c.C(1) : QStringLiteral("value"),
                                                c.Has(2) ? c.C(2) : QString());
}

// КОДУСЛ: the service id at a 1-based position of the account's service list; -1 beyond it.
Value ServiceAt(TCall& c) {
    AccountingDM(c.An);  // the service members need a database, this one too
    return TTariffs::CodService(ServiceList(c), c.I(0));
}

// CHECKUSL: the 1-based position of a service in the account's service list; 0 when absent.
Value ServicePosition(TCall& c) {
    AccountingDM(c.An);  // the service members need a database, this one too
    return TTariffs::CodServiceNumber(ServiceList(c), c.I(0));
}

// SERVCOUNT: the number of records of the account's service list.
Value ServiceCount(TCall& c) { return static_cast<int>(ServiceList(c).count(QLatin1Char(';'))); }

// ИМЯУСЛ: the name (or short name) of a service; empty for a negative id.
Value ServiceName(TCall& c) {
    const int service = c.I(0);
    if (service < 0) return QString();
    return TLookups(AccountingDM(c.An)).NameUSLUGA(service, ShortArg(c, 1));
}

// ИДУСЛУГИ: a column of a service's row as text; empty when `services` has no such column.
Value ServiceColumn(TCall& c) {
    const int service = c.I(0);
    const QString column = c.C(1);
    TDbSession& dm = AccountingDM(c.An);
    TTableCatalog& catalog = *LentCatalog(c.An);  // lent with the session above
    if (column.isEmpty() || column.contains(QLatin1Char('`')) || catalog.FindRecSQL(QStringLiteral("services"), column) != 0)
        return QString();
    auto ds = OpenSql(dm, ServiceColumnSql(column, service));
    if (ds->IsEmpty()) return QStringLiteral("Нет в справочнике (%1)").arg(service);
    ds->First();
    return FieldText(*ds, 0);
}

// ISSERVICESUM: the service is a charged service.
Value IsChargedService(TCall& c) { return AccountingRegisters(c.An).FindNacService(c.I(0)); }

// КОДЕД: the unit-of-measure id of the tariff the account's service list gives a service; -1 when absent.
Value MeasureOfService(TCall& c) { return TTariffs(AccountingDM(c.An)).CodEdiz(ServiceList(c), c.I(0)); }

// ЕДИЗМ: the short name of that unit of measure.
Value MeasureNameOfService(TCall& c) {
    TDbSession& dm = AccountingDM(c.An);
    return TLookups(dm).NameEdiz(TTariffs(dm).CodEdiz(ServiceList(c), c.I(0)), true);
}

// MEASURE: the name (or short name) of a unit of measure.
Value MeasureName(TCall& c) { return TLookups(AccountingDM(c.An)).NameEdiz(c.I(0), ShortArg(c, 1)); }

// КОДУСЛСПР: always -1.
Value ServiceCodeRef(TCall& /*c*/) { return -1; }

// The preloaded values of a run over many accounts and the current account's key in them; null when the
// built-in is to query (no run, another period, an account id that is no plain number).
TRunPreload* Preloaded(TCall& c, const QString& account, qint64& id) {
    TRunPreload* pre = RunPreload(c.An);
    return pre && TRunPreload::AccountKey(account, id) ? pre : nullptr;
}

// КОЛСЧЕТЧИКОВ: the account's working meters of a service.
Value MeterCount(TCall& c) {
    TDbSession& dm = AccountingDM(c.An);
    const QString account = CurrentAccountId(c.An);
    const int service = c.I(0);
    qint64 id = 0;
    if (TRunPreload* pre = Preloaded(c, account, id)) return pre->MeterCount(id, service);
    return TLookups(dm).KolCount(account, service);
}

// КОЛПОКПУ: the readings of those meters.
Value ReadingCount(TCall& c) {
    TDbSession& dm = AccountingDM(c.An);
    const QString account = CurrentAccountId(c.An);
    const int service = c.I(0);
    qint64 id = 0;
    if (TRunPreload* pre = Preloaded(c, account, id)) return pre->ReadingCount(id, service);
    return TLookups(dm).KolValCount(account, service);
}

// СЧЕТЧИК: the latest reading of an account meter (Number, default 1) as of Back months before the period's
// first month; with Back 0 only a reading of that month itself counts.
Value MeterReading(TCall& c) {
    const int service = c.I(0);
    const int number = c.Count >= 2 ? c.I(1) : 1;
    const int back = c.Count == 3 ? c.I(2) : 0;
    const QString month = IncPeriod(CurrentAccountPeriod(c.An).Month1, -back);
    TCountValues values;
    TMeters(AccountingDM(c.An)).RetCountValue(CurrentAccountId(c.An), month, service, number, back == 0,
                                              QStringLiteral("CountersVal"), values);
    return values.Current;
}

// СЧЕТЧИКИНФО: a column of a reading of an account meter ("date", "month", "value", "info", "author"), taken as
// the readings lookup takes its reading: the latest one up to the month (with Back 0 only of the month
// itself), replaced by the one before it when there are two.
Value MeterReadingInfo(TCall& c) {
    const int service = c.I(0);
    const int number = c.Count >= 2 ? c.I(1) : 1;
    const int back = c.Count >= 3 ? c.I(2) : 0;
    const QString column = ReadingInfoColumn(c.Count >= 4 ? c.C(3) : QStringLiteral("date_in"));
    const TAccountPeriod p = CurrentAccountPeriod(c.An);
    const QString month = IncPeriod(p.Month1, -back);
    auto ds = OpenSql(AccountingDM(c.An), MeterReadingsSql(p.AccountId, service, number, month));
    QString result;
    if (ds->IsEmpty()) return result;
    const int index = ds->FieldIndex(column);
    ds->First();
    if (back != 0 || ds->AsString(QStringLiteral("date_month")) == month) result = FieldText(*ds, index);
    ds->Next();
    if (!ds->Eof()) result = FieldText(*ds, index);
    return result;
}

// ПОКАЗАНИЯДОМПУ: the reading of a house meter of the month Back months before the working month; 0 when that
// month has none.
Value HouseMeterReading(TCall& c) {
    TDbSession& dm = AccountingDM(c.An);
    const int service = c.I(0);
    const int number = c.Count == 1 ? 1 : c.I(1);
    const int back = c.Count == 3 ? c.I(2) : 0;
    const QString month = IncPeriod(DmWorkMonth(dm), -back);
    TCountValues values;
    TMeters(dm).RetCountValue(CurrentAccountHouse(c.An), month, service, number, true,
                              QStringLiteral("CountersValHome"), values);
    return values.Current;
}

// VOLUME: the metered volume of the account's service over the period.
Value Volume(TCall& c) {
    TDbSession& dm = AccountingDM(c.An);
    const QString account = CurrentAccountId(c.An);
    const int service = c.I(0);
    qint64 id = 0;
    if (TRunPreload* pre = Preloaded(c, account, id)) return pre->Volume(id, service);
    return TMeters(dm).VolumeCount(account, c.An.Period, service);
}

// КОЛДОМПУ: the house-meter volume over the period, of the house of the last-opened table's record (of the
// `houses` record itself when the current alias is "houses").
Value HouseVolume(TCall& c) {
    TScriptTables& tables = ScriptTables(c.An);
    QString house;
    if (tables.CurrentAlias.compare(QLatin1String("houses"), Qt::CaseInsensitive) == 0) {
        sql::Dataset* ds = tables.DataSetOf(QStringLiteral("houses"));
        if (ds && !ds->IsEmpty() && !ds->Eof()) house = ds->AsString(QStringLiteral("id"));
    } else if (sql::Dataset* ds = tables.LastOpenedDataSet(); ds && !ds->IsEmpty() && !ds->Eof()) {
        for (const char* field : {"sdm_id", "addres"})
            if (ds->HasField(QLatin1String(field))) {
                house = ds->AsString(QLatin1String(field));
                break;
            }
    }
    if (house.isEmpty()) return 0.0;
    return TMeters(AccountingDM(c.An)).VolumeCountHome(house, c.An.Period, c.I(0));
}

// СУМДОМПУ: always 0.
Value HouseSum(TCall& /*c*/) { return 0.0; }

// ИДПРИБОРУЧЕТА: a column of the account's meters of a service (every service when negative), one per meter
// followed by the separator, the last character of the whole text removed. Unless Closed, only meters still
// working in the working month.
Value MeterColumns(TCall& c) {
    const int service = c.I(0);
    const QString column = c.Count >= 2 ? c.C(1) : QStringLiteral("SN");
    const QString empty = c.Count >= 3 ? c.C(2) : QStringLiteral("-");
    const QString separator = c.Count >= 4 ? c.C(3) : QStringLiteral("\r");
    const bool closed = c.Count >= 5 && c.L(4);
    TDbSession& dm = AccountingDM(c.An);
    auto ds = OpenSql(dm, MeterListSql(CurrentAccountPeriod(c.An).AccountId, service, closed,
                                       PeriodToDate(DmWorkMonth(dm), QStringLiteral("min"))));
    const int index = ds->FieldIndex(column);
    if (index < 0) throw EScriptError(QStringLiteral("Field \"%1\" not found").arg(column));
    QString result;
    for (ds->First(); !ds->Eof(); ds->Next()) {
        const QString text = FieldText(*ds, index);
        result += (text.isEmpty() ? empty : text) + separator;
    }
    result.chop(1);
    return result;
}

}  // namespace

void RegisterServiceBuiltins(TBuiltinTable& a) {
    a.Set(2, Provider, effect::Reads);
    a.Set(26, Tariff, effect::Reads);
    a.Set(28, MeterCount, effect::Reads);
    a.Set(29, MeterReading, effect::Reads);
    a.Set(30, Volume, effect::Reads);
    a.Set(33, ServiceAt, effect::Reads);
    a.Set(34, ServiceName, effect::Reads);
    a.Set(35, MeasureNameOfService, effect::Reads);
    a.Set(40, ServicePosition, effect::Reads);
    a.Set(44, MeasureOfService, effect::Reads);
    a.Set(45, ServiceCodeRef, effect::Reads);
    a.Set(47, ServiceCount, effect::Reads);
    a.Set(77, TariffByAlias, effect::Reads);
    a.Set(80, HouseVolume, effect::Reads);
    a.Set(81, HouseSum, effect::Reads);
    a.Set(82, MeterColumns, effect::Reads);
    a.Set(84, HouseMeterReading, effect::Reads);
    a.Set(85, ServiceColumn, effect::Reads);
    a.Set(101, MeterReadingInfo, effect::Reads);
    a.Set(117, MeasureName, effect::Reads);
    a.Set(135, IsChargedService, effect::Reads);
    a.Set(136, ReadingCount, effect::Reads);
}

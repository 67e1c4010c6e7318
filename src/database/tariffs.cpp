// Tariffs and service lists: the working month's tariff cache (each price's values weighted by the days they
// are in force), tariff lookups by id and alias, the account service lists "service,percent,tariff;", the
// service flags and the suppliers of a service.
#include "common/service_list.h"
#include "common/convert_error.h"
#include "common/dates.h"
#include "common/numbers.h"
#include "common/text_helpers.h"
#include "database/db_session.h"
#include "database/tariffs.h"
#include "platform/tdatetime.h"

#include <algorithm>

namespace {

// The entries of an account service list (a malformed entry raises EConvertError). The last list read is kept
// (per thread), so the many questions about one account's list cost a comparison of texts; the entries stay valid
// until the next call.
const std::vector<TServiceListEntry>& ParseServiceList(const QString& list) {
    // The three belong together: the text last read, its entries, and whether they match. The flag
    // is needed because lastList starts out empty and would otherwise pass for an empty list
    // already read.
    thread_local QString lastList;
    thread_local std::vector<TServiceListEntry> lastEntries;
    thread_local bool valid = false;
    // The same buffer and length mean the same text, so a shared copy of the string is recognised
    // without comparing characters. lastList holds its own reference to that buffer, so the
    // address cannot be reused for another text meanwhile.
    if (valid && ((lastList.constData() == list.constData() && lastList.size() == list.size()) || lastList == list))
        return lastEntries;
    // Dropped before the reading and set again only at the end: if ReadServiceList raises, the
    // next call reads anew, even for the former text.
    valid = false;
    lastEntries = ReadServiceList(list);
    lastList = list;
    valid = true;
    return lastEntries;
}

// A flag is set when it holds 1 (a tinyint(1) flag or a "1" text).
bool IsSet(const sql::Dataset& ds, const char* field) { return ds.AsInteger(QLatin1String(field)) == 1; }

}  // namespace

// ---- tariff cache

void TTariffs::DefTarifs(double date) {
    // The read is complete before the month's state is touched, so a failing query leaves the
    // former tariffs in place.
    auto tariffs = ReadTariffs(date);
    db_.ChangeMonth([&](TMonthState& m) { m.Tariffs = std::move(tariffs); });
}

// The result is indexed by price id: entry p describes the price with id p, and ids without a
// price keep a default TInfoTar. Lookups that return an index into this vector therefore return a
// price id.
std::vector<TInfoTar> TTariffs::ReadTariffs(double date) {
    int year = 0, month = 0, day = 0;
    tdt::DecodeDate(date, year, month, day);
    const int days = MonthDayCount(month, year);
    const QString m = DateTimeToKey(2, QStringLiteral("-"), date).left(7);
    // Months numbered in one row, so that they compare across a year's end: December 2024 is
    // 24300, January 2025 is 24301.
    const int monthKey = year * 12 + month;
    std::vector<TInfoTar> cache;

    // Besides the open values and those ending or starting in the month, a value that starts before the
    // month and ends after it is in force all month: it is selected too and weighed like an open value.
    auto ds = db_.OpenRead(
        {QStringLiteral("select "),
         QStringLiteral("price.*, m.id as IdEdiz, m.name as NameEdiz, m.name_short, m.count, "),
         QStringLiteral("priceval.parent, priceval.value, priceval.date_start, priceval.date_end"),
         QStringLiteral("from `price`"), QStringLiteral("left join `measure` as `m` on (price.measure = m.Id) "),
         QStringLiteral("left join `priceval` on (price.id = priceval.idowner) "),
         QStringLiteral("and ( (year(priceval.date_end)=0) or (year(priceval.date_end)=1899)"),
         QStringLiteral("or (left(priceval.date_end,7)=:month ) "),
         QStringLiteral("or (left(priceval.date_start,7)=:month ) "),
         QStringLiteral("or (priceval.date_start<:first and priceval.date_end>:last ) ) "),
         QStringLiteral("order by price.id, priceval.date_start")},
        {{QStringLiteral("month"), m},
         {QStringLiteral("first"), m + QStringLiteral("-01")},
         {QStringLiteral("last"), m + QStringLiteral("-%1").arg(days, 2, 10, QLatin1Char('0'))}});
    if (ds->IsEmpty()) return cache;
    ds->Last();
    // The rows are ordered by price id, so the last one holds the highest id and gives the size.
    // Without that order the indexing in the loop below could run past the end.
    cache.resize(static_cast<size_t>(std::max<qint64>(ds->AsInteger("id"), 0)) + 1);
    ds->First();

    // price.* carries its own date_end; the value's end is the last column of that name.
    int endColumn = -1;
    for (int i = 0; i < ds->FieldCount(); ++i)
        if (ds->Field(i).name.compare(QLatin1String("date_end"), Qt::CaseInsensitive) == 0) endColumn = i;

    qint64 previous = -1;
    int used = 0;  // days of the month covered by the values ending in it so far
    while (!ds->Eof()) {
        const qint64 p = ds->AsInteger("id");
        TInfoTar& t = cache[static_cast<size_t>(p)];
        // The values of one price stand next to each other thanks to the order of the query. Its
        // first row fills the descriptive fields and restarts the day count; further rows only add
        // to ValueCount and Value.
        if (p != previous) {
            t = TInfoTar{};
            t.MeasureId = static_cast<int>(ds->AsInteger("IdEdiz"));
            t.ServiceId = static_cast<int>(ds->AsInteger("service"));
            t.WithVat = IsSet(*ds, "nds");
            t.Name = ds->AsString("name");
            // Kept in lower case because TariffOfAlias compares with a lowered alias.
            t.Alias = ds->AsString("alias").toLower();
            t.MeasureName = ds->AsString("NameEdiz");
            // Counts rows, not values: the left join gives a price without a matching value one
            // row too, so the count is 1 there as well.
            t.ValueCount = 1;
            t.Metered = IsSet(*ds, "count");
            used = 0;
            previous = p;
        } else {
            ++t.ValueCount;
        }
        // The weight is the number of days the value counts for, taken from the end dates alone.
        // In a month of 30 days, 100 ending on the 10th weighs 10 and sets used to 10; the open
        // 130 after it weighs 30 - 10 = 20. Value becomes (100 * 10 + 130 * 20) / 30 = 120.
        int weight = 0;
        // Null and the zero TDateTime (1899-12-30) both come out as 0, which marks an open value
        // below.
        const double end = ds->IsNull(endColumn) ? 0 : ds->AsDateTime(endColumn);
        int ey = 0, em = 0, ed = 0;
        if (end != 0) tdt::DecodeDate(end, ey, em, ed);
        if (end == 0 || ey * 12 + em > monthKey) {
            // Open, or in force beyond the month: covers the rest of the month.
            weight = days - used;
        } else {
            // Ends in the month: in force from the previous end (or the month's start) to its end day.
            weight = std::max(0, ed - used);
            used = std::max(used, ed);
        }
        // The multiplication has to come first: weight / days on its own is an integer division
        // and would give 0 for any part of a month.
        t.Value += ds->AsFloat("value") * weight / days;
        ds->Next();
    }
    return cache;
}

// Month is a text beginning with yyyymm, such as "202403"; anything after the sixth character is
// ignored. An unknown price, or one without a value in that month, gives 0.
double TTariffs::RetTarif(int priceId, const QString& month) {
    // The working month, named or not, comes from the cache: its value is weighted by the days of each change
    // inside the month, as every other charge of the month sees it.
    const TMonthState& work = db_.Month();
    if (month.isEmpty() || month.left(6) == WorkPeriod(work.WorkDate)) {
        const TInfoTar* t = work.Tariff(priceId);
        return t ? t->Value : 0;
    }
    // Another month: the value in force at the month's start, the earliest of those the month overlaps.
    const QString ym = month.left(4) + QLatin1Char('-') + month.mid(4, 2);
    auto ds = db_.OpenRead({QStringLiteral("select * from `priceval`"), QStringLiteral("where `idowner`=:id"),
                            QStringLiteral("and left(`date_start`,7)<=:month and (left(`date_end`,7)>=:month or "
                                           "`date_end`=\"0000-00-00\" or `date_end`=\"1899-12-30\")"),
                            QStringLiteral("order by `date_start`, `id`")},
                           {{QStringLiteral("id"), priceId}, {QStringLiteral("month"), ym}});
    return ds->IsEmpty() ? 0 : ds->AsFloat("value");
}

// Unlike RetTarif this looks at a single day when the date lies outside the working month. Within
// the working month the day is ignored, and the cached, weighted value answers.
double TTariffs::GetTarif(const QString& alias, const QString& field, const QString& date) {
    const QString lower = alias.toLower();
    const TMonthState& work = db_.Month();
    if (date.isEmpty() || date.left(6) == WorkPeriod(work.WorkDate)) {
        return TariffOfAlias(work.Tariffs, lower, field);
    }
    // "20240215" becomes "2024-02-15"; a date without a day, such as "202402", means the first of
    // the month, "2024-02-01".
    const QString d = date.left(4) + QLatin1Char('-') + date.mid(4, 2) + QLatin1Char('-') +
                      (date.size() >= 8 ? date.mid(6, 2) : QStringLiteral("01"));
    auto ds = db_.OpenRead({QStringLiteral("select `price`.*, `priceval`.`value` from `price`"),
                            QStringLiteral("left join `priceval` on `price`.`id` = `priceval`.`idowner`"),
                            QStringLiteral("and (`priceval`.`date_start`<=:day) and (`priceval`.`date_end`>=:day or "
                                           "`priceval`.`date_end`=\"0000-00-00\" or "
                                           "`priceval`.`date_end`=\"1899-12-30\")"),
                            QStringLiteral("where lower(`price`.`alias`)=:alias")},
                           {{QStringLiteral("day"), d}, {QStringLiteral("alias"), lower}});
    return ds->IsEmpty() ? 0 : ds->AsFloat("value");
}

// The first entry with that alias, in order of price id, decides. Field may be "value" or
// "measure" in any case; another field gives 0, just as an unknown alias does.
double TTariffs::TariffOfAlias(const std::vector<TInfoTar>& tariffs, const QString& alias, const QString& field) {
    const QString lower = alias.toLower();
    for (const TInfoTar& t : tariffs) {
        if (t.Alias != lower) continue;
        if (field.compare(QLatin1String("value"), Qt::CaseInsensitive) == 0) return t.Value;
        if (field.compare(QLatin1String("measure"), Qt::CaseInsensitive) == 0) return t.MeasureId;
        return 0;
    }
    return 0;
}

// The empty date selects the working month, so the rate comes from the cache without a query.
double TTariffs::GetNDS() { return GetTarif(QStringLiteral("NDS"), QStringLiteral("value"), QString()); }

// Gives "name - value", or the value alone without WithName; an id missing from the price table
// gives an empty text.
QString TTariffs::NamePrice(int priceId, bool withName) {
    const QString ym = DateTimeToKey(2, QStringLiteral("-"), db_.Month().WorkDate).left(7);
    auto ds = db_.OpenRead(
        {QStringLiteral("select "),
         QStringLiteral("`price`.*, `m`.`id` as `IdEdiz`, `m`.`name` as `NameEdiz`, `m`.`name_short`, `m`.`count`, "),
         QStringLiteral("`priceval`.`value`, `priceval`.`date_start`, `priceval`.`date_end`"),
         QStringLiteral("from `price`"),
         QStringLiteral("left join `measure` as `m` on (`price`.`measure` = `m`.`Id`) "),
         QStringLiteral("left join `priceval` on (`price`.`id` = `priceval`.`idowner`) "),
         QStringLiteral("and ( (year(`priceval`.`date_end`)=0)"),
         QStringLiteral("or (year(`priceval`.`date_end`)=1899) "),
         QStringLiteral("or (left(`priceval`.`date_end`,7)=:month ) "),
         QStringLiteral("or (left(`priceval`.`date_start`,7)=:month ) ) "),
         QStringLiteral("where `price`.`id`=:id")},
        {{QStringLiteral("month"), ym}, {QStringLiteral("id"), priceId}});
    if (ds->IsEmpty()) return {};
    ds->Last();
    QString result = withName ? ds->AsString("name") + QStringLiteral(" - ") : QString();
    return result + ds->AsString("value");
}

// The index is a price id, as ReadTariffs lays out the cache. 0 stands for an index without an
// entry.
int TTariffs::RetEdiz(int tariffIndex) const {
    const TInfoTar* t = db_.Month().Tariff(tariffIndex);
    return t ? t->MeasureId : 0;
}

bool TTariffs::RetCount(int tariffIndex) const {
    const TInfoTar* t = db_.Month().Tariff(tariffIndex);
    return t && t->Metered;
}

// The lowest price id among the metered prices of the service, or 0 when it has none. The result
// can be passed on to RetEdiz or RetCount.
int TTariffs::GetTarifPU(int serviceId) const {
    const auto& cache = db_.Month().Tariffs;
    for (size_t i = 0; i < cache.size(); ++i)
        if (cache[i].ServiceId == serviceId && cache[i].Metered) return static_cast<int>(i);
    return 0;
}

// Like GetTarifPU, but the price is picked by measure id 3 instead of the metered flag.
int TTariffs::GetTarifKol(int serviceId) const {
    const auto& cache = db_.Month().Tariffs;
    for (size_t i = 0; i < cache.size(); ++i)
        if (cache[i].ServiceId == serviceId && cache[i].MeasureId == 3) return static_cast<int>(i);
    return 0;
}

// The comparison is exact and made with the weighted value. A price that went from 100 to 130
// during the month and is cached as 120 is found by 120 only, so pass a value taken from the same
// cache.
int TTariffs::CodEd(int serviceId, double value) const {
    for (const TInfoTar& t : db_.Month().Tariffs)
        if (t.ServiceId == serviceId && t.Value == value) return t.MeasureId;
    return 0;
}

// ---- account service lists

int TTariffs::CheckServiceList(const QString& list, int serviceId) {
    // FindServiceEntry counts from 0 and is negative for a missing service; adding 1 gives a
    // position from 1, with 0 for absent.
    return FindServiceEntry(ParseServiceList(list), serviceId) + 1;
}

int TTariffs::CodServiceNumber(const QString& list, int serviceId) {
    return FindServiceEntry(ParseServiceList(list), serviceId) + 1;
}

// Mode 0 asks for the position, mode 1 for the tariff. In "5,100,12;7,50,30;" service 7 gives 2
// and 30 respectively. A missing service or another mode gives 0.
int TTariffs::CheckServR(int serviceId, const QString& list, int mode) {
    const auto& entries = ParseServiceList(list);
    const int i = FindServiceEntry(entries, serviceId);
    if (i < 0) return 0;
    if (mode == 0) return i + 1;
    if (mode == 1) return entries[static_cast<size_t>(i)].Tariff;
    return 0;
}

// The reverse of CodServiceNumber: position 2 in "5,100,12;7,50,30;" gives service 7.
int TTariffs::CodService(const QString& list, int position) {
    const auto& entries = ParseServiceList(list);
    // The test for less than 1 must stay in front: a negative position cast to size_t would turn
    // into a huge number.
    if (position < 1 || static_cast<size_t>(position) > entries.size()) return -1;
    return entries[static_cast<size_t>(position - 1)].Service;
}

// A missing service gives -1 here, so it can be told from an entry whose tariff is 0; CheckServR
// and DefRefer answer 0 in both cases.
int TTariffs::CodPrice(const QString& list, int serviceId) {
    const auto& entries = ParseServiceList(list);
    const int i = FindServiceEntry(entries, serviceId);
    return i < 0 ? -1 : entries[static_cast<size_t>(i)].Tariff;
}

// -1 when the service is not in the list and also when its tariff is not in the cache, whereas
// RetEdiz gives 0 for the latter.
int TTariffs::CodEdiz(const QString& list, int serviceId) const {
    const int tariff = CodPrice(list, serviceId);
    if (tariff < 0) return -1;
    const TInfoTar* t = db_.Month().Tariff(tariff);
    return t ? t->MeasureId : -1;
}

// -1 is a sign that there is no price, not an amount; test for it before calculating with the
// result.
double TTariffs::RetPrice(const QString& list, int serviceId) const {
    const int tariff = CodPrice(list, serviceId);
    if (tariff < 0) return -1;
    const TInfoTar* t = db_.Month().Tariff(tariff);
    return t ? t->Value : -1;
}

namespace {
// Position of the first entry of the service with that tariff (any tariff when 0); 0 when absent.
int PositionOf(const QString& list, int serviceId, int tariff) {
    // A service may stand in the list more than once with different tariffs, so the entries are
    // walked here rather than asked of FindServiceEntry. In "5,100,12;5,50,14;" service 5 with
    // tariff 14 gives 2, with tariff 0 it gives 1.
    const auto& entries = ParseServiceList(list);
    for (size_t i = 0; i < entries.size(); ++i)
        if (entries[i].Service == serviceId && (tariff == 0 || entries[i].Tariff == tariff))
            return static_cast<int>(i) + 1;
    return 0;
}
}  // namespace

// Finds the account by its id, CheckServ by its code. An unknown account gives 0, the same as an
// account without the service.
int TTariffs::CheckService(const QString& accountId, int serviceId, int tariff) {
    auto ds = db_.OpenRead({QStringLiteral("select `services` from `accounts`"), QStringLiteral("WHERE `id`=:id")},
                           {{QStringLiteral("id"), accountId}});
    return ds->IsEmpty() ? 0 : PositionOf(ds->AsString("services"), serviceId, tariff);
}

int TTariffs::CheckServ(const QString& accountCode, int serviceId, int tariff) {
    auto ds = db_.OpenRead({QStringLiteral("select "), QStringLiteral("acc.code, acc.services"),
                            QStringLiteral("from `accounts` as acc "), QStringLiteral("WHERE (acc.code=:code) ")},
                           {{QStringLiteral("code"), accountCode}});
    return ds->IsEmpty() ? 0 : PositionOf(ds->AsString("services"), serviceId, tariff);
}

int TTariffs::DefRefer(const QString& accountCode, int serviceId) {
    auto ds = db_.OpenRead({QStringLiteral("select `services` from `accounts`"),
                            QStringLiteral("WHERE (`code`=:code) ")},
                           {{QStringLiteral("code"), accountCode}});
    if (ds->IsEmpty()) return 0;
    // The text passed in is a temporary, but the entries live in the thread's kept list, so the
    // reference outlasts it.
    const auto& entries = ParseServiceList(ds->AsString("services"));
    const int i = FindServiceEntry(entries, serviceId);
    return i < 0 ? 0 : entries[static_cast<size_t>(i)].Tariff;
}

// ---- service flags

bool TTariffs::KvService(int serviceId) {
    auto ds = db_.OpenRead({QStringLiteral("select `flag_all`, `flag_pay`, `flag_sum`, `flag_nac` from `services` "),
                            QStringLiteral("where `id`=:id")},
                           {{QStringLiteral("id"), serviceId}});
    if (ds->IsEmpty()) return false;
    // One flag of each pair is enough: flag_sum with flag_nac passes, flag_sum with flag_pay alone
    // does not.
    return (IsSet(*ds, "flag_sum") || IsSet(*ds, "flag_pay")) && (IsSet(*ds, "flag_all") || IsSet(*ds, "flag_nac"));
}

bool TTariffs::RentService(int serviceId) {
    auto ds = db_.OpenRead({QStringLiteral("select `flag_all`, `flag_sum`, `flag_pen`"),
                            QStringLiteral("from `services`"),
                            QStringLiteral("where `id`=:id")},
                           {{QStringLiteral("id"), serviceId}});
    // An unknown service counts as true here, unlike in the other flag questions, which answer
    // false.
    if (ds->IsEmpty()) return true;
    // flag_sum without flag_all settles the answer whatever flag_pen holds; in the other
    // combinations flag_pen alone decides.
    if (!IsSet(*ds, "flag_all") && IsSet(*ds, "flag_sum")) return false;
    return !IsSet(*ds, "flag_pen");
}

bool TTariffs::OurUSLUGA(int serviceId) {
    auto ds = db_.OpenRead({QStringLiteral("select `flag_all`, `flag_sum`, `flag_nac`"),
                            QStringLiteral("from `services`"),
                            QStringLiteral("where `id`=:id")},
                           {{QStringLiteral("id"), serviceId}});
    return !ds->IsEmpty() && IsSet(*ds, "flag_all") && IsSet(*ds, "flag_sum");
}

// Wider than OurUSLUGA: flag_all is enough, with or without flag_sum.
bool TTariffs::KvSal(int serviceId) {
    auto ds = db_.OpenRead({QStringLiteral("select `flag_all`, `flag_sum` from `services` "),
                            QStringLiteral("where `id`=:id")},
                           {{QStringLiteral("id"), serviceId}});
    return !ds->IsEmpty() && IsSet(*ds, "flag_all");
}

bool TTariffs::FlagU(int serviceId, const QString& flag) {
    // A column name cannot be bound as a parameter, so it goes into the statement's text, quoted
    // by QuoteName. The result is then read by position, whatever the name was.
    auto ds = db_.OpenRead({QStringLiteral("select %1 from `services`").arg(sql::QuoteName(flag)),
                            QStringLiteral("where `id`=:id")},
                           {{QStringLiteral("id"), serviceId}});
    return !ds->IsEmpty() && ds->AsInteger(0) == 1;
}

// ---- suppliers

void TTariffs::InitOrgServices() {
    // As in DefTarifs, the reading is done before the state is changed. DefiPostIn depends on this
    // list for services the house does not settle.
    auto suppliers = ReadMainSuppliers();
    db_.ChangeMonth([&](TMonthState& m) { m.MainSuppliers = std::move(suppliers); });
}

std::vector<TMainPost> TTariffs::ReadMainSuppliers() {
    std::vector<TMainPost> suppliers;
    auto ds = db_.OpenRead({QStringLiteral("select `id`, `services`, `mainprovider` from `org`"),
                            QStringLiteral("where `mainprovider`=1")});
    for (ds->First(); !ds->Eof(); ds->Next())
        suppliers.push_back({static_cast<int>(ds->AsInteger("id")), ds->AsString("services").trimmed()});
    return suppliers;
}

// The way leads from the account through its addres to the house. The text is empty for an unknown
// account.
QString TTariffs::HouseSuppliers(const QString& accountId) {
    auto ds = db_.OpenRead({QStringLiteral("select `h`.`services` as `sdm_services`"),
                            QStringLiteral("from `accounts` as `acc`"),
                            QStringLiteral("left join `houses` as `h` on (`acc`.`addres` = `h`.`id`) "),
                            QStringLiteral("where `acc`.`id`=:id")},
                           {{QStringLiteral("id"), accountId}});
    return ds->IsEmpty() ? QString() : ds->AsString("sdm_services");
}

// Runs a query for each call; with the house's text already at hand, DefiPostIn answers for
// further services without one.
int TTariffs::DefiPost(const QString& accountId, int serviceId) {
    return DefiPostIn(HouseSuppliers(accountId), serviceId);
}

// The house's own supplier comes first, then the first main supplier whose list names the service,
// then a default.
int TTariffs::DefiPostIn(const QString& houseSuppliers, int serviceId) const {
    const int s = LookupPairValue(serviceId, houseSuppliers);
    if (s > 0) return s;
    const QString item = QString::number(serviceId);
    for (const TMainPost& post : db_.Month().MainSuppliers)
        if (ListItemIndex(post.Services, item, QStringLiteral(";")) > 0) return post.OrgId;
    // Reached when neither source names a supplier: a negative result of the house lookup is
    // handed on unchanged, while 0 becomes organisation 1. The result is therefore never 0 by this
    // path.
    return s != 0 ? s : 1;
}

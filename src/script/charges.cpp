// Service charges: the charge core (fixed methods, VAT), the collected errors of a run, the table list of the
// formulas, and the main window's service list with its compiled formulas.
#include "script/charges.h"

#include "common/service_list.h"
#include "common/captions.h"
#include "common/dates.h"
#include "common/messages.h"
#include "common/numbers.h"
#include "common/text_helpers.h"
#include "database/dmform.h"
#include "database/meters.h"
#include "database/model_result.h"
#include "database/tariffs.h"
#include "script/builtins.h"

#include <algorithm>
#include <cmath>

namespace {

// Service ids that FixedCharge and its helpers treat specially; they are compared with ids of
// `services` rows, so they must agree with that table. Ids 5 and 9 matter only as the two parts of
// service 6; charged on their own they go through ChargeByUnit like the rest.
constexpr int kHeatingService = 4;
constexpr int kColdWaterService = 5;
constexpr int kCombinedWaterService = 6;
constexpr int kHotWaterService = 9;
constexpr int kPrivatisedFreeService = 16;
const QString kCR = QStringLiteral("\r");

int ColumnOf(const sql::Dataset& rows, const char* name) { return rows.FieldIndex(QLatin1String(name)); }

}  // namespace

// Looks each name up once, so that a stream of rows needs no search per row. The positions hold
// only for rows of the same select. A column the select lacks gets a negative position, which the
// readers below turn into a default.
TChargeAccountColumns::TChargeAccountColumns(const sql::Dataset& rows)
    : Id(ColumnOf(rows, "id")),
      Code(ColumnOf(rows, "code")),
      Services(ColumnOf(rows, "services")),
      AccCount(ColumnOf(rows, "acc_count")),
      Residents(ColumnOf(rows, "num_act")),
      SpaceTotal(ColumnOf(rows, "space_total")),
      SpaceLiving(ColumnOf(rows, "space_living")),
      SpaceHeated(ColumnOf(rows, "space_heated")),
      Privatised(ColumnOf(rows, "priv_is")),
      Closed(ColumnOf(rows, "close_is")),
      HouseCharged(ColumnOf(rows, "sdm_flras")) {}

namespace {

// The default stands in only for a column the select does not have; a NULL cell in an existing
// column still goes through AsInteger.
qint64 IntColumn(const sql::Dataset& row, int column, qint64 missing = 0) {
    return column >= 0 ? row.AsInteger(column) : missing;
}

double FloatColumn(const sql::Dataset& row, int column) { return column >= 0 ? row.AsFloat(column) : 0.0; }

QString TextColumn(const sql::Dataset& row, int column) { return column >= 0 ? row.AsString(column) : QString(); }

// Equal texts; copies of one text compare by their shared data at once.
bool SameText(const QString& a, const QString& b) {
    return (a.constData() == b.constData() && a.size() == b.size()) || a == b;
}

}  // namespace

// ---------------------------------------------------------------------------------------------------------------

TChargeAccount TChargeAccount::FromRow(const sql::Dataset& row) {
    // Without a current row the account is left at its defaults and no columns are looked up.
    if (row.IsEmpty() || row.Eof()) return {};
    return FromRow(row, TChargeAccountColumns(row));
}

TChargeAccount TChargeAccount::FromRow(const sql::Dataset& row, const TChargeAccountColumns& c) {
    TChargeAccount a;
    if (row.IsEmpty() || row.Eof()) return a;
    a.Id = TextColumn(row, c.Id);
    a.Code = TextColumn(row, c.Code);
    a.Services = TextColumn(row, c.Services);
    a.AccCount = TextColumn(row, c.AccCount);
    a.Residents = static_cast<int>(IntColumn(row, c.Residents));
    a.SpaceTotal = FloatColumn(row, c.SpaceTotal);
    a.SpaceLiving = FloatColumn(row, c.SpaceLiving);
    a.SpaceHeated = FloatColumn(row, c.SpaceHeated);
    a.Privatised = IntColumn(row, c.Privatised) == 1;
    a.Closed = IntColumn(row, c.Closed) == 1;
    // A select without the house join has no `sdm_flras`, and the default of 1 then counts the
    // house as charged. With 0 here, Charge would return nothing for every such row.
    a.HouseCharged = IntColumn(row, c.HouseCharged, 1) != 0;
    return a;
}

// Both periods are the same working month, so meter volumes asked for with this range cover that
// month alone.
TDateRange WorkMonthRange(double workDate) {
    TDateRange r;
    r.Date1 = WorkPeriodDate(workDate, QStringLiteral("min"));
    r.Date2 = WorkPeriodDate(workDate, QStringLiteral("max"));
    r.Period1 = WorkPeriod(workDate);
    r.Period2 = r.Period1;
    return r;
}

// Names one register row by account and working month. The id must be a whole number, with
// surrounding spaces allowed: " 42 " gives 42, while an empty id, as a default account has, raises
// EScriptError before anything is written.
sql::ColumnValues WorkMonthVolumeCondition(double workDate, const QString& accountId) {
    bool ok = false;
    const qint64 id = accountId.trimmed().toLongLong(&ok);
    if (!ok) throw EScriptError(QStringLiteral("Invalid account id \"") + accountId + QLatin1Char('"'));
    return {{QStringLiteral("idowner"), id}, {QStringLiteral("date"), WorkPeriod(workDate)}};
}

// ---- the per-call data

double TDmChargeData::TariffValue(int tariffId) { return TTariffs(dm_).RetTarif(tariffId, QString()); }

double TDmChargeData::NormValue(const QString& alias) {
    return TTariffs(dm_).GetTarif(alias, QStringLiteral("value"), {});
}

// Asks TMeters on each call, for one account and service; TBulkChargeData answers the same
// question from values preloaded for the whole month.
double TDmChargeData::MeterVolume(const QString& accountId, int serviceId) {
    return TMeters(dm_).VolumeCount(accountId, WorkMonthRange(dm_.Month().WorkDate), serviceId);
}

bool TDmChargeData::MeterInPlace(const QString& accountId, int serviceId) {
    return TMeters(dm_).CheckCount(accountId, serviceId, QString());
}

// The write is issued at once and its outcome goes to ShowResult. TBulkChargeData only keeps the
// volume until its next Flush.
void TDmChargeData::WriteVolume(const QString& accountId, int serviceId, double volume) {
    ShowResult(nullptr, registers_.ReplaceVolume(serviceId, WorkMonthVolumeCondition(dm_.Month().WorkDate, accountId), volume));
}

// ---- the core

double TChargeCore::MeterVolume(const TChargeAccount& account, int serviceId) {
    return data_.MeterVolume(account.Id, serviceId);
}

// The one gate for volume writes in the core: with WriteVolumes off the same amounts are computed
// and the registers stay untouched.
void TChargeCore::Volume(const TChargeAccount& account, int serviceId, double quantity) {
    if (options_.WriteVolumes) data_.WriteVolume(account.Id, serviceId, quantity);
}

// Picks the method by service first and by the tariff's unit only for the remaining services.
// Tariff 0 means the service is not charged, so it returns before any volume is written. The
// amount is without VAT, which Charge adds afterwards.
double TChargeCore::FixedCharge(const TChargeAccount& account, int serviceId, int tariffId) {
    if (tariffId == 0) return 0;
    const double value = data_.TariffValue(tariffId);
    const int unit = TTariffs(dm_).RetEdiz(tariffId);
    double amount = 0;
    if (serviceId == kHeatingService) {
        // A heated area of 0 means none is recorded, so the total area is used. With heated 0,
        // total 54.2 and a tariff of 30, the volume written is 54.2 and the amount 1626.00.
        const double area = account.SpaceHeated == 0 ? account.SpaceTotal : account.SpaceHeated;
        Volume(account, serviceId, area);
        amount = value * area;
    } else if (serviceId == kCombinedWaterService) {
        amount = CombinedVolumeCharge(account, tariffId, value);
    } else {
        amount = ChargeByUnit(account, serviceId, unit, value);
    }
    return RoundValue(2, amount);
}

// If RetCount is false for the tariff, the charge is simply value times residents and no volume is
// written. Otherwise cold and hot water are worked out separately, and their sum is both charged
// and written as the volume of service 6.
double TChargeCore::CombinedVolumeCharge(const TChargeAccount& account, int tariffId, double value) {
    if (!TTariffs(dm_).RetCount(tariffId)) return value * account.Residents;
    // The list read once for both parts; a faulty entry raises the conversion error naming it.
    const std::vector<TServiceListEntry> entries = ReadServiceList(account.Services);
    // The norm is used only when the service is in the account's list with a tariff for which
    // RetCount is false; a service missing from the list takes the meter volume. With 3 residents,
    // a cold norm of 4 and a hot meter volume of 2.5, the parts are 12 and 2.5, and at a value of
    // 10 the charge is 145.00.
    auto part = [&](int service, const QString& normAlias) {
        const int i = FindServiceEntry(entries, service);
        if (i >= 0 && !TTariffs(dm_).RetCount(entries[static_cast<size_t>(i)].Tariff))
            return data_.NormValue(normAlias) * account.Residents;
        return MeterVolume(account, service);
    };
    const double cold = part(kColdWaterService, QStringLiteral("NP_HV"));
    const double hot = part(kHotWaterService, QStringLiteral("NP_GV"));
    // The volume goes out unrounded; only the money is rounded.
    Volume(account, kCombinedWaterService, cold + hot);
    return RoundValue(2, value * (cold + hot));
}

// The unit decides which quantity the tariff value multiplies, and that same quantity is written
// as the volume. An unknown unit leaves the quantity at 0, so a volume of 0 is written and the
// charge is 0.
double TChargeCore::ChargeByUnit(const TChargeAccount& account, int serviceId, int unit, double value) {
    // Leaves before the Volume call, so unlike the zero quantities below it passes no volume on.
    if (serviceId == kPrivatisedFreeService && account.Privatised) return 0;
    double quantity = 0;
    switch (unit) {
    case 1: quantity = account.SpaceTotal; break;
    case 2: quantity = account.SpaceLiving; break;
    case 3: quantity = account.Residents; break;
    // A fixed sum per account: the charge equals the tariff value, and 1 is written as the volume.
    case 4: quantity = 1; break;
    case 5:
        // With MeterInPlaceForUnit5 set, the meter volume counts only while a meter is in place;
        // otherwise the quantity stays 0 and that 0 is written. Unit 6 reads the volume without
        // this check.
        if (!options_.MeterInPlaceForUnit5 || data_.MeterInPlace(account.Id, serviceId))
            quantity = MeterVolume(account, serviceId);
        break;
    case 6: quantity = MeterVolume(account, serviceId); break;
    default: break;
    }
    Volume(account, serviceId, quantity);
    return value * quantity;
}

// Only the VAT part is rounded, then added to the amount as it came: 123.45 at 20 percent gives
// 24.69 and a total of 148.14. A tariff the month state does not know, or one without VAT, leaves
// the amount unchanged.
double TChargeCore::AddVat(double amount, int tariffId) const {
    if (!options_.WithVat) return amount;
    const TMonthState& month = dm_.Month();
    const TInfoTar* t = month.Tariff(tariffId);
    if (!t || !t->WithVat) return amount;
    return amount + RoundValue(2, amount * month.VatPercent / 100);
}

// ---- collected errors

void TChargeErrors::Add(const QString& head, const QString& account, const QString& tail) {
    // Errors with equal head and tail form one group, so a fault repeated over many accounts
    // becomes one message. An account is named once in its group, while Count rises with each
    // call. Groups stay in the order in which they first appeared.
    for (Group& g : groups_)
        if (g.Head == head && g.Tail == tail) {
            if (!account.isEmpty() && !g.Accounts.contains(account)) g.Accounts << account;
            ++g.Count;
            return;
        }
    Group g{head, tail, {}, 1};
    if (!account.isEmpty()) g.Accounts << account;
    groups_.push_back(std::move(g));
}

QStringList TChargeErrors::Texts() const {
    // A run over thousands of accounts names the first accounts and how many there are in all.
    constexpr int kNamedAccounts = 20;
    QStringList out;
    for (const Group& g : groups_) {
        QString accounts = g.Accounts.mid(0, kNamedAccounts).join(QStringLiteral(", "));
        // The number in brackets is the total, not the remainder: 25 accounts give 20 names
        // followed by " ... (25)".
        if (g.Accounts.size() > kNamedAccounts)
            accounts += QStringLiteral(" ... (%1)").arg(g.Accounts.size());
        out << g.Head + accounts + g.Tail;
    }
    return out;
}

void TChargeErrors::Show() {
    if (groups_.empty()) return;
    // The text is taken and the groups are emptied before ShowError runs, so an error added while
    // the message is up starts a new collection instead of being cleared with the old one.
    const QString text = Texts().join(kCR + kCR);
    groups_.clear();
    ShowError(nullptr, text, true, 0, 0);
}

// ---- the table list of formulas

void TChargeTables::Reload() {
    // The entries are replaced together with the queries they hold, so `accounts` needs a new kept
    // dataset at the next Bind. Dropping the column map makes that Bind work out the columns
    // again.
    list_.clear();
    columnMap_.clear();
    auto rows = dm_.OpenRead({QStringLiteral("select * from `files`"),
                              QStringLiteral("where lower(`type`)=\"ref\" or lower(`type`)=\"doc\" or "
                                             "lower(`type`)=\"reg\""),
                              QStringLiteral("or lower(`type`)=\"list\"")});
    for (rows->First(); !rows->Eof(); rows->Next()) {
        TBaseInfo e;
        e.Type = rows->AsString("type");
        e.Kind = e.Type;
        e.Alias = rows->AsString("alias").toLower();
        e.Name = rows->AsString("name");
        const QString syn = rows->AsString("synonym") + QLatin1Char(',');
        QString* synonyms[] = {&e.Synonym1, &e.Synonym2, &e.Synonym3, &e.Synonym4, &e.Synonym5};
        // Items 1 to 5 of the comma list fill the five fields, and further ones are not read. Like
        // the alias they are lower-cased, and they are trimmed too: "Flats, Homes" gives "flats"
        // and "homes".
        for (int k = 0; k < 5; ++k)
            *synonyms[k] = GetListItem(syn, k + 1, QStringLiteral(",")).trimmed().toLower();
        list_.push_back(std::move(e));
    }
    loaded_ = true;
}

namespace {

// A field name kept from the same fields: one copied from them shares their text and needs no comparison (the
// fields are checked for every account).
bool SameName(const QString& kept, const QString& name) { return kept.isSharedWith(name) || SameText(kept, name); }

}  // namespace

// Checks that the caller's rows still have the same fields in the same order. If not, it learns
// the new names and empties columnMap_, which forces Bind to rebuild it; a map kept from another
// select would copy cells into the wrong columns.
void TChargeTables::SourceColumns(const sql::Dataset& account) {
    const int n = account.FieldCount();
    bool same = static_cast<int>(sourceNames_.size()) == n;
    for (int i = 0; same && i < n; ++i) same = SameName(sourceNames_[static_cast<std::size_t>(i)], account.Field(i).name);
    if (same) return;
    sourceNames_.clear();
    for (int i = 0; i < n; ++i) sourceNames_.push_back(account.Field(i).name);
    idColumn_ = account.FieldIndex(QStringLiteral("id"));
    columnMap_.clear();
}

// Compares cells by the address and size of their bytes, not by content. Equal text held in
// another buffer therefore counts as different, which costs Bind a refill but never leaves a wrong
// row in place.
bool TChargeTables::SameCells(const std::vector<std::optional<QByteArray>>& kept,
                              const std::vector<std::optional<QByteArray>>& source) const {
    if (kept.size() != columnMap_.size()) return false;
    for (std::size_t i = 0; i < columnMap_.size(); ++i) {
        const int c = columnMap_[i];
        const std::optional<QByteArray>& k = kept[i];
        // The source has no such column, so Bind stored NULL there; a value in the kept cell means
        // it was changed since.
        if (c < 0) {
            if (k) return false;
            continue;
        }
        const std::optional<QByteArray>& v = source.at(static_cast<std::size_t>(c));
        if (k.has_value() != v.has_value()) return false;
        // The same shared bytes: a copy made from this very cell and not written since.
        if (k && (k->constData() != v->constData() || k->size() != v->size())) return false;
    }
    return true;
}

// Makes one account current for the formulas: closes the tables left open by the previous account,
// hands the list to the analyzer, then puts the account's row into the kept `accounts` dataset. It
// must come before each formula run. RunPeriodRows passes `houses` as keepOpen, so that a house
// shared by successive accounts stays open.
void TChargeTables::Bind(TLexicalAnalyzer& an, const sql::Dataset& account, const QString& keepOpen) {
    if (!loaded_) Reload();
    int accounts = -1;
    for (int i = 0; i < static_cast<int>(list_.size()); ++i) {
        auto& e = list_[static_cast<std::size_t>(i)];
        if (e.Alias == QLatin1String("accounts"))
            accounts = i;
        else if (e.Opened && e.Alias != keepOpen)
            e.Opened = false;  // opens again on first use, as in a fresh table list
    }
    TScriptTables& tables = ScriptTables(an);
    tables.SetTables(list_);
    SourceColumns(account);
    const bool onRow = !account.IsEmpty() && !account.Eof();
    // Without a current row, or without an `id` column, the analyzer gets an empty account id and
    // not the previous account's.
    tables.AccountId = onRow && idColumn_ >= 0 ? account.AsString(idColumn_) : QString();
    // When `files` does not list `accounts`, there is no dataset to fill; the table list and the
    // account id are already set.
    if (accounts < 0) return;
    auto& e = list_[static_cast<std::size_t>(accounts)];
    // The query runs once per loaded list and returns no rows: `where 1=0` yields the columns
    // alone, and the rows are put in below from the caller's dataset. Its select is the one
    // StreamAccounts uses, so streamed rows fit it column by column.
    if (!e.Query || !e.Query->Kept()) {
        sql::Connection* conn = dm_.ConnectionOk();
        if (!conn) throw EScriptError(QStringLiteral("No connection to the database"));
        e.Query = std::make_shared<sql::Query>(*conn);
        e.Query->Add(QStringLiteral("select acc.*, h.flras as `sdm_flras`, `h`.`id` as `sdm_id`"))
            .Add(QStringLiteral("from `accounts` as `acc`"))
            .Add(QStringLiteral("left join `houses` as `h` on (`acc`.`addres` = `h`.`id`) "))
            .Add(QStringLiteral("where 1=0"));
        e.Query->OpenKept();
    }
    sql::Dataset* kept = e.Query->Kept();
    // The account row in the shape of the kept `accounts` dataset, so column positions stay valid from run to
    // run whatever select the caller's row came from; rows of one select share the map of columns.
    bool sameShape = columnMap_.size() == static_cast<std::size_t>(kept->FieldCount());
    // keptNames_ is filled in step with columnMap_, so the size test above also keeps this index
    // in range. SourceColumns may have just emptied the map; the sizes then differ and the map is
    // rebuilt.
    for (int i = 0; sameShape && i < kept->FieldCount(); ++i)
        sameShape = SameName(keptNames_[static_cast<std::size_t>(i)], kept->Field(i).name);
    if (!sameShape) {
        columnMap_.clear();
        keptNames_.clear();
        for (int i = 0; i < kept->FieldCount(); ++i) {
            const QString& name = kept->Field(i).name;
            int c = account.FieldIndex(name);
            // The join matches `h`.`id` to `acc`.`addres`, so a row selected without the join can
            // supply the house id from `addres`. Any other column the caller lacks stays at a
            // negative position and becomes NULL.
            if (c < 0 && name.compare(QLatin1String("sdm_id"), Qt::CaseInsensitive) == 0)
                c = account.FieldIndex(QStringLiteral("addres"));
            columnMap_.push_back(c);
            keptNames_.push_back(name);
        }
    }
    // The count is tested first because RawRow(0) needs a row. RecNo counts from 1 and RawRow from
    // 0, hence the subtraction.
    if (onRow && kept->RecordCount() == 1 && SameCells(kept->RawRow(0), account.RawRow(account.RecNo() - 1))) {
        // The formulas of one account share its row: the kept copy is still that row, cell by cell.
        kept->First();
        e.Opened = true;
        return;
    }
    // With no current row this stays empty, and ResetRows then leaves `accounts` without rows, so
    // a formula cannot read the previous account. The copied cells share their bytes with the
    // source, which is what SameCells later recognises.
    std::vector<std::vector<std::optional<QByteArray>>> rows;
    if (onRow) {
        const auto& raw = account.RawRow(account.RecNo() - 1);
        std::vector<std::optional<QByteArray>> row;
        row.reserve(columnMap_.size());
        for (const int c : columnMap_)
            row.push_back(c >= 0 ? raw.at(static_cast<std::size_t>(c)) : std::optional<QByteArray>());
        rows.push_back(std::move(row));
    }
    kept->ResetRows(std::move(rows));
    e.Opened = true;
}

// Moves an already open table to the row with this id without a query, through an index from id to
// row that is kept between calls. False means the table is not open, has no `id` column or has no
// such row; RunPeriodRows then opens it by id.
bool TChargeTables::SeekOpenRow(const QString& alias, qint64 id) {
    if (id <= 0) return false;
    auto entry = std::find_if(list_.begin(), list_.end(), [&](const TBaseInfo& e) { return e.Alias == alias; });
    if (entry == list_.end() || !entry->Opened || !entry->Query || !entry->Query->Kept()) return false;
    sql::Dataset& ds = *entry->Query->Kept();
    const int idColumn = ds.FieldIndex(QStringLiteral("id"));
    if (idColumn < 0) return false;
    const double key = static_cast<double>(id);  // a locate by a number compares the cells as numbers
    // Compares by address, as SameCells does. seekCells_ holds shared copies of the cells, which
    // keeps their buffers alive, so new data cannot turn up at an old address and pass for the
    // indexed row.
    auto sameCell = [&](int row) {
        const std::optional<QByteArray>& kept = seekCells_[static_cast<std::size_t>(row)];
        const std::optional<QByteArray>& now = ds.RawRow(row).at(static_cast<std::size_t>(idColumn));
        return kept.has_value() == now.has_value() &&
               (!kept || (kept->constData() == now->constData() && kept->size() == now->size()));
    };
    // This looks in an index that may be out of date, so a hit counts only once the checks below
    // pass. The dataset and the row count are compared before sameCell is called, which keeps its
    // row number in range.
    auto found = seekRows_.find(key);
    // A refilled dataset has cells of its own everywhere: the row found (else the first) tells.
    const bool fresh = seekSource_ == &ds && static_cast<int>(seekCells_.size()) == ds.RecordCount() &&
                       (found != seekRows_.end() ? sameCell(found->second) : ds.RecordCount() == 0 || sameCell(0));
    if (!fresh) {
        seekSource_ = &ds;
        seekCells_.clear();
        seekRows_.clear();
        for (int r = 0; r < ds.RecordCount(); ++r) {
            // Stored for NULL ids too, since the position in seekCells_ has to equal the row
            // number.
            seekCells_.push_back(ds.RawRow(r).at(static_cast<std::size_t>(idColumn)));
            if (ds.IsNullAt(r, idColumn)) continue;
            const double value = ds.AsFloatAt(r, idColumn);
            // NaN equals nothing, itself included, so it cannot serve as a key. For a repeated id
            // try_emplace keeps the first row: id 7 in rows 0 and 3 finds row 0.
            if (!std::isnan(value)) seekRows_.try_emplace(value, r);
        }
        found = seekRows_.find(key);
    }
    if (found == seekRows_.end()) return false;
    // The index counts rows from 0 and MoveTo from 1, so row 0 is record 1.
    return ds.MoveTo(found->second + 1);
}

// ---- the service list and the formulas

namespace {

// The charged services, `services` rows with `flag_nac` 1.
std::unique_ptr<sql::Dataset> ChargedServiceRows(TDbSession& dm) {
    return dm.OpenRead({QStringLiteral("select * from `services` where `flag_nac`=1")});
}

// A charged service of its row; the formula only of a service charged by one.
TServices ServiceOfRow(const sql::Dataset& row) {
    TServices s;
    s.Id = static_cast<int>(row.AsInteger("id"));
    s.Name = row.AsString("name");
    s.NameShort = row.AsString("name_short");
    s.FlagEval = static_cast<int>(row.AsInteger("flag_eval"));
    // An empty Formula is what tells ReadServices to compile nothing, and Charge then uses the
    // fixed method.
    if (s.FlagEval == 1) s.Formula = row.AsString("formula");
    return s;
}

}  // namespace

std::vector<TServices> ReadServiceList(TDbSession& dm) {
    std::vector<TServices> list;
    auto ds = ChargedServiceRows(dm);
    for (ds->First(); !ds->Eof(); ds->Next()) list.push_back(ServiceOfRow(*ds));
    return list;
}

TServiceCharges::TServiceCharges(TDMform& dm) : dm_(dm), tables_(dm) {}

TServiceCharges::~TServiceCharges() {
    // Another object may have been installed since; its pointer must survive this destructor.
    if (dm_.Charges == this) dm_.Charges = nullptr;
}

void TServiceCharges::Install() { dm_.Charges = this; }

TDbSession& TServiceCharges::Session() { return dm_; }

void TServiceCharges::LendModule(TLexicalAnalyzer& an) { an.LendModule(&dm_); }

// The flags are emptied first and set again only after the whole list has been read. Should
// reading throw, they stay empty instead of describing the old list.
void TServiceCharges::InitServices() {
    dm_.ChangeMonth([](TMonthState& m) { m.ServiceFlags = {}; });
    TServiceFlags lists = ReadServices();
    dm_.ChangeMonth([&](TMonthState& m) {
        m.FirstChargedService = FirstChargedService;
        m.ServiceFlags = std::move(lists);
    });
}

// Rebuilds the service list, the compiled slots and the id lists from `services`. Clearing
// ServiceSlots destroys the slots, so no pointer from CompiledSlot may be held across this call.
TServiceFlags TServiceCharges::ReadServices() {
    ServiceList.clear();
    ServiceSlots.clear();  // a service that lost its formula loses its compiled slot too
    FirstChargedService = 0;
    tables_.Reload();
    BeginRun();
    // While the run is open, Report shows nothing, so the compile errors of all services come up
    // together at the end. The guard closes the run on an exception as well; otherwise later
    // errors would be collected and never shown.
    struct EndRunGuard {
        TServiceCharges& c;
        ~EndRunGuard() { c.EndRun(); }
    } guard{*this};
    auto ds = ChargedServiceRows(dm_);
    TServiceFlags lists;
    bool first = true;
    for (ds->First(); !ds->Eof(); ds->Next()) {
        TServices s = ServiceOfRow(*ds);
        if (!s.Formula.isEmpty()) {
            ServiceSlots[s.Id].Formula = s.Formula;
            CompileService(s.Id);
        }
        // Each id carries its own comma, the last one too: services 1 and 4 give "1,4,". A service
        // is added to every list whose flag it has.
        const QString id = QString::number(s.Id) + QLatin1Char(',');
        if (ds->AsInteger("flag_jil") == 1) lists.Housing += id;
        if (ds->AsInteger("flag_kom") == 1) lists.Communal += id;
        if (ds->AsInteger("flag_tep") == 1) lists.Heating += id;
        if (ds->AsInteger("flag_pen") == 1) lists.Penalty += id;
        lists.Charged += id;
        if (first) FirstChargedService = s.Id;
        first = false;
        // Moved last, because the id and the formula are still read above.
        ServiceList.push_back(std::move(s));
    }
    return lists;
}

// The slot owns the variables, arrays and procedures the code is compiled against, and RunSlot
// later points an analyzer at the same objects. The analyzer here only borrows them and ends with
// the call.
void TServiceCharges::CompileService(int serviceId) {
    TInfoService& slot = ServiceSlots[serviceId];
    slot.Vars = std::make_unique<TVars>();
    slot.Arrays = std::make_unique<TArrays>();
    slot.Procs = std::make_unique<TProcs>();
    TLexicalAnalyzer an;
    an.Vars = slot.Vars.get();
    an.Arrays = slot.Arrays.get();
    an.Procs = slot.Procs.get();
    slot.Code.clear();
    try {
        an.Compile(slot.Formula);
        slot.Count = an.GetCode(slot.Code);
    } catch (const std::exception& e) {
        // A count of 0 marks the slot as not runnable: CompiledSlot returns null for it, and
        // Charge then treats the service as one without a formula and uses the fixed method.
        slot.Count = 0;
        const QString error = an.ErrorText.isEmpty() ? ScriptErrorMessage(e) : an.ErrorText;
        errors_.Add(QStringLiteral("Service code = ") + QString::number(serviceId) + QLatin1Char('.') + kCR +
                        QStringLiteral("Compilation error \"") + error + QLatin1Char('"') + kCR +
                        QStringLiteral("Check the service algorithm."),
                    QString(), QString());
        Report();
    }
}

const TInfoService* TServiceCharges::CompiledSlot(int serviceId) const {
    const auto it = ServiceSlots.find(serviceId);
    return it != ServiceSlots.end() && it->second.Count > 0 ? &it->second : nullptr;
}

// Runs one compiled formula for one account on the given analyzer: resets the report period,
// attaches the slot's objects, binds the account's tables and executes. A failing formula is
// recorded and gives 0, so a run goes on with the next charge.
double TServiceCharges::RunSlot(TLexicalAnalyzer& an, const TInfoService& slot, int serviceId,
                                const sql::Dataset& account) {
    // The report period back to the working month, as computed for it once.
    if (!nowPeriod_ || nowPeriodDate_ != dm_.Month().WorkDate) {
        dm_.ReportPeriod.SetNowDate();
        nowPeriod_.emplace(dm_.ReportPeriod);
        nowPeriodDate_ = dm_.Month().WorkDate;
    } else {
        dm_.ReportPeriod = *nowPeriod_;
    }
    an.Vars = slot.Vars.get();
    an.Arrays = slot.Arrays.get();
    an.Procs = slot.Procs.get();
    LendModule(an);
    // A run reuses one analyzer, and the handler below prefers ErrorText; text left by an earlier
    // formula would be reported as this one's error.
    an.ErrorText.clear();
    // A charge asked for while a formula runs (a built-in of the formula reading register sums) gets a table
    // list of its own, so the running formula keeps its records.
    std::unique_ptr<TChargeTables> nested;
    TChargeTables* tables = &tables_;
    if (runningSlots_ > 0) {
        nested = std::make_unique<TChargeTables>(dm_);
        tables = nested.get();
    }
    // Counted only after the choice of table list: the outer formula sees 0 and takes tables_, one
    // started inside it sees 1 and takes its own. The destructor lowers the count on an exception
    // too, so later charges return to tables_.
    struct Running {
        int& n;
        explicit Running(int& count) : n(count) { ++n; }
        ~Running() { --n; }
    } running{runningSlots_};
    // Stands outside the try, so a lost connection reaches the caller as an exception and is not
    // recorded as an error of the formula.
    tables->Bind(an, account);
    try {
        ::Value result;
        // CompiledSlot gives out only slots with a count above 0, so the index passed is not
        // negative.
        an.Execute(slot.Code, slot.Count - 1, result);
        return result.ToNumber();
    } catch (const std::exception& e) {
        const QString error = an.ErrorText.isEmpty() ? ScriptErrorMessage(e) : an.ErrorText;
        // The account code is passed apart from the head and tail, so that one fault met by many
        // accounts stays one message listing them.
        errors_.Add(QStringLiteral("Расчет услуги с кодом = ") + QString::number(serviceId) + QLatin1Char('.') +
                        kCR + QStringLiteral("Ошибка этапа выполнения!!!") + kCR + QStringLiteral("Лицевой счет "),
                    TChargeAccount::FromRow(account).Code,
                    kCR + error + kCR + QStringLiteral("Проверьте алгоритм расчета услуги."));
        Report();
        return 0;
    }
}

double TServiceCharges::RasOneService(const sql::Dataset& account, int serviceId) {
    const TInfoService* slot = CompiledSlot(serviceId);
    if (!slot) return 0;
    TLexicalAnalyzer an;  // a fresh analyzer each run; the slot's variables live on
    return RunSlot(an, *slot, serviceId, account);
}

// Reads the account with the same columns as the streamed rows. An unknown code gives an empty
// dataset, and the formula still runs, with `accounts` empty.
double TServiceCharges::RasOneService(const QString& accountCode, int serviceId) {
    auto row = dm_.OpenRead({QStringLiteral("select acc.*, h.flras as `sdm_flras`, `h`.`id` as `sdm_id`"),
                             QStringLiteral("from `accounts` as `acc`"),
                             QStringLiteral("left join `houses` as `h` on (`acc`.`addres` = `h`.`id`) "),
                             QStringLiteral("where acc.code=:code")},
                            {{QStringLiteral("code"), accountCode}});
    row->First();
    return RasOneService(*row, serviceId);
}

void TServiceCharges::FixedError(int serviceId, const TChargeAccount& account, const std::exception& e) {
    // The service id is in the head and the error text in the tail, so accounts are grouped per
    // service and cause. They are named by AccCount here, by Code in RunSlot.
    errors_.Add(dm_.Shell().GetLangItem(QStringLiteral("ErrCalcServices")) + QStringLiteral(" (") +
                    QString::number(serviceId) + QStringLiteral(", acc "),
                account.AccCount, QStringLiteral(". ") + CapError + QLatin1Char(' ') + ScriptErrorMessage(e) +
                                      QLatin1Char(')'));
    Report();
}

double TServiceCharges::Charge(TChargeCore& core, TLexicalAnalyzer* analyzer, const sql::Dataset& account,
                              int serviceId, int tariffId) {
    if (tariffId == 0) return 0;
    return Charge(core, analyzer, account, TChargeAccount::FromRow(account), serviceId, tariffId);
}

// A compiled formula takes precedence over the fixed method. The parsed account must come from the
// current row of the dataset, because the formula reads the row and the fixed method the parsed
// values.
double TServiceCharges::Charge(TChargeCore& core, TLexicalAnalyzer* analyzer, const sql::Dataset& account,
                              const TChargeAccount& a, int serviceId, int tariffId) {
    if (tariffId == 0) return 0;
    // A closed account or an uncharged house gives 0 before any formula or method runs, so no
    // volume is written either.
    if (!a.HouseCharged || a.Closed) return 0;
    if (const TInfoService* slot = CompiledSlot(serviceId)) {
        // A run passes its one analyzer; a single call passes none and gets a fresh one in
        // RasOneService.
        const double result = analyzer ? RunSlot(*analyzer, *slot, serviceId, account)
                                       : RasOneService(account, serviceId);
        // The formula's result is not rounded here, unlike the fixed amount below.
        return core.AddVat(result, tariffId);
    }
    double amount = 0;
    try {
        amount = core.FixedCharge(a, serviceId, tariffId);
    } catch (const std::exception& e) {
        FixedError(serviceId, a, e);
        // The failed item counts as 0 and its VAT is then 0 as well; the account's other items are
        // still charged.
        amount = 0;
    }
    return core.AddVat(RoundValue(2, amount), tariffId);
}

// The charge of one item outside a bulk run: data and core live for this call only, the volume is
// written at once, and an error is shown immediately unless a run is open.
double TServiceCharges::CalcServiceCharge(const sql::Dataset& account, int serviceId, int tariffId) {
    const TChargeOptions options = TChargeOptions::WorkingMonth();
    TDmChargeData data(dm_, dm_.Registers());
    TChargeCore core(dm_, data, options);
    return Charge(core, nullptr, account, serviceId, tariffId);
}

double TServiceCharges::GetPenaltyRate() {
    return TTariffs(dm_).GetTarif(QStringLiteral("PROCPENI"), QStringLiteral("value"), QString());
}

void TServiceCharges::Report() {
    // Within a run the errors keep collecting; the EndRun that brings the depth back to 0 shows
    // them.
    if (runDepth_ == 0) errors_.Show();
}

void TServiceCharges::EndRun() {
    // Runs may nest: from depth 2 the first call shows nothing and the second shows all that was
    // collected. The test keeps a surplus call from taking the depth below 0, where Report would
    // stay silent.
    if (runDepth_ > 0) --runDepth_;
    Report();
}

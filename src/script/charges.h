// Service charges: the charge of one service for one account, by the service's compiled formula or by the
// fixed method of its tariff's unit of measure.
//
// One charge core serves both callers: the working-month charge the register sums ask for (TServiceCharges,
// installed in the module's Charges) and the charges of a period that scripts ask for (account_charges.h). Where the
// two differ (VAT, the meter-in-place check of unit 5, writing volumes back, where the month's tariff value is
// read, what a formula that does not compile leads to, which variables a formula starts with) the difference is
// an option of the core, so each keeps its own behaviour.
#pragma once

#include "database/charges.h"
#include "database/report_period.h"
#include "database/working_month.h"
#include "script/analyzer.h"
#include "script/script_tables.h"
#include "script/tables.h"

#include <QString>
#include <QStringList>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <unordered_map>
#include <vector>

class TDbSession;
class TDMform;
class TRegisters;

// One charged service of the service list (`services` with `flag_nac` = 1).
struct TServices {
    int Id = 0;
    int FlagEval = 0;  // 1: charged by its formula
    QString Name;
    QString NameShort;
    QString Formula;  // the formula when FlagEval is 1 and it is not empty; else empty
};

// The compiled formula of one service. Its variable table lives as long as the slot: values a formula leaves in
// its variables are still there when it runs for the next account.
struct TInfoService {
    QString Formula;
    TOperList Code;
    std::unique_ptr<TVars> Vars;
    std::unique_ptr<TArrays> Arrays;
    std::unique_ptr<TProcs> Procs;
    int Count = 0;  // compiled operations; 0 = no formula or it did not compile
};

// Positions of the columns TChargeAccount reads in a row set (-1 when absent), resolved once for every row of
// the same shape.
struct TChargeAccountColumns {
    explicit TChargeAccountColumns(const sql::Dataset& rows);
    int Id, Code, Services, AccCount, Residents, SpaceTotal, SpaceLiving, SpaceHeated, Privatised, Closed,
        HouseCharged;
};

// What the charge methods read of an account row (`accounts` joined with its house).
struct TChargeAccount {
    QString Id;
    QString Code;
    QString Services;  // "service,second,tariff;" items
    QString AccCount;  // shown in error messages only
    int Residents = 0;
    double SpaceTotal = 0;
    double SpaceLiving = 0;
    double SpaceHeated = 0;
    bool Privatised = false;
    bool Closed = false;
    bool HouseCharged = true;  // the house's `flras` (as `sdm_flras`) is not 0
    // From the dataset's current row. Columns the row does not carry read as 0 (a missing `sdm_flras` as a
    // charged house).
    static TChargeAccount FromRow(const sql::Dataset& row);
    // The same with the columns resolved beforehand for the dataset's shape.
    static TChargeAccount FromRow(const sql::Dataset& row, const TChargeAccountColumns& columns);
};

// The two ways of charging. The other two differences lie in how the formulas are prepared: the working month
// compiles each formula into a slot of its own whose variables live from run to run, and charges a service whose
// formula does not compile by its fixed method (TServiceCharges); the period compiles the formulas as procedures
// of the analyzer's procedure table over the standard variables, and a formula that does not compile ends the
// preparation (BuildServiceScript, CompileProcFile).
struct TChargeOptions {
    bool WithVat = false;               // add the rounded VAT where the tariff carries the VAT flag
    bool MeterInPlaceForUnit5 = false;  // unit 5 counts the meter volume only when a meter is in place
    bool WriteVolumes = false;          // the quantity of a fixed method is written as the month's volume<N>

    // The working-month charge of one service (register sums, reports, account windows).
    static TChargeOptions WorkingMonth() { return {true, true, true}; }
    // The charges of a period computed inside a script's analyzer: no VAT, no volumes written.
    static TChargeOptions Period() { return {false, false, false}; }
};

// Where the charge methods read meters and tariffs and write volumes. The per-call form asks the database
// each time; a run over all accounts reads them once (charge_run.h).
class TChargeData {
public:
    virtual ~TChargeData() = default;
    virtual double TariffValue(int tariffId) = 0;           // the working month's value of a tariff (the cache's)
    virtual double NormValue(const QString& alias) = 0;     // a norm tariff by alias ("NP_HV", "NP_GV")
    virtual double MeterVolume(const QString& accountId, int serviceId) = 0;  // the working month's volume
    virtual bool MeterInPlace(const QString& accountId, int serviceId) = 0;
    virtual void WriteVolume(const QString& accountId, int serviceId, double volume) = 0;
};

// The per-call form over the session and its module's registers (where the volumes are written).
class TDmChargeData : public TChargeData {
public:
    TDmChargeData(TDbSession& dm, TRegisters& registers) : dm_(dm), registers_(registers) {}
    double TariffValue(int tariffId) override;
    double NormValue(const QString& alias) override;
    double MeterVolume(const QString& accountId, int serviceId) override;
    bool MeterInPlace(const QString& accountId, int serviceId) override;
    void WriteVolume(const QString& accountId, int serviceId, double volume) override;

private:
    TDbSession& dm_;
    TRegisters& registers_;
};

// The working month of workDate (the session's) as a period of months.
TDateRange WorkMonthRange(double workDate);
// The condition of an account's register row of the working month of workDate (`idowner` and `date`, bound).
// Raises EScriptError when the id is not a whole number.
sql::ColumnValues WorkMonthVolumeCondition(double workDate, const QString& accountId);

// The fixed methods and VAT.
class TChargeCore {
public:
    TChargeCore(TDbSession& dm, TChargeData& data, const TChargeOptions& options)
        : dm_(dm), data_(data), options_(options) {}

    // The fixed method's amount rounded to 2 places (no VAT); 0 for tariff 0. Service 4 goes by the heated
    // area (the total area when it is 0), service 6 by the combined volume, any other by the tariff's unit.
    double FixedCharge(const TChargeAccount& account, int serviceId, int tariffId);
    // Service 6: the tariff value times the residents when the tariff is not metered; else times the cold and
    // hot water volumes (services 5 and 9), each metered or the norm per resident, rounded to 2 places.
    double CombinedVolumeCharge(const TChargeAccount& account, int tariffId, double value);
    // Value times the quantity of the unit: 1 total area, 2 living area, 3 residents, 4 one, 5 and 6 the meter
    // volume; any other unit 0. Service 16 of a privatised account is 0.
    double ChargeByUnit(const TChargeAccount& account, int serviceId, int unit, double value);
    // Amount plus its VAT rounded on its own, when the options ask for VAT and the tariff carries the flag.
    double AddVat(double amount, int tariffId) const;

    const TChargeOptions& Options() const { return options_; }

private:
    double MeterVolume(const TChargeAccount& account, int serviceId);
    void Volume(const TChargeAccount& account, int serviceId, double quantity);

    TDbSession& dm_;
    TChargeData& data_;
    TChargeOptions options_;
};

// Errors of a charge run, collected and shown once: errors that differ only by the account are shown as one
// text naming all the accounts concerned.
class TChargeErrors {
public:
    // Head + the accounts (joined by ", ") + Tail; an empty account adds nothing to the list.
    void Add(const QString& head, const QString& account, const QString& tail);
    bool Empty() const { return groups_.empty(); }
    // The collected texts, one per group, in the order first met.
    QStringList Texts() const;
    // One error box with every text (nothing when there are none), then empties the list.
    void Show();
    void Clear() { groups_.clear(); }

private:
    struct Group {
        QString Head, Tail;
        QStringList Accounts;
        int Count = 0;
    };
    std::vector<Group> groups_;
};

// The table list of the charge formulas: the registry's tables, read once, shared by every run of a formula. A
// run starts with every table closed but `accounts`, which holds the caller's account row.
class TChargeTables {
public:
    explicit TChargeTables(TDbSession& dm) : dm_(dm) {}
    // Rereads the registry (after a service or table was saved).
    void Reload();
    // Lends the list to the analyzer with the account row bound as its `accounts` record (copied; the caller's
    // dataset is not moved). The analyzer's other tables (but the one of alias KeepOpen) open again on first use.
    void Bind(TLexicalAnalyzer& an, const sql::Dataset& account, const QString& keepOpen = QString());

    // A locate of the row with this `id` (> 0) in the table of the alias while it stays open from run to run (the
    // KeepOpen table of Bind): the dataset's cursor moves as TScriptTables::OpenTableById moves it, through an index
    // of the rows made once per filling. False (nothing moved) when the table is not open, has no `id` or no such
    // row; the caller then opens or locates it the usual way.
    bool SeekOpenRow(const QString& alias, qint64 id);

private:
    // Notes the columns of the caller's rows; the maps below are made again when they change.
    void SourceColumns(const sql::Dataset& account);
    // The kept row holds exactly the caller's cells (the same shared bytes), mapped column by column.
    bool SameCells(const std::vector<std::optional<QByteArray>>& kept,
                   const std::vector<std::optional<QByteArray>>& source) const;

    TDbSession& dm_;
    TArrBaseInfo list_;
    bool loaded_ = false;
    std::vector<QString> sourceNames_;  // the columns the map was made for
    std::vector<int> columnMap_;        // per column of the kept `accounts` dataset: the caller's column, or -1
    std::vector<QString> keptNames_;    // the kept dataset's columns the map was made for
    int idColumn_ = -1;                 // the caller's `id`
    // The index of SeekOpenRow: the dataset indexed, its rows' `id` cells (shared, so a refilled dataset shows in
    // their data) and the first row of each `id` value as a locate compares it (a number).
    const sql::Dataset* seekSource_ = nullptr;
    std::vector<std::optional<QByteArray>> seekCells_;
    std::unordered_map<double, int> seekRows_;
};

// The service list and the compiled formulas of the main window, and the working-month charge of one service.
// The main window owns it and installs it in the module it is built on (the module's Charges), and lends that
// module to the analyzers its formulas run on.
class TServiceCharges : public TChargeCalculator {
public:
    explicit TServiceCharges(TDMform& dm);
    ~TServiceCharges() override;
    TServiceCharges(const TServiceCharges&) = delete;
    TServiceCharges& operator=(const TServiceCharges&) = delete;

    // dm.Charges := this (undone when destroyed).
    void Install();

    std::vector<TServices> ServiceList;
    std::map<int, TInfoService> ServiceSlots;  // by service id; cleared and rebuilt by InitServices
    int FirstChargedService = 0;

    // Rereads the charged services, rebuilds the list, the five service lists of the session's month state and the slots, and
    // compiles every formula. Compile errors are shown once, together.
    void InitServices();
    // The same without touching the session's month state: the five service lists are returned.
    TServiceFlags ReadServices();
    // Compiles the slot's formula; a failure leaves Count 0 (the service goes by its fixed method) and records
    // the compile error.
    void CompileService(int serviceId);
    // Runs the service's formula for an account: unrounded; 0 after a run-time error (recorded).
    double RasOneService(const QString& accountCode, int serviceId);
    double RasOneService(const sql::Dataset& account, int serviceId);
    // The working-month charge of the service for the dataset's current account row, VAT included.
    double CalcServiceCharge(const sql::Dataset& account, int serviceId, int tariffId) override;
    // The penalty percent of the working month ("PROCPENI").
    double GetPenaltyRate();

    // Errors met outside a run are shown at once; inside BeginRun/EndRun they are collected and EndRun shows
    // them in one box.
    void BeginRun() { ++runDepth_; }
    void EndRun();
    TChargeErrors& Errors() { return errors_; }
    TChargeTables& Tables() { return tables_; }
    // The session of the module.
    TDbSession& Session();
    // Lends the module to an analyzer that runs the formulas (TLexicalAnalyzer::DM).
    void LendModule(TLexicalAnalyzer& an);

    // The shared parts of a formula run (also used by the run over all accounts with its own analyzer).
    const TInfoService* CompiledSlot(int serviceId) const;
    // Runs the slot on the analyzer (lent the slot's tables and the account row); 0 after a recorded error.
    double RunSlot(TLexicalAnalyzer& an, const TInfoService& slot, int serviceId, const sql::Dataset& account);
    // The fixed-method error of an account, recorded.
    void FixedError(int serviceId, const TChargeAccount& account, const std::exception& e);
    // The working-month charge with the given core (its data and options); formulas run on the analyzer when
    // one is given, else on a fresh one.
    double Charge(TChargeCore& core, TLexicalAnalyzer* analyzer, const sql::Dataset& account, int serviceId,
                  int tariffId);
    // The same with the account row already read (TChargeAccount::FromRow of the dataset's current row).
    double Charge(TChargeCore& core, TLexicalAnalyzer* analyzer, const sql::Dataset& account,
                  const TChargeAccount& parsed, int serviceId, int tariffId);

private:
    void Report();

    TDMform& dm_;
    TChargeTables tables_;
    TChargeErrors errors_;
    int runDepth_ = 0;
    int runningSlots_ = 0;  // formula runs in progress
    std::optional<TReportPeriod> nowPeriod_;  // the report period of the working month nowPeriodDate_
    double nowPeriodDate_ = 0;
};

// Collects the errors of a run over many accounts and shows them once at its end.
class TChargeRunScope {
public:
    explicit TChargeRunScope(TServiceCharges& charges) : charges_(charges) { charges_.BeginRun(); }
    ~TChargeRunScope() { charges_.EndRun(); }
    TChargeRunScope(const TChargeRunScope&) = delete;
    TChargeRunScope& operator=(const TChargeRunScope&) = delete;

private:
    TServiceCharges& charges_;
};

// The charged services as the service list reads them (for tools and windows without a main window).
std::vector<TServices> ReadServiceList(TDbSession& dm);

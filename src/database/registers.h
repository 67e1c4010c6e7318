// The registers of the base: the monthly registers of accounts and houses (reg_accounts, reg_houses), the
// recalculations (recalc), the payments with their per-service split (pay) and the scripts' universal archive
// (reg_uni). It reads archived values and sums (closed months from the register, the working month from the
// live tables), writes register rows and columns, and keeps the charged services (`flag_nac`=1) with the
// column texts built from them, and the mark a failed register sum leaves for a running script.
//
// The module owns the session's instance (its Registers()); its charged services are read at start-up
// and again where the service list changes. A routine may also make one on demand, TRegisters(db): it then holds
// no charged service until InitListNacService reads them, so it suits the reads and writes that name their
// columns themselves.
//
// Months are "yyyymm" texts; an empty month is the working month. Accounts are given by their `id`. Every
// outside value is bound as a parameter; field and table names are written as identifiers. Amounts of money
// are read as the server's exact decimal text into kopecks; doubles only where a script hands or takes them.
#pragma once

#include "common/field_types.h"
#include "common/money.h"
#include "database/model_result.h"
#include "database/write_exec.h"
#include "platform/sql.h"
#include "platform/value.h"

#include <QString>
#include <memory>
#include <vector>

class TChargeCalculator;
class TDbSession;
struct TDateRange;

// One recalculation row for AddRecalc.
struct TInfoRecalc {
    QString Date;  // the month of the recalculation, "yyyymm"
    double Sum = 0;
    double Nds = 0;
    double Proc = 0;
    int Service = 0;
    int Reason = 0;
    int Order = 0;
    double DateExec = 0;
    QString Period;
    QString Comment;
};

class TRegisters {
public:
    explicit TRegisters(TDbSession& db) : db_(db) {}

    // ---- the charged services (`flag_nac`=1) in ascending id order and the column texts built from them:
    // "`balance<N>`,...", "`sum<N>`,...", "`sum<N>`+..." and "`balance<N>`=:balance<N>,...".
    int InitListNacService();
    bool FindNacService(int serviceId) const;
    const std::vector<int>& NacServices() const { return nacServices_; }
    const QString& BalanceColumns() const { return balanceColumns_; }
    const QString& SumColumns() const { return sumColumns_; }
    const QString& SumExpression() const { return sumExpression_; }
    const QString& BalanceAssignments() const { return balanceAssignments_; }

    // ---- the error mark: set when a register sum fails (SumRegister) or a script's register write fails; a
    // running script stops when it finds it set, the report dialog and the record editor clear it before a run.
    bool ErrorMarked() const { return errorMark_; }
    void MarkError() { errorMark_ = true; }
    void ClearErrorMark() { errorMark_ = false; }

    // ---- register values. A failed statement raises sql::Error to the caller, except in SumRegister.
    // A column of the account over a range of months: a text column ("first_name", "last_name", "middle_name",
    // "comment") from the first register row, an amount column ("balance*", "sum*", "peni_sum", "peni_month",
    // "peni_pay") summed; any other column is the live `accounts` value when the range starts in the working
    // month, else summed over the register rows. Value starts as 0.
    void RetArchive(const QString& accountId, const QString& field, const QString& monthFrom, const QString& monthTo,
                    Value& value);
    // An amount column of the register ("balance*", "sum*", "peni_*") summed over the account's rows of a range
    // of months (an empty MonthTo is MonthFrom), in kopecks.
    Money ArchiveSum(const QString& accountId, const QString& field, const QString& monthFrom, const QString& monthTo);
    // A column of the live `accounts` row: integer, float or text by the column's type; 0 without the column.
    void RetAccounts(const QString& accountId, const QString& field, Value& value);
    // A column of the account's register row of one month with its own type; empty text unless exactly one row.
    void RetArchiveVar(const QString& accountId, const QString& field, const QString& month, Value& value);
    // `volume<N>` of the account's register row of the month (0 without a row).
    double ReadVolume(const QString& accountId, const QString& month, int serviceId);
    // A register money column summed over the rows of Condition (an SQL fragment written by the caller), read
    // from the server's decimal text.
    Money SumArc(const QString& field, const QString& condition);
    // Register rows, of one account when the id is positive.
    int CountArc(int accountId);
    // The month has register rows (of one account when given): the month is closed.
    bool IsArchive(const QString& month, const QString& accountId);
    // The account has a register row for the month.
    bool OkArchive(const QString& accountId, const QString& month);
    // First day of the earliest register month (of one account when given); the working month's first day
    // for an empty register.
    double DateWork(const QString& accountId);
    // Sum of an SQL expression over the register rows of one owner in a range of months. A failed statement
    // sets the error mark, shows the error and gives 0.
    double SumRegister(const QString& table, const QString& ownerId, const QString& expression,
                       const QString& monthFrom, const QString& monthTo);
    // Opens Dataset on a table, or on one row of it when Id is not empty; true when it holds exactly one row.
    bool ReadTable(std::unique_ptr<sql::Dataset>& dataset, const QString& table, const QString& id);

    // ---- charges, recalculations, payments. The Account dataset's current row gives `id` (and `services`).
    // Archived charges over the range's months: all, or of the first Count services listed (Count 1 with the
    // single service 21 gives 0).
    double RetSumArcNac(const QString& accountId, const TDateRange& range, const std::vector<Value>& services,
                        int count);
    // The archived charges of the range split by service, "N,sum;" in order of first appearance.
    QString RetListArcNac(const QString& accountId, const TDateRange& range);
    // Charges of a month, of one service or of all (-1): the working month computed through Charges (none:
    // 0), later months 0, closed months from the register.
    Money RetSumNac(TChargeCalculator* charges, const sql::Dataset& account, int serviceId, const QString& month);
    // Recalculations of the month: Kind 1 positive rows, Kind 2 negative rows as a positive amount, else all;
    // of one service when ServiceId >= 0.
    Money RetSumPer(const sql::Dataset& account, int kind, int serviceId, const QString& month);
    // Payments of the month: SplitService -1 the payments of services counted in the balance (`flag_all`=1),
    // a charged service the part of the payments split to it; PayService >= 0 limits the payment's service.
    Money RetSumOpl(const sql::Dataset& account, int payService, int splitService, const QString& month);
    // Payments of the month for the services that carry penalties (PeniServices, ids each followed by ",";
    // all payments when there are none).
    Money RetSumOplPeni(const sql::Dataset& account, const QString& peniServices, const QString& month);
    // The penalty archived for the account in the month (`peni_sum` of its register rows).
    Money SumPeni(const QString& accountId, const QString& month);
    // The sum of the per-service split of one payment (0 with no charged service).
    Money RetSumSubServices(const QString& payId);
    // An integer column of a `services` row; 0 unless exactly one row.
    int RetServNumberItem(int serviceId, const QString& field);

    // ---- penalty settings and the script archive
    // `setup`.`daypeni` << 16 | the low 16 bits of `monpeni`.
    int RetInfoPeni();
    // A sum of `reg_uni`.`value` of an owner, alias and field over a date or a range of dates (an empty DateTo
    // is DateFrom).
    double ReadArchive(const QString& alias, const QString& field, const QString& owner, const QString& dateFrom,
                       const QString& dateTo);

    // ---- wanted columns of the registers and of `pay` (the charged services read); Mode 1 gives only the
    // archived (Periodic) columns.
    void RetRegAccountsItems(int mode, TArrStrucDb& struc);
    void RetRegHousesItems(int mode, TArrStrucDb& struc);
    void RetPayItems(TArrStrucDb& struc);

    // ---- writes
    // Inserts an empty register row: done with its id, or the server's refusal for the caller to show.
    ModelResult<int> InsertRegAccounts(const QString& accountId, const QString& month);
    // The same empty register row as a statement of the caller's transaction; its id. Raises sql::Error.
    qint64 WriteRegAccountsRow(sql::Connection& c, const QString& accountId, const QString& month);
    // The three writes below show nothing: a refusal carries the session's caption of the table and the server's
    // text (TDbSession::WriteStatement) for the caller to show.
    WriteResult ClearRegHouses(const QString& month);
    // With no charged service there is nothing to clear: done, nothing is sent.
    WriteResult ClearPay(const QString& payId);
    // Assignments: the caller's "`sum<N>`=<value>," pairs, an SQL fragment.
    WriteResult ReplacePaySub(const QString& payId, const QString& assignments);
    // Write volume<N> / sum<N> into the register rows of the condition; a refusal (the server's text) for the
    // caller to show.
    WriteResult ReplaceVolume(int serviceId, const sql::ColumnValues& where, double volume);
    WriteResult ReplaceSum(int serviceId, const sql::ColumnValues& where, double sum);
    // Adds Values to Fields (both ","-lists) in the rows of Condition; returns the number of ",". Lists of
    // different lengths raise EConvertError "Неравное число параметров!".
    // The number of "," comes with a refusal too (its detail); the refusal is the caller's to show.
    ModelResult<int> AddValues(const QString& table, const QString& fields, const QString& values, const QString& condition);
    // Inserts one recalculation row; a closed month's or the server's refusal for the caller to show.
    WriteResult AddRecalc(const QString& accountId, const TInfoRecalc& info);

private:
    WriteResult ReplaceRegister(const QString& column, const sql::ColumnValues& where, double value);
    // The archived (Periodic) columns of the table's structure text as wanted register columns.
    void ArchivedColumns(const QString& alias, int extraLen, TArrStrucDb& struc);

    TDbSession& db_;
    std::vector<int> nacServices_;
    QString balanceColumns_;
    QString sumColumns_;
    QString sumExpression_;
    QString balanceAssignments_;
    bool errorMark_ = false;
};

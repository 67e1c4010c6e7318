// Charges of an account over a period, inside a running analyzer: the months before the working month from the
// monthly register, the working month computed for every service of the account's list, either by the
// procedure "EvalService<id>" of the analyzer's procedure table (the service's formula) or by the fixed method
// of the charge core (no VAT, nothing written). Each analyzer keeps a cache of the amounts it computed for its
// current account.
#pragma once

#include "platform/value.h"
#include "script/analyzer.h"
#include "script/charges.h"

#include <QString>
#include <QStringList>
#include <optional>
#include <utility>
#include <vector>

// One amount of the charge cache. The cache keeps what a "service,amount;" list of the amounts would read back:
// Text is the number whose shortest text the list would hold (the amount rounded to 2 places through its text),
// and Exact says that text reads back as Text itself.
struct TCachedCharge {
    int Service = 0;
    double Text = 0;
    bool Exact = true;
};

// The account of a row as TChargeAccount::FromRow reads it, kept for the row last read: the formulas and fixed
// methods of one account read the same row again and again. The kept names and cells share the row's own
// data, so equal data pointers mean the very same, unchanged cells.
struct TRowAccountMemo {
    const sql::Dataset* Source = nullptr;
    std::vector<QString> Names;  // every field name of Source when the columns were resolved
    std::optional<TChargeAccountColumns> Columns;
    std::vector<std::optional<QByteArray>> Cells;  // the cells read, in the order of Columns' positions
    bool Valid = false;
    TChargeAccount Account;
};

// Where the procedure of a service's formula ("EvalService<id>") stands in the analyzer's procedure table.
struct TServiceProc {
    int Service = 0;
    int Index = -1;  // -1: not looked up yet
    QString Name;    // the procedure's name as the table keeps it
};

// The charge state of one analyzer.
struct TChargeState : TAnalyzerState {
    QString ChargeAccountId;  // the account being computed
    QString ChargeServices;   // its service list
    QString ChargeFrom, ChargeTo;  // "yyyymm" of the analyzer's period
    int Residents = 0;
    bool Recompute = false;   // the account changed: the first service is computed whatever the cache holds
    QString FixedServices;    // "<id>," of every charged service without a formula, written by the caller
    QString CacheAccountId, CacheKey1, CacheKey2;
    std::vector<TCachedCharge> Cache;  // the cached amounts, in the order computed
    TChargeAccount Account;   // the account record being computed
    TRowAccountMemo RowAccount;
    std::vector<TServiceProc> ServiceProcs;
};

TChargeState& ChargeState(TLexicalAnalyzer& an);

// ---- the cache
void ClearChargeCache(TLexicalAnalyzer& an);
// False (and the cache re-keyed and emptied) when the key differs; else whether the service is cached.
bool ChargeCacheHas(TLexicalAnalyzer& an, const QString& accountId, const QString& key1, int serviceId,
                    const QString& key2);
double ChargeCacheGet(TLexicalAnalyzer& an, const QString& accountId, const QString& key1, int serviceId,
                      const QString& key2);
void ChargeCachePut(TLexicalAnalyzer& an, const QString& accountId, const QString& key1, double amount,
                    int serviceId, const QString& key2);

// ---- the fixed methods on the current account record (working month, no VAT, nothing written)
double FixedCharge(TLexicalAnalyzer& an, int serviceId, int tariffId);
double CombinedVolumeCharge(TLexicalAnalyzer& an, int tariffId, double value);
double ChargeByUnit(TLexicalAnalyzer& an, int serviceId, int unit, double value);

// Args[From..Count-1] holds the service id (compared as values).
bool IsServiceListed(int serviceId, int from, int count, const std::vector<Value>& args);

// ---- the charges of the analyzer's period for the current `accounts` record
// "service,amount;" records: register amounts of the closed months plus the computed working month (amounts
// rounded to 2 places, zero amounts left out).
void ServiceCharges(TLexicalAnalyzer& an, QString& list);
void ServiceChargesList(TLexicalAnalyzer& an, QString& list);
// The same charges apart: the register amounts of the closed months as their list text, and the computed working
// month's non-zero amounts (service, amount rounded to 2 places), each service once, in the account list's order.
struct TPeriodCharges {
    QString Registers;
    std::vector<std::pair<int, double>> Computed;
    // The list ServiceCharges gives: the computed amounts added to the register list.
    QString ListText() const;
};
void ServiceChargeAmounts(TLexicalAnalyzer& an, TPeriodCharges& charges);
// The total; when Count > 0 only of the services among Args[0..Count-1].
double ChargesTotal(TLexicalAnalyzer& an, const std::vector<Value>& args, int count);

// ---- the charge environment
// The procedure text of a charge run: "procedure EvalService<id>" + formula for every formula service, then the
// `procedures` rows whose ids ProcIds lists ("1," when empty), then the Extra lines. FixedList receives "<id>,"
// of every service charged by its fixed method (also a formula service whose formula is empty).
QStringList BuildServiceScript(TDbSession& dm, const std::vector<TServices>& services, const QStringList* extra,
                               QString& fixedList, QString procIds);
// Sets the analyzer up for one account as the charge environment does: its fixed-service list, the account
// bound by id as its `accounts` record and its house opened.
void BindChargeAccount(TLexicalAnalyzer& an, qint64 accountId, qint64 houseId, const QString& fixedList);
// The working month's service-amount list of an account, in an environment of its own (standard variables,
// every formula compiled as a procedure with library 1). A formula that does not compile raises ESyntaxError.
void CalcAccountCharges(TDMform& dm, const std::vector<TServices>& services, QString& list, qint64 accountId,
                        qint64 houseId);

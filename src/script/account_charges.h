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
#include <vector>

// The charge state of one analyzer.
struct TChargeState : TAnalyzerState {
    QString ChargeAccountId;  // the account being computed
    QString ChargeServices;   // its service list
    QString ChargeFrom, ChargeTo;  // "yyyymm" of the analyzer's period
    int Residents = 0;
    bool Recompute = false;   // the account changed: the first service is computed whatever the cache holds
    QString FixedServices;    // "<id>," of every charged service without a formula, written by the caller
    QString CacheAccountId, CacheKey1, CacheKey2;
    QString CacheList;        // the cached amounts as "service,amount;" records
    TChargeAccount Account;   // the account record being computed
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
// The total; when Count > 0 only of the services among Args[0..Count-1].
double ChargesTotal(TLexicalAnalyzer& an, const std::vector<Value>& args, int count);

// ---- the charge environment
// The procedure text of a charge run: "procedure EvalService<id>" + formula for every formula service, then the
// `procedures` rows whose ids ProcIds lists ("1," when empty), then the Extra lines. FixedList receives "<id>,"
// of every service charged by its fixed method (also a formula service whose formula is empty).
QStringList BuildServiceScript(TDMform& dm, const std::vector<TServices>& services, const QStringList* extra,
                               QString& fixedList, QString procIds);
// Sets the analyzer up for one account as the charge environment does: its fixed-service list, the account
// bound by id as its `accounts` record and its house opened.
void BindChargeAccount(TLexicalAnalyzer& an, qint64 accountId, qint64 houseId, const QString& fixedList);
// The working month's service-amount list of an account, in an environment of its own (standard variables,
// every formula compiled as a procedure with library 1). A formula that does not compile raises ESyntaxError.
void CalcAccountCharges(TDMform& dm, const std::vector<TServices>& services, QString& list, qint64 accountId,
                        qint64 houseId);

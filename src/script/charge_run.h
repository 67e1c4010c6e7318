// The working-month charges of every account in one run, as month closing, the payment windows and reports need
// them: each formula compiled once (the service list's slots), one analyzer for every formula run, the accounts
// streamed from one query on a connection of their own, the month's meters read in one query and its volumes by a
// reader thread alongside the run (TRunPreload), and the volumes written back in batches, one statement and one
// transaction per batch, by a writer thread on a connection of its own while the next batch is computed. Amounts
// and volumes are those of TServiceCharges::CalcServiceCharge for each item of each account's list.
#pragma once

#include "script/account_charges.h"
#include "script/charges.h"
#include "script/run_data.h"

#include <functional>
#include <map>
#include <memory>
#include <utility>

// The charges of one account: every item of its service list in order, VAT included.
struct TAccountCharges {
    qint64 Id = 0;
    QString Code;
    std::vector<std::pair<int, double>> Items;  // service id, charge
};

class TVolumeWriter;

// The month's meter data of the run's preloaded values; volumes written are kept and handed over in batches to a
// writer of their own, which applies them on a connection of its own while the run goes on.
class TBulkChargeData : public TChargeData {
public:
    TBulkChargeData(TDbSession& dm, TRunPreload& preload);
    ~TBulkChargeData() override;  // waits for the writer
    double TariffValue(int tariffId) override;
    double NormValue(const QString& alias) override;
    double MeterVolume(const QString& accountId, int serviceId) override;
    bool MeterInPlace(const QString& accountId, int serviceId) override;
    void WriteVolume(const QString& accountId, int serviceId, double volume) override;

    // Ends the batch: commits the main connection (what the run's formulas wrote, and the transaction of its
    // reads), then hands the kept volumes to the writer (connected on first use) and forgets them. False (error
    // recorded in errors) when the commit or the connection fails.
    bool Flush(TChargeErrors& errors);
    // Waits until the writer has applied every batch, each in a transaction of its own; false (errors recorded)
    // when one failed and was rolled back.
    bool Finish(TChargeErrors& errors);
    std::size_t Pending() const { return pending_.size(); }

private:
    TDbSession& dm_;
    TRunPreload& preload_;
    std::map<std::pair<qint64, int>, double> pending_;  // (account, service) -> volume, the last one written
    std::unique_ptr<TVolumeWriter> writer_;
};

// The working-month charges of accounts the caller holds, asked for one service at a time in any order, with the
// run's machinery (TChargeRun::Run): the month's meters and volumes preloaded, one analyzer for every formula run,
// the reads of the main connection in one transaction per batch and the volumes written back in batches by the
// writer thread. Amounts and volumes are those of TServiceCharges::CalcServiceCharge for the same row and service,
// asked in the same order; errors are collected and shown once when the session ends. The account row is the
// caller's dataset's current row, as CalcServiceCharge takes it.
class TChargeSession {
public:
    // Loads the month's meters and starts reading its volumes; raises sql::Error when that fails.
    explicit TChargeSession(TServiceCharges& charges);
    ~TChargeSession();  // finishes the writes when Finish was not called
    TChargeSession(const TChargeSession&) = delete;
    TChargeSession& operator=(const TChargeSession&) = delete;

    // Accounts per batch of volume writes.
    int BatchSize = 500;

    // The service's charge for the account: each item of the account's list for that service computed, rounded
    // to kopecks and the kopecks added (the registers' RetSumNac of the working month, in kopecks).
    qint64 ServiceKopecks(const sql::Dataset& account, int serviceId);
    // Writes the last batch and waits for the writer; false (errors recorded and shown) when a batch failed.
    bool Finish();

private:
    struct TState;
    TServiceCharges& charges_;
    std::unique_ptr<TState> state_;
};

class TChargeRun {
public:
    explicit TChargeRun(TServiceCharges& charges) : charges_(charges) {}

    // Accounts per batch of volume writes.
    int BatchSize = 500;

    // Computes every account (in id order) and hands each to the sink. Errors of formulas and fixed methods are
    // shown once at the end, with the accounts concerned. False when the accounts could not be read or a batch
    // of volumes could not be written.
    bool Run(const std::function<void(const TAccountCharges&)>& sink);

    // Where the last Run spent its time, in milliseconds: reading the month's meters, computing the accounts (the
    // volumes read and the batches written alongside), and waiting for the writer after the last account.
    struct TStageTimes {
        qint64 Load = 0;
        qint64 Compute = 0;
        qint64 WriterWait = 0;
    };
    TStageTimes Times;

    // The working month's service-amount list of every account (in id order) as CalcAccountCharges gives it (no
    // VAT, nothing written; the form month closing uses): one analyzer prepared once with the standard variables
    // and every formula compiled as a procedure with library 1, each streamed account bound in turn as its
    // `accounts` record with its house current. A formula that does not compile raises ESyntaxError before any
    // account is computed; other errors are shown once at the end, and the result is false.
    bool RunPeriodLists(const std::function<void(qint64 accountId, const QString& list)>& sink);
    // The same with each account's streamed row (`accounts` joined with its house: `sdm_flras`, `sdm_id`) and its
    // charges apart (TPeriodCharges::ListText is the list). The working month's meters and volumes the formulas
    // read are loaded for the run in a few grouped queries. An exception of the sink that is no std::exception (a
    // cancel) ends the run and passes through.
    bool RunPeriodRows(const std::function<void(const sql::Dataset& row, const TPeriodCharges& charges)>& sink);

private:
    // Streams the accounts joined with their houses, in id order, each as a one-row dataset; false after a
    // recorded error.
    bool StreamAccounts(const std::function<void(const sql::Dataset& row)>& onRow);

    TServiceCharges& charges_;
};

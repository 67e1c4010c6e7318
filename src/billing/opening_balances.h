// Opening balances apart from their window: the services that take an opening amount, the per-service text of a
// `balance_start` row, the registry row of the table, the list statement, when the balances may still be edited,
// saving one account's amounts, and the Calculation that spreads every account's opening balance over its
// charged services in the register of the month.
//
// Amounts are Money (whole kopecks). Stored amounts carry the register's sign (a debt is negative); the window shows them
// times the factor of the display mode (mode 1 shows a debt as positive).
//
// The Calculation takes every account's working-month charges from the charge run (each formula compiled once, the
// accounts streamed), works out the spreading in memory, and writes the register in one transaction: the figures
// go into a temporary table in multi-row INSERTs, the missing register rows are inserted in one INSERT ... SELECT,
// and one UPDATE ... JOIN writes `balance` and every `balance<N>`. A failure or Cancel rolls all of it back.
#pragma once

#include "common/money.h"
#include "database/model_result.h"
#include "database/write_exec.h"

#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <functional>
#include <utility>
#include <vector>

class TDMform;
class TDbSession;
struct TFiles;

// A service that takes an opening amount (`flag_nac`=1 and `flag_ssb`=1).
struct TSaldoByService {
    int Id = 0;
    QString Name;
    QString NameShort;
};
QStringList OpeningServicesLines();
// Refused with the server's message when they cannot be read.
ModelResult<std::vector<TSaldoByService>> ReadOpeningServices(TDbSession& dm);

// +1 for display mode 0, -1 for mode 1: stored = entered * factor.
inline int BalanceFactor(int mode) { return mode == 1 ? -1 : 1; }
// Stores the display mode (`setup`.`balance_mode`). A refusal carries the session's caption of `setup` and the
// server's text for the window to show.
ModelResult<void> StoreBalanceMode(TDbSession& dm, int mode);

// The per-service text: "N, amount;" for every non-zero amount, the amount in its shortest decimal form.
using TServiceAmounts = std::vector<std::pair<int, Money>>;
QString OpeningServicesText(const TServiceAmounts& amounts);
// The amount of the first record of the service in the text (stored sign); 0 when absent.
Money ServiceOpeningOf(const QString& text, int serviceId);

// The registry row of `balance_start` and its structure text (ten lines ended by CR LF).
TFiles OpeningRegistryRow();
// Inserts the registry row when `files` has none for "balance_start"; refused with the server's message when the
// registry cannot be read or written.
ModelResult<void> EnsureOpeningTable(TDbSession& dm);

// The list statement: every account with its house and its opening row, one display column "bsSum<N>" per
// opening service, ordered by Order.
QStringList OpeningListLines(const std::vector<TSaldoByService>& services, const QString& order);

// Editable while no register row outside the working month holds a balance other than 0. A failed read counts
// as not editable.
bool OpeningEditable(TDbSession& dm, const QString& period);

// ---- one account's spreading

struct TChargeRecord {
    int Service = 0;
    Money Charge;
    bool operator==(const TChargeRecord&) const = default;
};
// The charges of a "service,amount;" list in its order (records whose amount is no number are left out).
std::vector<TChargeRecord> ParseChargeList(const QString& list);

struct TDistribution {
    TServiceAmounts Balances;  // service -> balance to write, in record order
    // Why the rest was not spread in proportion (empty when it was): the charges to spread add up to 0, or there is
    // no record, or no service at all to take it.
    QString Note;
};
// Total: the stored opening balance; Openings: the account's per-service text; Charges: its working-month charges;
// OpeningServices: the ids of the opening services; FirstCharged: the account's first charged service (0 none).
// Opening services keep their stored amounts; the rest (total less those) is spread over the other charged
// services in proportion to their charges, rounded to kopecks, the rounding difference going to the first of them.
// When there is none, the rest goes to the first record; when the charges to spread add up to 0, to the first
// record to spread; with no record at all, to the account's first charged service; each such case gets a Note.
TDistribution DistributeOpening(Money total, const QString& openings, const std::vector<TChargeRecord>& charges,
                                const std::vector<int>& openingServices, int firstCharged);

// ---- saving one account

struct TOpeningSave {
    qint64 AccountId = 0;
    qint64 RowId = 0;       // 0: a `balance_start` row is inserted first
    QString Date;           // "yyyy-mm-dd" of a new row
    Money Total;            // stored sign
    TServiceAmounts Services;  // stored sign
};
// One transaction: the row inserted when there is none (its id read after the insert succeeded), then `sum` and
// `services` written. Not done: nothing written (the server's refusal, or shown already).
WriteResult SaveOpening(TDbSession& dm, TOpeningSave& save);
// The sum of the per-service amounts differs from the total (and at least one was entered): the warning's text.
QString OpeningSplitWarning(Money total, const TServiceAmounts& entered);

// ---- the Calculation

struct TOpeningRun {
    bool Ok = false;
    bool Cancelled = false;
    QString Error;         // what failed (nothing was written)
    qint64 Accounts = 0;
    QStringList Notes;     // "<code>: <note>" of the accounts whose rest was not spread in proportion
    qint64 ChargeMs = 0;   // the charge run with the spreading
    qint64 WriteMs = 0;    // the register writes and the commit
    qint64 LoadMs = 0;     // of those, the figures sent into the temporary table
    int Statements = 0;    // statements of the write
};

class TOpeningCalculation {
public:
    // The module runs the charges of every account (its charge calculation is built from it).
    explicit TOpeningCalculation(TDMform& dm) : dm_(dm) {}
    // The session the calculation reads and writes through, for its window's own reads.
    TDbSession& Session();
    // Called with the accounts done and their total; false cancels (nothing is written).
    std::function<bool(qint64 done, qint64 total)> Progress;
    int BatchSize = 1000;  // rows per INSERT into the temporary table
    // Tests fail a statement by throwing from it.
    std::function<void(const QString& statement)> BeforeStatement;

    // Every account of the base, in the working month or the month of its opening row.
    TOpeningRun Run(const std::vector<TSaldoByService>& services);

private:
    TDMform& dm_;
};

// The desktop alert after a save: the account, then the total and every non-zero service amount as entered.
QString OpeningAlertText(const QString& name, const QString& address, const QString& flat, const QString& balanceCaption,
                         Money total, const std::vector<std::pair<QString, Money>>& services);

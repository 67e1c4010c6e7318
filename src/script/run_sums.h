// The sums a report run over many accounts reads for each of them (the opening balance, recalculations and
// payments of the period: BALANCE, СУММАПЕР and СУММАОПЛ without a service list), read for all accounts of the run
// in a few grouped statements on first use, a period at a time, instead of a statement each per account.
//
// The built-ins consult RunSums(an): when the analyzer has none, or the account is not one of the run's, or the
// call names services, they read as usual. The values are those the per-account statements give (the same
// conditions; DECIMAL sums read as Money from the server's text). They are answered only while the session's
// connection has sent no write since the run began: after any write (by the run's scripts or anything else on the
// connection) every call reads again, so a value the run itself changed is never answered from memory.
#pragma once

#include "common/money.h"
#include "script/account_sql.h"

#include <QDate>

#include <map>
#include <memory>
#include <optional>
#include <unordered_map>
#include <unordered_set>
#include <vector>

class TDbSession;
class TLexicalAnalyzer;

class TRunSums {
public:
    // Accounts: the run's accounts. Nothing is read until a sum is asked for.
    TRunSums(TDbSession& dm, const std::vector<qint64>& accounts);

    enum class Kind { Balance, Recalc, RecalcUp, RecalcDown, Pay };
    // The sum of the account over the period; nothing when it must be read as usual (not an account of the run,
    // or the connection wrote since the run began). Raises sql::Error when a grouped read fails.
    std::optional<Money> Sum(Kind kind, const TAccountPeriod& p);

    // Accounts a grouped statement names at most.
    static constexpr int kAccountsPerStatement = 500;

private:
    struct TPeriodSums {
        bool payRead = false, recalcRead = false, balanceRead = false;
        std::unordered_map<qint64, Money> pay, recalc, recalcUp, recalcDown, balance;
    };
    bool Valid() const;
    void Read(const TAccountPeriod& p, Kind kind, TPeriodSums& into);

    TDbSession& dm_;
    std::vector<qint64> accounts_;
    std::unordered_set<qint64> known_;
    quint64 writes_ = 0;  // the connection's writes when the run began
    bool off_ = false;    // a write was seen: every call reads again
    std::map<std::pair<QDate, QDate>, TPeriodSums> periods_;
};

// Gives the analyzer the run's sums until EndRunSums (or the analyzer ends). A run that begins with writes
// pending on the connection gets none.
void AttachRunSums(TLexicalAnalyzer& an, TDbSession& dm, const std::vector<qint64>& accounts);
void EndRunSums(TLexicalAnalyzer& an);
// The run's sums of the analyzer; null when none are attached.
TRunSums* RunSums(TLexicalAnalyzer& an);

// The sums of a report run's accounts, read grouped by account.
#include "script/run_sums.h"

#include "common/dataset_money.h"
#include "database/db_session.h"
#include "script/account_context.h"
#include "script/analyzer.h"

#include <algorithm>

namespace {

// Answers an account's sum for a period from grouped statements over all accounts of the run,
// until the connection writes. The constructor notes the connection's write count, Sum checks it
// at each call, and Read fills the period's maps when a kind is first asked for. An empty optional
// sends the caller to its own statement, while an account of the run without rows gets a default
// Money.
struct TRunSumsState : TAnalyzerState {
    std::unique_ptr<TRunSums> Sums;
};

}  // namespace

TRunSums::TRunSums(TDbSession& dm, const std::vector<qint64>& accounts) : dm_(dm), accounts_(accounts) {
    // Duplicates are removed, so an id is named once in the statements.
    std::sort(accounts_.begin(), accounts_.end());
    accounts_.erase(std::unique(accounts_.begin(), accounts_.end()), accounts_.end());
    known_.insert(accounts_.begin(), accounts_.end());
    const sql::Connection* c = dm_.ConnectionOk();
    // A missing connection or pending writes at the start turn the sums off for the whole run.
    off_ = !c || c->HasPendingWrites();
    if (c) writes_ = c->WritesSent();
}

bool TRunSums::Valid() const {
    const sql::Connection* c = dm_.ConnectionOk();
    return !off_ && c && c->WritesSent() == writes_ && !c->HasPendingWrites();
}

std::optional<Money> TRunSums::Sum(Kind kind, const TAccountPeriod& p) {
    if (!known_.contains(p.AccountId)) return std::nullopt;
    if (!Valid()) {
        // Once set, off_ keeps Valid false, so the dropped periods are not filled again.
        off_ = true;
        periods_.clear();
        return std::nullopt;
    }
    // A period asked for the first time gets an empty entry whose read flags are false, which
    // makes Read query it.
    TPeriodSums& sums = periods_[{p.Day1, p.Day2}];
    const std::unordered_map<qint64, Money>* values = nullptr;
    switch (kind) {
    case Kind::Balance: values = &sums.balance; break;
    case Kind::Recalc: values = &sums.recalc; break;
    case Kind::RecalcUp: values = &sums.recalcUp; break;
    case Kind::RecalcDown: values = &sums.recalcDown; break;
    case Kind::Pay: values = &sums.pay; break;
    }
    Read(p, kind, sums);
    const auto it = values->find(p.AccountId);
    return it == values->end() ? Money() : it->second;
}

void TRunSums::Read(const TAccountPeriod& p, Kind kind, TPeriodSums& into) {
    // The three recalculation kinds share one flag, because one statement brings the total, the up
    // and the down sums together.
    bool& read = kind == Kind::Balance ? into.balanceRead : kind == Kind::Pay ? into.payRead : into.recalcRead;
    if (read) return;
    // 1200 accounts are read in parts of 500, 500 and 200.
    for (std::size_t from = 0; from < accounts_.size(); from += kAccountsPerStatement) {
        const QList<qint64> part(accounts_.begin() + qsizetype(from),
                                 accounts_.begin() + qsizetype(std::min(accounts_.size(), from + kAccountsPerStatement)));
        const sql::Statement s = kind == Kind::Balance ? BalanceSumsSql(p, part)
                                 : kind == Kind::Pay   ? PaySumsSql(p, part)
                                                       : RecalcSumsSql(p, part);
        auto ds = OpenSql(dm_, s);
        const int owner = ds->FieldIndex(QStringLiteral("owner")), sum = ds->FieldIndex(QStringLiteral("SumResult"));
        const int up = ds->FieldIndex(QStringLiteral("SumUp")), down = ds->FieldIndex(QStringLiteral("SumDown"));
        for (ds->First(); !ds->Eof(); ds->Next()) {
            const qint64 id = ds->AsInteger(owner);
            if (kind == Kind::Balance) into.balance[id] = MoneyOf(*ds, sum);
            else if (kind == Kind::Pay) into.pay[id] = MoneyOf(*ds, sum);
            else {
                into.recalc[id] = MoneyOf(*ds, sum);
                into.recalcUp[id] = MoneyOf(*ds, up);
                into.recalcDown[id] = MoneyOf(*ds, down);
            }
        }
    }
    // Set after the last part, so a part that throws leaves the group to be read again. Sums are
    // assigned by id, so the repeat does not double them.
    read = true;
}

// Replaces the sums of an earlier run together with the write count they were held against.
void AttachRunSums(TLexicalAnalyzer& an, TDbSession& dm, const std::vector<qint64>& accounts) {
    an.State<TRunSumsState>().Sums = std::make_unique<TRunSums>(dm, accounts);
}

void EndRunSums(TLexicalAnalyzer& an) { an.State<TRunSumsState>().Sums.reset(); }

TRunSums* RunSums(TLexicalAnalyzer& an) { return an.State<TRunSumsState>().Sums.get(); }

#include "database/typed_run.h"

#include "database/db_session.h"
#include "platform/sql.h"

#include <mutex>
#include <unordered_map>

namespace typedsql {

namespace {

// The runs held, by connection.
struct Runs {
    std::mutex mutex;
    std::unordered_map<const sql::Connection*, TReadOnlyRun*> byConnection;
};
Runs& HeldRuns() {
    static Runs runs;
    return runs;
}

// Verdicts kept by one run at most: a run that sends ever new texts (values written into them by hand) starts
// its memory afresh rather than growing without a bound.
constexpr qsizetype kVerdictsKept = 4096;

}  // namespace

TReadOnlyRun* TReadOnlyRun::Of(const sql::Connection* connection) {
    Runs& runs = HeldRuns();
    std::lock_guard<std::mutex> lock(runs.mutex);
    const auto it = runs.byConnection.find(connection);
    return it == runs.byConnection.end() ? nullptr : it->second;
}

TReadOnlyRun::TReadOnlyRun(TDbSession& dm) {
    if (TReadOnlyRun* outer = Of(&dm.Conn())) {
        active_ = outer;
        return;
    }
    // A session never set up has no base to guard (a script run without one).
    if (!dm.Conn().Connected() && dm.ConnectSettings().user.isEmpty() && dm.ConnectSettings().database.isEmpty())
        return;
    sql::Connection* c = dm.ConnectionOk();
    if (!c) throw sql::Error(2006, dm.LastError().isEmpty() ? QStringLiteral("no connection") : dm.LastError());
    rights_ = ReadRights(dm);
    limits_ = typedsql::Limits(dm);
    rights_.TempTables = limits_.TempTables;
    rights_.RowBytes = limits_.Cap().bytes;
    connection_ = c;
    transaction_.emplace(c, limits_.Seconds, [this](const QString& statement) { Check(statement); });
    // Each read carries the server's limits itself, so that they hold on a connection made again meanwhile too.
    c->SetStatementLimits(limits_.StatementLimits(), limits_.Cap().bytes);
    Runs& runs = HeldRuns();
    std::lock_guard<std::mutex> lock(runs.mutex);
    runs.byConnection[c] = this;
    active_ = this;
}

TReadOnlyRun::~TReadOnlyRun() {
    if (!transaction_) return;
    {
        Runs& runs = HeldRuns();
        std::lock_guard<std::mutex> lock(runs.mutex);
        runs.byConnection.erase(connection_);
    }
    connection_->SetStatementLimits({}, 0);
    transaction_.reset();
    try {
        // A lock a statement of the run took stays with the session otherwise, and other workstations wait on it.
        connection_->Open(QStringLiteral("select release_all_locks()"));
    } catch (const std::exception&) {
        // A connection lost meanwhile holds no lock any more.
    }
}

const TRights& TReadOnlyRun::Rights() const { return active_ && active_ != this ? active_->rights_ : rights_; }

const TLimits& TReadOnlyRun::Limits() const { return active_ && active_ != this ? active_->limits_ : limits_; }

void TReadOnlyRun::Check(const QString& statement) {
    if (AskingServer()) return;  // the guard's own questions to the server
    const QString templ = connection_->TemplateOf(statement);
    const QString key = templ.isEmpty() ? QLatin1Char('s') + statement : QLatin1Char('t') + templ;
    TVerdict verdict;
    if (const auto it = verdicts_.constFind(key); it != verdicts_.constEnd()) {
        verdict = *it;
    } else {
        verdict.Refusal = StatementRefusal(*connection_, statement, rights_, QStringLiteral("Запрос"));
        verdict.Change = ChangesData(statement);
        ++judgements_;
        if (verdicts_.size() >= kVerdictsKept) verdicts_.clear();
        verdicts_.insert(key, verdict);
    }
    if (!verdict.Refusal.isEmpty()) throw TRefusal(verdict.Refusal, verdict.Change);
}

}  // namespace typedsql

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

TGate::TGate(sql::Connection& connection, const TUserLimits& limits, const QString& what, quint64 largestPacket)
    : connection_(connection), limits_(limits), what_(what), outerCheck_(connection.StatementCheck()) {
    // A gate inside a run held on the connection gives the limits back to the run at its end.
    if (const TReadOnlyRun* run = TReadOnlyRun::Of(&connection)) {
        outerLimits_ = run->Limits().StatementLimits();
        outerPacket_ = run->Limits().Cap().bytes;
    }
    connection_.SetStatementCheck([this](const QString& statement) { Check(statement); });
    // Each read carries the server's limits itself, so that they hold on a connection made again meanwhile too.
    connection_.SetStatementLimits(limits_.Limits.StatementLimits(), largestPacket ? largestPacket : outerPacket_);
}

TGate::~TGate() {
    connection_.SetStatementLimits(outerLimits_, outerPacket_);
    connection_.SetStatementCheck(std::move(outerCheck_));
}

TGate::TVerdict TGate::Verdict(const QString& statement, QString* serverError) {
    const QString templ = connection_.TemplateOf(statement);
    const QString key = templ.isEmpty() ? QLatin1Char('s') + statement : QLatin1Char('t') + templ;
    if (const auto it = verdicts_.constFind(key); it != verdicts_.constEnd()) return *it;
    QString error;
    TVerdict verdict;
    verdict.Refusal = StatementRefusal(connection_, statement, limits_.Rights, what_, &error);
    verdict.Change = ChangesData(statement);
    ++judgements_;
    if (serverError) *serverError = error;
    // A statement the server could not take is judged again when it is sent (the caller may well not send it).
    if (!error.isEmpty()) return verdict;
    if (verdicts_.size() >= kVerdictsKept) verdicts_.clear();
    verdicts_.insert(key, verdict);
    // A text judged before a Query noted it is that Query's statement too when the Query has no values.
    if (templ.isEmpty()) verdicts_.insert(QLatin1Char('t') + statement, verdict);
    return verdict;
}

QString TGate::Judge(const QString& statement, QString* serverError) { return Verdict(statement, serverError).Refusal; }

QString TGate::JudgeAs(const QString& statement, const QString& judged, QString* serverError) {
    QString error;
    const TVerdict verdict = Verdict(judged, &error);
    if (serverError) *serverError = error;
    if (error.isEmpty()) {
        verdicts_.insert(QLatin1Char('s') + statement, verdict);
        verdicts_.insert(QLatin1Char('t') + statement, verdict);
    }
    return verdict.Refusal;
}

void TGate::Check(const QString& statement) {
    if (AskingServer()) return;  // the guard's own questions to the server
    const TVerdict verdict = Verdict(statement, nullptr);
    if (!verdict.Refusal.isEmpty()) throw TRefusal(verdict.Refusal, verdict.Change);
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
    limits_ = UserLimits(dm);
    connection_ = c;
    transaction_.emplace(c, limits_.Limits.Seconds);
    gate_.emplace(*c, limits_, QStringLiteral("Запрос"), limits_.Limits.Cap().bytes);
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
    gate_.reset();
    transaction_.reset();
    try {
        // A lock a statement of the run took stays with the session otherwise, and other workstations wait on it.
        connection_->Open(QStringLiteral("select release_all_locks()"));
    } catch (const std::exception&) {
        // A connection lost meanwhile holds no lock any more.
    }
}

const TRights& TReadOnlyRun::Rights() const {
    return (active_ && active_ != this ? active_->limits_ : limits_).Rights;
}

const TLimits& TReadOnlyRun::Limits() const {
    return (active_ && active_ != this ? active_->limits_ : limits_).Limits;
}

}  // namespace typedsql

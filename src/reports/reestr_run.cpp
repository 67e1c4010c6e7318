// One run of a register: the filter's rights guard and SQL trial, the selection, the formulas per record, the sort.
#include "reports/reestr_run.h"

#include "common/dates.h"
#include "common/lang.h"
#include "common/messages.h"
#include "database/db_session.h"
#include "database/dmform.h"
#include "database/typed_run.h"
#include "database/typed_sql.h"
#include "platform/sql.h"
#include "platform/tdatetime.h"
#include "script/account_charges.h"
#include "script/analyzer.h"
#include "script/builtins.h"
#include "script/builtins_archive.h"
#include "script/charges.h"
#include "script/environment.h"
#include "script/functions.h"
#include "script/script_tables.h"
#include "script/tables.h"

#include <QElapsedTimer>
#include <QRegularExpression>
#include <algorithm>
#include <optional>
#include <unordered_map>

namespace {

// Compiles a script with its context; the compiled code, or an error shown and false.
bool CompileScript(TLexicalAnalyzer& an, const QString& context, const QString& text, TOperList& code) {
    an.Context = context;
    try {
        an.Compile(text);
        an.GetCode(code);
        return true;
    } catch (const std::exception& e) {
        ShowError(nullptr, ScriptErrorMessage(e));
        return false;
    }
}


}  // namespace

namespace {

// A selection the server stopped at one of the base's limits, or any other failure.
QString SelectionErrorText(const std::exception& error, const typedsql::TLimits& limits) {
    auto* e = dynamic_cast<const sql::Error*>(&error);
    if (e && e->Code() == sql::kStatementTimeout)
        return QStringLiteral("Выборка остановлена: запрос выполнялся дольше %1 с").arg(limits.Seconds);
    if (e)
        if (const QString stopped = typedsql::StoppedMessage(e->Code(), limits); !stopped.isEmpty()) return stopped;
    return ScriptErrorMessage(error);
}

// The tables the user's typed run may not read (a user above level 1 under a rights set): not loaded for it.
QStringList ClosedTables(TDbSession& dm, bool readOnly) {
    QStringList closed;
    if (!readOnly) return closed;
    for (const QString& table : {QStringLiteral("accounts"), QStringLiteral("houses"), QStringLiteral("sector")})
        if (!typedsql::FieldsRefusal(dm, table).isEmpty()) closed << table;
    return closed;
}

// The general built-ins that move over a table's records, count them or read the table again (its records, or
// others in their place). A script that calls one may see the selection's dataset as a whole.
bool MovesOverTable(int generalIndex) {
    static const QStringList names = {
        QStringLiteral("SELECT"), QStringLiteral("EOF"),    QStringLiteral("BOF"),    QStringLiteral("SKIP"),
        QStringLiteral("RECNO"),  QStringLiteral("RECCOUNT"), QStringLiteral("GO"),   QStringLiteral("APPEND"),
        QStringLiteral("SEEK"),   QStringLiteral("GOTOP"),  QStringLiteral("GOBOTTOM"), QStringLiteral("LOCATE"),
        QStringLiteral("QUERY")};
    const std::vector<TFunction>& general = GeneralFunctions();
    return generalIndex >= 0 && std::size_t(generalIndex) < general.size() &&
           names.contains(general[std::size_t(generalIndex)].Name);
}

// Whether the selection may stream, so that the formulas see one chunk of it at a time. A register reads it whole
// (as one dataset, the way every register read it before) when
//   - it lists an enumeration's values (a few rows of `listings`);
//   - its code, or a procedure that code calls (followed through), calls a built-in of MovesOverTable: a script
//     that moves, counts or reopens the records sees the selection as a whole. A call of the accounting library
//     brings the service formulas in too, since the charges it computes run them. The charge formulas of the
//     tariffs, which those charges compile as they go, compute one account each, as the month's charge run does
//     over its own stream of accounts, and are not looked into.
// What a formula reads of the current record (alias.field), the accounting built-ins on the current account and
// every read of other tables see the same record either way.
// A filter that went into the selection as SQL streams too, under the guard of the user's text on the stream's
// connection (TSelectionStream::StartByKeys): the one statement that carries the text selects the records' keys
// read-only and under the statement time limit, as the whole read's statement did on the session's connection,
// and the chunks that follow are the program's statements over those keys, so the formulas' time between them
// counts against nothing.
bool StreamsSelection(bool isEnum, const std::vector<const TOperList*>& code, const TProcs& procs) {
    if (isEnum) return false;
    std::vector<const TOperList*> todo = code;
    std::vector<bool> seen(std::size_t(procs.Count()), false);
    bool services = false;
    auto follow = [&](int proc) {
        if (proc < 0 || proc >= procs.Count() || seen[std::size_t(proc)]) return;
        seen[std::size_t(proc)] = true;
        todo.push_back(&procs.Item(proc).Code);
    };
    while (!todo.empty()) {
        const TOperList& list = *todo.back();
        todo.pop_back();
        for (const TOperInfo& o : list) {
            if (o.OpCode == op::CallGeneral && MovesOverTable(o.Index)) return false;
            if (o.OpCode == op::CallProc) follow(o.Index);
            if (o.OpCode == op::CallAccounting && !services) {
                services = true;
                for (int p = 0; p < procs.Count(); ++p)
                    if (procs.Item(p).Name.startsWith(QLatin1String("EVALSERVICE"), Qt::CaseInsensitive)) follow(p);
            }
        }
    }
    return true;
}

// The register's selection read in chunks on a connection of its own, made with the session's settings (the same
// user, so the same rights), while the formulas and their reads use the session's connection.
// The program's own selection is streamed as the one statement a whole read sends, so the records come in the
// same order. The server waits to send more while the formulas compute a chunk: the connection lets it wait eight
// hours (what a server keeps an idle session by default) instead of the minute after which it would give the
// reader up.
// A selection that carries the user's filter is read by its keys (StartByKeys).
class TSelectionStream {
public:
    // Connects; throws sql::Error when the server takes no further connection of the user. With typedSeconds the
    // connection carries the user's text: it is set up as the session's connection is for typed text, a
    // read-only transaction under the statement time limit (sql::ReadOnlyTransaction, which also sets the lenient
    // sql_mode the text was judged under), at REPEATABLE READ so that the keys and every chunk read one picture of
    // the base, as one statement does; a failure to set it up throws sql::Error too.
    TSelectionStream(const sql::ConnectParams& params, const typedsql::TUserLimits* typed) {
        conn_.Connect(params);
        conn_.SetCommitAfterReads(false);  // its reads end with the connection
        conn_.Execute(QStringLiteral("SET SESSION net_write_timeout=28800"));
        if (typed) {
            // Applies to the guard's transaction only.
            conn_.Execute(QStringLiteral("SET TRANSACTION ISOLATION LEVEL REPEATABLE READ"));
            guard_.emplace(&conn_, typed->Limits.Seconds);
            typed_ = *typed;
        }
    }

    // Counts the selection's records (for the progress) and starts it; throws sql::Error when either fails.
    int Start(const QString& selection) {
        // The program's select list holds no FROM: the count goes over the same tables, joins and conditions.
        static const QRegularExpression from(QStringLiteral("\\bfrom\\b"), QRegularExpression::CaseInsensitiveOption);
        const qsizetype at = selection.indexOf(from);
        int count = 0;
        if (at > 0) count = int(conn_.Open(QStringLiteral("select count(*) ") + selection.mid(at))->AsIntegerAt(0, 0));
        rows_ = conn_.Stream(selection);
        return count;
    }

    // A selection with the user's filter (a connection made with the user's limits): the keys of its records are
    // read first, in its order, by the one statement that carries the text, through the gate of typed text on this
    // connection (typedsql::TGate: judged under the user's whole limits and sent with the base's statement limits;
    // a refusal throws typedsql::TRefusal, a statement past a limit sql::Error); then the chunks are read by their
    // keys with the selection's columns (input's, the filter left out), statements of the program's own under no
    // limit. Their number is the records' count.
    int StartByKeys(const QStringList& keysSql, const TSelectionInput& input) {
        {
            const typedsql::TGate gate(conn_, typed_, QStringLiteral("Фильтр"));
            const std::unique_ptr<sql::RowStream> keys = conn_.Stream(keysSql.join(QLatin1Char('\n')));
            while (keys->Next()) keys_.push_back(keys->AsInteger(0));
        }
        conn_.Execute(QStringLiteral("SET SESSION max_statement_time=DEFAULT"));
        byKeys_ = input;
        return int(keys_.size());
    }

    // Puts the stream's fields in place of the dataset's and, then and at each call after, its next chunk of at
    // most chunkRows records in place of its rows; false when no record is left.
    bool Next(sql::Dataset& ds, std::size_t chunkRows) {
        if (byKeys_) return NextByKeys(ds, chunkRows);
        if (!fieldsSet_) {
            ds.Reset(sql::Dataset(rows_->Fields(), {}));
            fieldsSet_ = true;
        }
        // Each cell as a stored read keeps it: its bytes, or none for NULL.
        std::vector<std::vector<std::optional<QByteArray>>> rows;
        rows.reserve(chunkRows);
        const std::size_t n = rows_->Fields().size();
        while (rows.size() < chunkRows && rows_->Next()) {
            std::vector<std::optional<QByteArray>> row(n);
            for (std::size_t i = 0; i < n; ++i)
                if (!rows_->IsNull(int(i))) row[i] = rows_->Bytes(int(i));
            rows.push_back(std::move(row));
        }
        ds.ResetRows(std::move(rows));
        return !ds.IsEmpty();
    }

private:
    bool NextByKeys(sql::Dataset& ds, std::size_t chunkRows) {
        const std::size_t n = std::min(chunkRows, keys_.size() - read_);
        if (n == 0) {
            ds.ResetRows({});
            return false;
        }
        sql::Query q(conn_);
        for (const QString& line : SelectionByKeysSql(*byKeys_, int(n))) q.Add(line);
        for (std::size_t i = 0; i < n; ++i) q.Bind(QStringLiteral("key") + QString::number(i), keys_[read_ + i]);
        read_ += n;
        ds.Reset(std::move(*q.Open()));
        return !ds.IsEmpty();
    }

    sql::Connection conn_;
    std::optional<sql::ReadOnlyTransaction> guard_;  // after conn_: ended before the connection closes
    std::unique_ptr<sql::RowStream> rows_;           // after conn_: ended before the connection closes
    bool fieldsSet_ = false;
    std::optional<TSelectionInput> byKeys_;  // StartByKeys: the selection read by keys
    std::vector<qint64> keys_;
    std::size_t read_ = 0;            // the keys read so far
    typedsql::TUserLimits typed_;     // the user's limits for the text
};

}  // namespace

TReestrRunner::TReestrRunner(TDMform& dm) : dm_(dm) {}
TReestrRunner::~TReestrRunner() = default;

TDbSession& TReestrRunner::Session() const { return dm_; }

TReestrResult TReestrRunner::Run(const TReestrRunInput& in) {
    TReestrResult result;
    result.StartTime = tdt::Now();
    QElapsedTimer clock;
    clock.start();

    // New script tables: the standard variables of the working month and the key of the run.
    const double work = dm_.Month().WorkDate;
    vars_ = CreateStdVars(work, QString(), WorkPeriod(work), WorkPeriod(work));
    vars_->SetValue(QStringLiteral("KeyReport"), ::Value(in.KeyText), 1, QString());
    vars_->SetValue(QStringLiteral("КлючОтчета"), ::Value(in.KeyText), 1, QString());
    arrays_ = std::make_unique<TArrays>();

    // The procedures: every service formula as "EvalService<id>", then library 1 (tables only).
    QString fixedList;
    try {
        if (!in.IsEnum) {
            const QStringList text = BuildServiceScript(dm_, ReadServiceList(dm_), nullptr, fixedList, QStringLiteral("1,"));
            procs_ = CompileProcFile(text, *vars_, *arrays_);
        } else {
            procs_ = std::make_unique<TProcs>();
        }
    } catch (const std::exception& e) {
        ShowError(nullptr, QStringLiteral("Algorithm procedures ") + ScriptErrorMessage(e));
        return result;
    }

    TLexicalAnalyzer an;
    an.Vars = vars_.get();
    an.Arrays = arrays_.get();
    an.Procs = procs_.get();
    an.LendModule(&dm_);
    ReadConstantsOncePerRun(an);
    an.ReadOnly = in.ReadOnly || dm_.TypedTextReadOnly();  // the formulas, the cycle script and a script filter

    // The filter: SQL when it stands as one condition and the count trial opens; otherwise a script per record.
    // The trial and the selection run read-only and under the statement time limit (a streamed selection's keys
    // on the stream's connection, under the same guard). Every statement that carries the user's text (the trial,
    // the selection with the filter in it, a streamed selection's keys) passes the one gate of typed text
    // (typedsql::TGate): judged under the user's whole limits, sent with the base's statement limits. The base's
    // cap on what a read brings holds for the trial; the selection is the program's own statement: a filter that
    // is one condition only narrows it, so it is never larger than the register's table itself, and it is read
    // whatever the cap.
    const QString where = in.IsEnum ? QString() : FilterWhere(in.FilterText);
    TOperList filterCode;
    std::optional<sql::ReadOnlyTransaction> guard;
    typedsql::TUserLimits user;
    QStringList closed;  // the tables the typed run may not read
    const QString filterWhat = QStringLiteral("Фильтр");
    try {
        user = typedsql::UserLimits(dm_);
        closed = ClosedTables(dm_, an.ReadOnly);
        if (!in.IsEnum && an.ReadOnly) {
            if (const QString refusal = typedsql::FieldsRefusal(dm_, in.Table); !refusal.isEmpty()) {
                ShowError(nullptr, refusal);
                return result;
            }
        }
        // The words' wall first, whether the filter turns out SQL or a script.
        if (!where.isEmpty()) {
            const QString refusal = typedsql::Refusal(where, user.Rights, filterWhat);
            if (!refusal.isEmpty()) {
                ShowError(nullptr, refusal);
                return result;
            }
        }
        guard.emplace(dm_.ConnectionOk(), user.Limits.Seconds);
    } catch (const std::exception& e) {
        ShowError(nullptr, ScriptErrorMessage(e));
        return result;
    }
    const typedsql::TLimits& limits = user.Limits;
    if (!where.isEmpty()) {
        if (IsSingleCondition(where)) {
            try {
                // The server's own reading of the trial decides which tables the filter reaches; a condition the
                // server cannot take as SQL at all is a script.
                const QStringList trial = FilterTrialSql(in.Table, where);
                if (sql::Connection* conn = dm_.ConnectionOk()) {
                    typedsql::TGate gate(*conn, user, filterWhat);
                    QString serverError;
                    const QString refusal = gate.Judge(trial.join(QLatin1Char('\n')), &serverError);
                    if (!refusal.isEmpty() && serverError.isEmpty()) {
                        ShowError(nullptr, refusal);
                        return result;
                    }
                    if (refusal.isEmpty()) {
                        const sql::ScopedReadCap cap(conn, limits.Cap());
                        dm_.OpenRead(trial);
                        result.FilterIsSql = true;
                    }
                }
            } catch (const typedsql::TRefusal& e) {
                ShowError(nullptr, e.Message());
                return result;
            } catch (const sql::Error& e) {
                if (const QString stopped = typedsql::StoppedMessage(e.Code(), limits); !stopped.isEmpty()) {
                    ShowError(nullptr, SelectionErrorText(e, limits));
                    return result;
                }
            } catch (const std::exception&) {
                // A condition the server cannot take as SQL is run as a script per record below.
            }
        }
        if (!result.FilterIsSql) {
            if (!CompileScript(an, QStringLiteral("Sampling filter"), where, filterCode)) return result;
            result.FilterIsScript = true;
        }
    }
    TOperList cycleCode;
    if (!in.IsEnum && !in.CycleScript.trimmed().isEmpty() &&
        !CompileScript(an, QStringLiteral("Algorithm for cycle"), in.CycleScript, cycleCode))
        return result;
    std::vector<TOperList> columnCode(std::size_t(in.Columns.size()));
    std::vector<bool> rowNumber(std::size_t(in.Columns.size()));
    for (int i = 0; i < in.Columns.size(); ++i) {
        rowNumber[std::size_t(i)] = IsRowNumberFormula(in.Columns[i].Formula);
        if (rowNumber[std::size_t(i)]) continue;
        if (!CompileScript(an, QStringLiteral("Field \"") + in.Columns[i].Name + QLatin1Char('"'), in.Columns[i].Formula,
                           columnCode[std::size_t(i)]))
            return result;
    }

    // The selection streams unless a script may see it as a whole; a server that takes no further connection of
    // the user (or no guard on it for the user's filter) has it read whole on the session's connection.
    std::vector<const TOperList*> code{&cycleCode, &filterCode};
    for (const TOperList& c : columnCode) code.push_back(&c);
    std::optional<TSelectionStream> stream;
    if (ChunkRows > 0 && StreamsSelection(in.IsEnum, code, *procs_)) {
        try {
            stream.emplace(dm_.ConnectSettings(), result.FilterIsSql ? &user : nullptr);
        } catch (const sql::Error&) {
            // read whole below
        }
    }
    streamed_ = stream.has_value();
    int streamCount = 0;

    // The analyzer's period and tables; the selection becomes the dataset of the table's entry (its first chunk
    // when it streams).
    an.Period = in.Period;
    an.Context.clear();
    TScriptTables& tables = ScriptTables(an);
    ChargeState(an).FixedServices = fixedList;
    sql::Dataset* ds = nullptr;
    sql::Dataset* houses = nullptr;
    std::unordered_map<qint64, int> houseRows;
    int houseId = -1, accountCodeField = -1;
    try {
        if (in.IsEnum) {
            tables.OpenNamedTable = true;
            tables.AccountId = QStringLiteral("0");  // the accounts entry opens empty
            tables.LoadTables(in.Table, 0);
            if (tables.IndexOfAlias(in.Table) >= 0) ds = tables.DataSetOf(in.Table);
            result.SelectionSql = EnumSelectionSql();
        } else {
            tables.OpenNamedTable = false;
            tables.AccountId = QStringLiteral("0");
            tables.LoadTables(in.Table, 0);
            TSelectionInput s;
            s.Table = in.Table;
            s.Ref = in.Ref;
            s.Type = in.Type;
            s.DateMode = in.DateMode;
            s.KeyCondition = in.KeySql;
            s.DateFrom = in.Period.Date1;
            s.DateTo = in.Period.Date2;
            s.KeyField = in.KeyField;
            s.OwnerId = in.OwnerId;
            s.Closed = closed;
            if (result.FilterIsSql) s.SqlFilter = where;
            result.SelectionSql = SelectionSql(s);
            const QString selection = result.SelectionSql.join(QLatin1Char('\n'));
            // The selection carries the user's filter: through the gate on the session's connection, judged in its
            // keys' form (the same tables, joins and condition; the program's own select list of all columns aside).
            const QString opened = stream ? selection + QStringLiteral("\nlimit 0") : selection;
            std::optional<typedsql::TGate> gate;
            if (result.FilterIsSql) {
                gate.emplace(dm_.Conn(), user, filterWhat);
                if (const QString refusal = gate->JudgeAs(opened, SelectionKeysSql(s).join(QLatin1Char('\n')));
                    !refusal.isEmpty())
                    throw typedsql::TRefusal(refusal, false);
            }
            if (stream) {
                // The entry's dataset is made with no records; the stream fills it chunk by chunk.
                tables.OpenSelect(opened);
                ds = tables.DataSetOf(in.Table);
                gate.reset();
                streamCount = result.FilterIsSql ? stream->StartByKeys(SelectionKeysSql(s), s) : stream->Start(selection);
                stream->Next(*ds, ChunkRows);
            } else {
                tables.OpenSelect(opened);
                ds = tables.DataSetOf(in.Table);
            }
            gate.reset();
            if (in.Table == QLatin1String("accounts") && !closed.contains(QStringLiteral("houses"))) {
                // Each account's script sees its house (a user who may read the houses): the houses are read once
                // and found by id.
                tables.OpenTableById(QStringLiteral("houses"), 0);
                houses = tables.DataSetOf(QStringLiteral("houses"));
                const int idField = houses->FieldIndex(QStringLiteral("id"));
                for (int r = 0; r < houses->RecordCount(); ++r) houseRows.emplace(houses->AsIntegerAt(r, idField), r);
                houseId = ds->FieldIndex(QStringLiteral("addres"));
                accountCodeField = ds->FieldIndex(QStringLiteral("code"));
            }
        }
    } catch (const typedsql::TRefusal& e) {
        ShowError(nullptr, e.Message());
        return result;
    } catch (const std::exception& e) {
        ShowError(nullptr, SelectionErrorText(e, limits));
        return result;
    }
    guard.reset();
    result.SelectMs = double(clock.nsecsElapsed()) / 1e6;
    if (!ds || ds->IsEmpty()) {
        ShowError(nullptr, Lang("NoRecordsKey") + QStringLiteral(" !!!"));
        result.State = TReestrResult::NoRecords;
        return result;
    }

    clock.restart();
    // A streamed selection's count was read just before it; records committed since make it grow as they come.
    int count = std::max(streamCount, ds->RecordCount());
    result.Selected = count;
    result.Rows.reserve(std::size_t(count));
    int done = 0;
    try {
        // The formulas, the cycle script and a script filter of a read-only register run as one read-only run
        // on the connection: whatever they send is judged by the typed-SQL guard, each template once.
        std::optional<typedsql::TReadOnlyRun> run;
        if (an.ReadOnly) run.emplace(dm_);
        // After the last record of a chunk comes the first of the next one, and the end after the last chunk.
        const auto nextRecord = [&] {
            ds->Next();
            if (ds->Eof() && stream) stream->Next(*ds, ChunkRows);
        };
        for (ds->First(); !ds->Eof(); nextRecord()) {
            count = std::max(count, ++done);
            if (done % 10 == 0 || done == count) {
                if (Progress) Progress(done, count);
                if (CancelRequested && CancelRequested() && (!AskAbort || AskAbort())) {
                    result.State = TReestrResult::Aborted;
                    result.Rows.clear();
                    return result;
                }
            }
            if (houses) {
                const auto it = houseRows.find(ds->AsIntegerAt(ds->RecNo() - 1, houseId));
                if (it != houseRows.end()) houses->MoveTo(it->second + 1);
                if (accountCodeField >= 0) tables.AccountCode = ds->AsStringAt(ds->RecNo() - 1, accountCodeField);
            }
            ClearChargeCache(an);
            if (!cycleCode.empty()) an.Run(cycleCode);
            if (!filterCode.empty() && !an.Run(filterCode).ToLogical()) continue;
            TReestrRow row(std::size_t(in.Columns.size()));
            for (int i = 0; i < in.Columns.size(); ++i) {
                if (rowNumber[std::size_t(i)]) continue;
                row[std::size_t(i)] = MakeCell(in.Columns[i], an.Run(columnCode[std::size_t(i)]));
            }
            result.Rows.push_back(std::move(row));
        }
    } catch (const std::exception& e) {
        ShowError(nullptr, ScriptErrorMessage(e));
        result.Rows.clear();
        return result;
    }
    result.Selected = done;
    result.ComputeMs = double(clock.nsecsElapsed()) / 1e6;
    clock.restart();
    SortRows(result.Rows, in.Columns, in.SortDown);
    result.SortMs = double(clock.nsecsElapsed()) / 1e6;
    result.State = TReestrResult::Done;
    return result;
}

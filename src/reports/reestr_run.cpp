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
#include "script/script_tables.h"
#include "script/tables.h"

#include <QElapsedTimer>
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

QString SelectionErrorText(const std::exception& error, const typedsql::TLimits& limits) {
    auto* e = dynamic_cast<const sql::Error*>(&error);
    if (e && e->Code() == sql::kStatementTimeout)
        return QStringLiteral("Выборка остановлена: запрос выполнялся дольше %1 с").arg(limits.Seconds);
    return ScriptErrorMessage(error);
}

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
    vars_ = CreateStdVars(QString(), WorkPeriod(), WorkPeriod());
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
    an.DM = &dm_;
    ReadConstantsOncePerRun(an);
    an.ReadOnly = in.ReadOnly || dm_.TypedTextReadOnly();  // the formulas, the cycle script and a script filter

    // The filter: SQL when it stands as one condition and the count trial opens; otherwise a script per record.
    // The trial and the selection run read-only and under the statement time limit. The base's cap on what a
    // read brings holds for the trial, the statement the user's text makes; the selection is the program's own
    // statement: a filter that is one condition only narrows it, so it is never larger than the register's
    // table itself, and it is read whole whatever the cap.
    const QString where = in.IsEnum ? QString() : FilterWhere(in.FilterText);
    TOperList filterCode;
    std::optional<sql::ReadOnlyTransaction> guard;
    typedsql::TRights rights;
    typedsql::TLimits limits;
    try {
        rights = typedsql::ReadRights(dm_);
        limits = typedsql::Limits(dm_);
        if (!where.isEmpty()) {
            const QString refusal = typedsql::Refusal(where, rights, QStringLiteral("Фильтр"));
            if (!refusal.isEmpty()) {
                ShowError(nullptr, refusal);
                return result;
            }
        }
        guard.emplace(dm_.ConnectionOk(), limits.Seconds);
    } catch (const std::exception& e) {
        ShowError(nullptr, ScriptErrorMessage(e));
        return result;
    }
    if (!where.isEmpty()) {
        if (IsSingleCondition(where)) {
            try {
                // The server's own reading of the trial decides which tables the filter reaches; a condition the
                // server cannot take as SQL at all is a script.
                const QStringList trial = FilterTrialSql(in.Table, where);
                QString serverError;
                sql::Connection* conn = dm_.ConnectionOk();
                const QString refusal =
                    conn ? typedsql::ServerRefusal(*conn, trial.join(QLatin1Char('\n')), rights,
                                                   QStringLiteral("Фильтр"), &serverError)
                         : QString();
                if (!refusal.isEmpty() && serverError.isEmpty()) {
                    ShowError(nullptr, refusal);
                    return result;
                }
                if (refusal.isEmpty()) {
                    {
                        const sql::ScopedReadCap cap(conn, limits.Cap());
                        dm_.OpenRead(trial);
                    }
                    result.FilterIsSql = true;
                }
            } catch (const sql::Error& e) {
                if (e.Code() == sql::kStatementTimeout) {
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

    // The analyzer's period and tables; the selection becomes the dataset of the table's entry.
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
            if (result.FilterIsSql) s.SqlFilter = where;
            result.SelectionSql = SelectionSql(s);
            tables.OpenSelect(result.SelectionSql.join(QLatin1Char('\n')));
            ds = tables.DataSetOf(in.Table);
            if (in.Table == QLatin1String("accounts")) {
                // Each account's script sees its house: the houses are read once and found by id.
                tables.OpenTableById(QStringLiteral("houses"), 0);
                houses = tables.DataSetOf(QStringLiteral("houses"));
                const int idField = houses->FieldIndex(QStringLiteral("id"));
                for (int r = 0; r < houses->RecordCount(); ++r) houseRows.emplace(houses->AsIntegerAt(r, idField), r);
                houseId = ds->FieldIndex(QStringLiteral("addres"));
                accountCodeField = ds->FieldIndex(QStringLiteral("code"));
            }
        }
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
    const int count = ds->RecordCount();
    result.Selected = count;
    result.Rows.reserve(std::size_t(count));
    int done = 0;
    try {
        // The formulas, the cycle script and a script filter of a read-only register run as one read-only run
        // on the connection: whatever they send is judged by the typed-SQL guard, each template once.
        std::optional<typedsql::TReadOnlyRun> run;
        if (an.ReadOnly) run.emplace(dm_);
        for (ds->First(); !ds->Eof(); ds->Next()) {
            if (++done % 10 == 0 || done == count) {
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
    result.ComputeMs = double(clock.nsecsElapsed()) / 1e6;
    clock.restart();
    SortRows(result.Rows, in.Columns, in.SortDown);
    result.SortMs = double(clock.nsecsElapsed()) / 1e6;
    result.State = TReestrResult::Done;
    return result;
}

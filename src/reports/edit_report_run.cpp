// The run of a form-dialog report.
#include "reports/edit_report_run.h"

#include "common/dates.h"
#include "common/field_types.h"
#include "common/files_helpers.h"
#include "common/lang.h"
#include "common/messages.h"
#include "common/numbers.h"
#include "common/shell_services.h"
#include "common/text_helpers.h"
#include "database/barcodes.h"
#include "database/db_session.h"
#include "database/dmform.h"
#include "database/report_tables.h"
#include "platform/codepage.h"
#include "platform/richdoc/container.h"
#include "platform/tdatetime.h"
#include "reports/reestr_output.h"
#include "script/account_charges.h"
#include "script/analyzer.h"
#include "script/builtins.h"
#include "script/builtins_dbf.h"
#include "script/builtins_files.h"
#include "script/builtins_reporttables.h"
#include "script/builtins_spreadsheet.h"
#include "script/charges.h"
#include "script/environment.h"
#include "script/script_tables.h"
#include "shell/rve_work.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextCursor>

#include <unordered_map>

namespace {

// A rich-text template of the report by its alias: nullptr when none is named or found, or when it does not read
// (then the reason is shown).
std::unique_ptr<richdoc::Document> LoadRichTemplate(TDMform& dm, const QString& alias) {
    QByteArray bytes;
    // A missing alias is an ordinary case and stays silent; callers take nullptr as nothing to
    // fill.
    if (alias.isEmpty() || !dm.LoadTemplate(alias, QStringLiteral("temp"), bytes)) return nullptr;
    auto doc = std::make_unique<richdoc::Document>();
    const richdoc::LoadResult loaded = richdoc::LoadDocument(bytes, *doc);
    if (loaded.ok) return doc;
    ShowError(nullptr, loaded.error);
    return nullptr;
}

QString Compact(double date) { return DateTimeToKey(0, QString(), date); }

// A report window that only keeps the modes, for runs without a window.
class TModesOnly : public TReportWindow {
public:
    void ProgressOn(unsigned) override {}
    void SetPartsComplete(unsigned) override {}
    void ShowTimeInfo() override {}
};

bool IsNumberType(const TInfoColumn& c) { return c.Type.trimmed().toUpper() == u"N"; }

// Compiles a script under its context into code; the engine's syntax error leaves as it is.
void CompileInto(TDMform& dm, TVars& vars, TArrays& arrays, TProcs& procs, const QString& context,
                 const QString& text, TOperList& code) {
    // Cleared first, so a blank script leaves empty code. The run tests empty() to decide whether
    // a step exists at all.
    code.clear();
    if (text.trimmed().isEmpty()) return;
    auto an = CreateAnalyzer(context, vars, arrays, procs);
    an->LendModule(&dm);
    an->Compile(text);
    an->GetCode(code);
}

}  // namespace

// Everything that lives for one run only; Run makes it on its stack. The order of the members
// matters: they are destroyed from the last to the first, so the analyzer goes before the
// procedures it was created with.
struct TEditReportRun::State {
    std::unique_ptr<TProcs> procs;
    TOperList before, cycle, after, cond;
    std::unique_ptr<TLexicalAnalyzer> an;
    QString fixedList;
    QString table;   // the main table of the run (empty: none)
    QString extra;   // the condition the "before" script set
    // Both datasets belong to the analyzer's script tables and are only borrowed here.
    sql::Dataset* ds = nullptr;
    sql::Dataset* houses = nullptr;
    // From a house id to its row counted from 0, so each account finds its house without a search
    // through the dataset.
    std::unordered_map<qint64, int> houseRows;
    int houseField = -1, codeField = -1, idField = -1;
    // The totals and the values run parallel to def_.Columns; a column removed there must be
    // removed here at the same index.
    std::vector<double> totals;     // running totals of the item columns
    std::vector<double> sumTotals;  // of the total columns
    std::vector<QString> values;    // the value texts of the item columns of the last item
    bool monthly = false;
    QString p1, p2;
    // rich text
    TFormRveWork* rve = nullptr;
    std::unique_ptr<richdoc::Document> itemTemplate;
    // Remembers a failed attempt too, so a template that does not read is reported once and not
    // for each record.
    bool templateTried = false;
    int itemsOnPage = 0;
    // Excel
    TTemplateBook excel;
    // The filled totals of an Excel totals template, kept to become the "Results" sheet of the list's workbook.
    std::unique_ptr<TTemplateBook> totalsBook;
    // The sheet row where the current item's copy of the template block begins.
    int baseRow = 0;
    // Set when totals went into the rich-text document; an Excel template run then shows that
    // document besides its workbook.
    bool totalsOut = false;
    TModesOnly modes;
    // The caller's window or, without one, the modes member above, so the run can read the modes
    // without testing for a window.
    TReportWindow* window = nullptr;
    double start = 0;
};

TEditReportRun::TEditReportRun(TDMform& dm, TEditReportDef& def) : dm_(dm), def_(def) {}
TEditReportRun::~TEditReportRun() = default;

QString TEditReportRun::RichResultFile(const QString& reportId) {
    return DatabaseWorkFolder() + QStringLiteral("/Txt/Report") + reportId + QStringLiteral(".rvf");
}

void TEditReportRun::Step() {
    // Pump is optional; without it the run simply goes on.
    if (Pump) Pump();
}

// Results of an earlier run are cleared first, so whatever the caller finds afterwards comes from
// this one. It returns false when the preparation is refused, when no records are found or when a
// step throws; the exception's message is shown here and does not reach the caller.
bool TEditReportRun::Run(TEditReportContext& ctx) {
    MainSql.clear();
    Processed = Items = 0;
    Rows.clear();
    OutputColumns.clear();
    PassPeriods.clear();
    RichResult.clear();
    ExcelResultFile.clear();
    TextResults.clear();
    Stopped = false;
    Title.clear();
    State s;
    s.window = ctx.Window ? ctx.Window : &s.modes;
    // Emptied before the run so that the warning at the end names only codes met in this one.
    dm_.ClearSmallBarCodes();
    try {
        if (!Prepare(ctx, s)) return false;
        const bool done = ExecuteReport(ctx, s);
        // Codes too small to be read from paper are told once a run, as the report runner tells them.
        if (!dm_.SmallBarCodes().isEmpty()) ShowWarning(nullptr, BarCodesTooSmallText(dm_.SmallBarCodes()));
        return done;
    } catch (const std::exception& e) {
        // The workbook a script may still be attached to lives in s and is destroyed before the
        // analyzer, so it is detached first. The analyzer is null when the exception came from
        // Prepare.
        if (s.an) AttachWorkbook(*s.an, nullptr);
        if (Progress) Progress(0, 0, QString());
        ShowWarning(nullptr, Lang("ErrorExecute") + QLatin1Char('(') + ScriptErrorMessage(e) + QLatin1Char(')'));
        return false;
    }
}

// Compiles all that the run executes and asks for the parameters, in that order; no record has
// been read yet. It returns false when the parameters are not confirmed or the report has no
// output field. ctx.Vars and ctx.Arrays must be set, as both are used without a test.
bool TEditReportRun::Prepare(TEditReportContext& ctx, State& s) {
    TVars& vars = *ctx.Vars;
    TArrays& arrays = *ctx.Arrays;
    // The procedures: the services' charges, the library procedures the header names and the report's own.
    std::vector<TServices> services;
    // A list already loaded for the charges is reused; otherwise it is read from the database.
    if (auto* charges = dynamic_cast<TServiceCharges*>(dm_.Charges)) services = charges->ServiceList;
    else services = ReadServiceList(dm_);
    // The fixed services come back in s.fixedList, which ExecuteReport later gives to the charge
    // state of the run's analyzer.
    const QStringList procText = BuildServiceScript(dm_, services, &def_.Procedures, s.fixedList, def_.Define.Procedures);
    s.procs = CompileProcFile(procText, vars, arrays);
    // Every parameter is a variable with its default value.
    auto setParm = [&vars](const TInfoParm& p) {
        if (p.Type == u"C") {
            vars.SetValue(p.Name, ::Value(p.Init), 1, QString());
        } else if (p.Type == u"N") {
            double v = 0;
            const QString digits = NumericChars(p.Init);
            // Text that holds no number gives the variable 0 instead of stopping the run.
            if (!digits.isEmpty() && IsFloatText(digits)) v = TextToFloat(digits);
            vars.SetValue(p.Name, ::Value(v), 1, QString());
        } else if (p.Type == u"D") {
            vars.SetValue(p.Name, ::Value::Date(TextToDateOrToday(p.Init)), 1, QString());
        }
    };
    // The defaults are set before anything is compiled, so the scripts meet the parameters as
    // existing variables of the right type.
    for (const TInfoParm& p : def_.Parms) setParm(p);
    const QString crlf = QStringLiteral("\r\n");
    CompileInto(dm_, vars, arrays, *s.procs, QStringLiteral("Algorithm before the cycle"), def_.Befor.join(crlf), s.before);
    CompileInto(dm_, vars, arrays, *s.procs, QStringLiteral("Algorithm for cycle"), def_.Formula.join(crlf), s.cycle);
    CompileInto(dm_, vars, arrays, *s.procs, QStringLiteral("Algorithm after the cycle"), def_.After.join(crlf), s.after);
    // Each line is put in parentheses, so an "or" in it stays within it: the lines "a>1" and "b=2
    // or c=3" become "(a>1) and (b=2 or c=3)". Without any lines the code stays empty and every
    // record passes.
    QStringList conditions;
    for (const QString& line : def_.Conditions)
        if (!line.trimmed().isEmpty()) conditions << QLatin1Char('(') + line + QLatin1Char(')');
    CompileInto(dm_, vars, arrays, *s.procs, QStringLiteral("Sampling condition"), conditions.join(QStringLiteral(" and ")),
                s.cond);

    if (!def_.Parms.isEmpty()) {
        // Without a handler to ask, a report with parameters does not run. After a confirmed
        // answer the variables are set a second time, now from the values the user entered.
        if (!AskParms || !AskParms(def_.Parms, def_.Mode, def_.Name)) return false;
        for (const TInfoParm& p : def_.Parms) setParm(p);
    }
    for (TArrInfoColumn* list : {&def_.Columns, &def_.SumColumns})
        for (TInfoColumn& c : *list) {
            // Every column starts visible; the "before" script may switch some off, and
            // ExecuteReport removes those. This undoes what an earlier run left.
            c.Visible = true;
            // Such a column has no code to run: its value is the number of the row or item.
            if (IsRowNumberFormula(c.Formula)) {
                c.FormulaCode.clear();
                continue;
            }
            CompileInto(dm_, vars, arrays, *s.procs, QStringLiteral("Field \"") + c.Name + QLatin1Char('"'), c.Formula,
                        c.FormulaCode);
        }
    if (MissingOutputField(def_.Mode, static_cast<int>(def_.Columns.size()))) {
        ShowError(nullptr, Lang("NoOutputField!!!"));
        return false;
    }
    // The same caption is given under two names, so scripts may use either.
    vars.SetValue(QStringLiteral("KeyReport"), ::Value(ctx.KeyCaption), 1, QString());
    vars.SetValue(QStringLiteral("КлючОтчета"), ::Value(ctx.KeyCaption), 1, QString());
    vars.SetValue(QStringLiteral("ДатНач"), ::Value::Date(ctx.Date1), 1, QString());
    vars.SetValue(QStringLiteral("ДатКон"), ::Value::Date(ctx.Date2), 1, QString());
    vars.SetValue(QStringLiteral("EXCEL"), ::Value(ctx.Excel), 1, QString());
    vars.SetValue(QStringLiteral("EXCELRESULT"), ::Value(ctx.ExcelResult), 1, QString());
    return true;
}

// Builds and opens the selection over the main table and returns its record count. Zero stops the
// run after a message. A run without a table returns 1, so the caller's test for records lets it
// pass.
int TEditReportRun::OpenMainTable(TEditReportContext& ctx, State& s) {
    if (s.table.isEmpty()) return 1;
    TScriptTables& tables = ScriptTables(*s.an);
    TMainTableQuery q;
    q.Table = s.table;
    q.Ref = def_.FileRef;
    q.Type = def_.FileType;
    if (s.table != def_.IdTable) {
        // The "before" script named another table: its own registry row decides.
        auto f = dm_.OpenRead({QStringLiteral("select `type`, `ref` from `files`"), QStringLiteral("where `alias`=:alias")},
                              {{QStringLiteral("alias"), s.table}});
        // A table without a registry row gets an empty type and owner, so MainTableSql adds
        // neither a date condition nor the joins through accounts.
        q.Type = f->IsEmpty() ? QString() : f->AsString(0).trimmed().toLower();
        q.Ref = f->IsEmpty() ? QString() : f->AsString(1).trimmed().toLower();
    }
    q.KeyCondition = ctx.KeyCondition;
    if (def_.ModeExec == u"byitem") {
        // The condition on the current record replaces the key frame's condition and is not added
        // to it.
        q.KeyCondition = ByItemCondition(s.table, dm_.Registry().CurrentId(s.table));
    }
    // The date mode is read only here because MainTableSql restricts by date for this type alone.
    if (q.Type == u"doc") {
        auto f = dm_.OpenRead({QStringLiteral("select `date_mode` from `files`"), QStringLiteral("where `alias`=:alias")},
                              {{QStringLiteral("alias"), s.table}});
        q.DateMode = f->IsEmpty() ? QString() : f->AsString(0).trimmed();
    }
    q.Date1 = ctx.Date1;
    q.Date2 = ctx.Date2;
    q.Extra = s.extra;
    MainSql = MainTableSql(q);
    tables.OpenSelect(MainSql.join(QLatin1Char('\n')));
    // Loop moves this same dataset, which the script tables hold, and so the scripts see the
    // record it stands on.
    s.ds = tables.DataSetOf(s.table);
    if (!s.ds || s.ds->IsEmpty()) {
        ShowError(nullptr, Lang("NoRecordsKey") + QStringLiteral(" !!!"), false, -15, 30);
        return 0;
    }
    s.idField = s.ds->FieldIndex(QStringLiteral("id"));
    if (s.table == u"accounts") {
        // Each account's scripts see its house: the houses are read once and found by id.
        tables.OpenTableById(QStringLiteral("houses"), 0);
        s.houses = tables.DataSetOf(QStringLiteral("houses"));
        const int idField = s.houses->FieldIndex(QStringLiteral("id"));
        // Rows are counted from 0 here. If an id occurred twice, emplace would keep the first row.
        for (int r = 0; r < s.houses->RecordCount(); ++r) s.houseRows.emplace(s.houses->AsIntegerAt(r, idField), r);
        s.houseField = s.ds->FieldIndex(QStringLiteral("addres"));
        s.codeField = s.ds->FieldIndex(QStringLiteral("code"));
    }
    return s.ds->RecordCount();
}

// Carries out the prepared report: the "before" script, the records, the "after" script, the
// totals and then the result. The order is binding, since each step reads what the scripts of the
// earlier ones set. It returns false only when there are no records.
bool TEditReportRun::ExecuteReport(TEditReportContext& ctx, State& s) {
    // Called before any script runs, so the values are handed over for saving even if the run
    // fails later.
    if (ctx.SaveValues) ctx.SaveValues();
    dm_.UpdateDatesReport(def_.Id, ctx.Date1, ctx.Date2);
    s.totals.assign(static_cast<size_t>(def_.Columns.size()), 0.0);
    s.sumTotals.assign(static_cast<size_t>(def_.SumColumns.size()), 0.0);
    s.values.assign(static_cast<size_t>(def_.Columns.size()), QString());
    dm_.ResultMatrices.Clear();

    // Phase 1: the analyzer of the run and the "before" script.
    s.an = CreateAnalyzer(QString(), *ctx.Vars, *ctx.Arrays, *s.procs);
    TLexicalAnalyzer& an = *s.an;
    an.LendModule(&dm_);
    an.Period = TDateRange{ctx.Date1, ctx.Date2, Compact(ctx.Date1), Compact(ctx.Date2)};
    TReportControlState& controls = ReportControls(an);
    controls.Window = s.window;
    // The script gets the report's own column list, not a copy, so its changes to Visible are seen
    // below.
    controls.ReportColumns = &def_.Columns;
    controls.ReportStage = 1;
    // The window may still hold the modes of an earlier run; the scripts set them anew.
    s.window->ResultMode = 0;
    s.window->OrderMode = 0;
    ChargeState(an).FixedServices = s.fixedList;
    TScriptTables& tables = ScriptTables(an);
    tables.OpenNamedTable = false;
    if (def_.IdTable == u"accounts") {
        // Without a current account the id becomes 0, never negative.
        tables.AccountId = QString::number(std::max(0, dm_.Registry().CurrentId(QStringLiteral("accounts"), 0)));
    } else {
        tables.AccountId = QStringLiteral("0");
    }
    if (!def_.IdTable.isEmpty()) tables.LoadTables(def_.IdTable, 0);
    if (!s.before.empty()) an.Run(s.before);
    // A table named by the "before" script takes the place of the report's own.
    s.table = tables.MainTable.isEmpty() ? def_.IdTable : tables.MainTable.trimmed().toLower();
    if (def_.IdTable.isEmpty() && tables.MainTable.isEmpty()) s.table.clear();
    s.extra = tables.WhereAddition;
    Title = controls.TitleText;
    // Columns the "before" script switched off are left out.
    for (int i = static_cast<int>(def_.Columns.size()) - 1; i >= 0; --i)
        if (!def_.Columns[i].Visible) {
            // The loop goes from the last column to the first, so a removal does not shift those
            // still to be looked at. With the second of three columns hidden, index 1 goes from
            // all three lists and they stay parallel.
            def_.Columns.removeAt(i);
            s.totals.erase(s.totals.begin() + i);
            s.values.erase(s.values.begin() + i);
        }

    // Phase 2: the records.
    const int count = OpenMainTable(ctx, s);
    if (count <= 0) return false;
    s.start = tdt::Now();

    if (ctx.Excel && def_.Kind == u"template") {
        OpenTemplateBook(dm_, def_.Mask.ItemExcelSheet, ctx.Caption, def_.Define.PageBreakPreview, def_.Columns, s.excel);
        // Tells the scripts how many rows one copy of the template block takes.
        ctx.Vars->SetValue(QStringLiteral("ROWSTEMPLATE"), ::Value(s.excel.BlockRows()), 1, QString());
        AttachWorkbook(an, s.excel.book.get());
    } else if (def_.Kind == u"template") {
        // The work form is shared between runs. Main collects the finished items and Work holds
        // the one being filled, so Main is emptied of an earlier report first.
        s.rve = &FormRveWork();
        s.rve->Main.Clear();
        AttachReportDocument(an, &s.rve->Work);
    }
    s.p1 = DateTimeToKey(1, QString(), ctx.Date1);
    s.p2 = DateTimeToKey(1, QString(), ctx.Date2);
    s.monthly = RunsByMonth(def_.Define.Month, s.p1, s.p2);

    if (!s.table.isEmpty()) {
        Loop(ctx, s);
    } else {
        // Without a main table the scripts and the item run once, outside Loop, so neither the
        // sampling condition nor the division into months applies.
        if (!s.cycle.empty()) an.Run(s.cycle);
        if (def_.Kind == u"template") {
            ++Items;
            FillTemplateItem(ctx, s);
        }
        Processed = 1;
    }
    // Placed before the list is sorted and the totals are made, so a ResultMode or OrderMode this
    // script sets still takes effect.
    if (!s.after.empty()) an.Run(s.after);
    if (def_.Kind == u"list") ListOutput(ctx, s);
    Step();
    if (Progress) Progress(0, 0, QString());
    // Detached while the workbook still exists, as ShowResult resets it after saving.
    AttachWorkbook(an, nullptr);
    if (def_.Kind == u"template" && !ctx.Excel) EndReportTables(an);

    if (def_.Define.ItogList && s.window->ResultMode != 1 && (!def_.Mask.SumSheet.isEmpty() || !def_.Mask.SumExcelSheet.isEmpty()))
        TotalsTemplate(ctx, s);
    if (def_.ModeExec == u"byitem" && !s.table.isEmpty()) {
        if (dm_.FindTableSet(s.table) >= 0) dm_.MarkChanged(s.table, dm_.Registry().CurrentId(s.table));
    }
    // A report without columns only calculates: the number of processed records is told in place
    // of a result.
    if (def_.Columns.isEmpty() && def_.ModeExec == u"bycycle" && !s.table.isEmpty()) {
        ShowInfo(nullptr, Lang("CalcPerformProc") + QLatin1Char(' ') + QString::number(Processed) + QLatin1Char(' ') +
                              Lang("records") + QLatin1Char('.'));
        ShowTextResults(ctx, s);
        return true;
    }
    if (!def_.Columns.isEmpty() && Items > 0) ShowResult(ctx, s);
    // Totals that found no list to join are saved as a workbook of their own.
    if (s.totalsBook) SaveTotalsBook(*s.totalsBook, ctx.Caption);
    s.totalsBook.reset();
    ShowTextResults(ctx, s);
    const QStringList copies = ScriptCopyList(an);
    if (!copies.isEmpty() && CopyFiles) {
        // The folder used is returned and kept, and the values are saved once more so that it can
        // be remembered with them.
        CopyFolder = CopyFiles(copies, CopyFolder);
        if (ctx.SaveValues) ctx.SaveValues();
    }
    return true;
}

// Takes the records one after another and leaves the dataset on the current one while its scripts
// run. Leaving the loop early, by a stop or an error, does not undo anything: ExecuteReport goes
// on with the rows and items made so far.
void TEditReportRun::Loop(TEditReportContext& ctx, State& s) {
    TLexicalAnalyzer& an = *s.an;
    TScriptTables& tables = ScriptTables(an);
    const int total = s.ds->RecordCount();
    const bool byItem = def_.ModeExec == u"byitem";
    for (s.ds->First(); !s.ds->Eof(); s.ds->Next()) {
        ++Processed;
        if (StopRequested && StopRequested()) {
            const QString question = Lang("AbortExecutionReport") + QStringLiteral(" \"") + ctx.Caption + QStringLiteral("\" ?");
            // Without a handler for the question a requested stop takes effect at once; if the
            // user declines, the loop continues with this record.
            if (!AskStop || AskStop(question)) {
                Stopped = true;
                break;
            }
        }
        // Looks at what the scripts of the preceding record left behind, before this one is worked
        // on.
        if (an.ErrorFlag || dm_.Registers().ErrorMarked()) {
            ShowError(nullptr, Lang("ErrorExecutionReport") + QStringLiteral(" \"") + ctx.Caption + QLatin1Char('"'));
            break;
        }
        if (!byItem) {
            if (Progress) Progress(total, Processed, QString::number(Processed) + QStringLiteral(" : ") + QString::number(total));
            if (Processed % 20 == 0) Step();
        }
        // RecNo counts from 1, the access by row from 0.
        const int row = s.ds->RecNo() - 1;
        if (s.houses) {
            const auto it = s.houseRows.find(s.ds->AsIntegerAt(row, s.houseField));
            // The stored row counts from 0 and MoveTo from 1, so the first house is reached with
            // 1.
            if (it != s.houseRows.end()) s.houses->MoveTo(it->second + 1);
            if (s.codeField >= 0) tables.AccountCode = s.ds->AsStringAt(row, s.codeField);
            if (s.idField >= 0) tables.AccountId = s.ds->AsStringAt(row, s.idField);
        }
        // Charges held for the preceding record must not be used for this one.
        ClearChargeCache(an);
        if (def_.Kind == u"list") {
            if (!s.cycle.empty()) an.Run(s.cycle);
            // The condition is tested after the cycle script, so it can use variables the script
            // has just set.
            if (def_.ModeExec == u"bycycle" && (s.cond.empty() || an.Run(s.cond).ToLogical())) WriteListRow(s);
        } else if (def_.Kind == u"template") {
            // Counted once a record, so the monthly copies of one record share the same item
            // number.
            ++Items;
            OneTemplateItem(ctx, s);
        } else {
            if (!s.cycle.empty()) an.Run(s.cycle);
        }
        if (byItem) break;
    }
}

// Makes one record's copies of the template: a single one for the whole period, or one for each
// month. Each pass is noted in PassPeriods even if the sampling condition then rejects it.
void TEditReportRun::OneTemplateItem(TEditReportContext& ctx, State& s) {
    TLexicalAnalyzer& an = *s.an;
    auto pass = [&](double first, double last) {
        PassPeriods << Compact(first) + QLatin1Char('-') + Compact(last);
        if (!s.cycle.empty()) an.Run(s.cycle);
        if (s.cond.empty() || an.Run(s.cond).ToLogical()) FillTemplateItem(ctx, s);
    };
    if (!s.monthly) {
        pass(ctx.Date1, ctx.Date2);
        return;
    }
    // Month by month over the chosen period; the report period follows each month and is put back afterwards.
    for (QString p = s.p1; p <= s.p2; p = IncPeriod(p, 1)) {
        // The month keys have a fixed width, so comparing them as text is enough: 202411 to 202502
        // gives four passes. Each pass takes the bounds of its month from the key, not the days
        // chosen in the dialog.
        const double first = PeriodToDate(p, QStringLiteral("min"));
        const double last = PeriodToDate(p, QStringLiteral("max"));
        ctx.Vars->SetValue(QStringLiteral("ДатНач"), ::Value::Date(first), 1, QString());
        ctx.Vars->SetValue(QStringLiteral("ДатКон"), ::Value::Date(last), 1, QString());
        // The variables, the analyzer's period and the session's report period must move together,
        // or scripts would mix figures of different months.
        an.Period = TDateRange{first, last, Compact(first), Compact(last)};
        dm_.ReportPeriod.SetDate(p, p);
        pass(first, last);
    }
    ctx.Vars->SetValue(QStringLiteral("ДатНач"), ::Value::Date(ctx.Date1), 1, QString());
    ctx.Vars->SetValue(QStringLiteral("ДатКон"), ::Value::Date(ctx.Date2), 1, QString());
    an.Period = TDateRange{ctx.Date1, ctx.Date2, Compact(ctx.Date1), Compact(ctx.Date2)};
}

// Gives the text a template field receives. With sum set, a number column shows its accumulated
// total and its formula is not run; other columns run their formula either way. The column must be
// the element of def_.Columns or def_.SumColumns itself, since its index is found from its address
// and a copy would match neither list.
QString TEditReportRun::ColumnValue(State& s, TInfoColumn& column, bool sum) {
    // Only the item columns carry running totals.
    const int index = static_cast<int>(&column - def_.Columns.data());
    const bool item = index >= 0 && index < def_.Columns.size();
    if (IsRowNumberFormula(column.Formula)) return QString::number(Items);
    if (column.Formula.trimmed().isEmpty()) return QString();
    if (sum && IsNumberType(column)) {
        const int sumIndex = static_cast<int>(&column - def_.SumColumns.data());
        const double total = item ? s.totals[static_cast<size_t>(index)]
                                  : (sumIndex >= 0 && sumIndex < def_.SumColumns.size() ? s.sumTotals[static_cast<size_t>(sumIndex)] : 0);
        return ItemValueText(::Value(RoundValue(column.Dec, total)), column, 0);
    }
    const ::Value v = s.an->Run(column.FormulaCode);
    // Each value is rounded before it is added, so the total agrees with the printed figures: with
    // two decimals, 10.004 twice gives 20.00 and not 20.01.
    if (item && IsNumberType(column))
        s.totals[static_cast<size_t>(index)] = RoundValue(column.Dec, s.totals[static_cast<size_t>(index)] +
                                                                          RoundValue(column.Dec, v.IsNumeric() ? v.ToNumber() : 0));
    return ItemValueText(v, column, 0);
}

// Adds one item to the result. For Excel the template's block of rows is copied below the rows
// already used and then filled; otherwise a fresh copy of the rich-text template is filled in Work
// and appended to Main.
void TEditReportRun::FillTemplateItem(TEditReportContext& ctx, State& s) {
    TLexicalAnalyzer& an = *s.an;
    if (def_.Columns.isEmpty()) return;
    // Tested before the item is added: with three items a page, the fourth call finds 3 and starts
    // a new page.
    const bool pageFull = s.itemsOnPage == def_.Define.RowsList;
    if (ctx.Excel) {
        if (!s.excel.book) return;
        xlsx::Worksheet* sheet = s.excel.book->Sheet(0);
        const int rows = s.excel.BlockRows();
        const xlsx::Range used = sheet->UsedRange();
        int next = used.IsEmpty() ? s.excel.blockLast + 1 : used.lastRow + 1;
        // Items that share a page are parted by an empty row: with the last used row 10, the
        // second item starts at 12.
        if (Items > 1 && def_.Define.RowsList > 1) ++next;
        if (pageFull && Items > 1) {
            // ShowResult removes the template's own rows at the end and everything below moves up
            // by that many. The break is therefore set where the item will finally stand: a
            // five-row block and next at 16 give row 11.
            sheet->AddPageBreak(next - rows, 0);
            s.itemsOnPage = 0;
        }
        s.baseRow = next;
        if (rows > 0) sheet->CopyRows(s.excel.blockFirst, s.excel.blockLast, s.baseRow);
    } else {
        TFormRveWork& rve = *s.rve;
        rve.Work.Clear();
        if (!s.templateTried) {
            s.templateTried = true;
            s.itemTemplate = LoadRichTemplate(dm_, def_.Mask.ItemSheet);
        }
        // Without a template there is nothing to fill, so the formulas are not run and the item is
        // not counted on the page.
        if (!s.itemTemplate) return;
        rve.Work.CopyFrom(*s.itemTemplate);
    }
    for (int i = 0; i < def_.Columns.size(); ++i) {
        TInfoColumn& c = def_.Columns[i];
        an.Context = QStringLiteral("Field \"") + c.Name + QLatin1Char('"');
        s.values[static_cast<size_t>(i)] = ColumnValue(s, c, false);
        if (!ctx.Excel) s.rve->FillField(&an, s.rve->Work, s.values[static_cast<size_t>(i)], c);
    }
    an.Context.clear();
    if (ctx.Excel) {
        // The cells are filled in one go once all the values are known, while rich-text fields
        // were filled one by one above.
        FillTemplateCells(s.excel, s.baseRow, def_.Columns, s.values, BarCodePicture);
    } else {
        TFormRveWork& rve = *s.rve;
        // Main is empty for the first item, which must not be preceded by a break.
        if (pageFull && !rve.Main.IsEmpty()) {
            rve.Main.AddPageBreak();
            s.itemsOnPage = 0;
        }
        rve.AppendDocument(rve.Work, rve.Main);
    }
    ++s.itemsOnPage;
}

// Makes a row with one cell for each item column, the ones not printed included, so that
// ListOutput can sort by any of them. It is called only for records that passed the condition, so
// the totals cover the listed rows alone.
void TEditReportRun::WriteListRow(State& s) {
    if (def_.Columns.isEmpty()) return;
    TLexicalAnalyzer& an = *s.an;
    TReestrRow row(static_cast<size_t>(def_.Columns.size()));
    for (int i = 0; i < def_.Columns.size(); ++i) {
        TInfoColumn& c = def_.Columns[i];
        // The cell stays empty; the row number is known only after sorting and is put in when the
        // row is printed.
        if (IsRowNumberFormula(c.Formula) || c.FormulaCode.empty()) continue;
        an.Context = QStringLiteral("Field \"") + c.Name + QLatin1Char('"');
        row[static_cast<size_t>(i)] = ReportCell(c, an.Run(c.FormulaCode));
        if (IsNumberType(c))
            s.totals[static_cast<size_t>(i)] = RoundValue(c.Dec, s.totals[static_cast<size_t>(i)] + row[static_cast<size_t>(i)].Number);
    }
    for (int i = 0; i < def_.SumColumns.size(); ++i) {
        TInfoColumn& c = def_.SumColumns[i];
        if (!IsNumberType(c) || c.FormulaCode.empty()) continue;
        const ::Value v = an.Run(c.FormulaCode);
        // Added unrounded; ColumnValue rounds the finished total. This differs from the item
        // columns, whose sums are rounded at each step.
        s.sumTotals[static_cast<size_t>(i)] += v.IsNumeric() ? v.ToNumber() : 0;
    }
    an.Context.clear();
    Rows.push_back(std::move(row));
}

void TEditReportRun::ListOutput(TEditReportContext& ctx, State& s) {
    std::vector<int> kept;
    OutputColumns = ListOutputColumns(def_.Columns, &kept);
    // Set before the early returns, since ExecuteReport decides by this count whether there is a
    // result to show.
    Items = static_cast<int>(Rows.size());
    if (OutputColumns.isEmpty()) return;
    if (Rows.empty()) {
        ShowError(nullptr, Lang("NoFindRecords") + QStringLiteral(" !!!"), false, -15, 30);
        return;
    }
    // Sorting comes before the rows are cut, because the marked column is found by its index among
    // all the item columns. The mark is set on a copy, so def_ stays as it was.
    TArrInfoColumn sortColumns = def_.Columns;
    if (ChooseSortColumn(sortColumns, ctx.SortChoice)) SortRows(Rows, sortColumns, s.window->OrderMode == 1);
    // The rows as they are printed: the shown columns only.
    for (TReestrRow& row : Rows) {
        // With kept holding 0 and 2, a row of three cells keeps its first and third. From here on
        // a row's cells match OutputColumns and no longer def_.Columns.
        TReestrRow shown;
        shown.reserve(kept.size());
        for (int k : kept) shown.push_back(row[static_cast<size_t>(k)]);
        row = std::move(shown);
    }
}

// Fills the totals template from the sums gathered over the records. For an Excel result it makes
// a workbook, either kept for the list or saved by itself; otherwise the filled template is
// appended to the rich-text document in Main.
void TEditReportRun::TotalsTemplate(TEditReportContext& ctx, State& s) {
    TLexicalAnalyzer& an = *s.an;
    if (ctx.ExcelResult) {
        // The totals sheet of an Excel sum template.
        TTemplateBook book;
        OpenTemplateBook(dm_, def_.Mask.SumExcelSheet, ctx.Caption, def_.Define.PageBreakPreview, def_.SumColumns, book);
        std::vector<QString> values(static_cast<size_t>(def_.SumColumns.size()));
        for (int i = 0; i < def_.SumColumns.size(); ++i) {
            an.Context = QStringLiteral("Column \"") + def_.SumColumns[i].Name + QLatin1Char('"');
            values[static_cast<size_t>(i)] = ColumnValue(s, def_.SumColumns[i], true);
        }
        an.Context.clear();
        FillTemplateCells(book, book.blockFirst, def_.SumColumns, values, BarCodePicture);
        // A list written to Excel with its rows takes the totals as its second sheet.
        if (def_.Kind == u"list" && ctx.Excel && s.window->ResultMode == 0 && book.book) {
            // Only the workbook is moved over, because joining or saving it needs none of the
            // template's block positions. ShowResult or ExecuteReport takes it from here.
            s.totalsBook = std::make_unique<TTemplateBook>();
            s.totalsBook->book = std::move(book.book);
            return;
        }
        SaveTotalsBook(book, ctx.Caption);
        return;
    }
    TFormRveWork& rve = FormRveWork();
    if (s.window->ResultMode != 2 && def_.Define.ItogSeparately && !rve.Main.IsEmpty()) rve.Main.AddPageBreak();
    const std::unique_ptr<richdoc::Document> sum = LoadRichTemplate(dm_, def_.Mask.SumSheet);
    if (!sum) return;
    rve.Work.Clear();
    rve.Work.CopyFrom(*sum);
    for (int i = 0; i < def_.SumColumns.size(); ++i) {
        TInfoColumn& c = def_.SumColumns[i];
        an.Context = QStringLiteral("Column \"") + c.Name + QLatin1Char('"');
        rve.FillField(&an, rve.Work, ColumnValue(s, c, true), c);
    }
    an.Context.clear();
    rve.AppendDocument(rve.Work, rve.Main);
    s.totalsOut = true;
}

// A workbook that is missing or cannot be saved leaves ExcelResultFile unchanged and opens
// nothing.
void TEditReportRun::SaveTotalsBook(TTemplateBook& book, const QString& caption) {
    QString file;
    if (book.book && SaveWorkbookNumbered(*book.book, caption, file)) {
        ExcelResultFile = file;
        if (OpenFile) OpenFile(file);
    }
}

void TEditReportRun::AddResultsSheet(TTemplateBook& totals, const QString& file) {
    // The list's workbook is read again, the totals' first sheet added as "Results" and the file written anew.
    try {
        auto book = xlsx::Workbook::Open(file);
        book->AddSheetCopy(*totals.book, 0, Lang("Results"));
        // Written over the same file. A failure is only shown, and ShowResult still goes on to
        // open the file.
        book->Save(file);
    } catch (const std::exception& e) {
        ShowError(nullptr, Lang("ErrSaveFile") + QStringLiteral(" \"") + file + QStringLiteral("\": ") + e.what());
    }
}

// Turns the finished rows or items into the result the user sees. The Excel branches save and open
// a workbook and normally end there; the rich-text result is also stored under the report's id
// before it is shown. Other kinds of report have nothing to show here.
void TEditReportRun::ShowResult(TEditReportContext& ctx, State& s) {
    const QString caption = ctx.Caption;
    std::unique_ptr<richdoc::Document> doc;
    if (def_.Kind == u"list") {
        if (OutputColumns.isEmpty() || Rows.empty() || s.window->ResultMode == 2) return;
        TReestrOutput out;
        out.Define = def_.Define;
        out.Define.Caption = Title.isEmpty() ? caption : Title;
        // Without rows per page every row starts a page of its own.
        out.Define.RowsList = std::max(1, def_.Define.RowsList);
        out.Columns = OutputColumns;
        // Borrowed, not copied: Rows must stay unchanged until the workbook or document is built.
        out.Rows = &Rows;
        out.OrgName = Shell().Setting(QStringLiteral("setup.name")).toString();
        out.KeyText = ctx.KeyCaption;
        out.PeriodCaption = ctx.PeriodFrame ? DateRangeCaption(ctx.Date1, ctx.Date2) : QString();
        out.StartTime = s.start;
        out.CellText = ReportCellText;
        // A heading template of the report stands in each page's heading in place of the caption lines.
        const std::unique_ptr<richdoc::Document> heading =
            ctx.Excel ? nullptr : LoadRichTemplate(dm_, def_.Mask.HeadingSheet);
        if (heading) {
            out.Heading = TReestrOutput::PageHeading::Template;
            // Also only borrowed, so heading must outlive the building of the document below.
            out.HeadingTemplate = heading.get();
        }
        // Needs the columns, rows and heading in place, so it comes after them and before either
        // output is written.
        PrepareLayout(out);
        if (ctx.Excel) {
            ExcelResultFile = WriteRegisterWorkbook(out, caption);
            if (ExcelResultFile.isEmpty()) {
                ShowError(nullptr, Lang("ErrSaveFile") + QStringLiteral(" \"") + TxtFilePath(caption, QStringLiteral("xls"), 0) +
                                       QLatin1Char('"'));
                return;
            }
            if (s.totalsBook) AddResultsSheet(*s.totalsBook, ExcelResultFile);
            // Given up once joined to the list; otherwise ExecuteReport would save the totals
            // again as a separate workbook.
            s.totalsBook.reset();
            if (OpenFile) OpenFile(ExcelResultFile);
            return;
        }
        doc = BuildRegisterDocument(out);
    } else if (def_.Kind == u"template") {
        if (ctx.Excel) {
            if (!s.excel.book) return;
            xlsx::Worksheet* sheet = s.excel.book->Sheet(0);
            // The negative count removes the empty template block, and the filled copies move up
            // into its place.
            if (s.excel.BlockRows() > 0) sheet->InsertRows(s.excel.blockFirst, -s.excel.BlockRows());
            QString file;
            if (!SaveWorkbookNumbered(*s.excel.book, caption, file)) {
                ShowError(nullptr, Lang("ErrSaveFile") + QStringLiteral(" \"") + file + QLatin1Char('"'));
                ResetWorkbook(s.excel.book);
                return;
            }
            ExcelResultFile = file;
            ResetWorkbook(s.excel.book);
            if (OpenFile) OpenFile(file);
            // Goes on only when the totals were made as rich text; they are then shown as a
            // document beside the workbook.
            if (!s.totalsOut) return;
        }
        TFormRveWork& rve = FormRveWork();
        doc = std::make_unique<richdoc::Document>();
        // Main is shared, so the result is copied out and both parts are emptied for the next
        // report.
        doc->CopyFrom(rve.Main);
        rve.Main.Clear();
        rve.Work.Clear();
        ApplyRegisterPage(*doc, def_.Define);
    } else {
        return;
    }
    // The result is kept for LastReport.
    RichResult = RichResultFile(def_.Id);
    QDir().mkpath(QFileInfo(RichResult).absolutePath());
    QFile f(RichResult);
    const QByteArray bytes = richdoc::SaveContainer(*doc);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(bytes) != bytes.size()) {
        ShowWarning(nullptr, Lang("ErrWriteFile") + QStringLiteral(" \"") + RichResult + QLatin1Char('"'));
        // A failed write costs only the stored copy: the name is cleared so that it does not point
        // to an incomplete file, and the document is still shown.
        RichResult.clear();
    }
    if (ShowDocument) ShowDocument(QStringLiteral("Отчет: ") + caption, std::move(doc), def_.Define.ReadOnly);
}

// Shows the text files the scripts marked as reports. Plain text is shown as it stands; in the
// other formats the lines, divided by semicolons, become a table that goes to a workbook or a
// document. A file that is missing, does not open or has no lines is passed over.
void TEditReportRun::ShowTextResults(TEditReportContext& ctx, State& s) {
    if (!s.an) return;
    for (const TScriptTextFile& t : ScriptTextFiles(*s.an)) {
        if (!t.IsReport || !QFileInfo::exists(t.Path)) continue;
        QString format = t.ReportFormat.trimmed().toLower();
        // The default format follows the choice made for the whole run. Whatever is neither "txt"
        // nor "xls" ends up as a document.
        if (format == u"default" || format == u"def") format = ctx.Excel ? QStringLiteral("xls") : QStringLiteral("doc");
        const QString title = t.ReportTitle.isEmpty() ? ctx.Caption : t.ReportTitle;
        QFile f(t.Path);
        if (!f.open(QIODevice::ReadOnly)) continue;
        const QString text = codepage::FromCp1251(f.readAll());
        TextResults << format + QLatin1Char(':') + t.Path;
        if (format == u"txt") {
            auto doc = std::make_unique<richdoc::Document>();
            doc->Text().setPlainText(text);
            ApplyRegisterPage(*doc, def_.Define);
            if (ShowDocument) ShowDocument(QStringLiteral("Отчет: ") + title, std::move(doc), def_.Define.ReadOnly);
            continue;
        }
        QStringList lines;
        for (const QString& line : text.split(QRegularExpression(QStringLiteral("\r\n|\n|\r"))))
            if (!line.isEmpty()) lines << line;
        if (lines.isEmpty()) continue;
        // The first line holds the captions, the record's type list their letters, lengths and decimals.
        QStringList captions = lines.front().split(QLatin1Char(';'));
        // A semicolon closing the line leaves an empty last part: "Name;Sum;" splits into three
        // and must give two columns.
        if (!captions.isEmpty() && captions.back().isEmpty()) captions.removeLast();
        const QStringList types = t.ReportWidths.split(QLatin1Char(';'));
        TArrInfoColumn columns;
        for (int i = 0; i < captions.size(); ++i) {
            TInfoColumn c;
            c.Name = captions[i];
            TStrucDbf field;
            try {
                ParseDbfType(i < types.size() ? types[i].trimmed() : QString(), field);
            } catch (const std::exception&) {
                // A type the file does not describe: a text column of 20 characters.
                field = TStrucDbf{QString(), QStringLiteral("C"), 20, 0};
            }
            c.Type = field.Type;
            // Bounded before the conversion, because a negative number would wrap to a very large
            // unsigned one.
            c.Len = static_cast<quint16>(std::max(1, field.Len));
            c.Dec = static_cast<quint16>(std::max(0, field.Dec));
            columns.push_back(c);
        }
        std::vector<TReestrRow> rows;
        for (int l = 1; l < lines.size(); ++l) {
            const QStringList cells = lines[l].split(QLatin1Char(';'));
            TReestrRow row(static_cast<size_t>(columns.size()));
            // Cells beyond the captions are dropped, and a short line leaves its remaining cells
            // empty.
            for (int i = 0; i < columns.size() && i < cells.size(); ++i) {
                if (IsNumberType(columns[i])) row[static_cast<size_t>(i)].Number = cells[i].trimmed().toDouble();
                else row[static_cast<size_t>(i)].Text = cells[i];
            }
            rows.push_back(std::move(row));
        }
        TReestrOutput out;
        out.Define = def_.Define;
        out.Define.Caption = title;
        out.Define.DateTime = false;
        out.Define.NumList = false;
        // As many rows a page as there are lines, so the table is not divided by the count; at
        // least 1 when the file holds only captions.
        out.Define.RowsList = std::max<int>(1, static_cast<int>(rows.size()));
        out.Define.RowsFirst = 0;
        out.Heading = TReestrOutput::PageHeading::None;  // a bare table of the file's lines
        out.Columns = columns;
        out.Rows = &rows;
        out.StartTime = tdt::Now();
        PrepareLayout(out);
        if (format == u"xls") {
            const QString file = WriteRegisterWorkbook(out, ctx.Caption);
            if (!file.isEmpty() && OpenFile) OpenFile(file);
            continue;
        }
        auto doc = BuildRegisterDocument(out);
        if (ShowDocument) ShowDocument(QStringLiteral("Отчет: ") + title, std::move(doc), def_.Define.ReadOnly);
    }
}

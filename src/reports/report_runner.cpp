/*
 * Runs a stored report from its database row to a shown document or an opened workbook. RunReport
 * loads the definition, settles the period and hands over to RunTemplate, which compiles the
 * scripts, picks the accounts and calls OnePass for each account, or for each month of each
 * account. A pass executes the three scripts, computes the item values in column order and puts
 * them into a fresh copy of the item template. Scripts and item formulas work on one set of
 * variables, kept in Run, so what one step sets the next can read. FinishExcel or FinishRichText
 * delivers the result after the last pass.
 */
#include "reports/report_runner.h"

#include "common/dates.h"
#include "common/files_helpers.h"
#include "common/lang.h"
#include "common/messages.h"
#include "common/numbers.h"
#include "common/shell_services.h"
#include "common/text_helpers.h"
#include "database/barcodes.h"
#include "database/db_session.h"
#include "database/dmform.h"
#include "database/records.h"
#include "platform/richdoc/container.h"
#include "platform/sql.h"
#include "platform/tdatetime.h"
#include "reports/document_window.h"
#include "reports/edit_report_model.h"
#include "reports/report_parms.h"
#include "script/account_charges.h"
#include "script/analyzer.h"
#include "script/builtins.h"
#include "script/builtins_archive.h"
#include "script/builtins_reporttables.h"
#include "script/builtins_spreadsheet.h"
#include "script/charges.h"
#include "script/environment.h"
#include "script/run_sums.h"
#include "script/script_tables.h"
#include "shell/progress_form.h"
#include "shell/rve_work.h"
#include "shell/window_factory.h"
#include "shell/window_names.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTextBlock>

#include <optional>

namespace {

// Reports whose last item has an index above this number show their progress: the setting
// "report.progressfrom", 40 (from 42 items on) when unset or no number of 0 or more.
int ProgressThreshold() {
    bool ok = false;
    const int n = Shell().Setting(QStringLiteral("report.progressfrom")).toInt(&ok);
    return ok && n >= 0 ? n : 40;
}

// CR LF stands first in the pattern so that it counts as one break and not two. An empty text
// gives an empty list, where a plain split would give a list with one empty line.
QStringList Lines(const QString& text) {
    if (text.isEmpty()) return {};
    return text.split(QRegularExpression(QStringLiteral("\r\n|\n|\r")));
}

QString Compact(double date) { return DateTimeToKey(0, QString(), date); }

// A sheet name the workbook accepts: at most 31 characters, none of []:*?/\.
QString SheetNameOf(const QString& name) {
    // Each forbidden character becomes one underscore, so the length does not change before the
    // cut: "Act 1/2" turns into "Act 1_2".
    QString s = name;
    s.replace(QRegularExpression(QStringLiteral("[\\[\\]:*?/\\\\]")), QStringLiteral("_"));
    return s.left(31);
}

}  // namespace

// ---- value texts and files

QString ItemValueText(const ::Value& value, const TInfoColumn& item, int varOt) {
    switch (value.Kind()) {
    case ValueKind::Integer:
    case ValueKind::Float:
    case ValueKind::Currency:
        return FormatNumberStyle(item.Len, item.Dec, item.Format, value.ToNumber(), true);
    case ValueKind::Logical:
        return value.ToLogical() ? QStringLiteral("X") : QString();
    case ValueKind::Text: {
        const QString text = value.ToText();
        // With varOt 1 the item's letter case is not applied. A blank text is widened to Len
        // blanks, so with Len 5 the field still takes five places instead of collapsing.
        if (varOt == 1) return IsBlank(text) ? PadRight(QString(), item.Len, QLatin1Char(' ')) : text;
        return ChangeCase(text, item.Format);
    }
    case ValueKind::Date:
        return FormatDateStyle(item.Format, value.ToDate());
    default:
        return QString();
    }
}

// The first character is the chosen format and is what RunReport reads back after the period
// dialog. A second character is added when the template of the other format is missing, so "1"
// means that rich text is possible too.
QString OutputFormatCode(bool excel, const TInfoMask& mask) {
    if (excel) return mask.ItemSheet.isEmpty() ? QStringLiteral("10") : QStringLiteral("1");
    return mask.ItemExcelSheet.isEmpty() ? QStringLiteral("00") : QStringLiteral("0");
}

QString SavedPeriodFile(const QString& reportId) {
    return DatabaseWorkFolder() + QStringLiteral("/Cookies/Report") + reportId + QStringLiteral(".txt");
}

// A missing file leaves both dates as the caller set them, so the caller's values serve as
// defaults. Keys are compared without regard to case, and of two lines with the same key the later
// readable one wins.
void ReadSavedPeriod(const QString& fileName, double& d1, double& d2) {
    QFile f(fileName);
    if (!f.open(QIODevice::ReadOnly)) return;
    for (const QString& line : Lines(QString::fromLatin1(f.readAll()))) {
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        if (eq < 0) continue;
        const QString key = line.left(eq).trimmed();
        double date = 0;
        if (!TryStrToDate(line.mid(eq + 1).trimmed(), date)) continue;
        if (key.compare(QLatin1String("Dat1"), Qt::CaseInsensitive) == 0) d1 = date;
        else if (key.compare(QLatin1String("Dat2"), Qt::CaseInsensitive) == 0) d2 = date;
    }
}

bool WriteSavedPeriod(const QString& fileName, double d1, double d2) {
    // The folder is made first, because opening a file for writing does not create its folder.
    QDir().mkpath(QFileInfo(fileName).absolutePath());
    QFile f(fileName);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) return false;
    const QString text = QStringLiteral("Dat1=") + DateToStr(d1) + QStringLiteral("\r\nDat2=") + DateToStr(d2) +
                         QStringLiteral("\r\n");
    // Latin-1 gives one byte for each character, so the count of bytes written can be compared
    // with the length of the text.
    return f.write(text.toLatin1()) == text.size();
}

// ---- the run

// What one run makes and frees: the script tables, the compiled scripts, the execution analyzer and the workbook.
struct TReportRunner::Run {
    // Members are destroyed in reverse order, so when a run ends early the analyzer goes before
    // the procedures, arrays and variables it was made with. RunTemplate also drops the analyzer
    // first when it releases them itself.
    std::unique_ptr<TVars> vars;
    std::unique_ptr<TArrays> arrays;
    std::unique_ptr<TProcs> procs;
    TOperList before, cycle, after;
    std::unique_ptr<TLexicalAnalyzer> an;
    // Filled by BuildServiceScript and handed to the charge state of the run's analyzer.
    QString fixedList;
    // Passes for each account in a run by months, otherwise 1; it serves to work out ProgressMax.
    int months = 1;
    int accounts = 1;
    // Copies placed since the last page break; OnePass compares it with Define.RowsList before it
    // adds another.
    int docsOnPage = 0;
    qint64 boundHouse = -1;  // the house the analyzer's `houses` table holds
    qint64 house = -1;       // the house a report over `houses` runs for
    // rich text
    TFormRveWork* rve = nullptr;
    QTextCursor mainEdit;  // holds the edit block of the main document while the passes run
    QTextCursor workEdit;  // the same for the working document of a pass
    // Loaded on the first rich-text pass and copied into the working document on each pass after
    // that.
    std::unique_ptr<richdoc::Document> itemTemplate;
    // Set before the load is tried, so a template that fails to load is not read again, nor its
    // error shown again, on every later pass.
    bool templateTried = false;
    // Excel
    TTemplateBook excel;
    // First sheet row of the copy being filled; OnePass sets it and FillTemplateCells counts from
    // it.
    int baseRow = 0;
    int BlockRows() const { return excel.BlockRows(); }
};

// Installs defaults that the program or a test may replace. AskPeriod and BarCodePicture get none,
// so until they are set no period is asked and bar-code cells of workbooks are just cleared.
TReportRunner::TReportRunner(TDMform& dm) : dm_(dm) {
    AskParms = [](TArrInfoParm& parms, const QString& kind, const QString& title) {
        TFormParms dialog(QApplication::activeWindow());
        return dialog.Execute(parms, kind, title);
    };
    ShowDocument = [](const QString& caption, std::unique_ptr<richdoc::Document> doc, bool readOnly) {
        OpenDocumentWindow(caption, std::move(doc), readOnly);
    };
    OpenFile = [](const QString& fileName) { return OpenWrittenFile(fileName); };
    // Handling events in the middle of a run means that a user can start a report again from a
    // window; RunReport refuses such a start through running_.
    Pump = [] { QCoreApplication::processEvents(); };
    Progress = [](int max, int position, const QString& headline) {
        FormProgress().Execute(max, position, headline, QString());
    };
}

TReportRunner::~TReportRunner() = default;

void TReportRunner::PumpEvents() {
    if (Pump) Pump();
}

// Fills the public fields in order of need: the definition header and the template mask come
// before the choice of Excel or rich text, which depends on both. Kind, IdTable and Mode are
// lowered because later code compares with lower-case names.
bool TReportRunner::LoadReportDefinition() {
    auto ds = dm_.OpenRead({QStringLiteral("select * from `reports`"), QStringLiteral("where `alias`=:alias")},
                           {{QStringLiteral("alias"), Alias}});
    if (ds->IsEmpty()) {
        ShowError(nullptr, Lang(QStringLiteral("NotFoundDescReport")) + QStringLiteral(" \"") + Alias +
                               QStringLiteral("\"!!!"));
        return false;
    }
    Name = ds->AsString(QStringLiteral("name"));
    Id = ds->AsString(QStringLiteral("id"));
    IdTable = ds->AsString(QStringLiteral("idtable")).toLower();
    Kind = ds->AsString(QStringLiteral("type")).toLower();
    // The period is settled in layers: the dates kept from the run before, then those of the row
    // if date1 is set, then those of the saved file. Each layer replaces just what it holds.
    const double date1 = ds->AsDateTime(QStringLiteral("date1"));
    if (!IsEmptyDate(date1)) {
        D1 = date1;
        D2 = ds->AsDateTime(QStringLiteral("date2"));
    }
    ReadSavedPeriod(SavedPeriodFile(Id), D1, D2);
    Mode = ds->AsString(QStringLiteral("mode")).toLower();
    Parm = Lines(ds->AsString(QStringLiteral("parm")));
    Template = Lines(ds->AsString(QStringLiteral("template")));
    Procedures = Lines(ds->AsString(QStringLiteral("Procedures")));
    Befor = Lines(ds->AsString(QStringLiteral("befor")));
    Formula = Lines(ds->AsString(QStringLiteral("formula")));
    After = Lines(ds->AsString(QStringLiteral("after")));
    Items = Lines(ds->AsString(QStringLiteral("items")));
    Details = Lines(ds->AsString(QStringLiteral("details")));

    ReadReportDefine(Details, Define);
    Mask = TInfoMask();
    // Only the first line of the template text describes the mask. The callback gives the name of
    // a template for its alias, or an empty text when there is no such row.
    ReadInfoMask(Template.mid(0, 1), Mask, [this](const QString& alias) {
        auto t = dm_.OpenRead({QStringLiteral("select `name` from `template` where `alias`=:alias")},
                              {{QStringLiteral("alias"), alias}});
        return t->IsEmpty() ? QString() : t->AsString(0);
    });
    Parms.clear();
    ReadParmList(Parm, Parms);
    Columns.clear();
    ReadColumnList(Items, Columns);
    Excel = UseExcelTemplate(Define.Format, Kind, Mask);
    FormatCode = OutputFormatCode(Excel, Mask);
    // Rich text cannot be made without an item template, so the run stops here. Excel needs no
    // such check, since OpenTemplateBook falls back on an empty workbook.
    if (!Excel && Mask.ItemSheet.isEmpty()) {
        ShowError(nullptr, Lang(QStringLiteral("NotFoundTemplate")));
        return false;
    }
    return true;
}

bool TReportRunner::RunReport(const TExecute& exec, const QString& keyText, const std::optional<TPaymentReceipt>& receipt,
                              qint64 keyId) {
    // The test comes before any field is written, because the fields hold the state of the run
    // under way and a second start would overwrite them.
    if (running_) {
        ShowWarning(nullptr, Lang(QStringLiteral("ReportIsRunning")) + QStringLiteral(" \"") + Name + QLatin1Char('"'));
        return false;
    }
    // The run state of this run; whatever way the run ends, the runner is free again afterwards.
    struct RunningMark {
        bool& flag;
        explicit RunningMark(bool& f) : flag(f) { flag = true; }
        ~RunningMark() { flag = false; }
    } mark(running_);

    // Clears what the previous run left. D1 and D2 are not among these fields: a report with no
    // period of its own goes on with the one used before.
    Alias = exec.ObjectAlias;
    KeyText = keyText;
    Receipt = receipt;
    KeyId = keyId;
    PassesMade = 0;
    ProgressMax = 0;
    ItemsProcessed = 0;
    SavedFile.clear();
    PassPeriods.clear();
    ValueTexts.clear();
    bool ran = false;
    // A plain return inside the lambda gives an Ok result with ran still false, so a cancelled
    // dialog ends the run without a further message. A failed result is told by ShowResult below.
    const ModelResult<> run = AttemptScript([&] {
        if (!LoadReportDefinition()) return;
        const double work = dm_.Month().WorkDate;
        // With no period yet, or with NowDate, both ends come from the work date. NowDateEnd keeps
        // the stored start and moves the end alone.
        if (IsEmptyDate(D1) || Define.NowDate) {
            D1 = WorkPeriodDate(work, QStringLiteral("min"));
            D2 = WorkPeriodDate(work, QStringLiteral("max"));
        } else if (Define.NowDateEnd) {
            D2 = WorkPeriodDate(work, QStringLiteral("max"));
        }
        // The dates pass through month keys and come back further down, which widens them to whole
        // months: a start on the 15th returns as the 1st, and an end on the 10th as the last day
        // of its month.
        P1 = DateTimeToKey(1, QString(), D1);
        P2 = DateTimeToKey(1, QString(), D2);
        if (Define.DatePeriod && exec.Dialog != u"no" && AskPeriod) {
            if (!AskPeriod(P1, P2, FormatCode, Name)) return;
        }
        // The dialog may have changed the code, so the format chosen while loading is replaced by
        // what its first character says.
        Excel = FormatCode.startsWith(QLatin1Char('1'));
        D1 = PeriodToDate(P1, QStringLiteral("min"));
        D2 = PeriodToDate(P2, QStringLiteral("max"));
        // Other kinds of report end here with false and without a message.
        if (Kind != u"template") return;
        ran = RunTemplate(exec);
    });
    if (run.Ok()) return ran;
    // A run ended early: a progress window it showed closes before the error is told.
    if (Progress && ItemsProcessed > 0 && static_cast<int>(Columns.size()) - 1 > ProgressThreshold())
        Progress(ProgressMax, ProgressMax, Name);
    ShowResult(nullptr, run);
    return false;
}

// Returns the accounts to make passes for, in order, and sets mainId to the row of the main table
// that LoadTables is to open. For a house the list may be empty, and then no pass is made.
std::vector<qint64> TReportRunner::AccountsOfRun(qint64& mainId) {
    mainId = -1;
    mainId = dm_.Registry().CurrentId(IdTable);
    std::vector<qint64> accounts;
    if (IdTable == u"houses") {
        // A house named by the caller goes before the current one of the list; a KeyId of 0 means
        // that none was named.
        const qint64 house = KeyId > 0 ? KeyId : mainId;
        mainId = house;
        // Folders and closed accounts are left out. The order by flat, its letter and the code is
        // the order of the copies in the result.
        auto ds = dm_.OpenRead({QStringLiteral("select `id` from `accounts`"),
                                QStringLiteral("where `addres`=:house and `isfolder`<>1 and `close_is`=0"),
                                QStringLiteral("order by `flat`, `flat_alpha`, `code`")},
                               {{QStringLiteral("house"), house}});
        for (ds->First(); !ds->Eof(); ds->Next()) accounts.push_back(ds->AsInteger(0));
        return accounts;
    }
    // The account the caller named by its code (the payment window names the paying account); else the
    // current account of the accounts list.
    if (!KeyText.isEmpty()) {
        auto ds = dm_.OpenRead({QStringLiteral("select `id` from `accounts` where `code`=:code limit 1")},
                               {{QStringLiteral("code"), KeyText}});
        if (!ds->IsEmpty()) accounts.push_back(ds->AsInteger(0));
    }
    if (accounts.empty()) {
        accounts.push_back(dm_.Registry().CurrentId(QStringLiteral("accounts")));
    }
    // The account may have been named by its code and differ from the current one, so the main row
    // must follow the account really chosen.
    if (IdTable == u"accounts") mainId = accounts.front();
    return accounts;
}

// Points the script tables at one account before its passes. It must run for each account of the
// list, since the formulas read the rows opened here.
void TReportRunner::BindAccount(Run& run, qint64 accountId) {
    TScriptTables& tables = ScriptTables(*run.an);
    // A negative id, meaning no account, becomes 0.
    tables.AccountId = QString::number(std::max<qint64>(0, accountId));
    tables.AccountCode.clear();
    tables.OpenAccount(std::max<qint64>(0, accountId));
    // The caller's house stands in when the account has no row. KeyText is replaced by the code of
    // the opened account, so after a run it names the last account bound.
    qint64 house = KeyId;
    if (sql::Dataset* acc = tables.AccountDataSet(); acc && !acc->IsEmpty()) {
        house = acc->AsInteger(QStringLiteral("addres"));
        KeyText = acc->AsString(QStringLiteral("code"));
    }
    // The house is read again only when the account lives in another one (the accounts of a house share it).
    if ((IdTable == u"accounts" || IdTable == u"houses") && house != run.boundHouse) {
        tables.ReopenWhere(QStringLiteral("houses"), QStringLiteral("`id`=:id"), {{QStringLiteral("id"), house}});
        run.boundHouse = house;
    }
}

// Prepares everything that does not change between passes, makes the passes, releases the script
// side and then delivers the result. False means a cancelled parameter dialog or a workbook that
// was not saved.
bool TReportRunner::RunTemplate(const TExecute&) {
    const QString periodFile = SavedPeriodFile(Id);
    // The period is stored before any dialog of parameters, so it is kept even if the user cancels
    // there. A file that cannot be written gives a warning and the run goes on.
    if (!WriteSavedPeriod(periodFile, D1, D2))
        ShowWarning(nullptr, Lang(QStringLiteral("ErrWriteFile")) + QStringLiteral(" \"") + periodFile + QLatin1Char('"'));
    dm_.UpdateDatesReport(Id, D1, D2);
    // The list gathers codes during the passes and is told once after them, so it must start
    // empty.
    dm_.ClearSmallBarCodes();

    Run run;
    run.arrays = std::make_unique<TArrays>();
    run.vars = CreateStdVars(dm_.Month().WorkDate, QStringLiteral("e"), P1, P2);
    std::vector<TServices> services;
    // A charges object of this type already holds the service list; otherwise the list is read
    // from the database.
    if (auto* charges = dynamic_cast<TServiceCharges*>(dm_.Charges)) services = charges->ServiceList;
    else services = ReadServiceList(dm_);
    const QStringList procText = BuildServiceScript(dm_, services, &Procedures, run.fixedList, Define.Procedures);
    // The procedures are compiled first because each analyzer below is created with them.
    run.procs = CompileProcFile(procText, *run.vars, *run.arrays);
    struct Script {
        const QStringList* text;
        const char* context;
        TOperList* code;
    };
    // Each script is compiled once here and its code executed again on every pass. The context
    // text goes to the analyzer that compiles it.
    for (const Script& s : {Script{&Befor, "Algorithm before the cycle", &run.before},
                            Script{&Formula, "Algorithm for cycle", &run.cycle},
                            Script{&After, "Algorithm after the cycle", &run.after}}) {
        auto an = CreateAnalyzer(QString::fromUtf8(s.context), *run.vars, *run.arrays, *run.procs);
        an->LendModule(&dm_);
        an->Compile(s.text->join(QStringLiteral("\r\n")));
        an->GetCode(*s.code);
    }

    if (!Parms.isEmpty()) {
        // Cancel leaves before the accounts are read or an output document is touched.
        if (!AskParms || !AskParms(Parms, Mode, Name)) return false;
        for (const TInfoParm& p : Parms) {
            if (p.Type == u"C") run.vars->SetValue(p.Name, ::Value(p.Init), 1, QString());
            else if (p.Type == u"N") {
                // An answer without a readable number gives 0, so the variable exists with a
                // numeric value in any case.
                double v = 0;
                const QString digits = NumericChars(p.Init);
                if (!digits.isEmpty() && IsFloatText(digits)) v = TextToFloat(digits);
                run.vars->SetValue(p.Name, ::Value(v), 1, QString());
            } else if (p.Type == u"D") {
                run.vars->SetValue(p.Name, ::Value::Date(TextToDateOrToday(p.Init)), 1, QString());
            }
        }
    }

    // Formulas are compiled once against the same variables, arrays and procedures as the scripts,
    // so they can use what a script sets. An item without a formula keeps empty code, and
    // ComputeItem gives it an empty text.
    for (TInfoColumn& item : Columns) {
        item.FormulaCode.clear();
        if (item.Formula.trimmed().isEmpty()) continue;
        auto an = CreateAnalyzer(QStringLiteral("Field \"") + item.Name + QLatin1Char('"'), *run.vars, *run.arrays,
                                 *run.procs);
        an->LendModule(&dm_);
        an->Compile(item.Formula);
        an->GetCode(item.FormulaCode);
    }
    // One entry for each item, since OnePass writes by index and FillTemplateCells reads by the
    // same index.
    ValueTexts.assign(static_cast<size_t>(Columns.size()), QString());

    // The run's reads (a few per document) share one read transaction: no commit round trip after each.
    std::optional<sql::ReadsInOneTransaction> oneRead;
    oneRead.emplace(dm_.Conn());
    qint64 mainId = -1;
    const std::vector<qint64> accounts = AccountsOfRun(mainId);
    run.accounts = static_cast<int>(accounts.size());
    // Kept for the caption, as mainId is local to this method.
    if (IdTable == u"houses") run.house = mainId;

    // This one analyzer executes the code that the others compiled, which works because all of
    // them were created over the same variables, arrays and procedures.
    run.an = CreateAnalyzer(QString(), *run.vars, *run.arrays, *run.procs);
    TLexicalAnalyzer& an = *run.an;
    an.LendModule(&dm_);
    an.Period = TDateRange{D1, D2, Compact(D1), Compact(D2)};
    ReadConstantsOncePerRun(an);
    // The script variables start with the whole period. A run by months sets them anew before each
    // pass.
    run.vars->SetValue(QStringLiteral("ДатНач"), ::Value::Date(D1), 1, QString());
    run.vars->SetValue(QStringLiteral("ДатКон"), ::Value::Date(D2), 1, QString());
    run.vars->SetValue(QStringLiteral("EXCEL"), ::Value(Excel), 1, QString());
    TScriptTables& tables = ScriptTables(an);
    tables.WholeTables = false;
    ChargeState(an).FixedServices = run.fixedList;
    tables.AccountId = QString::number(std::max<qint64>(0, accounts.empty() ? 0 : accounts.front()));
    tables.LoadTables(IdTable.isEmpty() ? QStringLiteral("accounts") : IdTable, static_cast<int>(mainId));
    // A run over many accounts reads their rows and the sums its formulas ask of each in a few grouped
    // statements, not a few statements per document (until anything on the connection writes).
    if (accounts.size() > 1) {
        tables.ReadAccountRows(accounts);
        AttachRunSums(an, dm_, accounts);
    }

    if (Excel) {
        OpenTemplateBook(dm_, Mask.ItemExcelSheet, Name, Define.PageBreakPreview, Columns, run.excel);
        // Tells the scripts the height of the template block, which is also the number of rows
        // each pass copies.
        run.vars->SetValue(QStringLiteral("ROWSTEMPLATE"), ::Value(run.BlockRows()), 1, QString());
        AttachWorkbook(an, run.excel.book.get());
    } else {
        // The form is shared and outlives the run, so text left in its main document must go
        // before the first pass appends to it.
        run.rve = &FormRveWork();
        run.rve->Main.Clear();
        AttachReportDocument(an, &run.rve->Work);
        // The main document grows by one copy a pass: one edit block over the whole run keeps Qt from laying out
        // what is already there at every step (cursors skip their layout lookups inside an edit block).
        run.mainEdit = QTextCursor(&run.rve->Main.Text());
        run.mainEdit.beginEditBlock();
    }

    PassesMade = 0;
    run.months = 1;
    ItemsProcessed = 0;
    // A period of one month takes the single-pass way even when the report asks for months. If P1
    // is later than P2, months is 0 and no pass is made.
    const bool byMonth = P1 != P2 && Define.Month;
    if (byMonth) run.months = P1 < P2 ? MonthCountBetween(D1, D2) : 0;
    // The bar counts items over all passes: 50 items, 3 months and 4 accounts give 600. At least
    // one account is counted, so an empty list does not make it 0.
    ProgressMax = static_cast<int>(Columns.size()) * run.months * std::max(1, run.accounts);
    for (qint64 account : accounts) {
        BindAccount(run, account);
        if (byMonth) {
            if (P1 < P2) {
                // Keys of the form yyyymm have a fixed width, so comparing them as text follows
                // time: "202312" comes before "202401".
                for (QString p = P1; p <= P2; p = IncPeriod(p, 1)) {
                    const double first = PeriodToDate(p, QStringLiteral("min"));
                    const double last = PeriodToDate(p, QStringLiteral("max"));
                    // The month is set in three places, the script variables, the analyzer's
                    // period and the module's report period. They must change together, or
                    // formulas that read different ones would mix months.
                    run.vars->SetValue(QStringLiteral("ДатНач"), ::Value::Date(first), 1, QString());
                    run.vars->SetValue(QStringLiteral("ДатКон"), ::Value::Date(last), 1, QString());
                    an.Period = TDateRange{first, last, Compact(first), Compact(last)};
                    dm_.ReportPeriod.SetDate(p, p);
                    OnePass(run);
                }
            }
        } else {
            OnePass(run);
        }
    }

    if (Excel) {
        // The workbook is detached while the analyzer still exists; FinishExcel goes on using the
        // workbook after the analyzer is gone.
        AttachWorkbook(an, nullptr);
    } else {
        // Closes the block opened before the passes. This has to happen before FinishRichText
        // takes the text out of the main document.
        run.mainEdit.endEditBlock();
        EndReportTables(an);
    }
    // Ends the shared read transaction as soon as the passes need no more reads, before any window
    // is shown or file saved.
    oneRead.reset();
    // The analyzer was created with references to the other three, so it is released before them.
    run.an.reset();
    run.procs.reset();
    run.vars.reset();
    run.arrays.reset();
    PumpEvents();
    if (Progress && ProgressMax > 0 && ItemsProcessed > 0 && static_cast<int>(Columns.size()) - 1 > ProgressThreshold())
        Progress(ProgressMax, ProgressMax, Name);
    // Codes too small to be read from paper are told once a run, however many documents carry them.
    if (!dm_.SmallBarCodes().isEmpty()) ShowWarning(nullptr, BarCodesTooSmallText(dm_.SmallBarCodes()));

    if (Excel) {
        FinishExcel(run);
        return !SavedFile.isEmpty();
    }
    FinishRichText(run);
    return true;
}

TTemplateBook::TTemplateBook() = default;
TTemplateBook::~TTemplateBook() = default;

// Sets up the book so that the template block stays at the top of the first sheet as the source
// for the copies. The marker cells are found once here, before any copy exists, and so refer to
// the block alone.
void OpenTemplateBook(TDbSession& dm, const QString& alias, const QString& caption, bool pageBreakPreview,
                      const TArrInfoColumn& items, TTemplateBook& tb) {
    QByteArray bytes;
    tb.book.reset();
    if (!alias.isEmpty() && TTemplates(dm).ReadTemplateXLS(alias, bytes) && !bytes.isEmpty()) {
        // The folder and the file in it are removed when this scope ends.
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("template.xlsx"));
        QFile f(file);
        if (f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size()) {
            // Closing writes out what QFile still buffers, so that the reader finds the complete
            // file.
            f.close();
            // A template is a file from outside: the reader reads it whole before the program does. One that cannot
            // be read leaves an empty workbook.
            auto opened = Attempt([&] { return xlsx::Workbook::OpenChecked(file); });
            if (opened.Ok()) tb.book = std::move(opened.Value());
        }
    }
    // Reached with no book when there is no alias or when any step of reading or opening failed.
    if (!tb.book) tb.book = xlsx::Workbook::Create();
    if (!caption.isEmpty()) tb.book->RenameSheet(0, SheetNameOf(caption));
    xlsx::Worksheet* sheet = tb.book->Sheet(0);
    if (pageBreakPreview) sheet->SetPageBreakPreview(true);
    tb.cells.clear();
    ScanTemplateCells(*tb.book, items, tb.cells);
    const xlsx::Range used = sheet->UsedRange();
    // The used rows of the first sheet are the block: rows 2 to 11 give 10 rows. An empty sheet
    // gives 0 and -1, which makes BlockRows 0.
    tb.blockFirst = used.IsEmpty() ? 0 : used.firstRow;
    tb.blockLast = used.IsEmpty() ? -1 : used.lastRow;
}

void FillTemplateCells(TTemplateBook& tb, int baseRow, const TArrInfoColumn& items, const std::vector<QString>& values,
                       const TBarCodePicture& barCode) {
    xlsx::Worksheet* sheet = tb.book->Sheet(0);
    const int rows = tb.BlockRows();
    for (const TInfoCells& cell : tb.cells) {
        // Moves a marker from the block to the current copy: with a block starting at row 2, a
        // marker in row 5 and a copy at row 12, the target is row 15.
        const int row = baseRow + (cell.Row - tb.blockFirst);
        const int column = cell.Column;
        const TInfoColumn& item = items[cell.Item];
        const QString& value = values[cell.Item];
        if (item.Type == u"G") continue;
        if (item.NumberBarCode > 0) {
            // The marker text is removed even when there is no picture to put in its place.
            sheet->Clear(row, column);
            // A picture is placed higher than its cell by the height of the block: with 10 block
            // rows, the picture for a cell in row 25 goes to row 15, where that cell stands once
            // FinishExcel has removed the block.
            QByteArray png;
            // The code's picture is the program's own: placed as it was made, not read as an outside file.
            if (barCode && !value.isEmpty() && barCode(item.NumberBarCode, value, png) && !png.isEmpty())
                sheet->AddImage(row - rows, column, QImage::fromData(png, "PNG"), false);
        } else if (cell.Position > 0) {
            // The text is read from the copy and not from the template, so when a cell holds
            // several markers each replacement builds on the one before. The runs are joined first
            // because a marker may be split between them.
            const std::vector<xlsx::TextRun> runs = sheet->RichText(row, column);
            QString text;
            for (const xlsx::TextRun& r : runs) text += r.text;
            QString runsText = CellRunsTextOf(runs);
            ReplaceMarkerInCell(text, runsText, item.Name, value);
            // Without run information the cell takes plain text; otherwise the runs are built
            // again around the changed text so that its formatting is kept.
            if (runsText.isEmpty()) sheet->SetText(row, column, text);
            else sheet->SetRichText(row, column, CellRunsFromText(text, runsText, runs));
        } else if (item.Type.trimmed().toUpper() == u"N" && !value.trimmed().isEmpty()) {
            // A cell that holds a number's marker alone gets the number, so the sheet can compute with it.
            QString number = value.trimmed();
            // Undoes the display style: "1 234,50" becomes "1234.50" and is stored as 1234.5.
            // Plain and no-break spaces are both dropped. A text that still does not parse is
            // written as it is.
            number.remove(u' ').remove(QChar(0xA0)).replace(u',', u'.');
            bool ok = false;
            const double v = number.toDouble(&ok);
            if (ok) sheet->SetNumber(row, column, v);
            else sheet->SetText(row, column, value);
        } else {
            // Also taken by a number item with a blank value, so the marker is overwritten with
            // the blank text.
            sheet->SetText(row, column, value);
        }
    }
}

// Executes the item's compiled code on the run's analyzer and turns the result into text by the
// item's style. The second argument of Execute is the index of the last operation, so empty code
// must be caught first.
QString TReportRunner::ComputeItem(Run& run, int index) {
    const TInfoColumn& item = Columns[index];
    if (item.Formula.trimmed().isEmpty() || item.FormulaCode.empty()) return QString();
    ::Value result;
    run.an->Execute(item.FormulaCode, static_cast<int>(item.FormulaCode.size()) - 1, result);
    return ItemValueText(result, item, Define.VarOt);
}

// Makes one copy for the account and period already set on the analyzer. The caller must have
// bound the account and opened the output before.
void TReportRunner::OnePass(Run& run) {
    TLexicalAnalyzer& an = *run.an;
    ++PassesMade;
    PassPeriods << Compact(an.Period.Date1) + QLatin1Char('-') + Compact(an.Period.Date2);
    // All three scripts run before any item is computed, so the formulas see the variables as the
    // last script left them.
    for (const TOperList* code : {&run.before, &run.cycle, &run.after}) {
        ::Value result;
        if (!code->empty()) an.Execute(*code, static_cast<int>(code->size()) - 1, result);
    }
    // Taken before this copy is counted: with RowsList 2 the first two copies share a page and the
    // third finds it full, gets a break and restarts the count.
    const bool pageFull = run.docsOnPage == Define.RowsList;

    if (Excel) {
        xlsx::Worksheet* sheet = run.excel.book->Sheet(0);
        const int rows = run.BlockRows();
        // Measured anew on each pass, because the previous copy has moved the end of the used
        // rows.
        const xlsx::Range used = sheet->UsedRange();
        // With a block in rows 0 to 9 and RowsList 2, the first copy starts at row 10 and, if that
        // fills up to row 19, the second at 21 after one empty row.
        int next = used.IsEmpty() ? run.excel.blockLast + 1 : used.lastRow + 1;
        if (PassesMade > 1 && Define.RowsList > 1) ++next;  // one empty row between copies
        if (pageFull) {
            // The break stands before the copy's first row as it will be once the template block is removed.
            sheet->AddPageBreak(next - rows, 0);
            run.docsOnPage = 0;
        }
        run.baseRow = next;
        if (rows > 0) sheet->CopyRows(run.excel.blockFirst, run.excel.blockLast, run.baseRow);
    } else {
        TFormRveWork& rve = *run.rve;
        // The document is emptied and not replaced, since the analyzer was given its address for
        // the whole run.
        rve.Work.Clear();
        if (!run.templateTried) {
            run.templateTried = true;
            QByteArray bytes;
            if (dm_.LoadTemplate(Mask.ItemSheet, QStringLiteral("temp"), bytes)) {
                auto doc = std::make_unique<richdoc::Document>();
                const richdoc::LoadResult loaded = richdoc::LoadDocument(bytes, *doc);
                if (loaded.ok) run.itemTemplate = std::move(doc);
                else ShowError(nullptr, loaded.error);
            }
        }
        // An item template that cannot be loaded: the pass adds nothing.
        if (!run.itemTemplate) return;
        // A copy is taken because the loaded template must stay unfilled for the passes that
        // follow.
        rve.Work.CopyFrom(*run.itemTemplate);
        run.workEdit = QTextCursor(&rve.Work.Text());
        run.workEdit.beginEditBlock();
    }
    PumpEvents();

    const int count = static_cast<int>(Columns.size());
    const bool showProgress = Progress && count - 1 > ProgressThreshold();
    for (int i = 0; i < count; ++i) {
        const TInfoColumn& item = Columns[i];
        an.Context = QStringLiteral("Field \"") + item.Name + QLatin1Char('"');
        if (showProgress) {
            Progress(ProgressMax, ItemsProcessed, Name);
            // Events are let through once in 50 items, which keeps the windows responsive without
            // the cost at every item.
            if (i % 50 == 0) PumpEvents();
        }
        // In rich text each value is put into the working document before the next formula runs.
        // For Excel the values are gathered here and written together after the loop.
        const QString value = ComputeItem(run, i);
        ValueTexts[static_cast<size_t>(i)] = value;
        if (!Excel) run.rve->FillField(&an, run.rve->Work, value, item);
        ++ItemsProcessed;
    }

    if (!Excel && Receipt) {
        TFormRveWork& rve = *run.rve;
        // These placeholders are not items of the report, so the loop above does not fill them.
        rve.ReplaceText(rve.Work, QStringLiteral("ИмяПлатежа"), Receipt->NamesText());
        rve.ReplaceText(rve.Work, QStringLiteral("СуммаПлатежа"), Receipt->AmountsText());
        rve.ReplaceText(rve.Work, QStringLiteral("СуммаПлатежаПрописью"), Receipt->WordsText());
    }

    if (Excel) {
        // The cells are filled from ValueTexts, which by now holds every value of this pass.
        FillTemplateCells(run.excel, run.baseRow, Columns, ValueTexts, BarCodePicture);
    } else {
        TFormRveWork& rve = *run.rve;
        if (pageFull && !rve.Main.IsEmpty()) {
            // The break is carried by an extra paragraph at the end of the main document,
            // formatted to start a new page; the copy appended below follows it.
            rve.Main.AddParagraph(QStringLiteral(" "), 0, 0);
            QTextCursor c = rve.Main.End();
            QTextBlockFormat bf = c.blockFormat();
            bf.setPageBreakPolicy(QTextFormat::PageBreak_AlwaysBefore);
            c.setBlockFormat(bf);
            run.docsOnPage = 0;
        }
        // The working document's edit block is closed before its contents are copied into the main
        // one.
        run.workEdit.endEditBlock();
        rve.AppendDocument(rve.Work, rve.Main);
    }
    ++run.docsOnPage;
}

// Removes the template block, saves the workbook under a free name and opens it. SavedFile is set
// only on success, and RunTemplate takes its result from it.
void TReportRunner::FinishExcel(Run& run) {
    xlsx::Worksheet* sheet = run.excel.book->Sheet(0);
    // A negative count deletes rows, so the copies move up by the height of the block. Pictures
    // and page breaks were placed with this shift already counted in.
    if (run.BlockRows() > 0) sheet->InsertRows(run.excel.blockFirst, -run.BlockRows());
    QString file;
    if (!SaveWorkbookNumbered(*run.excel.book, Name, file)) {
        // No free name was found: nothing was saved, so nothing is opened.
        ShowError(nullptr, Lang(QStringLiteral("ErrSaveFile")) + QStringLiteral(" \"") + file + QLatin1Char('"'));
        ResetWorkbook(run.excel.book);
        return;
    }
    SavedFile = file;
    // The workbook is released before the desktop program opens the file, so the two are not held
    // at once.
    ResetWorkbook(run.excel.book);
    if (OpenFile) OpenFile(file);
}

// The number and its letter are joined without a space, so 12 and "a" give "12a". A house that is
// not found gives an empty text.
QString TReportRunner::HouseCaption(qint64 house) {
    auto ds = dm_.OpenRead({QStringLiteral("select `street`, `home`, `home_alpha` from `houses` where `id`=:id")},
                           {{QStringLiteral("id"), house}});
    if (ds->IsEmpty()) return QString();
    return ds->AsString(QStringLiteral("street")).trimmed() + QStringLiteral(", ") +
           ds->AsString(QStringLiteral("home")).trimmed() + ds->AsString(QStringLiteral("home_alpha")).trimmed();
}

void TReportRunner::FinishRichText(Run& run) {
    TFormRveWork& rve = *run.rve;
    auto doc = std::make_unique<richdoc::Document>();
    doc->TakeFrom(rve.Main);  // the report's whole text, not copied
    // Orientation 1 is landscape; any other value leaves the page upright.
    doc->page.landscape = Define.Orient == 1;
    // Margins of the header when it gives them; otherwise those of the item template.
    if (Define.TopMargin > 0 || Define.BottomMargin > 0 || Define.LeftMargin > 0 || Define.RightMargin > 0) {
        // One margin above 0 is enough for all four to be taken from the header: with a top margin
        // of 15 and nothing else given, the other three become whatever the header holds for them,
        // not the template's.
        doc->page.marginTop = Define.TopMargin;
        doc->page.marginBottom = Define.BottomMargin;
        doc->page.marginLeft = Define.LeftMargin;
        doc->page.marginRight = Define.RightMargin;
    }
    doc->page.readOnly = Define.ReadOnly;
    doc->page.generated = true;
    // The shared form is left empty for the next run.
    rve.Main.Clear();
    rve.Work.Clear();
    // A report over a house (its receipts) is named after the house, not after an account holder.
    // A receipt is named after its payer.
    const QString holder = Receipt ? Receipt->Holder : Shell().CurrentAccount().Holder;
    const QString caption = Name + QStringLiteral(": ") + (IdTable == u"houses" ? HouseCaption(run.house) : holder);
    // Ownership of the document passes to the callback. Without a callback it is destroyed on
    // return.
    if (ShowDocument) ShowDocument(caption, std::move(doc), Define.ReadOnly);
}

// ---- the program's runner

TReportRunner& ReportRunner(TDMform& dm) {
    // The runner is bound to the data module of the first call and keeps it until the program
    // ends; a different module passed later has no effect. One shared instance is also what makes
    // the running_ test hold for the whole program.
    static TReportRunner runner(dm);
    return runner;
}

void RegisterReportRunner(WindowFactory& factory, TDMform& dm) {
    // The module is captured by reference, so it must outlive the factory's use of this entry.
    factory.Register(QLatin1String(winname::kRunReport), [&dm](const QVariantMap& args) {
        const TExecute exec = args.value(QStringLiteral("Execute")).value<TExecute>();
        const QVariant receipt = args.value(QStringLiteral("Receipt"));
        // A receipt is passed on only if the argument holds exactly that type; a missing one gives
        // none. A missing house reads as 0, which AccountsOfRun takes as not named.
        ReportRunner(dm).RunReport(exec, args.value(QStringLiteral("Account")).toString(),
                                   receipt.metaType() == QMetaType::fromType<TPaymentReceipt>()
                                       ? std::optional<TPaymentReceipt>(receipt.value<TPaymentReceipt>())
                                       : std::nullopt,
                                   args.value(QStringLiteral("House")).toLongLong());
        // The entry reports true whatever RunReport returned; failures have been shown to the user
        // by then or were a cancel.
        return true;
    });
}

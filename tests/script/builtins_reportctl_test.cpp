// The controls of the running report and of list windows, run as scripts with a fake report window and a data
// module that needs no server.
#include "common/shell_services.h"
#include "database/dmform.h"
#include "platform/tdatetime.h"
#include "script/report_window.h"
#include "script_fixture.h"

#include <gtest/gtest.h>

namespace {

// Dates are compared as plain doubles here, the form in which the period fields hold them.
double D(int y, int m, int d) { return tdt::EncodeDate(y, m, d); }

// Records what the report window was asked to do.
class TFakeReportWindow : public TReportWindow {
public:
    // The four overrides write to one list, so a test can check the order across different calls
    // as well as their arguments.
    void ProgressOn(unsigned max) override { calls << QStringLiteral("on %1").arg(max); }
    void SetPartsComplete(unsigned index) override { calls << QStringLiteral("parts %1").arg(index); }
    void ShowTimeInfo() override { calls << QStringLiteral("time"); }
    void ProcessMessages() override { calls << QStringLiteral("messages"); }
    QStringList calls;
};

// Gives each test its own shell, data module and runner, so marks and periods set by one test do
// not reach another.
class ReportControlBuiltins : public ::testing::Test {
protected:
    // The order matters: the work date and the shell must be in place before the runner is
    // created, and the module is lent to its interpreter last.
    ReportControlBuiltins() {
        dm.SetWorkDate(D(2020, 5, 1));
        SetShell(&shell);
        r = std::make_unique<ScriptRunner>();  // its period starts as the working month of this shell
        r->an.LendModule(&dm);
    }
    // The shell is registered globally by address, so it is withdrawn here, before the member it
    // points to is destroyed.
    ~ReportControlBuiltins() override { SetShell(nullptr); }

    Value Run(const QString& script) { return r->Run(script); }
    // Returns the state by reference, so what a test sets here is what the scripts of this runner
    // see, and the other way round.
    TReportControlState& State() { return ReportControls(r->an); }

    // The order of declaration is needed: dm is built from shell, and r borrows dm. Members are
    // destroyed in reverse, so the runner goes before the module it was lent.
    MapShell shell;
    TDMform dm{shell};
    std::unique_ptr<ScriptRunner> r;
    TFakeReportWindow window;
};

// The end date moves to the last day of its month: 10.03.2020 becomes 31.03.2020. With one
// argument the period ends with the month of that date. The leap-year row shows that 29.02.2024 is
// already a month end and stays.
TEST_F(ReportControlBuiltins, SetDateSetsTheReportPeriodAndTheScriptPeriodToAMonthEnd) {
    const struct {
        const char* script;
        double from, to;
        const char *fromMonth, *toMonth, *fromSql, *toSql, *period1, *period2;
    } cases[] = {
        {"SETDATE({15.01.2020}, {10.03.2020})", D(2020, 1, 15), D(2020, 3, 31), "202001", "202003",
         "2020-01-15 00:00:00", "2020-03-31 00:00:00", "20200115", "20200331"},
        {"УСТДАТ({15.01.2020})", D(2020, 1, 15), D(2020, 1, 31), "202001", "202001", "2020-01-15 00:00:00",
         "2020-01-31 00:00:00", "20200115", "20200131"},
        {"SETDATE({01.02.2024}, {29.02.2024})", D(2024, 2, 1), D(2024, 2, 29), "202402", "202402",
         "2024-02-01 00:00:00", "2024-02-29 00:00:00", "20240201", "20240229"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.script);
        EXPECT_EQ(Run(QString::fromUtf8(c.script)), Value(true));
        // The same two ends are kept twice, in the data module and in the script's own period,
        // each with its own text forms. Both copies are checked, since reports and scripts would
        // otherwise work on different periods.
        const TReportPeriod& p = dm.ReportPeriod;
        EXPECT_EQ(p.PeriodFrom, c.from);
        EXPECT_EQ(p.PeriodTo, c.to);
        EXPECT_EQ(p.PeriodFromMonth, c.fromMonth);
        EXPECT_EQ(p.PeriodToMonth, c.toMonth);
        EXPECT_EQ(p.PeriodFromSql, c.fromSql);
        EXPECT_EQ(p.PeriodToSql, c.toSql);
        EXPECT_EQ(r->an.Period.Date1, c.from);
        EXPECT_EQ(r->an.Period.Date2, c.to);
        EXPECT_EQ(r->an.Period.Period1, c.period1);
        EXPECT_EQ(r->an.Period.Period2, c.period2);
    }
    // Without a data module only the script's period changes.
    ScriptRunner alone;
    // This runner was lent no module, so the call must still return True and move its own period
    // to March.
    EXPECT_EQ(alone.Run("SETDATE({15.01.2020}, {10.03.2020})"), Value(true));
    EXPECT_EQ(alone.an.Period.Period2.left(6), "202003");
}

// COLUMNSET needs three things: a column list, stage 1 and a column number from 1 to the size of
// the list. Property names match in any letter case, and an unknown one still returns True.
TEST_F(ReportControlBuiltins, ColumnSetWorksOnlyWhileTheReportAlgorithmRuns) {
    TArrInfoColumn columns(2);
    columns[0].Name = "First";
    columns[1].Name = "Second";
    // The state holds only the address of this local list, so scripts change the test's own
    // columns directly.
    State().ReportColumns = &columns;
    State().ReportStage = 1;
    const struct {
        const char* script;
        bool result;
    } cases[] = {
        {R"(COLUMNSET(1, "Caption", "Sum"))", true},
        {R"(КОЛОНКИУСТ(2, "VISIBLE", .F.))", true},
        {R"(COLUMNSET(2, "group", "g1"))", true},
        {R"(COLUMNSET(1, "width", 70000))", true},  // 16 bits kept
        {R"(COLUMNSET(1, "colour", "not a number"))", true},  // an unknown property changes nothing
        {R"(COLUMNSET(0, "caption", "x"))", false},
        {R"(COLUMNSET(3, "caption", "x"))", false},
    };
    for (const auto& c : cases) EXPECT_EQ(Run(QString::fromUtf8(c.script)), Value(c.result)) << c.script;
    EXPECT_EQ(columns[0].Name, "Sum");
    // The width keeps the low 16 bits: 70000 - 65536 = 4464.
    EXPECT_EQ(columns[0].Width, 70000 - 65536);
    EXPECT_TRUE(columns[0].Visible);
    EXPECT_EQ(columns[1].Name, "Second");
    EXPECT_FALSE(columns[1].Visible);
    EXPECT_EQ(columns[1].Group, "g1");

    // After the algorithm (a field event of the record editor, too) and without columns: False, no change.
    State().ReportStage = 2;
    // The list is still attached here, so the stage alone causes the refusal.
    EXPECT_EQ(Run(R"(COLUMNSET(1, "caption", "Late"))"), Value(false));
    State().ReportStage = 1;
    // An emptied list differs from a missing one: the pointer stays valid, but column 1 is now out
    // of range.
    columns.clear();
    EXPECT_EQ(Run(R"(COLUMNSET(1, "caption", "Late"))"), Value(false));
    State().ReportColumns = nullptr;
    EXPECT_EQ(Run(R"(COLUMNSET(1, "caption", "Late"))"), Value(false));
}

// Both built-ins return False even when they write, so only the list shows the effect. Columns
// count from 1; numbers 0 and 3 lie outside the list of two and must change nothing.
TEST_F(ReportControlBuiltins, ColumnCaptionsAndGroupsOfTheDataModuleList) {
    dm.ReportMarks.ReportColumnList.resize(2);
    EXPECT_EQ(Run(R"(SETNAMECOLUMN(2, "Total"))"), Value(false));
    EXPECT_EQ(Run(R"(УСТАНОВИТЬГРУППУКОЛОНКИ(1, "Group"))"), Value(false));
    EXPECT_EQ(Run(R"(SETNAMECOLUMN(3, "Beyond"))"), Value(false));
    EXPECT_EQ(Run(R"(SETNAMECOLUMN(0, "Before"))"), Value(false));
    EXPECT_EQ(dm.ReportMarks.ReportColumnList[1].Name, "Total");
    EXPECT_EQ(dm.ReportMarks.ReportColumnList[0].Group, "Group");
    EXPECT_EQ(dm.ReportMarks.ReportColumnList[0].Name, "");
}

// An empty list means no restriction, so each value passes. Otherwise a whole item must match: 5
// is not found in "3,15,". The argument is rounded first, so 4.6 counts as 5, and a text "5" works
// like the number.
TEST_F(ReportControlBuiltins, SelectionTestsAcceptEverythingWithoutASelection) {
    const struct {
        const char* name;
        // A pointer to the member lets one loop fill the right list for each built-in.
        QString TReportMarks::*list;
    } members[] = {
        {"ISPAYSERV", &TReportMarks::SelectedPaidServices},
        {"ISNACSERV", &TReportMarks::SelectedChargedServices},
        {"ISREASON", &TReportMarks::SelectedReasons},
        {"ISUSER", &TReportMarks::SelectedOperators},
        {"ЕСТЬВСПИСКЕБАНКОВ", &TReportMarks::SelectedBanks},
    };
    const struct {
        const char* selection;
        const char* argument;
        bool result;
    } cases[] = {
        {"", "5", true}, {"3,5,", "5", true}, {"3,15,", "5", false}, {"15,", "5", false},
        {"3,5,", "\"5\"", true}, {"3,5,", "4.6", true}, {"5", "5", false},  // only ","-terminated items count
    };
    for (const auto& m : members) {
        for (const auto& c : cases) {
            dm.ReportMarks.*(m.list) = c.selection;
            const QString script = QStringLiteral("%1(%2)").arg(QString::fromUtf8(m.name), c.argument);
            EXPECT_EQ(Run(script), Value(c.result)) << script.toStdString() << " in \"" << c.selection << "\"";
        }
        // Emptied so that only the list under test is ever filled. A built-in that read another
        // list would then find it empty and answer True, which fails the rows expecting False.
        dm.ReportMarks.*(m.list) = QString();
    }
}

// SETMODE tells by its result whether a mode was set, while the progress calls return False with
// or without a window. Their effect is therefore read from the recorded calls.
TEST_F(ReportControlBuiltins, SetModeAndProgressNeedTheReportWindow) {
    EXPECT_EQ(Run(R"(SETMODE("result", 2))"), Value(false));
    EXPECT_EQ(Run("SHOWPROGRESS(1, 10)"), Value(false));

    State().Window = &window;
    EXPECT_EQ(Run(R"(SETMODE("Result", 2))"), Value(true));
    EXPECT_EQ(Run(R"(УСТАНОВИТЬРЕЖИМ("ORDER", 1))"), Value(true));
    // An unknown mode name returns False and leaves both modes as the two calls before set them.
    EXPECT_EQ(Run(R"(SETMODE("other", 1))"), Value(false));
    EXPECT_EQ(window.ResultMode, 2);
    EXPECT_EQ(window.OrderMode, 1);

    EXPECT_EQ(Run("SHOWPROGRESS(0, 25)"), Value(false));
    EXPECT_EQ(Run("PROGRESS(7)"), Value(false));
    EXPECT_EQ(Run("SHOWPROGRESS(20, 0)"), Value(false));
    // A maximum above 0 starts the progress bar, so only the first call records "on 25"; the last
    // one passes 0 and just moves it. Part 7 updates the time without handling window messages,
    // while parts 0 and 20 do both.
    EXPECT_EQ(window.calls, QStringList({"on 25", "parts 0", "messages", "time", "parts 7", "time", "parts 20",
                                         "messages", "time"}));
}

// These built-ins only store a value for later use. Some land in the runner's report state, others
// in the report marks of the data module, and each is checked where it is kept.
TEST_F(ReportControlBuiltins, MarksLeftForTheWindowsAfterTheRun) {
    EXPECT_EQ(Run(R"(TITLEINFO("Debtors"))"), Value("Debtors"));
    EXPECT_EQ(Run(R"(SETFORMEDIT("acc_short"))"), Value("acc_short"));
    EXPECT_EQ(Run("LOCKDELETE(.T.)"), Value(true));
    EXPECT_EQ(State().TitleText, "Debtors");
    EXPECT_EQ(State().EditFormAlias, "acc_short");
    EXPECT_TRUE(State().DeleteLocked);
    // A number is accepted as a logical value: 0 reads as False and lifts the lock.
    EXPECT_EQ(Run("LOCKDELETE(0)"), Value(false));
    EXPECT_FALSE(State().DeleteLocked);

    // SUCCESS returns and stores True, whatever the run computed before it.
    EXPECT_FALSE(State().SuccessMark);
    // The comparison before the call yields False, which must not leak into the mark.
    EXPECT_EQ(Run("x = 2 > 3\nRETURN УСПЕХ()"), Value(true));
    EXPECT_TRUE(State().SuccessMark);

    EXPECT_EQ(Run(R"(NAMEFILE("out.txt"))"), Value(true));
    // The result is False although the mode is switched on, so the stored flag is what counts.
    EXPECT_EQ(Run("TEST(.T.)"), Value(false));
    EXPECT_EQ(Run(R"(DEFTEMPLATE("kvit"))"), Value("kvit"));
    EXPECT_EQ(Run(R"(ВСТАВИТЬФАЙЛ("note.rtf"))"), Value("note.rtf"));
    EXPECT_EQ(dm.ReportMarks.ReportFileName, "out.txt");
    EXPECT_TRUE(dm.ReportMarks.ReportTestMode);
    EXPECT_EQ(dm.ReportMarks.ReportTemplateAlias, "kvit");

    // Leaves a pending change in the data module that names the table; no server is needed for it.
    EXPECT_EQ(Run(R"(UPDATETABLE("accounts"))"), Value(true));
    EXPECT_TRUE(dm.ChangePending());
    EXPECT_EQ(dm.Mark().Table, "accounts");
}

// The caption is stored under "Yes" and found as "yes", so letter case does not matter. A key
// without a caption comes back unchanged.
TEST_F(ReportControlBuiltins, TranslateAndClientSettings) {
    shell.Captions.insert("Yes", "Да");
    EXPECT_EQ(Run(R"(TRANSLATE("yes"))"), Value("Да"));
    EXPECT_EQ(Run(R"(TRANSLATE("NoSuchKey"))"), Value("NoSuchKey"));

    EXPECT_EQ(Run(R"(GETSETUPCLIENT("SkipEmpty"))"), Value(false));
    // The built-in adds the "out." prefix to the name it is given. Before this line the setting is
    // absent and reads False, as does any other name that was not set.
    shell.SetSetting("out.skipempty", true);
    EXPECT_EQ(Run(R"(SETUPCLIENT("skipempty"))"), Value(true));
    EXPECT_EQ(Run(R"(GETSETUPCLIENT("other"))"), Value(false));
}

}  // namespace

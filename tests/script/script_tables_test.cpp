#include <cmath>
// Scripts reading and writing the registry's tables on a scratch information base: opening `accounts` by id or
// code, filters, synonyms, REPLACE, the record pointer, SEEK, APPEND, QUERY and the single-statement rule.
#include "database/dm_fixture.h"
#include "script/analyzer.h"
#include "script/builtins.h"
#include "script/environment.h"
#include "script/script_tables.h"
#include "platform/tdatetime.h"
#include "script/value_ops.h"
#include "support/author.h"

class ScriptTablesTest : public DmTest {
protected:
    ScriptTablesTest() {
        an.Vars = &vars;
        an.Arrays = &arrays;
        an.Procs = &procs;
        an.LendModule(&dm);
        an.Context = QStringLiteral("Test");
        an.StepLimit = 1000000;
        Sql({"update `files` set `synonym`='acc,лс' where `alias`='accounts'",
             "insert into `houses` (`id`, `street`, `home`, `flras`, `datp`) values "
             "(5, 'Lenina', 1, 1, '2020-01-15'), (6, 'Mira', 2, 0, '2020-02-01'), (7, 'Mira', 4, 1, '2021-03-01')",
             "insert into `accounts` (`id`, `code`, `last_name`, `addres`, `close_is`, `comment`) values "
             "(17, '001', 'Иванов', 5, 1, ''), (18, '002', 'Петров', 6, 0, ''), (19, '003', 'Иванов', 7, 0, '')"});
    }

    Value Run(const QString& text) {
        an.Compile(text);
        TOperList code;
        an.GetCode(code);
        return an.Run(code);
    }
    QString RunError(const QString& text) {
        try {
            Run(text);
        } catch (const std::exception& e) {
            return ScriptErrorMessage(e);
        }
        return QString();
    }
    QString Text(const QString& text) { return Run(text).ToText(); }

    TVars vars;
    TArrays arrays;
    TProcs procs;
    TLexicalAnalyzer an;
};

// `accounts` opens on the analyzer's account: by id when it has one, else by code; the house's flag comes along.
TEST_F(ScriptTablesTest, AccountsOpenByIdOrByCode) {
    ScriptTables(an).AccountId = QStringLiteral("17");
    ScriptTables(an).AccountCode = QStringLiteral("002");
    EXPECT_EQ(Text("x = accounts.code"), "001");
    EXPECT_TRUE(Run("x = accounts.sdm_flras").ToLogical());
    EXPECT_EQ(Run("x = RECCOUNT(\"accounts\")").ToInteger(), 1);

    TLexicalAnalyzer other;
    other.Vars = &vars;
    other.LendModule(&dm);
    ScriptTables(other).AccountCode = QStringLiteral("002");
    other.Compile(QStringLiteral("x = acc.last_name + STR(acc.sdm_id, 2)"));
    TOperList code;
    other.GetCode(code);
    EXPECT_EQ(other.Run(code).ToText(), "Петров 6");  // "acc" is a synonym of the registry's `accounts`
}

// A table filter replaces whatever condition a built-in gives when that table is opened; never for `accounts`.
TEST_F(ScriptTablesTest, TableFilterOverridesTheConditionOfOpening) {
    ScriptTables(an).AddTableFilter(QStringLiteral("houses"), QStringLiteral("`id`=5"));
    EXPECT_EQ(Run("x = SELECT(\"houses\", \"home=2\")").ToInteger(), 1);
    EXPECT_EQ(Run("x = houses.street").ToText(), "Lenina");
    EXPECT_EQ(Run("x = SELECT(\"accounts\", \"last_name='Иванов'\")").ToInteger(), 2);
}

// REPLACE writes the current row by id; a later read of the field comes from the database, while a table the
// script never opened is left alone.
TEST_F(ScriptTablesTest, ReplaceWritesTheCurrentRowAndIsReadBackFresh) {
    ScriptTables(an).AccountId = QStringLiteral("18");
    EXPECT_EQ(Text("x = acc.code\nREPLACE houses.street WITH \"Nowhere\"\nRETURN acc.code"), "002");
    EXPECT_EQ(db.Conn().Open("select count(*) as n from houses where street='Nowhere'")->AsInteger("n"), 0);

    // A value holding both quote characters and a backslash is data, not SQL.
    const QString tricky = QStringLiteral(R"(O'Neil " \ x)");
    EXPECT_EQ(Text(QStringLiteral(R"(x = SELECT("houses", "id=6")
REPLACE houses.street WITH "O'Neil " + CHR(34) + " \ x"
RETURN houses.street)")),
              tricky);
    EXPECT_EQ(db.Conn().Open("select street from houses where id=6")->AsString("street"), tricky);
    EXPECT_EQ(db.Conn().Open("select count(*) as n from houses")->AsInteger("n"), 3);  // every row intact

    // Zero dates reach the server as the zero date.
    EXPECT_EQ(Run("REPLACE houses.datp WITH CTOD(\"\")\nRETURN houses.datp").ToDate(), 0.0);
    EXPECT_EQ(db.Conn().Open("select cast(datp as char) as d from houses where id=6")->AsString("d"), "0000-00-00");
}

TEST_F(ScriptTablesTest, RecordPointer) {
    const struct {
        const char* script;
        const char* result;
    } cases[] = {
        {"x = SELECT(\"houses\", \"\", \"id\")\nRETURN RECNO()", "5"},
        {"x = SELECT(\"houses\", \"\", \"id\")\nx = GO(999999999)\nRETURN houses.id", "7"},
        {"x = SELECT(\"houses\", \"\", \"id\")\nx = GO(999999999)\nx = GO(0)\nRETURN houses.id", "5"},
        {"x = SELECT(\"houses\", \"\", \"id\")\nx = GO(6)\nRETURN houses.id", "6"},
        {"x = SELECT(\"houses\", \"\", \"id\")\nx = GO(6)\nx = GO(66)\nRETURN houses.id", "6"},
        {"x = SELECT(\"houses\", \"\", \"id\")\nx = SKIP(-1)\nRETURN STR(RECNO(),1) + STR(BOF(),3)", "5 -1"},
        {"x = SELECT(\"houses\", \"\", \"id\")\nx = SKIP(2)\nRETURN RECNO()", "7"},
        {"x = SELECT(\"houses\", \"\", \"id\")\nx = SKIP(5)\nRETURN EOF()", "True"},
        {"x = SELECT(\"houses\", \"\", \"id desc\", 2)\nRETURN STR(x,1) + STR(GOBOTTOM(),2)", "2 6"},
        {"x = SELECT(\"houses\", \"street='Mira'\")\nRETURN GOTOP()", "6"},
        {"x = SELECT(\"houses\")\nRETURN TYPEFIELD(\"street\") + TYPEFIELD(\"datp\") + TYPEFIELD(\"date_ins\") + "
         "TYPEFIELD(\"home\") + TYPEFIELD(\"nothing\")",
         "CDDTIU"},
        {"x = SELECT(\"houses\")\nRETURN STR(LENFIELD(\"street\"),3) + STR(LENFIELD(\"nothing\"),2)", " 51 0"},
        {"RETURN STR(ISFIELD(\"street\", \"houses\"), 2) + STR(ISFIELD(\"STREET\", \"houses\"), 3) + "
         "STR(ISFIELD(\"name\", \"houses\"), 2)",
         "-1 -1 0"},
        {"x = SELECT(\"houses\", \"id=7\")\nRETURN EVAL(\"home\")", "4"},
        {"x = SELECT(\"houses\", \"id=7\")\nRETURN EVAL(\"nothing\")", "False"},
        {"x = SELECT(\"houses\")\nRETURN LOCATE(\"home=4\", \"houses\")", "7"},
        {"RETURN FIND(\"home=2\", \"houses\")", "6"},
        {"RETURN FIND(\"home=9\", \"houses\")", "0"},
        {"RETURN SETTABLE(\"houses\")", "houses"},
    };
    for (const auto& c : cases) {
        TLexicalAnalyzer fresh;
        fresh.Vars = &vars;
        fresh.LendModule(&dm);
        fresh.Compile(QString::fromUtf8(c.script));
        TOperList code;
        fresh.GetCode(code);
        EXPECT_EQ(fresh.Run(code).ToText(), QString::fromUtf8(c.result)) << c.script;
    }
}

// SEEK narrows the table to the matching rows, or keeps the row that was current when nothing matches.
TEST_F(ScriptTablesTest, SeekNarrowsOrKeepsTheCurrentRow) {
    EXPECT_EQ(Text("x = SELECT(\"accounts\")\nRETURN STR(SEEK(\"Иванов\", \"accounts\", \"last_name\"), 2) + "
                   "STR(RECCOUNT(), 2)"),
              "-1 2");
    EXPECT_EQ(Text("x = SELECT(\"houses\", \"id=6\")\nRETURN STR(SEEK(\"x' or 1=1 or '\", \"houses\", \"street\"), 1) "
                   "+ STR(RECCOUNT(), 2) + STR(RECNO(), 2)"),
              "0 1 6");
    EXPECT_EQ(Text("x = SELECT(\"houses\")\nRETURN STR(SEEK(\"7\"), 2) + STR(houses.home, 2)"), "-1 4");
}

// APPEND inserts a row of the owner with empty texts, the insert time and the author, and moves the table there.
TEST_F(ScriptTablesTest, AppendInsertsAndPositions) {
    SetAuthorId(dm, 3);
    // The insert time is the workstation's local time, kept to the second: between the clock read before and after.
    const double before = std::floor(tdt::Now() * 86400.0) / 86400.0;
    const int id = Run("x = SELECT(\"pay\")\nRETURN APPEND(\"pay\", 15)").ToInteger();
    const double after = tdt::Now();
    ASSERT_GT(id, 0);
    auto row = db.Conn().Open(QStringLiteral("select * from pay where id=%1").arg(id));
    EXPECT_EQ(row->AsInteger("idowner"), 15);
    EXPECT_EQ(row->AsInteger("author"), 3);
    EXPECT_EQ(row->AsString("subserv"), "");
    EXPECT_GE(row->AsDateTime("date_ins"), before - 1e-9);
    EXPECT_LE(row->AsDateTime("date_ins"), after + 1e-9);
    EXPECT_EQ(Run("RETURN RECNO(\"pay\")").ToInteger(), id);
    EXPECT_EQ(Run("RETURN pay.idowner").ToInteger(), 15);

    const int dated = Run("RETURN APPEND(\"pay\", 16, \"2024-03-05\")").ToInteger();
    EXPECT_EQ(db.Conn().Open(QStringLiteral("select cast(`date` as char) as d from pay where id=%1").arg(dated))
                  ->AsString("d"),
              "2024-03-05 00:00:00");
}

TEST_F(ScriptTablesTest, CountsQueriesAndDeletes) {
    EXPECT_EQ(Run("RETURN QUERY(\"count\", \"accounts\", \"close_is=1\")").ToInteger(), 1);
    EXPECT_EQ(Run("RETURN COUNTRECORDS(\"accounts\", \"close_is=1\")").ToInteger(), 1);
    EXPECT_EQ(Run("RETURN COUNTRECORDS(\"accounts\", \"LAST_NAME='Иванов'\")").ToInteger(), 2);
    EXPECT_EQ(Run("RETURN QUERY(\"whereadd\", \"houses\", \"street='Mira'\")").ToInteger(), 2);
    EXPECT_EQ(ScriptTables(an).WhereAddition, "street='Mira'");

    // QUERY with one argument runs the script's SELECT on the table after FROM and makes it current.
    EXPECT_EQ(Run("RETURN QUERY(\"select * from `houses` where home > 1\")").ToInteger(), 2);
    EXPECT_EQ(ScriptTables(an).CurrentAlias, "houses");
    EXPECT_EQ(Run("RETURN RECNO()").ToInteger(), 6);
    EXPECT_EQ(RunError("RETURN QUERY(\"update houses set home=1\")"), "Error SQL in update houses set home=1");
    EXPECT_EQ(RunError("RETURN QUERY(\"select * from nowhere\")"), "Not found table in SQL select * from nowhere");

    EXPECT_EQ(Run("RETURN QUERY(\"delete\", \"houses\", \"street='Mira'\")").ToInteger(), 2);
    EXPECT_EQ(db.Conn().Open("select count(*) as n from houses")->AsInteger("n"), 1);
    EXPECT_EQ(Run("RETURN QUERY(\"other\", \"houses\")").ToInteger(), 0);
}

// Texts that are SQL by design still run one statement; values stay data.
TEST_F(ScriptTablesTest, OneStatementPerCall) {
    const char* refused[] = {
        "RETURN COUNTRECORDS(\"houses\", \"1=1; delete from houses\")",
        "RETURN QUERY(\"delete\", \"houses\", \"id=5; drop table accounts\")",
        "RETURN QUERY(\"select * from houses; delete from houses\")",
        "RETURN SELECT(\"houses\", \"id=5; delete from houses\")",
        "RETURN REPLACE(\"houses\", \"street\", \"x\", \"id=5; delete from houses\")",
    };
    for (const char* s : refused)
        EXPECT_TRUE(RunError(QString::fromUtf8(s)).startsWith("Only one SQL statement may be given")) << s;
    EXPECT_EQ(db.Conn().Open("select count(*) as n from houses")->AsInteger("n"), 3);
    // A ";" inside a literal or a trailing one is fine.
    EXPECT_EQ(Run("RETURN COUNTRECORDS(\"houses\", \"street<>'a;b';\")").ToInteger(), 3);
}

// The lower-casing of conditions keeps the case of quoted literals: a LIKE pattern or a DATE_FORMAT mask.
TEST(ScriptSqlTexts, LowerCasingKeepsQuotedLiterals) {
    EXPECT_EQ(LowerOutsideQuotes("DATE_FORMAT(Datp,'%Y') = 'X''Y' AND Street LIKE \"Mi%\""),
              "date_format(datp,'%Y') = 'X''Y' and street like \"Mi%\"");
    EXPECT_EQ(LowerOutsideQuotes("A='\\'B' OR C"), "a='\\'B' or c");
}

TEST_F(ScriptTablesTest, ReplaceBuiltinWritesListsOfFields) {
    EXPECT_EQ(Run("RETURN REPLACE(\"HOUSES\", \"street, home\", \"Sadovaya, 12\", \"id=5\")").ToInteger(), 0);
    auto row = db.Conn().Open("select street, home from houses where id=5");
    EXPECT_EQ(row->AsString("street"), "Sadovaya");
    EXPECT_EQ(row->AsInteger("home"), 12);
    EXPECT_EQ(RunError("RETURN REPLACE(\"accounts\", \"a,b\", \"1\", \"id=5\")"), "Неравное число параметров!");
    // A failed write shows its error and the run goes on.
    EXPECT_EQ(Run("x = REPLACE(\"houses\", \"nothing\", \"1\", \"id=5\")\nRETURN 7").ToInteger(), 7);
    EXPECT_EQ(static_cast<int>(rec.boxes.size()), 1);
}

TEST_F(ScriptTablesTest, UnknownAliasesAndFields) {
    EXPECT_TRUE(RunError("x = nowhere.name").contains("Not found alias \"nowhere\""));
    // A missing field shows a box naming it; the run goes on with the error flag set.
    EXPECT_EQ(Run("x = houses.nothing\nRETURN 3").ToInteger(), 3);
    EXPECT_TRUE(an.ErrorFlag);
    ASSERT_EQ(static_cast<int>(rec.boxes.size()), 1);
    EXPECT_TRUE(rec.boxes.back().text.contains("Test Field houses.nothing", Qt::CaseInsensitive)) << rec.boxes.back().text;
    EXPECT_TRUE(RunError("REPLACE nowhere.name WITH 1").contains("No database field \"nowhere.name\"", Qt::CaseInsensitive));
}

// The registry's first table is found by every lookup, OpenTableById included.
TEST_F(ScriptTablesTest, OpenTableByIdFindsEveryEntry) {
    TScriptTables& t = ScriptTables(an);
    t.OpenNamedTable = false;
    t.LoadTables(QString(), 0);
    ASSERT_FALSE(t.List().empty());
    const QString first = t.List().front().Alias;
    t.List().front().Opened = false;
    t.OpenTableById(first, 0);
    EXPECT_TRUE(t.List().front().Opened);
}

// Reopening keeps the dataset object, so a window's grid over it shows the new rows.
TEST_F(ScriptTablesTest, ReopenedTableKeepsItsDataset) {
    TScriptTables& t = ScriptTables(an);
    sql::Dataset* before = t.DataSetOf(QStringLiteral("houses"));
    EXPECT_EQ(before->RecordCount(), 3);
    sql::Dataset* after = t.OpenQuery(QStringLiteral("houses"), QStringLiteral("id=6"), 0, true, QString());
    EXPECT_EQ(before, after);
    EXPECT_EQ(before->RecordCount(), 1);
}

// Reading a field of the current row repeatedly costs no statement.
TEST_F(ScriptTablesTest, FieldReadsRunNoQuery) {
    ScriptTables(an).AccountId = QStringLiteral("17");
    Run("x = acc.code");
    auto count = [&] {
        return dm.Conn().Open("show session status like 'Com_select'")->AsInteger("Value");
    };
    const qint64 before = count();
    Run("x = 0\nFOR i = 1 TO 200\n x = x + LEN(acc.code) + acc.num_act\nENDFOR\nRETURN x");
    EXPECT_EQ(count() - before, 0);
}

// ---- the script environment

TEST(ScriptEnvironment, StandardVariablesByModeAndPeriod) {
    // The working month is the one passed in, whatever the period.
    auto n = CreateStdVars(tdt::EncodeDate(2024, 2, 1), QStringLiteral("n"), QStringLiteral("202005"),
                           QStringLiteral("202005"));
    auto value = [](TVars& v, const char* name) { return v.GetValue(v.IndexOf(QString::fromUtf8(name), {}, 1)); };
    EXPECT_EQ(value(*n, "Дата").ToDate(), tdt::EncodeDate(2024, 2, 1));
    EXPECT_EQ(value(*n, "CurrentDate").ToDate(), tdt::EncodeDate(2024, 2, 1));
    EXPECT_EQ(value(*n, "ДатНач").ToDate(), tdt::EncodeDate(2020, 5, 1));
    EXPECT_EQ(value(*n, "ДатКон").ToDate(), tdt::EncodeDate(2020, 5, 31));
    EXPECT_TRUE(value(*n, "NewRecord").ToLogical());
    EXPECT_TRUE(value(*n, "НоваяЗапись").ToLogical());
    EXPECT_EQ(value(*n, "KeyReport").ToText(), "");
    auto e = CreateStdVars(0, QStringLiteral("e"), QStringLiteral("20200501"), QStringLiteral("20200615"));
    EXPECT_FALSE(value(*e, "NewRecord").ToLogical());
    EXPECT_EQ(value(*e, "ДатКон").ToDate(), tdt::EncodeDate(2020, 6, 30));
    EXPECT_EQ(e->Count(), 14);
}

TEST(ScriptEnvironment, ProcedureFileCompilesForwardCallsAndDropsTheHead) {
    TArrays arrays;
    auto vars = CreateStdVars(0, QStringLiteral("e"), QStringLiteral("202005"), QStringLiteral("202005"));
    const QStringList lines = {
        "x = this line is no procedure and is dropped",
        "PROCEDURE First",
        "  PARAMETERS a",
        "  RETURN Inner(a) * 2",
        "FUN Not",  // three letters: part of the body above
        "PROCED Inner",
        "PARAMETERS b",
        "RETURN b + 1",
        "FUNCTION",  // no blank: a body line
        "FUNCTION Twice",
        "RETURN 1",
        "FUNCTION Twice",
        "RETURN 2",
    };
    // "FUN Not" and a bare "FUNCTION" are body lines; they would not compile, so the file fails.
    EXPECT_THROW(CompileProcFile(lines, *vars, arrays), ESyntaxError);

    QStringList good = lines;
    good.removeAt(8);
    good.removeAt(4);
    auto procs = CompileProcFile(good, *vars, arrays);
    EXPECT_EQ(procs->Count(), 3);
    auto an = CreateAnalyzer(QStringLiteral("Test"), *vars, arrays, *procs);
    an->Compile(QStringLiteral("RETURN STR(First(4), 2) + STR(Twice(), 2)"));
    TOperList code;
    an->GetCode(code);
    EXPECT_EQ(an->Run(code).ToText(), "10 2");  // the later Twice replaced the earlier
}

TEST(ScriptEnvironment, ASyntaxErrorNamesTheProcedure) {
    TArrays arrays;
    TVars vars;
    try {
        CompileProcFile({"PROCEDURE Broken", "x = 1 +"}, vars, arrays);
        FAIL();
    } catch (const ESyntaxError& e) {
        EXPECT_TRUE(e.Text().contains("Algorithm procedures \"Broken\"")) << e.Text();
    }
}

// The command catalogue with its lists from the database, the `reports` row as the report definition editor
// loads and saves it, and the generated aliases of new metadata rows, checked again when the row is inserted.
#include "common/command_catalogue.h"
#include "common/report_desc.h"
#include "database/command_lists.h"
#include "common/proptext.h"
#include "database/dm_fixture.h"
#include "database/listview_read.h"
#include "database/report_rows.h"

#include <gtest/gtest.h>

namespace {

// Meant for select count(*) statements, which return one row even when nothing matches, so 0 here
// means that no such record exists.
qint64 Count(sql::Connection& c, const QString& statement) { return c.Open(statement)->AsInteger(0); }

}  // namespace

// The checks compare whole lists, so they fix the order of the kinds and commands as well as their
// presence. A command added to the catalogue changes the count, and possibly the first, last or
// administrator entries expected here.
TEST(CommandCatalogue, KindsCommandsAndLevels) {
    QStringList kinds;
    for (const TObjectKind& k : ObjectKinds()) kinds << k.Value;
    EXPECT_EQ(kinds, QStringList({"system", "file", "report", "interface"}));
    // The lookup of a kind ignores case: "FILE" gives the two commands of "file". An unknown kind
    // gives the same empty list as "interface", a known kind without commands, so an empty list
    // does not tell the two apart.
    EXPECT_EQ(KindCommands("FILE").size(), 2);
    EXPECT_EQ(KindCommands("file")[1].Value, "edit");
    EXPECT_EQ(KindCommands("report")[0].Caption, QStringLiteral("Выполнить"));
    EXPECT_TRUE(KindCommands("interface").isEmpty());
    EXPECT_TRUE(KindCommands("other").isEmpty());

    // A fatal check, because first() and last() below need a list that is not empty. The system
    // combo in ObjectsAndViewsFromTheDatabase expects the same 34 entries.
    ASSERT_EQ(SystemCommands().size(), 34);
    EXPECT_EQ(SystemCommands().first().Command, "enterpay");
    EXPECT_EQ(SystemCommands().last().Command, "adminformi");
    // Gathered in catalogue order, so moving an administrator command within the catalogue changes
    // the expected list too.
    QStringList adminOnly;
    for (const TSystemCommand& c : SystemCommands())
        if (c.AdminOnly) adminOnly << c.Command;
    // The seven administration windows, with the SQL dump, the object browser and the constants.
    EXPECT_EQ(adminOnly, QStringList({"admindb", "adminreport", "adminproc", "adminico", "admindumpsave",
                                      "admintemplates", "admininterfaces", "adminaccess", "adminusers",
                                      "adminconstants", "adminformi"}));
    EXPECT_TRUE(IsAdminOnlyCommand("AdminUsers"));
    EXPECT_FALSE(IsAdminOnlyCommand("enterpay"));
    // An unknown name also answers false, so that answer does not show that the command exists.
    EXPECT_FALSE(IsAdminOnlyCommand("nosuch"));
    // The designers' open commands are outside the catalogue and kept to the administrators too.
    for (const char* c : {"adminforms", "AdminMenuSets", "adminreportdefs", "admintemplatedefs"}) {
        EXPECT_TRUE(IsAdminOnlyCommand(c)) << c;
        EXPECT_EQ(FindSystemCommand(c), nullptr) << c;
    }
    // FindSystemCommand returns a null pointer for a name outside the catalogue, so this is
    // checked before the next line dereferences one. The language key keeps its own capital,
    // "Kladr", whichever spelling found the command.
    ASSERT_NE(FindSystemCommand("KLADR"), nullptr);
    EXPECT_EQ(FindSystemCommand("kladr")->LangKey, "Kladr");
}

// The fresh base's own reports are set aside: the tests count and list the rows they write.
class CatalogueRows : public DmTest {
protected:
    // GoogleTest builds a new fixture object for each test, so the table is emptied before every
    // test body. The base class is constructed first, which is why Sql can be used here.
    CatalogueRows() { Sql({"delete from `reports`"}); }
};

// The aliases are written in mixed case and the report names out of order, so that lower-casing
// and sorting show in the results. The same combo is filled again by each call, so a call has to
// replace what the one before left: two reports after 34 system commands, then two interfaces.
TEST_F(CatalogueRows, ObjectsAndViewsFromTheDatabase) {
    // The views and forms of this test only: those a fresh base ships are set aside.
    Sql({"delete from `forml`", "delete from `forme`",
         "insert into `reports` (`alias`, `name`, `is_template`) values ('RepB', 'Б отчет', 0), "
         "('Template_3', 'Шаблон реестра', 1), ('REPA', 'А отчет', 0)",
         "insert into `formi` (`alias`, `name`) values ('Win1', 'Окно')",
         "insert into `forml` (`file`, `alias`, `name`) values ('accounts', 'Main', 'Основной'), "
         "('accounts', 'debts', 'Должники'), ('houses', 'main', 'Дома')",
         "insert into `forme` (`file`, `alias`, `name`) values ('accounts', 'MAIN', 'Карточка')"});
    // A caption set before the combo is filled gives the first entry a known text. The caption is
    // stored under "EnterPay", while the value handed out for the same entry is the lower-case
    // "enterpay".
    shell.Captions.insert("EnterPay", QStringLiteral("Ввод оплаты"));
    TComboValues combo;

    InitListObjects(dm, combo, "System");
    ASSERT_EQ(combo.Values.size(), 34);
    EXPECT_EQ(combo.Items[0], QStringLiteral("Ввод оплаты"));
    EXPECT_EQ(combo.Values[0], "enterpay");

    InitListObjects(dm, combo, "report");  // register templates are not offered; aliases lower-cased
    // RepB was inserted before REPA but comes second: the order follows the names, "А отчет"
    // before "Б отчет", not the order of insertion. Template_3 is dropped by its is_template flag
    // of 1.
    EXPECT_EQ(combo.Items, QStringList({QStringLiteral("А отчет"), QStringLiteral("Б отчет")}));
    EXPECT_EQ(combo.Values, QStringList({"repa", "repb"}));

    InitListObjects(dm, combo, "interface");  // by name: the shipped "Рабочее место" after "Окно"
    // `formi` is not emptied above, unlike `forml` and `forme`, so the row of the fresh base
    // stands beside Win1.
    EXPECT_EQ(combo.Values, QStringList({"win1", "formi_1"}));

    InitListObjects(dm, combo, "file");
    EXPECT_TRUE(combo.Values.contains("accounts"));
    // The base brings its own files, so their number is left open and the rule checked is that no
    // value contains a capital.
    for (const QString& v : combo.Values) EXPECT_EQ(v, v.toLower());

    // An unknown kind has to clear the combo; keeping the files from the call before would offer
    // entries of the wrong kind.
    InitListObjects(dm, combo, "nothing");
    EXPECT_TRUE(combo.Values.isEmpty());

    InitListViews(dm, combo, "accounts", "list");  // in the server's order
    ASSERT_EQ(combo.Values.size(), 2);
    // The position is looked up because the order of the two views is left to the server. indexOf
    // gives -1 when the value is absent, and the check after it keeps -1 from being used as an
    // index into Items.
    const qsizetype main = combo.Values.indexOf("main");
    ASSERT_GE(main, 0);
    EXPECT_EQ(combo.Items[main], QStringLiteral("Основной (main)"));
    EXPECT_TRUE(combo.Values.contains("debts"));
    InitListViews(dm, combo, "accounts", "edit");
    // "edit" takes its views from `forme` and "list" from `forml`, so this call sees only the
    // single card. The alias stored as MAIN is lower-cased inside the brackets as well.
    EXPECT_EQ(combo.Items, QStringList({QStringLiteral("Карточка (main)")}));
    InitListViews(dm, combo, "streets", "list");  // a table without views
    EXPECT_TRUE(combo.Values.isEmpty());
    InitListViews(dm, combo, "accounts' or '1'='1", "list");  // the table is bound, not written into the SQL
    EXPECT_TRUE(combo.Values.isEmpty());
    // A command other than "list" and "edit" has no views to choose from, although accounts has
    // rows in both tables.
    InitListViews(dm, combo, "accounts", "execute");
    EXPECT_TRUE(combo.Values.isEmpty());
}

// The steps build on one another: the row read back becomes the copy, the copy is updated, and the
// aliases already taken decide the later ones.
TEST_F(CatalogueRows, ReportRowInsertedReadAndUpdated) {
    TReportRow row;
    row.Parent = 4;
    row.Name = QStringLiteral("Щи да каша");
    row.IdTable = "acc'ounts";  // values are bound: a quote does no harm
    row.Type = "list";
    row.Mode = "report";
    row.ModeExec = "ByItem";
    row.Parm = "Name=\"a\", Type=\"N\", Len=\"10\";";
    row.Details = "Caption=\"x\",\r\nOrient=\"0\";";
    // The quotes and the colon before Name are part of the value. They have to come back
    // unchanged, not be taken for a parameter of the statement.
    row.Formula = "x = ':Name'";
    row.Dialog1 = "Type=Form;";
    row.Description = "never stored";
    row.Interfaces = "";
    row.Ico = 7;
    ASSERT_TRUE(InsertReportRow(dm, row)) << rec.Texts().join("\n").toStdString();
    EXPECT_GT(row.Id, 0);
    // The insert writes the generated alias and the new id back into the row it was given. Letters
    // are transliterated and spaces become underscores: "Щи" gives "Chi", "каша" gives "kasha".
    EXPECT_EQ(row.Alias, "Chi_da_kasha");
    EXPECT_EQ(dm.Mark().Id, row.Id);

    TReportRow read;
    ASSERT_TRUE(ReadReportRow(dm, "Chi_da_kasha", read));
    EXPECT_EQ(read.Id, row.Id);
    EXPECT_EQ(read.Parent, 4);
    EXPECT_EQ(read.IdTable, "acc'ounts");
    EXPECT_EQ(read.ModeExec, "ByItem");
    EXPECT_EQ(read.Parm, row.Parm);
    EXPECT_EQ(read.Details, row.Details);
    EXPECT_EQ(read.Formula, "x = ':Name'");
    EXPECT_EQ(read.Dialog1, "Type=Form;");
    EXPECT_EQ(read.Description, "");
    EXPECT_EQ(read.Interfaces, ",");  // offered by no launcher window: a single comma
    EXPECT_EQ(read.Ico, 7);

    // A copy under the same name gets the next alias.
    TReportRow copy = read;
    // Saving puts a comma in front, so "3,7," is stored as ",3,7," and each id stands between two
    // commas. The empty list above became a single comma by the same rule.
    copy.Interfaces = "3,7,";
    // The copy still carries the id and alias of the first row. The insert makes a new alias from
    // the name instead, finds Chi_da_kasha taken and adds "-1".
    ASSERT_TRUE(InsertReportRow(dm, copy));
    EXPECT_EQ(copy.Alias, "Chi_da_kasha-1");
    ASSERT_TRUE(ReadReportRow(dm, "Chi_da_kasha-1", read));
    EXPECT_EQ(read.Interfaces, ",3,7,");
    EXPECT_TRUE(IdListHas(read.Interfaces, 7));

    // By now `read` holds the copy, so the update concerns Chi_da_kasha-1. The single and double
    // quotes in the name and the line breaks in Items check that values pass through an update as
    // they do through an insert.
    read.Name = "O'Neil \"report\"";
    read.Mode = "calc";
    read.Interfaces = "5,";
    read.Items = "Name=\"c\", Type=\"C\", Len=\"5\";\r\n<Formula>\r\n<\\Formula>\r\n";
    ASSERT_TRUE(UpdateReportRow(dm, read));
    TReportRow updated;
    ASSERT_TRUE(ReadReportRow(dm, "Chi_da_kasha-1", updated));
    EXPECT_EQ(updated.Name, "O'Neil \"report\"");
    EXPECT_EQ(updated.Mode, "calc");
    EXPECT_EQ(updated.Interfaces, ",5,");
    EXPECT_EQ(updated.Items, read.Items);
    EXPECT_EQ(updated.Alias, "Chi_da_kasha-1");  // the update leaves the alias alone

    // A long name: the first 45 transliterated characters, then a suffix when needed.
    TReportRow longRow;
    longRow.Name = QString(50, QChar(u'ж'));
    ASSERT_TRUE(InsertReportRow(dm, longRow));
    // Each "ж" becomes the two characters "zh", so 50 letters give 100 characters. Cutting at 45
    // leaves 22 whole pairs and a lone "z": the cut counts characters after transliteration and
    // may split a letter.
    EXPECT_EQ(longRow.Alias, QString("zh").repeated(22) + "z");
    // The suffix comes after the cut, so this alias has 47 characters; the limit of 45 applies to
    // the part made from the name.
    EXPECT_EQ(NewReportAlias(dm, longRow.Name), longRow.Alias + "-1");

    // Messages of the earlier steps are dropped so that exactly one can be expected from the
    // failed read.
    rec.Clear();
    EXPECT_FALSE(ReadReportRow(dm, "nosuch", read));
    ASSERT_EQ(rec.Texts().size(), 1);
    EXPECT_TRUE(rec.Texts()[0].contains("\"nosuch\"!!!"));
}

TEST_F(CatalogueRows, ATakenAliasInsertsNothing) {
    TReportRow row;
    row.Name = "a";
    ASSERT_TRUE(InsertReportRow(dm, row));
    EXPECT_EQ(row.Alias, "a");
    // Another workstation took the alias between reading the free one and inserting: nothing is written.
    int id = -1;
    QString error;
    // "A" differs from the stored "a" only in case and still counts as taken. The count below
    // confirms that the table keeps its one row.
    EXPECT_EQ(TryInsertReportRow(dm, row, "A", id, error), AliasInsert::Taken);
    EXPECT_EQ(id, 0);
    EXPECT_EQ(Count(db.Conn(), "select count(*) from `reports`"), 1);

    Sql({"insert into `interface` (`alias`, `name`) values ('interface-5', 'x')"});
    EXPECT_EQ(TryInsertWithAlias(dm, "interface", "Interface-5", {{"name", "y"}}, id, error), AliasInsert::Taken);
    EXPECT_EQ(Count(db.Conn(), "select count(*) from `interface` where `name`='y'"), 0);
    // The same values go in under a free alias, so the refusal above came from the alias alone.
    // The stored alias keeps the spelling it was given.
    EXPECT_EQ(TryInsertWithAlias(dm, "interface", "Interface-6", {{"name", "y"}}, id, error), AliasInsert::Inserted);
    EXPECT_GT(id, 0);
    EXPECT_EQ(Count(db.Conn(), "select count(*) from `interface` where `name`='y' and `alias`='Interface-6'"), 1);
}

TEST_F(CatalogueRows, GeneratedAliasesTakeTheNextNumberFreeAmongTheTablesAliases) {
    // The fresh base holds "Interface-1"; other spellings and aliases of another form do not count.
    Sql({"insert into `interface` (`alias`, `name`) values ('INTERFACE-7', 'a'), ('Interface-x', 'b'), "
         "('Interface-12a', 'c'), ('MyInterface-40', 'd')",
         "insert into `template` (`alias`, `name`) values ('temp_3', 'a'), ('tempX9', 'b'), ('temp_', 'c')"});
    // The next number is the highest one found plus one. INTERFACE-7 counts in spite of its
    // capitals and gives 8; "-x" has no number, "-12a" has a letter after its digits, and
    // MyInterface-40 does not begin with the prefix.
    EXPECT_EQ(NextAliasNumber(dm, "interface", "Interface-"), 8);
    // In an SQL LIKE pattern "_" stands for any character, so tempX9 would match and lead to
    // temp_10. Taken literally, only temp_3 counts, because "temp_" itself has no number.
    EXPECT_EQ(NextFreeAlias(dm, "template", "temp_"), "temp_4");  // "_" is no pattern character here
    EXPECT_EQ(NextFreeAlias(dm, "forme", "forme-"), "forme-1");
    // With no matching alias the numbering starts at 1; the fixture's constructor has emptied
    // `reports`.
    EXPECT_EQ(NextFreeAlias(dm, "reports", "Template_"), "Template_1");

    QString alias;
    int id = 0;
    // Double quotes, semicolons and Cyrillic letters in one value, which has to be read back
    // exactly as given.
    const QString menu = QStringLiteral(R"("type":"menu","name":"m1","item":"","caption":"Файл","parent":"_root";)");
    ASSERT_TRUE(InsertWithNewAlias(dm, "interface", "Interface-",
                                   {{"name", QStringLiteral("Копия")}, {"comment", ""}, {"menu", menu}, {"panel", ""},
                                    {"author", 1}},
                                   "ErrAddTableEntries", alias, id));
    EXPECT_EQ(alias, "Interface-8");
    // Read back by the returned id, which shows that the returned alias and id belong to the same
    // row.
    auto row = db.Conn().Open(QStringLiteral("select `alias`, `menu` from `interface` where `id`=%1").arg(id));
    ASSERT_FALSE(row->IsEmpty());
    EXPECT_EQ(row->AsString("alias"), "Interface-8");
    EXPECT_EQ(row->AsString("menu"), menu);
    EXPECT_EQ(dm.Mark().Table, "interface");

    ASSERT_TRUE(InsertWithNewAlias(dm, "forme", "forme-", {{"file", "accounts"}, {"name", "n"}, {"forms", "Type=Form;"}},
                                   "ErrAddTableEntries", alias, id));
    EXPECT_EQ(alias, "forme-1");

    // A statement the server refuses: the message names the table, nothing is inserted.
    rec.Clear();
    EXPECT_FALSE(InsertWithNewAlias(dm, "interface", "Interface-", {{"nosuchcolumn", 1}}, "ErrAddTableEntries",
                                    alias, id));
    // The variable still held "forme-1" from the call before. A failed insert clears it, so a
    // caller cannot take an old alias for a new one.
    EXPECT_TRUE(alias.isEmpty());
    ASSERT_EQ(rec.Texts().size(), 1);
    EXPECT_TRUE(rec.Texts()[0].contains("\"interface\""));
}

// The stored texts use spellings the writer does not produce, such as "name=" in lower case and
// commas without a space. Writing them out again from the parsed values would change them even
// though nobody edited anything.
TEST(ReportTextsToSave, TextsNobodyChangedStayAsStored) {
    TReportRow row;
    row.Parm = "name=\"a\",type=\"N\",len=\"5\";";
    row.Template = "templateitemsheet=\"t1\"";
    row.Details = "Caption=\"x\", Orient=\"1\";";
    row.Items = "Name=\"c\",Type=\"C\",Len=\"5\";";
    row.ItemsSum = "";
    TArrInfoParm parms;
    TInfoMask mask;
    TReportDefine define;
    TArrInfoColumn items, sums;
    ReadParmList(SplitPropLines(row.Parm), parms);
    ReadInfoMask(SplitPropLines(row.Template), mask, nullptr);
    ReadReportDefine(SplitPropLines(row.Details), define);
    ReadColumnList(SplitPropLines(row.Items), items);
    // Copied before the call because SetReportTexts works on the row in place.
    const TReportRow stored = row;
    SetReportTexts(row, parms, mask, define, items, sums);
    EXPECT_EQ(row.Parm, stored.Parm);
    EXPECT_EQ(row.Template, stored.Template);
    EXPECT_EQ(row.Details, stored.Details);
    EXPECT_EQ(row.Items, stored.Items);
    EXPECT_EQ(row.ItemsSum, "");

    // One value is changed in each of two parts. Those two texts are written anew in the writer's
    // spelling, while Template and Items keep their stored characters, so the decision is made for
    // each text separately.
    parms[0].Len = 8;
    define.Orient = 0;
    SetReportTexts(row, parms, mask, define, items, sums);
    EXPECT_EQ(row.Parm, "Name=\"a\", Type=\"N\", Len=\"8\";");
    EXPECT_EQ(row.Details, ReportDefineToText(define).join("\r\n"));
    EXPECT_EQ(row.Template, stored.Template);
    EXPECT_EQ(row.Items, stored.Items);
}

// "kinds" is a file of type "list", so the reference becomes "listings" and the alias moves to
// IdEnum. "towns" has type "ref" and stays as it is, and a column that already refers to
// "listings" keeps its own IdEnum.
TEST_F(CatalogueRows, EnumerationReferencesBecomeListingsBeforeASave) {
    Sql({"insert into `files` (`type`, `alias`, `name`) values ('list', 'kinds', 'Виды'), ('ref', 'towns', 'Города')"});
    TArrInfoGrid columns(3);
    columns[0].Ref = "kinds";
    columns[1].Ref = "towns";
    columns[2].Ref = "listings";
    columns[2].IdEnum = "other";
    ResolveEnumReferences(dm, columns);
    EXPECT_EQ(columns[0].Ref, "listings");
    EXPECT_EQ(columns[0].IdEnum, "kinds");
    EXPECT_EQ(columns[1].Ref, "towns");
    EXPECT_EQ(columns[2].IdEnum, "other");
    // The converted pair also has to reach the text of the column, since that text is what a save
    // writes.
    EXPECT_TRUE(GridColumnsToText(columns)[0].contains(R"(Ref="listings",IdEnum="kinds")"));
}

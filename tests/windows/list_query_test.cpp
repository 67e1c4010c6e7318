// The list window's pure decisions: the SELECT of a view (golden texts), re-sorting, the search text, the
// journal text of a deleted row, the delete guards, the button states and the routing of the edit commands.
#include "windows/list_query.h"

#include "platform/sql.h"

#include <gtest/gtest.h>

#include <QMap>
#include <QSet>

namespace {

// A text of the query with the values of its parameters in it, as it is run (folder: the current folder).
QString Bound(const QString& text, const TListQuery& q, qint64 folder = 0) {
    // The connection is not opened, as the query serves here just to put the bound values into its
    // text.
    sql::Connection none;
    sql::Query bound(none);
    bound.SetSQL(text);
    // The folder is passed separately from the query because it is a parameter too: a test that
    // expects a folder condition must hand over the same folder as its input.
    const QVariantMap params = ListParams(q, folder);
    for (auto p = params.cbegin(); p != params.cend(); ++p) bound.Bind(p.key(), p.value());
    return bound.Expanded();
}

// A catalogue from tables: the enumerations and every known table with its columns.
class FakeCatalog : public TListCatalog {
public:
    // Names are looked up with their case, so an alias is found only as spelled here.
    QSet<QString> Enums{"place"};
    QMap<QString, QStringList> Tables{{"services", {"id", "name", "name_short"}},
                                      {"reg_accounts", {"id", "idowner", "date", "balance"}},
                                      {"houses", {"id", "street", "home", "home_alpha"}},
                                      {"accounts", {"id", "code", "last_name"}}};
    bool IsEnum(const QString& alias) override { return Enums.contains(alias); }
    bool IsKnownTable(const QString& alias) override { return Tables.contains(alias); }
    // An unknown table yields an empty column list, so each field asked of it is reported as
    // missing.
    bool HasField(const QString& table, const QString& field) override { return Tables.value(table).contains(field); }
};

// Makes a table structure in which each column is a text of length 20, except "date". Its type is
// a parameter because the builder compares a real date with full timestamps and a text date with
// the period text.
TArrStrucDb Structure(const QStringList& names, const QString& dateType = QStringLiteral("DT")) {
    TArrStrucDb s;
    for (const QString& n : names) {
        TStrucDb f;
        f.Name = n;
        f.Type = n == u"date" ? dateType : QStringLiteral("C");
        f.Len = 20;
        s << f;
    }
    return s;
}

// Reads the view lines with ReadGridColumns, so the tests describe a view in its stored form
// rather than filling the column fields by hand.
TArrInfoGrid Columns(const QStringList& lines) {
    TArrInfoGrid c;
    ReadGridColumns(lines, c);
    return c;
}

// The view of the worked example: a plain column, a reference, an enumeration and a register balance.
TListQueryInput ExampleInput() {
    TListQueryInput in;
    in.Table = "pay";
    // The kind "ref" keeps the period out of the query, so the example has no WHERE part.
    in.TableKind = "ref";
    // The working period is what Date="now" of the register column stands for: it is bound as
    // 202403 below.
    in.WorkPeriod = "202403";
    in.PeriodFrom = in.PeriodTo = "202403";
    in.Structure = Structure({"id", "code", "service", "kind", "owner"});
    in.Columns = Columns({"Name=\"code\",Caption=\"Код\",Width=\"80\",Sort=\"y\";",
                          "Name=\"service\",Caption=\"Услуга\",Width=\"120\",Ref=\"services\",Fields=\"name\";",
                          "Name=\"kind\",Caption=\"Место\",Width=\"80\",Ref=\"place\";",
                          "Name=\"owner\",Caption=\"Долг\",Width=\"80\",Ref=\"reg_accounts\",Fields=\"balance\",Date=\"now\";"});
    return in;
}

}  // namespace

// Follows one view through the builder. A joined table is named r plus the position of its view
// column counted from 0, and its shown field carries the same number: service is column 1, so its
// table is r1 and its name is name1. This keeps two columns that refer to the same table apart.
TEST(ListQuery, TheWorkedExampleSelectsAndJoinsAsWritten) {
    FakeCatalog catalog;
    const TListQuery q = BuildListQuery(ExampleInput(), catalog);
    // The row id is not among the select items but is appended when the text is put together, so
    // the test adds it here. The register's balance is selected twice, under its plain name and
    // under the numbered one.
    EXPECT_EQ(q.SelectItems.join(',') + ",m.id",
              "m.code,m.service,r1.name as name1,m.kind,r2.name as name2,m.owner,r3.balance as balance,"
              "r3.balance as balance3,m.id");
    // The three kinds of reference are joined differently: a table by its id, an enumeration by
    // code and alias in `listings`, and a register by the row's own id in idowner plus a date. The
    // register join uses m.id although the view column is owner.
    EXPECT_EQ(q.Joins, QStringList({"left join `services` as r1 on (m.service=r1.id )",
                                    "left join `listings` as r2 on (m.kind=r2.`code` and Lower(r2.`alias`)=:r2_alias)",
                                    "left join `reg_accounts` as r3 on (m.id=r3.idowner ) and (r3.`date`=:r3_date )"}));
    // Parameter names start with the name of their join, so several enumerations or registers in
    // one view do not overwrite each other's values.
    EXPECT_EQ(q.Params, (QVariantMap{{"r2_alias", "place"}, {"r3_date", "202403"}}));
    EXPECT_EQ(Bound(q.Text, q),
              "select \n"
              "m.code,m.service,r1.name as name1,m.kind,r2.name as name2,m.owner,r3.balance as balance,"
              "r3.balance as balance3,m.id\n"
              "from `pay` as `m`\n"
              "left join `services` as r1 on (m.service=r1.id )\n"
              "left join `listings` as r2 on (m.kind=r2.`code` and Lower(r2.`alias`)='place')\n"
              "left join `reg_accounts` as r3 on (m.id=r3.idowner ) and (r3.`date`='202403' )\n"
              "ORDER BY code; ");
    // Each selected item belongs to its view column; the grid shows the first field of a reference.
    EXPECT_EQ(q.FieldMap, QList<int>({0, 1, 1, 2, 2, 3, 3, 3}));
    // The checks below index the columns, so the test stops here if one is missing.
    ASSERT_EQ(q.Columns.size(), 4);
    EXPECT_EQ(q.Columns[1].Field, "name1");
    EXPECT_EQ(q.Columns[2].Field, "name2");
    // An enumeration column now refers to the table that is really joined, and its own alias moves
    // to IdEnum.
    EXPECT_EQ(q.Columns[2].Info.Ref, "listings");
    EXPECT_EQ(q.Columns[2].Info.IdEnum, "place");
    EXPECT_EQ(q.Columns[3].Field, "balance3");
    EXPECT_EQ(q.SortColumn, 0);
}

TEST(ListQuery, ColumnsTheTableOrItsReferenceCannotShowSelectNothing) {
    FakeCatalog catalog;
    TListQueryInput in = ExampleInput();
    in.Columns = Columns({"Name=\"code\",Caption=\"Код\",Width=\"80\",Sort=\"y\",FieldsSort=\"code\";",
                          // not a column of the table
                          "Name=\"missing\",Caption=\"Нет\",Width=\"80\",Sort=\"y\";",
                          // the referenced table lacks one of the fields
                          "Name=\"service\",Caption=\"Услуга\",Width=\"80\",Ref=\"services\",Fields=\"name,nothing\";",
                          // not a known table
                          "Name=\"kind\",Caption=\"Вид\",Width=\"80\",Ref=\"nowhere\",Fields=\"name\";"});
    const TListQuery q = BuildListQuery(in, catalog);
    // A column that fails the check contributes nothing, not even its own field: m.service and
    // m.kind are missing although the table has both.
    EXPECT_EQ(q.SelectItems, QStringList({"m.code"}));
    EXPECT_TRUE(q.Joins.isEmpty());
    // Refused columns keep their place in the list, so view positions still match. They point to
    // "id", a field the query does select, and they cannot be sorted, even where the view asks for
    // it as "missing" does.
    for (int k : {1, 2, 3}) {
        EXPECT_FALSE(q.Columns[k].Valid) << k;
        EXPECT_EQ(q.Columns[k].Field, "id") << k;
        EXPECT_FALSE(q.Columns[k].Info.Sort) << k;
    }
}

// The users' table is in no catalogue, yet a list names its authors from it: by its name columns, never by
// any other of its columns.
TEST(ListQuery, TheUsersTableGivesItsNameColumnsAlone) {
    FakeCatalog catalog;
    // The example view is replaced by one that names the same author column twice, once with a
    // permitted field and once with password added.
    TListQueryInput in = ExampleInput();
    in.Structure = Structure({"id", "code", "author"});
    in.Columns = Columns({"Name=\"code\",Caption=\"Код\",Width=\"80\";",
                          "Name=\"author\",Caption=\"Автор\",Width=\"80\",Ref=\"Users\",Fields=\"UserName\";",
                          "Name=\"author\",Caption=\"Пароль\",Width=\"80\",Ref=\"Users\",Fields=\"UserName,password\";"});
    const TListQuery q = BuildListQuery(in, catalog);
    ASSERT_EQ(q.Columns.size(), 3);
    EXPECT_TRUE(q.Columns[1].Valid);
    // The field name is put in lower case before the column number is added: UserName in column 1
    // becomes username1.
    EXPECT_EQ(q.Columns[1].Field, "username1");
    EXPECT_EQ(q.Joins.size(), 1);
    // One field that may not be shown makes the whole column invalid. UserName is not selected for
    // it either, which is why there is a single join.
    EXPECT_FALSE(q.Columns[2].Valid);
    EXPECT_FALSE(q.SelectItems.join(' ').contains("password"));
}

TEST(ListQuery, ConditionsOrderAndFoldersByKindOfList) {
    struct Case {
        const char* name;
        std::function<void(TListQueryInput&)> setup;
        const char* where;
        const char* orderBy;
        const char* selectTail;  // what follows the columns
    };
    // The date column can be sorted and the sum cannot, so a view left with the sum alone has no
    // order.
    const QStringList docColumns = {"Name=\"date\",Caption=\"Дата\",Width=\"80\",Sort=\"y\";",
                                    "Name=\"sum\",Caption=\"Сумма\",Width=\"80\",Mode=\"F-XXX\";"};
    // Fills in the document list the cases start from. It sets the table, kind, structure and
    // columns, so a case must call it before changing any of these.
    const auto doc = [&](TListQueryInput& in, const QString& dateType) {
        in.Table = "pay";
        in.TableKind = "doc";
        in.Structure = Structure({"id", "idowner", "date", "sum", "parent", "isfolder", "close_is"}, dateType);
        in.Columns = Columns(docColumns);
    };
    // The period 202403 becomes a range from 2024-03-01 00:00:00 to 2024-03-31 23:59:59, so that
    // rows of the last day with a time are included. A date kept as text is compared with 202403
    // itself. With a key field the owner's condition replaces the period of the Date button.
    const Case cases[] = {
        {"a plain reference list has no conditions",
         [&](TListQueryInput& in) { doc(in, "DT"); in.TableKind = "ref"; }, "", "date", ",m.id"},
        {"a document list with a Date button shows the period",
         [&](TListQueryInput& in) { doc(in, "DT"); in.HasDateButton = true; },
         "(`m`.`date`>='2024-03-01 00:00:00' and `m`.`date`<='2024-03-31 23:59:59')", "date", ",m.id"},
        {"a date kept as text is compared with the period texts",
         [&](TListQueryInput& in) { doc(in, "C"); in.HasDateButton = true; in.PeriodTo = "202405"; },
         "(`m`.`date`>='202403' and `m`.`date`<='202405')", "date", ",m.id"},
        {"a key-field list shows the account's rows only",
         [&](TListQueryInput& in) { doc(in, "DT"); in.HasDateButton = true; in.KeyField = "id"; in.OwnerId = 17; },
         "(m.idowner=17)", "date", ",m.id"},
        {"the command's and the caller's conditions keep their own meaning beside the owner's",
         [&](TListQueryInput& in) {
             doc(in, "DT");
             in.KeyField = "id";
             // With a key field set, this id becomes the condition m.idowner=17.
             in.OwnerId = 17;
             // AND binds tighter than OR in SQL. Without brackets of its own, this condition would
             // let through rows of other owners with a sum below -100.
             in.Query = "m.sum>0 or m.sum<-100";
             // This text comes already bracketed and gets no second pair, while the bare m.sum>5
             // of the next case is bracketed by the builder.
             in.Where = "(m.date>'2024-01-01')";
         },
         "(m.idowner=17) and (m.sum>0 or m.sum<-100) and (m.date>'2024-01-01')", "date", ",m.id"},
        {"the date command's period joins the owner's and the filter's conditions",
         [&](TListQueryInput& in) {
             doc(in, "DT");
             in.KeyField = "id";
             in.OwnerId = 17;
             in.Where = "m.sum>5";
             // A period chosen by the date command applies even with a key field, unlike the Date
             // button's period in the earlier case.
             in.PeriodChosen = true;
             // The ends are days here, not months: 20240305 starts at 00:00:00 of that day and
             // 20240320 ends at 23:59:59.
             in.PeriodFrom = "20240305";
             in.PeriodTo = "20240320";
         },
         "(m.idowner=17) and (m.date>='2024-03-05 00:00:00' and m.date<='2024-03-20 23:59:59') and (m.sum>5)",
         "date", ",m.id"},
        {"folders list the current folder with its rows, folders first",
         [&](TListQueryInput& in) { doc(in, "DT"); in.TableKind = "ref"; in.Levels = 2; in.Folder = 5; },
         "((`m`.`parent`=5) or (`m`.`id`=5))", "`m`.`isfolder`,date", ",m.id,`m`.`isfolder`,`m`.`parent`"},
        {"with the folder toggle up the whole table is listed",
         [&](TListQueryInput& in) { doc(in, "DT"); in.TableKind = "ref"; in.Levels = 2; in.ByFolders = false; },
         "", "`m`.`isfolder`,date", ",m.id,`m`.`isfolder`,`m`.`parent`"},
        {"no sortable column: no order",
         [&](TListQueryInput& in) { doc(in, "DT"); in.Columns = Columns({docColumns[1]}); }, "", "", ",m.id"},
        {"fields of colour conditions are selected once, when the table has them",
         [&](TListQueryInput& in) { doc(in, "DT"); in.ColorFields = {"CLOSE_IS", "close_is", "SUM", "NOWHERE"}; },
         "", "date", ",m.close_is,m.id"},
    };
    for (const Case& c : cases) {
        TListQueryInput in;
        // Defaults are set before the case's own setup, so that a case can replace them, as the
        // one with PeriodTo 202405 does.
        in.WorkPeriod = "202403";
        in.PeriodFrom = in.PeriodTo = "202403";
        c.setup(in);
        FakeCatalog catalog;
        const TListQuery q = BuildListQuery(in, catalog);
        // The where text is compared with its values filled in. The folder has to be passed, or
        // the folder case would show 0 instead of 5.
        EXPECT_EQ(Bound(q.Where, q, in.Folder), c.where) << c.name;
        EXPECT_EQ(q.OrderBy, c.orderBy) << c.name;
        // The first line of the text is the word select and the second holds the columns. Cutting
        // off the joined select items leaves the fields the builder adds itself, such as the row
        // id, the folder fields and the colour fields. In the colour case CLOSE_IS and close_is
        // give one m.close_is, SUM is already selected and NOWHERE is not in the table.
        const QString select = q.Text.section('\n', 1, 1);
        EXPECT_EQ(select.mid(q.SelectItems.join(',').size()), c.selectTail) << c.name;
        // An empty condition must also leave out the word WHERE, since the keyword alone would be
        // a syntax error. The same holds for ORDER BY below.
        EXPECT_EQ(q.Text.contains("WHERE "), !QString(c.where).isEmpty()) << c.name;
        EXPECT_EQ(q.Text.contains("ORDER BY "), !QString(c.orderBy).isEmpty()) << c.name;
    }
}

TEST(ListQuery, SortOrdersOfReferencesAndEnumerationsAreTheirShownFields) {
    FakeCatalog catalog;
    TListQueryInput in;
    in.Table = "accounts";
    in.TableKind = "ref";
    in.WorkPeriod = "202403";
    in.Structure = Structure({"id", "code", "addres", "kind"});
    in.Columns = Columns({"Name=\"addres\",Caption=\"Адрес\",Width=\"200\",Ref=\"houses\",Fields=\"street,home,home_alpha\",Sort=\"y\";",
                          "Name=\"kind\",Caption=\"Место\",Width=\"80\",Ref=\"place\",Sort=\"y\";",
                          "Name=\"code\",Caption=\"Код\",Width=\"80\",Sort=\"y\",FieldsSort=\"code,addres\";"});
    const TListQuery q = BuildListQuery(in, catalog);
    // A reference is sorted by the fields it shows, not by the stored id, and the names carry the
    // number of view column 0. A plain column keeps the sort fields given in the view, as column 2
    // does.
    EXPECT_EQ(q.Columns[0].FieldsSort, "street0,home0,home_alpha0");
    EXPECT_EQ(q.Columns[1].FieldsSort, "name1");
    EXPECT_EQ(q.Columns[2].FieldsSort, "code,addres");
    // The first sortable column of the view gives the opening order; here that is the address,
    // although code can be sorted too.
    EXPECT_EQ(q.OrderBy, "street0,home0,home_alpha0");

    // Re-sorting: every item gets the direction; with folders, folder rows first and the folder's condition.
    EXPECT_EQ(ResortText(q, in, 0, true).section('\n', -1), "ORDER BY street0 DESC,home0 DESC,home_alpha0 DESC; ");
    EXPECT_EQ(ResortText(q, in, 1, false).section('\n', -1), "ORDER BY name1 ASC; ");
    in.Levels = 2;
    in.Folder = 9;
    in.Query = "m.code<>'' or m.kind=1";
    // Folders and the query condition changed after q was built, so the query is built again
    // before it is re-sorted.
    const TListQuery f = BuildListQuery(in, catalog);
    const QString text = Bound(ResortText(f, in, 2, false), f, in.Folder);
    // Re-sorting keeps the select and the joins of BaseQuery and writes new WHERE and ORDER BY
    // parts after them. BaseQuery holds no folder condition, so the default folder is enough to
    // expand it.
    EXPECT_TRUE(text.startsWith(Bound(f.BaseQuery, f) + "\nWHERE ")) << text.toStdString();
    EXPECT_TRUE(text.endsWith("\nWHERE (m.code<>'' or m.kind=1) and ((m.parent=9) or (m.id=9))\n"
                              "ORDER BY m.isfolder,code ASC,addres ASC; "))
        << text.toStdString();
    // The toggle is read from the input at the time of re-sorting, so f needs no rebuilding. The
    // folder condition goes, and the query condition now stands alone and needs no brackets, but
    // folder rows are still ordered first.
    in.ByFolders = false;
    EXPECT_TRUE(ResortText(f, in, 2, true).endsWith("\nWHERE m.code<>'' or m.kind=1\nORDER BY m.isfolder,code DESC,addres DESC; "));
}

TEST(ListQuery, ValuesFromTheViewAreBound) {
    FakeCatalog catalog;
    // The alias has to be known as an enumeration, or the column would be refused before its quote
    // could be tested.
    catalog.Enums << "pl'ace";
    TListQueryInput in = ExampleInput();
    in.Columns = Columns({"Name=\"kind\",Caption=\"Место\",Width=\"80\",Ref=\"pl'ace\";",
                          "Name=\"owner\",Caption=\"Долг\",Width=\"80\",Ref=\"reg_accounts\",Fields=\"balance\";"});
    // Set on the parsed column because the value contains a double quote, the very mark that ends
    // a value in a view line.
    in.Columns[1].Date = "2024\" or 1";
    const TListQuery q = BuildListQuery(in, catalog);
    // The alias appears in the join only as the placeholder :r0_alias. Its text, quote included,
    // travels in Params.
    EXPECT_EQ(q.Joins[0], "left join `listings` as r0 on (m.kind=r0.`code` and Lower(r0.`alias`)=:r0_alias)");
    EXPECT_TRUE(q.Joins[1].endsWith("(r1.`date`=:r1_date )")) << q.Joins[1].toStdString();
    EXPECT_EQ(q.Params.value("r0_alias"), "pl'ace");
    EXPECT_EQ(q.Params.value("r1_date"), "2024\" or 1");
    // When the parameters are expanded the quote gets a backslash, so the alias stays one SQL
    // text.
    EXPECT_TRUE(Bound(q.Text, q).contains("Lower(r0.`alias`)='pl\\'ace')"));
}

TEST(ListQuery, TheSearchTextOfCodeColumnsIsPaddedToTenDigits) {
    TListColumn code;
    code.Info.Name = "code";
    TListColumn refCode;
    refCode.Info.Name = "owner";
    // A reference counts as a code column when it leads to accounts and its first shown field is
    // code, whatever the column itself is called.
    refCode.Info.Ref = "accounts";
    refCode.FirstRefField = "code";
    TListColumn name;
    name.Info.Name = "last_name";
    // Seven zeros are put before 123 to make ten digits. A text that is already longer, such as
    // the one with eleven digits, is not cut, and a column that holds no code is searched as
    // typed.
    EXPECT_EQ(SearchTextFor(code, "123"), "0000000123");
    EXPECT_EQ(SearchTextFor(refCode, "7"), "0000000007");
    EXPECT_EQ(SearchTextFor(code, "12345678901"), "12345678901");
    EXPECT_EQ(SearchTextFor(name, "12"), "12");
}

TEST(ListQuery, TheJournalTextOfADeletedRowNamesWhatTheGridShows) {
    // Wrapping the key in angle brackets shows in the result which words were looked up as
    // captions and which come from the row.
    const auto caption = [](const QString& key) { return "<" + key + ">"; };
    // A cell has the selected field, the name of its view column and the shown text. Both names
    // matter: name3 is labelled as a service because its column is service, name6 of the column
    // kind is left out, and a cell whose field is id is labelled as a code.
    const QList<TDeletedCell> cells = {{"code", "code", "0000000123"},
                                       {"code2", "owner", "0000000045"},
                                       {"name3", "service", "Отопление"},
                                       {"service", "service", "4"},
                                       {"id", "missing", "77"},
                                       {"last_name", "last_name", "Иванов"},
                                       {"last_name5", "holder", "Петров"},
                                       {"first_name", "first_name", "Иван"},
                                       {"middle_name", "middle_name", "Иванович"},
                                       {"name", "name", "Склад"},
                                       {"date", "date", "05.03.2024"},
                                       {"sum", "sum", "1250.50"},
                                       {"name6", "kind", "Кухня"},
                                       {"flat", "flat", "12"}};
    // Codes lose their leading zeros, so 0000000123 becomes 123. Names of people and things are
    // written without a label, and cells that fit no rule, such as flat, are skipped.
    EXPECT_EQ(DeletedRecordInfo(cells, caption),
              "<PersonalAccount>=123, <PersonalAccount>=45, <Service>=Отопление, <Service>=4, <Code>=77, Иванов, "
              "Петров, Иван, Иванович, Склад, <Date>=05.03.2024, <Amount>=1250.50");
    // A row with nothing worth naming gives an empty text rather than a stray comma or label.
    EXPECT_EQ(DeletedRecordInfo({{"flat", "flat", "1"}}, caption), "");
}

TEST(ListQuery, DeleteGuards) {
    struct Case {
        const char* name;
        TDeleteFacts facts;
        TDeleteVerdict verdict;
    };
    // The common starting point: facts with the working month 202403 and nothing that speaks
    // against deleting. The variants below change just what they test.
    const auto facts = [](const char* table, const char* kind) {
        TDeleteFacts f;
        f.Table = table;
        f.TableKind = kind;
        f.WorkPeriod = "202403";
        return f;
    };
    auto locked = facts("pay", "doc");
    locked.Locked = true;
    auto referenced = facts("houses", "ref");
    referenced.Referenced = true;
    // The row's month 202402 lies before the working month 202403, which makes it a document of a
    // closed month. The next two variants are copies that differ in the month alone.
    auto old = facts("pay", "doc");
    old.HasDate = true;
    old.DatePeriod = "202402";
    auto current = old;
    current.DatePeriod = "202403";
    // HasDate stays true while the month is empty: the table has a date column, but this row has
    // no date in it, and that does not block the deletion.
    auto undated = old;
    undated.DatePeriod = "";
    auto history = facts("accounts", "ref");
    // A negative balance counts as well, since the question is whether the balance differs from 0.
    history.RegisterBalance = Money(-1);
    auto settled = facts("accounts", "ref");
    // The same flag refuses the houses row above, so this case shows that the table decides which
    // fact is looked at.
    settled.Referenced = true;           // the register balance decides for accounts
    auto fullFolder = facts("sector", "ref");
    // The list works with folders and this row is one. With two rows inside it is refused, and the
    // copy with no children may be deleted.
    fullFolder.Folders = fullFolder.IsFolder = true;
    fullFolder.Children = 2;
    auto emptyFolder = fullFolder;
    emptyFolder.Children = 0;
    const Case cases[] = {
        {"a script's lock", locked, TDeleteVerdict::Locked},
        {"a referenced reference row", referenced, TDeleteVerdict::CanNotDelete},
        {"a document of a closed month", old, TDeleteVerdict::CanNotDelete},
        {"a document of the working month", current, TDeleteVerdict::Allowed},
        {"a document without a date", undated, TDeleteVerdict::Allowed},
        {"an account with a register balance", history, TDeleteVerdict::AccountWithHistory},
        {"an account whose register balances add up to 0", settled, TDeleteVerdict::Allowed},
        {"a folder with rows", fullFolder, TDeleteVerdict::NonEmptyFolder},
        {"an empty folder", emptyFolder, TDeleteVerdict::Allowed},
        {"a register row", facts("reg_accounts", "reg"), TDeleteVerdict::Allowed},
    };
    for (const Case& c : cases) EXPECT_EQ(DeleteVerdict(c.facts), c.verdict) << c.name;
    // The refusal is given as a message key, not as a finished sentence.
    EXPECT_EQ(DeleteRefusalKey(TDeleteVerdict::NonEmptyFolder), "CanNotDeleteNonEmptyFolder!!!");
}

TEST(ListQuery, ButtonStatesFollowRightsRowsAndFolders) {
    TAccess all;
    all.Read = all.Insert = all.Edit = all.Delete = true;
    TAccess readOnly;
    readOnly.Read = true;
    struct Case {
        const char* name;
        TAccess rights;
        int rows;
        bool folders;
        qint64 folder;
        bool ownRow;
        TButtonStates want;
    };
    // Print, Find, Filter and Report share one argument because they depend on the same thing,
    // whether the list has rows.
    const auto states = [](bool n, bool c, bool e, bool d, bool rows, bool back, bool move) {
        TButtonStates s;
        s.New = n, s.Copy = c, s.Edit = e, s.Delete = d;
        s.Print = s.Find = s.Filter = s.Report = rows;
        s.FolderBack = back, s.FolderMove = move;
        return s;
    };
    // New needs just the insert right and works in an empty list, while Copy, Edit and Delete also
    // need a row. On the folder's own row these three and the move are off, as the row stands for
    // the folder being shown, but going back stays possible.
    const Case cases[] = {
        {"every right, rows", all, 3, false, 0, false, states(true, true, true, true, true, false, false)},
        {"every right, no rows", all, 0, false, 0, false, states(true, false, false, false, false, false, false)},
        {"read only", readOnly, 3, false, 0, false, states(false, false, false, false, true, false, false)},
        {"inside a folder", all, 3, true, 4, false, states(true, true, true, true, true, true, true)},
        {"on the folder's own row", all, 3, true, 4, true, states(true, false, false, false, true, true, false)},
    };
    for (const Case& c : cases) {
        const TButtonStates s = ListButtonStates(c.rights, c.rows, c.folders, c.folder, c.ownRow);
        // Ten flags are turned into one text of ones and zeros, so a failure shows the whole state
        // at once: "1111 1111 00" is every right with rows and no folder. Each arg() fills the
        // lowest marker left, so the flags must be passed in marker order.
        const auto text = [](const TButtonStates& b) {
            return QString("%1%2%3%4 %5%6%7%8 %9%10")
                .arg(b.New).arg(b.Copy).arg(b.Edit).arg(b.Delete).arg(b.Print).arg(b.Find).arg(b.Filter)
                .arg(b.Report).arg(b.FolderBack).arg(b.FolderMove);
        };
        EXPECT_EQ(text(s), text(c.want)) << c.name;
    }
}

// The table name picks the special editors for tariffs and services, and a service edit can also
// be refused. A folder row opens the folder dialog on Edit when the list uses folders; copying it,
// or editing it with folders off, goes to the ordinary record editor.
TEST(ListQuery, EditCommandsGoToTheirEditors) {
    EXPECT_EQ(RouteEdit("price", editor::TRecordMode::Edit, 5, false, false), TEditRoute::TariffEditor);
    EXPECT_EQ(RouteEdit("services", editor::TRecordMode::New, 1, false, false), TEditRoute::ServiceEditor);
    EXPECT_EQ(RouteEdit("services", editor::TRecordMode::Edit, 2, false, false), TEditRoute::NoAuthority);
    EXPECT_EQ(RouteEdit("sector", editor::TRecordMode::Edit, 0, true, true), TEditRoute::FolderDialog);
    EXPECT_EQ(RouteEdit("sector", editor::TRecordMode::Copy, 0, true, true), TEditRoute::RecordEditor);
    EXPECT_EQ(RouteEdit("sector", editor::TRecordMode::Edit, 0, false, true), TEditRoute::RecordEditor);
    EXPECT_EQ(RouteEdit("accounts", editor::TRecordMode::Edit, 3, false, false), TEditRoute::RecordEditor);
}

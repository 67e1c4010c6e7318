// Structure texts read into column lists, column lookups, the columns and indexes the server reports, the
// registry rows of a fresh information base, the registry routines and the generic CREATE TABLE.
#include "database/structures.h"
#include "dm_fixture.h"
#include "support/author.h"

namespace {

// Follows a table description through its forms: quoted registry text, lists of TStrucDb in
// memory, SQL statements and the columns the server reports. ReadStrucEntry parses one line and
// ReadStrucDbList a whole text, StrucDbLine writes a line back, and the ddl functions turn lists
// into statements. In the other direction TableToStrucArray, ServerColumns and ColumnsToArray
// describe a real table, each in its own notation. The last registry test joins both directions by
// comparing registered texts with the real columns. Text and statement tests run without a
// database; those on this fixture change tables and registry rows, so they rely on starting from a
// fresh base.
class StructuresTest : public DmTest {};

// Parses into a new TStrucDb, so nothing can carry over from an earlier line; the test of
// resetting therefore calls ReadStrucEntry directly on one shared variable. The flag that tells
// whether the line was finished is handed out only when the caller asks for it.
TStrucDb ReadLine(const QString& line, bool* complete = nullptr) {
    TStrucDb f;
    const bool ok = TDMform::ReadStrucEntry(line, 0, f);
    if (complete) *complete = ok;
    return f;
}

TEST(StructureText, OneLineReadsEveryKey) {
    bool complete = false;
    const TStrucDb f = ReadLine(QStringLiteral("\"Name\"=\"sum\",\"Caption\"=\"Сумма\",\"Type\"=\"N\",\"Len\"=\"12\","
                                               "\"Dec\"=\"2\";"),
                                &complete);
    EXPECT_TRUE(complete);
    EXPECT_EQ(f.Name, "sum");
    // The old name, type and length are filled from the same keys, so right after reading the old
    // and the new description agree.
    EXPECT_EQ(f.OldName, "sum");
    EXPECT_EQ(f.Caption, "Сумма");
    EXPECT_EQ(f.Type, "N");
    EXPECT_EQ(f.OldType, "N");
    EXPECT_EQ(f.Len, 12);
    EXPECT_EQ(f.OldLen, 12);
    EXPECT_EQ(f.Dec, 2);
    // Keep starts as true while the other flags start as false, so a line that mentions none of
    // them describes a column that stays.
    EXPECT_TRUE(f.Keep);
    EXPECT_FALSE(f.Lock || f.Periodic || f.Clear || f.Unsigned);
    EXPECT_EQ(f.Default, "");

    // The reader is lenient about form: keys in any case, blanks around the signs, ":" in place of
    // "=", and an unknown key such as "Other" that is passed over without spoiling the line.
    const TStrucDb g = ReadLine(QStringLiteral(
        " \"name\" = \"author\", \"CAPTION\":\"Автор, кто; внес\", \"Type\"=\"N\", \"Len\"=\"11a\", \"Ref\"=\"Users\", "
        "\"Comment\"=\"c\", \"Style\"=\"list\", \"Default\"=\"2\", \"Periodic\"=\"yes\", \"Unsigned\"=\"TRUE\", "
        "\"Lock\"=\"1\", \"Clear\"=\"Y\", \"Other\"=\"x\";"));
    EXPECT_EQ(g.Name, "author");
    EXPECT_EQ(g.Caption, "Автор, кто; внес");  // separators inside quotes belong to the value
    // The length is taken from the leading digits, so "11a" gives 11 instead of 0 or an error.
    EXPECT_EQ(g.Len, 11);
    EXPECT_EQ(g.Ref, "Users");
    EXPECT_EQ(g.Comment, "c");
    EXPECT_EQ(g.Style, "list");
    EXPECT_EQ(g.Default, "2");
    // These four flags were written as yes, TRUE, 1 and Y; all of these spellings switch a flag
    // on.
    EXPECT_TRUE(g.Periodic && g.Unsigned && g.Lock && g.Clear);
}

TEST(StructureText, ResetsBeforeEachLineAndNeedsQuotesAndTheEnd) {
    TStrucDb f;
    TDMform::ReadStrucEntry(QStringLiteral("\"Name\"=\"a\",\"Type\"=\"N\",\"Len\"=\"5\",\"Dec\"=\"2\",\"Ref\"=\"x\","
                                           "\"Lock\"=\"y\",\"Clear\"=\"y\",\"Default\"=\"7\";"),
                            0, f);
    // Mark and Keep have no key in these texts, so they are changed by hand to show that the next
    // read resets them as well.
    f.Mark = QStringLiteral("delete");
    f.Keep = false;
    // This line leaves out Dec, Ref, Lock and Clear. Without a reset, column b would inherit 2
    // decimals, the reference x and both flags from column a.
    EXPECT_TRUE(TDMform::ReadStrucEntry(QStringLiteral("\"Name\"=\"b\",\"Type\"=\"C\",\"Len\"=\"9\";"), 0, f));
    EXPECT_EQ(f.Name, "b");
    EXPECT_EQ(f.Dec, 0);
    EXPECT_EQ(f.Ref, "");
    EXPECT_EQ(f.Mark, "");
    EXPECT_TRUE(f.Keep);
    EXPECT_FALSE(f.Lock || f.Clear);

    bool complete = true;
    EXPECT_EQ(ReadLine(QStringLiteral("Name=\"x\",Type=\"N\";"), &complete).Name, "");  // unquoted keys are lost
    ReadLine(QStringLiteral("\"Name\"=\"x\",\"Type\"=\"N\","), &complete);
    EXPECT_FALSE(complete);  // no closing ";"
}

TEST(StructureText, ListFilters) {
    // The third line ends in a comma and is dropped under each filter tested below. The line with
    // just a caption is complete, so filter 0 keeps it as a column without a name.
    const QString text = QStringLiteral(
        "\"Name\"=\"code\",\"Type\"=\"C\",\"Len\"=\"10\";\r\n"
        "\"Name\"=\"name\",\"Type\"=\"C\",\"Len\"=\"100\";\r\n"
        "\"Name\"=\"unfinished\",\"Type\"=\"C\",\"Len\"=\"5\",\r\n"
        "\"Name\"=\"space\",\"Type\"=\"N\",\"Len\"=\"10\",\"Dec\"=\"2\",\"Periodic\"=\"y\";\r\n"
        "\"Caption\"=\"no name\";\r\n"
        "\"Name\"=\"comment\",\"Type\"=\"C\",\"Len\"=\"100\";");
    auto names = [&](int filter) {
        TArrStrucDb list;
        // This entry has an empty name, so if it survived, the joined text would begin with a
        // comma.
        list.append(TStrucDb{});  // a stale entry the reader must drop
        TDMform::ReadStrucDbList(text, filter, list);
        QStringList out;
        for (const TStrucDb& f : list) out << f.Name;
        return out.join(',');
    };
    // The doubled comma is the nameless column, which the other two filters leave out.
    EXPECT_EQ(names(0), "code,name,space,,comment");
    // Filter 1 also leaves out name and comment.
    EXPECT_EQ(names(1), "code,space");
    // Filter 2 keeps the columns marked Periodic, here just space.
    EXPECT_EQ(names(2), "space");
}

// FindRec answers with a code: 0 when the column fits the request, 1 when it is absent, 2 when its
// type differs and 3 when it is too small. FindInfoRec copies the description of the column it
// finds.
TEST(StructureText, FindRecAndFindInfoRec) {
    TArrStrucDb list;
    TDMform::ReadStrucDbList(QStringList{"\"Name\"=\"Sum\",\"Caption\"=\"Сумма\",\"Type\"=\"N\",\"Len\"=\"12\",\"Dec\"=\"2\","
                                         "\"Ref\"=\"r\",\"Unsigned\"=\"y\";",
                                         "\"Name\"=\"small\",\"Type\"=\"N\",\"Len\"=\"8\",\"Dec\"=\"2\";",
                                         "\"Name\"=\"text\",\"Type\"=\"C\",\"Len\"=\"12\";",
                                         "\"Name\"=\"twice\",\"Type\"=\"C\",\"Len\"=\"5\";",
                                         "\"Name\"=\"twice\",\"Type\"=\"N\",\"Len\"=\"20\";"},
                             0, list);
    // The sizes are minimums: sum is 12,2, so a request for 10,2 fits, while 14,2 and 10,3 give 3.
    // An empty letter asks just whether the column exists, and length 0 turns off the size check,
    // decimals included. Of two columns with the same name the last one decides: twice is N with
    // length 20, so the request for C gives 2.
    struct Case {
        const char* column;
        const char* letter;
        int len, dec, result;
    } cases[] = {
        {"sum", "N", 10, 2, 0},   {"SUM", "N", 14, 2, 3},  {"sum", "N", 10, 3, 3},  {"small", "N", 10, 2, 3},
        {"text", "N", 10, 2, 2},  {"absent", "N", 10, 2, 1}, {"text", "", 0, 0, 0}, {"sum", "N", 0, 5, 0},
        {"twice", "N", 10, 0, 0}, {"twice", "C", 5, 0, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(QStringLiteral("%1 %2 %3").arg(c.column, c.letter).arg(c.len).toStdString());
        EXPECT_EQ(TDMform::FindRec(list, c.column, c.letter, c.len, c.dec), c.result);
    }

    TStrucDb info;
    info.Comment = QStringLiteral("kept");
    TDMform::FindInfoRec(list, QStringLiteral("SUM"), info);
    // The name comes back in lower case, although the list has "Sum" and the search was for "SUM".
    EXPECT_EQ(info.Name, "sum");
    EXPECT_EQ(info.Caption, "Сумма");
    EXPECT_EQ(info.Len, 12);
    EXPECT_EQ(info.Ref, "r");
    EXPECT_TRUE(info.Unsigned);
    // The column found has no comment, and the one already in info survives the call.
    EXPECT_EQ(info.Comment, "kept");
    TDMform::FindInfoRec(list, QStringLiteral("absent"), info);
    // A column that is not found is marked by the name "*", so callers have to test the name
    // before they use the other fields.
    EXPECT_EQ(info.Name, "*");
}

// The letter depends on the start of the type name, where longer names have to win over shorter
// ones: datetime also begins with date, and timestamp with time. Types without a letter of their
// own, such as smallint, bigint and double, come out as C.
TEST(StructureText, RetDbaseTypeLetters) {
    struct Case {
        const char* type;
        const char* letter;
        int len, dec;
    } cases[] = {
        {"int(11) unsigned", "N", 11, 0}, {"decimal(10,2)", "N", 10, 2}, {"tinyint(1)", "N", 1, 0},
        {"smallint(6)", "C", 6, 0},       {"bigint(20)", "C", 20, 0},    {"varchar(255)", "C", 255, 0},
        {"datetime", "DT", 0, 0},         {"timestamp", "DT", 0, 0},     {"date", "D", 0, 0},
        {"time", "TIME", 0, 0},           {"mediumblob", "B", 0, 0},     {"longtext", "T", 0, 0},
        {"double", "C", 0, 0},            {"int unsigned", "N", 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        TStrucSQL col;
        col.SqlType = QString::fromLatin1(c.type);
        // A leftover value: types without decimals must overwrite it with 0, so int(11) may not
        // come back with 9 decimals.
        col.Dec = 9;
        EXPECT_EQ(TDMform::RetDbaseType(col), c.letter);
        // The letter is both returned and stored in the column, together with the length and
        // decimals taken from the brackets. "int unsigned" has no brackets and gets 0 for both.
        EXPECT_EQ(col.TypeLetter, c.letter);
        EXPECT_EQ(col.Len, c.len);
        EXPECT_EQ(col.Dec, c.dec);
    }
}

TEST(StructureText, TheWriterWritesBackEveryKeyTheReaderTakes) {
    const QString line = QStringLiteral(
        "\"Name\"=\"author\",\"Caption\"=\"Автор, кто; внес\",\"Type\"=\"N\",\"Len\"=\"11\",\"Dec\"=\"2\",\"Ref\"=\"users\","
        "\"Comment\"=\"c\",\"Style\"=\"list\",\"Default\"=\"2\",\"Periodic\"=\"y\",\"Unsigned\"=\"y\",\"Lock\"=\"y\","
        "\"Clear\"=\"y\";");
    // The comparison is of exact text, so the line above already has the writer's key order and
    // its spelling "y" for a set flag.
    EXPECT_EQ(StrucDbLine(ReadLine(line)), line);
    // Defaults leave out what is empty, 0 or cleared; ", " is read as well as ",".
    TStrucDb plain = ReadLine(QStringLiteral("\"Name\"=\"code\",\"Caption\"=\"Код\",\"Type\"=\"C\",\"Len\"=\"10\";"));
    EXPECT_EQ(StrucDbLine(plain, ", "), "\"Name\"=\"code\", \"Caption\"=\"Код\", \"Type\"=\"C\", \"Len\"=\"10\";");
    // The format has no escape for a double quote: it is stored as an apostrophe, and the line stays one field.
    plain.Caption = QStringLiteral("x\" or \"1\"=\"1");
    plain.Comment = QStringLiteral("a \"b\"");
    const TStrucDb back = ReadLine(StrucDbLine(plain));
    EXPECT_EQ(back.Caption, "x' or '1'='1");
    EXPECT_EQ(back.Comment, "a 'b'");
    // Type and Len stand after the caption in the line. Their correct values show that the quotes
    // in the caption did not end it early and shift the fields that follow.
    EXPECT_EQ(back.Type, "C");
    EXPECT_EQ(back.Len, 10);
}

TEST(Ddl, GoldenStatements) {
    TArrStrucDb fields;
    TDMform::ReadStrucDbList(QStringList{"\"Name\"=\"id\",\"Type\"=\"N\",\"Len\"=\"11\",\"Unsigned\"=\"y\";",
                                         "\"Name\"=\"Code\",\"Type\"=\"C\",\"Len\"=\"10\";"},
                             0, fields);
    // The last two flags are unique and primary. Both set gives PRIMARY KEY, the first alone
    // UNIQUE KEY, and neither a plain KEY.
    TIndexTable primary{"t", "PRIMARY", "id", "", "", true, true};
    TIndexTable unique{"t", "code", "code", "", "", true, false};
    TIndexTable plain{"t", "both", "code, name(10)", "", "", false, false};
    // Table and column names are put in lower case and quoted, and the prefix length of name(10)
    // stays outside the quotes, as the server's syntax demands. The table comment is left as the
    // parameter :comment, so its text does not become part of the statement and has to be bound
    // when the statement is run.
    EXPECT_EQ(ddl::CreateTable("New_T", fields, {primary, unique, plain}),
              (QStringList{"CREATE TABLE `new_t` (", "`id` int(11) unsigned NOT NULL AUTO_INCREMENT,",
                           "`code` char(10) NOT NULL default '',", "PRIMARY KEY (`id`),", "UNIQUE KEY `code` (`code`),",
                           "KEY `both` (`code`,`name`(10))",
                           ") ENGINE=InnoDB DEFAULT CHARSET=cp1251 COMMENT=:comment"}));
    // Without indexes the last column closes the list, so it must not end in a comma. Element 0 is
    // the CREATE line and element 1 is id, which makes element 2 the last column.
    EXPECT_EQ(ddl::CreateTable("t", fields, {}).at(2), "`code` char(10) NOT NULL default ''");

    TStrucDb sum;
    sum.Name = "Sum";
    sum.Type = "N";
    sum.Len = 12;
    // Letter N covers whole and decimal numbers: id above, without decimals, became int(11), while
    // this column with 2 decimals becomes numeric(12,2).
    sum.Dec = 2;
    // An empty second argument of AddColumn leaves out the position, so the server appends the
    // column at the end. Quoting makes a reserved word such as index usable as a name. Index names
    // keep their case, while table and column names are lowered.
    const struct {
        QString built;
        const char* golden;
    } cases[] = {
        {ddl::AddColumn(sum, "Code"), "add `sum` numeric(12,2) NOT NULL default 0 after `code`"},
        {ddl::AddColumn(sum, ""), "add `sum` numeric(12,2) NOT NULL default 0"},
        {ddl::ChangeColumn("abc", sum), "change `abc` `sum` numeric(12,2) NOT NULL default 0"},
        {ddl::DropColumn("index"), "drop column `index`"},
        {ddl::AddIndex("Index1", "a,b", false), "add index `Index1` (`a`,`b`)"},
        {ddl::AddIndex("code", "code", true), "add unique index `code` (`code`)"},
        {ddl::DropIndex("Index1"), "drop index `Index1`"},
        {ddl::AlterTable("Tab", {"drop column `a`", "drop column `b`"}), "ALTER TABLE `tab` drop column `a`, drop column `b`"},
        {ddl::DropTable("Tab"), "DROP TABLE `tab`"},
    };
    for (const auto& c : cases) EXPECT_EQ(c.built, c.golden);
}

// Identifiers cannot be bound as parameters, so the builders put them into the statement text
// themselves. A name that breaks the rules has to raise an error before that happens.
TEST(Ddl, EveryNameIsCheckedBeforeAnyTextIsBuilt) {
    TStrucDb f;
    // Type and length are valid, so in AddColumn the name is the one thing that can cause the
    // error.
    f.Type = "C";
    f.Len = 5;
    // One sample for each way a name can fail: extra SQL, a quote mark, a leading digit, letters
    // outside Latin, an empty name, a blank and 65 characters.
    const QString bad[] = {"a;drop table x;--", "a`b", "1abc", "имя", "", "a b", QString(65, 'a')};
    for (const QString& name : bad) {
        f.Name = name;
        EXPECT_THROW(ddl::AddColumn(f, QString()), sql::Error) << name.toStdString();
        EXPECT_THROW(ddl::DropColumn(name), sql::Error) << name.toStdString();
        EXPECT_THROW(ddl::CreateTable(name, {}, {}), sql::Error) << name.toStdString();
        EXPECT_THROW(ddl::AddIndex("i", name, false), sql::Error) << name.toStdString();
    }
    // The longest name accepted is 64 characters, the server's own limit for identifiers; the list
    // above has the first length past it.
    f.Name = QString(64, 'a');
    EXPECT_NO_THROW(ddl::AddColumn(f, QString()));
    f.Name = "ok";
    f.Type = "X";  // no definition for an unknown type
    EXPECT_THROW(ddl::AddColumn(f, QString()), sql::Error);
    // ALTER TABLE without a change is no statement, so an empty list raises an error instead of
    // giving half a line.
    EXPECT_THROW(ddl::AlterTable("t", {}), sql::Error);
}

TEST_F(StructuresTest, ServerColumnLookups) {
    // The table mixes the cases that the lookups must tell apart: text and blob columns, a column
    // that allows null, an empty default, a default '0' on a character column, a default that is a
    // function, and an index over two columns.
    Sql({"create table `cols` (`id` int(11) unsigned NOT NULL AUTO_INCREMENT, `code` char(10) NOT NULL default '', "
         "`note` varchar(20) NULL, `txt` text NOT NULL, `img` mediumblob NOT NULL, `amount` decimal(10,2) NOT NULL "
         "default 0, `made` datetime NOT NULL default '0000-00-00 00:00:00', `day` date NOT NULL default '2020-01-31', "
         "`upd` timestamp NOT NULL default CURRENT_TIMESTAMP, `n0` char(3) NOT NULL default '0', "
         "PRIMARY KEY (`id`), UNIQUE KEY `code` (`code`), KEY `pair` (`code`, `amount`))"});

    // The codes agree with FindRec: 0 for a column that exists, whatever the case of its name, and
    // 1 for one that does not.
    EXPECT_EQ(dm.FindRecSQL("COLS", "Amount"), 0);
    EXPECT_EQ(dm.FindRecSQL("cols", "nothing"), 1);
    // The second argument selects a group of columns, and the names come back with a comma after
    // each one, the last included. "text" takes in blob columns too, and "uni" leaves out the
    // primary key.
    EXPECT_EQ(dm.TableToStruc("cols", "text"), "txt,img,");
    EXPECT_EQ(dm.TableToStruc("cols", "uni"), "code,");
    // Unlike table names, the group word is compared with its case, so "Text" selects nothing.
    EXPECT_EQ(dm.TableToStruc("cols", "Text"), "");

    TArrStrucDb struc;
    dm.TableToStrucArray("cols", struc);
    // The checks below go by position, so a wrong count has to stop the test here.
    ASSERT_EQ(struc.size(), 10);
    EXPECT_EQ(struc[0].Name, "id");
    EXPECT_EQ(struc[0].Type, "N");
    EXPECT_EQ(struc[0].Len, 11);
    EXPECT_TRUE(struc[0].Unsigned);
    EXPECT_EQ(struc[5].Type, "N");
    EXPECT_EQ(struc[5].Dec, 2);
    EXPECT_EQ(struc[6].Type, "DT");

    // What the structure upgrade compares: bare type names, widths, decimals, and defaults as a statement
    // writes them, no default apart from an empty one.
    TArrStrucDb server;
    // This reader keeps the server's type names, where TableToStrucArray gives letters: amount is
    // decimal here and N above.
    dm.ServerColumns("cols", server);
    ASSERT_EQ(server.size(), 10);
    // The field def holds SQL text, so two apostrophes mean an empty string as default and an
    // empty field means no default. Quotes depend on the type: the character default '0' and the
    // dates have them, while 0.00 and CURRENT_TIMESTAMP stand bare. The lengths 65535 and 16777215
    // are the largest sizes of text and mediumblob.
    struct Expect {
        const char* name;
        const char* type;
        int len, dec;
        const char* def;
        bool nullable, isUnsigned;
    } expect[] = {
        {"id", "int", 11, 0, "", false, true},
        {"code", "char", 10, 0, "''", false, false},
        {"note", "varchar", 20, 0, "", true, false},
        {"txt", "text", 65535, 0, "", false, false},
        {"img", "mediumblob", 16777215, 0, "", false, false},
        {"amount", "decimal", 10, 2, "0.00", false, false},
        {"made", "datetime", 0, 0, "'0000-00-00 00:00:00'", false, false},
        {"day", "date", 0, 0, "'2020-01-31'", false, false},
        {"upd", "timestamp", 0, 0, "CURRENT_TIMESTAMP", false, false},
        {"n0", "char", 3, 0, "'0'", false, false},
    };
    for (int i = 0; i < 10; ++i) {
        SCOPED_TRACE(expect[i].name);
        EXPECT_EQ(server[i].Name, expect[i].name);
        EXPECT_EQ(server[i].Type, expect[i].type);
        // A 0 in the table means that the length is not compared, as for the date and time
        // columns.
        if (expect[i].len) {
            EXPECT_EQ(server[i].Len, expect[i].len);
        }
        EXPECT_EQ(server[i].Dec, expect[i].dec);
        EXPECT_EQ(server[i].Default, expect[i].def);
        EXPECT_EQ(server[i].Nullable, expect[i].nullable);
        EXPECT_EQ(server[i].Unsigned, expect[i].isUnsigned);
    }

    TArrStrucSQL cols;
    // With false as the last argument no clear marks are asked for; the next test passes true to
    // get them.
    EXPECT_EQ(dm.ColumnsToArray(cols, "Cols", false), 10);
    EXPECT_EQ(cols[0].SqlType, "int(11) unsigned");
    EXPECT_EQ(cols[0].TypeLetter, "N");
    EXPECT_EQ(cols[0].Len, 11);
    EXPECT_EQ(cols[0].Key, "PRI");
    EXPECT_EQ(cols[0].Extra, "auto_increment");
    // HasDefault separates two cases that look alike in DefValue: id has no default, while code
    // has one that is an empty string.
    EXPECT_FALSE(cols[0].HasDefault);
    EXPECT_TRUE(cols[1].HasDefault);
    EXPECT_EQ(cols[1].DefValue, "");
    EXPECT_EQ(cols[2].Null, "YES");

    TArrIndexTable indexes;
    dm.TableIndexes("cols", indexes);
    // The server lists an index with one row per column, so the four rows of this table have to be
    // folded into three entries, with the columns of pair joined in index order.
    ASSERT_EQ(indexes.size(), 3u);
    EXPECT_EQ(indexes[0].KeyName, "PRIMARY");
    EXPECT_TRUE(indexes[0].Unique);
    EXPECT_EQ(indexes[1].KeyName, "code");
    EXPECT_TRUE(indexes[1].Unique);
    EXPECT_EQ(indexes[2].Columns, "code,amount");
    EXPECT_FALSE(indexes[2].Unique);
    EXPECT_EQ(indexes[2].IndexType, "BTREE");
    EXPECT_EQ(indexes[2].Table, "cols");

    // A missing table raises an error, in contrast to a missing column, which is the ordinary
    // answer 1.
    EXPECT_THROW(dm.FindRecSQL("no_such_table", "id"), sql::Error);
}

TEST_F(StructuresTest, ClearMarksCompareWholeNames) {
    // Adds a column line to the registered structure. The doubled backslashes reach the server as
    // \r\n inside the literal, which it turns into the line break that separates the entries.
    Sql({"update `files` set `structure`=concat(`structure`, '\\r\\n', "
         "'\"Name\"=\"peni_sum\",\"Type\"=\"N\",\"Len\"=\"12\",\"Dec\"=\"2\",\"Clear\"=\"y\";') "
         "where `alias`='reg_accounts'"});
    TArrStrucSQL cols;
    // The true asks for the clear marks of the registered structure, found although the table name
    // is given in capitals.
    dm.ColumnsToArray(cols, "REG_ACCOUNTS", true);
    QStringList marked;
    for (const TStrucSQL& c : cols)
        if (c.Clear) marked << c.Field;
    // The whole list is compared, so a column whose name is merely a part of peni_sum would fail
    // the test if it were marked.
    EXPECT_EQ(marked, QStringList{"peni_sum"});
}

TEST_F(StructuresTest, IsTableComparesExactly) {
    // This name fits reg_uni when "_" is read as a pattern for one character. Once reg_uni is
    // dropped, a lookup by pattern would still find this table and answer true.
    Sql({"create table `regxuni` (`id` int)"});
    EXPECT_TRUE(dm.IsTable("reg_uni"));
    EXPECT_TRUE(dm.IsTable("RegXUni"));
    Sql({"drop table `reg_uni`"});
    EXPECT_FALSE(dm.IsTable("reg_uni"));  // "_" is no wildcard
    EXPECT_FALSE(dm.IsTable("reg%"));
}

TEST_F(StructuresTest, RegistryRowsAndCaptions) {
    TFiles info;
    info.Type = "doc";
    info.Alias = "extra_doc";
    info.Name = "Документ O'Neil";
    info.Ref = "accounts";
    info.DateMode = "D";
    info.Comment = "c";
    info.Structure = "\"Name\"=\"id\",\"Type\"=\"N\",\"Len\"=\"11\";";
    SetAuthorId(dm, 1);
    dm.InsertFiles(info);
    EXPECT_TRUE(rec.Texts().isEmpty());
    EXPECT_EQ(dm.ReadStrucTable("extra_doc"), info.Structure);

    TFiles back;
    // RetTableInfo does not fill the name, so this value has to come through the call unchanged.
    back.Name = "untouched";
    dm.RetTableInfo("EXTRA_DOC", back);
    EXPECT_EQ(back.Alias, "extra_doc");
    EXPECT_EQ(back.Type, "doc");
    EXPECT_EQ(back.Ref, "accounts");
    EXPECT_EQ(back.DateMode, "D");
    // No table extra_doc is created in this test, so the key name and its length 11 come from the
    // registered structure text.
    EXPECT_EQ(back.NameKey, "id");
    EXPECT_EQ(back.LenKey, 11);
    EXPECT_EQ(back.Name, "untouched");
    // The same variable is used again to show that an unknown alias clears what the last call
    // left, so an old alias or key length cannot be taken for an answer.
    dm.RetTableInfo("absent", back);
    EXPECT_EQ(back.Alias, "");
    EXPECT_EQ(back.LenKey, 0);

    EXPECT_EQ(dm.ReadStrucTable("absent"), "");
    // The one message comes from ReadStrucTable; RetTableInfo was given the same absent alias just
    // before and stayed silent.
    ASSERT_EQ(rec.Texts().size(), 1);
    EXPECT_TRUE(rec.Texts()[0].contains("\"absent\"!!!"));

    EXPECT_EQ(dm.GetCommentTable("Extra_Doc"), "Документ O'Neil");
    EXPECT_EQ(dm.GetCommentTable("Forml"), "Справочник форм просмотра");
    EXPECT_EQ(dm.GetCommentTable("files"), "Файлы и структуры");
    EXPECT_EQ(dm.GetCommentTable("nothing"), "");

    // A failed insert (duplicate alias) shows the server's message.
    dm.InsertFiles(info);
    EXPECT_EQ(rec.Texts().size(), 2);
}

TEST_F(StructuresTest, ComboFillers) {
    // The registry is emptied first, so the lists below depend on these six rows alone. One type
    // is in capitals and one alias has a capital letter, to show that case does not matter for
    // either.
    Sql({"delete from `files`",
         "insert into `files` (`type`, `alias`, `name`) values ('doc', 'pay', 'Оплата'), ('ref', 'Accounts', 'Счета'), "
         "('REF', 'bank', 'Банки'), ('list', 'pol', 'Пол'), ('reg', 'reg_houses', 'Регистр'), "
         "('doc', 'orders', 'Заказы')"});
    shell.Captions["Reference"] = "Справочник";
    shell.Captions["Document"] = "Документ";
    shell.Captions["Enum"] = "Перечисление";
    TComboValues combo;
    combo.Items << "stale";
    // Old items are dropped, and the alias passed in is left out along with the register: of six
    // rows, pay, bank, pol and orders remain. They are ordered by type and then within the type,
    // so the two documents come first and the reference book last.
    dm.InitListFiles(combo, "ACCOUNTS");
    EXPECT_EQ(combo.Values, (QStringList{"orders", "pay", "pol", "bank"}));
    EXPECT_EQ(combo.Items.at(0), "Документ -> Заказы");
    EXPECT_EQ(combo.Items.at(3), "Справочник -> Банки");
    dm.InitListFiles(combo, "");
    // With no alias to leave out, Accounts returns and makes five; the register stays out.
    EXPECT_EQ(combo.Values.size(), 5);

    dm.InsertObject(combo);
    // InsertObject takes in all six rows, the register too, and orders them by their Russian
    // names, which puts Accounts ("Счета") last. Items and Values run in parallel, so an index
    // into one picks the alias from the other.
    EXPECT_EQ(combo.Values, (QStringList{"bank", "orders", "pay", "pol", "reg_houses", "Accounts"}));
    // No caption is set for registers, so their item starts with the bare dot.
    EXPECT_EQ(combo.Items, (QStringList{"Справочник.Банки", "Документ.Заказы", "Документ.Оплата",
                                        "Перечисление.Пол", ".Регистр", "Справочник.Счета"}));
}

// Every registry row of a fresh information base reads back with the structure reader and describes its
// table: the same columns, in order, with the letters, lengths and decimals of the real columns. Enumerations
// (type "list") keep their values in `listings` and have no table of their own.
TEST_F(StructuresTest, FreshBaseRegistryDescribesItsTables) {
    auto rows = db.Conn().Open("select `alias`, `structure` from `files` where lower(`type`)<>'list' order by `id`");
    // An empty result would skip the loop and let the test pass without comparing anything.
    ASSERT_GE(rows->RecordCount(), 25);
    for (rows->First(); !rows->Eof(); rows->Next()) {
        const QString alias = rows->AsString(0);
        SCOPED_TRACE(alias.toStdString());
        const QStringList lines = rows->AsString(1).split("\r\n");
        TArrStrucDb text;
        TDMform::ReadStrucDbList(lines, 0, text);
        EXPECT_EQ(text.size(), lines.size());  // every line is a complete column
        EXPECT_TRUE(dm.IsTable(alias));
        TArrStrucDb real;
        dm.TableToStrucArray(alias, real);
        // Both lists are walked with one index below, so a difference in size must end the test
        // before an element past the end is read.
        ASSERT_EQ(text.size(), real.size());
        for (int i = 0; i < real.size(); ++i) {
            const TStrucDb& t = text[i];
            const TStrucDb& r = real[i];
            SCOPED_TRACE(r.Name.toStdString());
            EXPECT_EQ(t.Name.toLower(), r.Name);
            EXPECT_FALSE(t.Caption.isEmpty());
            // The registry writes L for a number one digit wide, while the real column is read
            // back as N with length 1. The letter is translated here, or such columns would count
            // as different.
            const QString letter = r.Type == "N" && r.Len == 1 ? QStringLiteral("L") : r.Type;
            EXPECT_EQ(t.Type, letter);
            // Lengths and decimals are compared for N and C; the other letters, L included, are
            // checked by letter alone.
            if (letter == "N" || letter == "C") {
                EXPECT_EQ(t.Len, r.Len);
                EXPECT_EQ(t.Dec, r.Dec);
            }
            // The sign is compared for whole numbers, and balance_start is exempt from it.
            if (letter == "N" && t.Dec == 0 && alias != "balance_start") {
                EXPECT_EQ(t.Unsigned, r.Unsigned);
            }
        }
    }
    // The registers archive the Periodic account columns.
    TArrStrucDb periodic;
    // Filter 2 picks out the Periodic columns and keeps the order of the structure, so the names
    // below are compared in that order as well.
    TDMform::ReadStrucDbList(dm.ReadStrucTable("accounts"), 2, periodic);
    QStringList names;
    for (const TStrucDb& f : periodic) names << f.Name;
    EXPECT_EQ(names, (QStringList{"space_total", "space_living", "num_act", "num_reg"}));
}

}  // namespace

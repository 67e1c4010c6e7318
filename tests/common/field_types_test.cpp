/*
 * Checks the rules that tie short type letters such as N, C or DT to MySQL types, column clauses,
 * edit masks, DBF notations, captions and images. The tests mainly walk tables of cases, each
 * holding the input and the exact text or number expected. One test goes further: it builds a real
 * table from ColumnDefSQL clauses and reads the types back through MySQLTypeInfo, so writer and
 * reader must agree. The shell pointer and the caption globals outlive a single test, so the test
 * that sets them also resets them.
 */
#include "common/captions.h"
#include "support/recorders.h"
#include "common/convert_error.h"
#include "common/field_types.h"
#include "common/messages.h"
#include "common/shell_services.h"

#include "support/testdb.h"

#include <gtest/gtest.h>

TEST(FieldTypes, LettersIndicesAndEmptyValues) {
    const char* letters[] = {"N", "C", "D", "TIME", "DT", "L", "T", "G"};
    // The position in the list is the index itself, so the loop checks both directions: "TIME"
    // gives 3 and 3 gives "TIME". Reordering the list would mean changing the numbering.
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(FieldTypeIndex(letters[i]), i);
        EXPECT_EQ(FieldTypeLetter(i), letters[i]);
    }
    // 255 stands for a letter outside the list. The comparison is exact, so a small "n" is not
    // taken for "N".
    EXPECT_EQ(FieldTypeIndex("U"), 255);
    EXPECT_EQ(FieldTypeIndex("n"), 255);
    EXPECT_EQ(FieldTypeLetter(8), "");
    // This pair of functions uses another numbering, which must not be mixed with the one above: L
    // is 3 here but 5 there, and G is 4 instead of 7.
    EXPECT_EQ(TypeLetterIndex("L"), 3);
    EXPECT_EQ(TypeLetterIndex("G"), 4);
    EXPECT_EQ(TypeLetterIndex("DT"), 0);
    EXPECT_EQ(TypeLetterOf(2), "D");
    EXPECT_EQ(TypeLetterOf(7), "N");
    EXPECT_EQ(EmptyValueSQL("N"), "0");
    EXPECT_EQ(EmptyValueSQL("L"), "0");
    // The empty text comes with its quotes, while the date values below come without any.
    EXPECT_EQ(EmptyValueSQL("C"), "\"\"");
    EXPECT_EQ(EmptyValueSQL("D"), "0000-00-00");
    EXPECT_EQ(EmptyValueSQL("DT"), "0000-00-00 00:00:00");
    EXPECT_EQ(EmptyValueSQL("T"), "");
}

TEST(FieldTypes, MySQLTypeNamesAndLetters) {
    struct Case { const char* name; int len; const char* letter; };
    // The length decides only between the two tinyint cases: length 1 is a flag, L, and length 4 a
    // number, N. Names are matched by exact case, so "INT" gives U, the same as enum, while
    // "Numeric" comes back unchanged.
    const Case cases[] = {{"DT", 0, "DT"},         {"enum", 0, "U"},       {"tinyint", 1, "L"},  {"tinyint", 4, "N"},
                          {"decimal", 10, "N"},    {"varchar", 20, "C"},   {"date", 0, "D"},     {"time", 0, "TIME"},
                          {"timestamp", 0, "DT"},  {"mediumtext", 0, "T"}, {"blob", 0, "G"},     {"INT", 0, "U"},
                          {"Numeric", 0, "Numeric"}};
    for (const auto& c : cases) EXPECT_EQ(MySQLTypeLetter(c.name, c.len), c.letter) << c.name;

    EXPECT_EQ(LetterToMySQLType("L", 1, 0), "tinyint");
    EXPECT_EQ(LetterToMySQLType("N", 10, 0), "int");
    // Two decimals turn the same N of length 10 from int into decimal.
    EXPECT_EQ(LetterToMySQLType("N", 10, 2), "decimal");
    EXPECT_EQ(LetterToMySQLType("C", 10, 0), "varchar");
    EXPECT_EQ(LetterToMySQLType("DT", 0, 0), "datetime");
    EXPECT_EQ(LetterToMySQLType("G", 0, 0), "");

    struct Info { const char* type; char what; const char* piece; };
    // The second argument picks the piece: T the letter, L the length, D the decimals, U the words
    // after the brackets in lower case. Types without brackets have fixed lengths equal to their
    // written width: 0000-00-00 is 10 characters, a date with a time is 19, and 00:00:00 is 8. An
    // unknown selector gives an empty string.
    const Info infos[] = {{"int(11) unsigned", 'U', "unsigned"}, {"int(11) unsigned", 'L', "11"},
                          {"int(11) unsigned", 'T', "N"},        {"tinyint(1)", 'T', "L"},
                          {"date", 'L', "10"},                   {"datetime", 'L', "19"},
                          {"time", 'L', "8"},                    {"decimal(10,2)", 'D', "2"},
                          {"decimal(10,2)", 'L', "10"},          {"int(11)", 'D', ""},
                          {"int(11) UNSIGNED ZEROFILL", 'U', "unsigned zerofill"}, {"int(11)", 'X', ""}};
    ScopedMessageRecorder rec;
    for (const auto& c : infos) EXPECT_EQ(MySQLTypeInfo(c.type, QChar(c.what)), c.piece) << c.type << " " << c.what;
    // No known type may raise a message, so the single box counted below must come from the enum
    // call.
    EXPECT_TRUE(rec.boxes.empty());
    // A type outside the list is reported and stands for itself.
    EXPECT_EQ(MySQLTypeInfo("enum('a','b')", 'T'), "enum");
    // This has to be an assertion that stops the test, because the next lines read boxes[0].
    ASSERT_EQ(rec.boxes.size(), 1u);
    EXPECT_EQ(rec.boxes[0].text, "Type not defined \"enum\"");
    EXPECT_EQ(rec.boxes[0].kind, MsgDlgType::Error);
}

TEST(FieldTypes, ColumnClauses) {
    // Each clause begins with a blank so that it can be put straight after a column name; a lone
    // blank means that no clause could be made.
    struct Case { const char* name; const char* letter; const char* def; int len; int dec; bool isUnsigned; const char* sql; };
    // The width picks the integer type: 2 digits give tinyint, 3 smallint, 4 int, 12 and 18
    // bigint, 19 and 20 numeric. Three digits reach 999, beyond the 127 of a tinyint, and nineteen
    // nines exceed a bigint. Text of 50 characters is still char, 51 is varchar. Decimals drop the
    // unsigned word, as the first `sum` case shows, and a date ignores the default it is given.
    // The column name matters too: `id` gets AUTO_INCREMENT and `date_upd` becomes a timestamp
    // that defaults to the current time.
    const Case cases[] = {
        {"id", "N", "", 11, 0, true, " int(11) unsigned NOT NULL AUTO_INCREMENT"},
        // A whole number gets a type that holds every value of its digits.
        {"n2", "N", "", 2, 0, false, " tinyint(2) NOT NULL default 0"},
        {"code", "N", "", 3, 0, false, " smallint(3) NOT NULL default 0"},
        {"n4", "N", "", 4, 0, false, " int(4) NOT NULL default 0"},
        {"link", "N", "", 11, 0, true, " int(11) unsigned NOT NULL default 0"},
        {"n12", "N", "", 12, 0, false, " bigint(12) NOT NULL default 0"},
        {"n18", "N", "", 18, 0, true, " bigint(18) unsigned NOT NULL default 0"},
        {"n19", "N", "", 19, 0, false, " numeric(19,0) NOT NULL default 0"},
        {"n20", "N", "7", 20, 0, false, " numeric(20,0) NOT NULL default 7"},
        {"ID", "N", "", 11, 0, true, " int(11) unsigned NOT NULL default 0"},  // only `id` in lower case is the key
        {"id", "L", "", 1, 0, false, " tinyint(1) NOT NULL AUTO_INCREMENT"},
        {"t", "n", "", 5, 0, false, " "},  // no type letter
        {"name", "C", "", 51, 0, false, " varchar(51) NOT NULL default ''"},
        {"name", "C", "", 100, 0, false, " varchar(100) NOT NULL default ''"},
        {"name", "C", "", 50, 0, false, " char(50) NOT NULL default ''"},
        {"sum", "N", "", 12, 2, true, " numeric(12,2) NOT NULL default 0"},
        {"sum", "N", "-1.5", 12, 2, false, " numeric(12,2) NOT NULL default -1.5"},
        {"flag", "L", "", 1, 0, true, " tinyint(1) unsigned NOT NULL default 0"},
        {"date_upd", "DT", "", 0, 0, false, " timestamp NOT NULL default CURRENT_TIMESTAMP"},
        {"date_ins", "DT", "", 0, 0, false, " datetime NOT NULL default '0000-00-00 00:00:00'"},
        {"day", "D", "x", 0, 0, false, " date NOT NULL default '0000-00-00'"},
        {"at", "TIME", "", 0, 0, false, " time NOT NULL default '00:00:00'"},
        {"memo", "T", "", 0, 0, false, " text NOT NULL default ''"},
        {"pict", "G", "", 0, 0, false, " mediumblob NOT NULL default ''"},
        {"x", "U", "", 0, 0, false, " "},
        {"x", "N", "", 10, -1, false, " "},
        // Defaults from the structure designer are escaped.
        {"note", "C", "it's", 20, 0, false, " char(20) NOT NULL default 'it\\'s'"},
        {"qty", "N", "1; drop table x", 5, 0, false, " int(5) NOT NULL default '1; drop table x'"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ColumnDefSQL(c.name, c.letter, c.def, c.len, c.dec, c.isUnsigned), c.sql) << c.name << " " << c.letter;
    }
}

// Runs the clauses through a real server, which shows that they are valid SQL and that the type
// names the server reports lead back to the same letters. For example, `huge` is created as
// numeric(20,0), which MySQL lists as decimal(20,0), and must still read as N with length 20.
TEST(FieldTypes, ColumnClausesCreateColumnsThatReadBackAsTheirLetters) {
    testing_support::ScratchDatabase db(testing_support::ScratchDatabase::Empty);
    struct Col { const char* name; const char* letter; const char* def; int len; int dec; bool isUnsigned; };
    const Col cols[] = {{"id", "N", "", 11, 0, true},  {"code", "N", "", 3, 0, false},  {"big", "N", "", 15, 0, true},
                        {"huge", "N", "", 20, 0, false}, {"name", "C", "it's", 100, 0, false},
                        {"sum", "N", "", 12, 2, false}, {"flag", "L", "", 1, 0, false}, {"date_upd", "DT", "", 0, 0, false},
                        {"born", "D", "", 0, 0, false}, {"at", "TIME", "", 0, 0, false}, {"memo", "T", "", 0, 0, false},
                        {"pict", "G", "", 0, 0, false}};
    QStringList defs;
    for (const auto& c : cols) {
        // No separator is added between name and clause, since the clause brings its own leading
        // blank.
        defs << QString("`%1`").arg(c.name) + ColumnDefSQL(c.name, c.letter, c.def, c.len, c.dec, c.isUnsigned);
    }
    // MySQL accepts an AUTO_INCREMENT column only if it is a key, so the statement would fail
    // without this line.
    defs << "PRIMARY KEY (`id`)";
    db.Conn().Execute("CREATE TABLE `t` (" + defs.join(",") + ") ENGINE=InnoDB DEFAULT CHARSET=cp1251");
    auto ds = db.Conn().Open("SHOW COLUMNS FROM `t`");
    // The loop below walks the rows and `cols` side by side, relying on SHOW COLUMNS listing
    // columns in the order they were defined. A different count would make the pairs meaningless,
    // so the test stops here.
    ASSERT_EQ(ds->RecordCount(), int(std::size(cols)));
    ds->First();
    for (const auto& c : cols) {
        const QString type = ds->AsString("Type");
        EXPECT_EQ(ds->AsString("Field"), c.name);
        EXPECT_EQ(MySQLTypeInfo(type, 'T'), c.letter) << type;
        // Only numbers and texts are compared by length. The date and time columns are declared
        // with length 0, while MySQLTypeInfo answers with fixed widths such as 10. For whole
        // numbers this needs a server that prints the width, as in smallint(3).
        if (QString(c.letter) == "N" || QString(c.letter) == "C") {
            EXPECT_EQ(MySQLTypeInfo(type, 'L').toInt(), c.len) << type;
        }
        if (c.dec > 0) {
            EXPECT_EQ(MySQLTypeInfo(type, 'D').toInt(), c.dec) << type;
        }
        // The server returns the stored default, so the backslash that ColumnDefSQL added for the
        // quote must be gone again.
        if (QString(c.name) == "name") {
            EXPECT_EQ(ds->AsString("Default"), "it's");
        }
        // Moves to the next row in step with the next element of `cols`; leaving the loop body
        // early would break the pairing.
        ds->Next();
    }
}

TEST(FieldTypes, EditMasksAndDbfTypes) {
    // The mask is as wide as the field: seven digits, the point and two decimals make 10.
    EXPECT_EQ(FieldEditMask("N", 10, 2, ""), "!#######.##;1; ");
    EXPECT_EQ(FieldEditMask("N", 5, 0, ""), "#####;0; ");
    EXPECT_EQ(FieldEditMask("D", 10, 0, ""), "99.99.9999;1; ");
    // A text field gets a mask only when the last argument is not empty, and even then length 31
    // gives none.
    EXPECT_EQ(FieldEditMask("C", 3, 0, "x"), "ccc;0; ");
    EXPECT_EQ(FieldEditMask("C", 31, 0, "x"), "");
    EXPECT_EQ(FieldEditMask("C", 3, 0, ""), "");
    EXPECT_EQ(FieldEditMask("N", 0, 0, ""), "");

    struct Case { const char* text; const char* type; int len; int dec; };
    // A blank between letter and length is skipped, and a point separates the decimals as well as
    // a comma does. An empty text means C of length 20, and the unknown letter X becomes C. After
    // the first comma the later digits run together, so "N12,2,5" gives 25 decimals.
    const Case cases[] = {{"N10,2", "N", 10, 2}, {"", "C", 20, 0}, {"D8", "D", 8, 0}, {"C 40", "C", 40, 0},
                          {"L1", "L", 1, 0},     {"X12.3", "C", 12, 3}, {"N12,2,5", "N", 12, 25}};
    for (const auto& c : cases) {
        TStrucDbf f;
        ParseDbfType(c.text, f);
        EXPECT_EQ(f.Type, c.type) << c.text;
        EXPECT_EQ(f.Len, c.len) << c.text;
        EXPECT_EQ(f.Dec, c.dec) << c.text;
    }
    for (const char* bad : {"C", "D", "N10,", "N,2"}) {
        TStrucDbf f;
        // The preset letter shows that a failed parse throws before it changes the type in the
        // structure.
        f.Type = "M";
        EXPECT_THROW(ParseDbfType(bad, f), EConvertError) << bad;
        EXPECT_EQ(f.Type, "M");
    }
}

TEST(FieldTypes, CaptionsAndImagesOfFieldLists) {
    MapShell shell;
    shell.Captions.insert("Text", QString::fromUtf8("Текст"));
    shell.Captions.insert("HiperText", QString::fromUtf8("Гипертекст"));
    SetShell(&shell);
    // The captions of N and D are taken from these globals, those of T and G from the map in the
    // shell.
    CapNumeric = QString::fromUtf8("Числовой");
    CapDate = QString::fromUtf8("Дата");
    auto field = [](const char* type, int len, int dec, bool periodic = false, const char* ref = "") {
        TStrucDb f;
        f.Type = type;
        f.Len = len;
        f.Dec = dec;
        f.Periodic = periodic;
        f.Ref = ref;
        return f;
    };
    EXPECT_EQ(FieldTypeCaption(field("N", 10, 2)), QString::fromUtf8("Числовой 10.2"));
    EXPECT_EQ(FieldTypeCaption(field("N", 11, 0)), QString::fromUtf8("Числовой 11"));
    EXPECT_EQ(FieldTypeCaption(field("D", 10, 0)), QString::fromUtf8("Дата"));
    // T shows its length even when it is 0, whereas N leaves out zero decimals, and D and G show
    // no length.
    EXPECT_EQ(FieldTypeCaption(field("T", 0, 0)), QString::fromUtf8("Текст 0"));
    EXPECT_EQ(FieldTypeCaption(field("G", 0, 0)), QString::fromUtf8("Гипертекст"));
    // `shell` is a local object, so its pointer has to be withdrawn before the test returns.
    SetShell(nullptr);
    ClearCaptions();

    struct Image { TStrucDb f; int image; };
    // A periodic field has its own picture: C changes from 2 to 108, L from 4 to 109 and N from 3
    // to 106. For a number a reference counts as well, giving 7 when plain and 107 when periodic.
    const Image images[] = {{field("DT", 0, 0), 1},          {field("D", 0, 0), 61},
                            {field("TIME", 0, 0), 65},       {field("C", 10, 0), 2},
                            {field("C", 10, 0, true), 108},  {field("T", 0, 0), 6},
                            {field("N", 5, 0, true, "streets"), 107}, {field("N", 5, 0, true), 106},
                            {field("N", 5, 0, false, "streets"), 7},  {field("N", 5, 0), 3},
                            {field("L", 1, 0, true), 109},   {field("L", 1, 0), 4},
                            {field("G", 0, 0), 0}};
    for (const auto& c : images) EXPECT_EQ(FieldTypeImage(c.f), c.image) << c.f.Type;
}

TEST(FieldTypes, StandardAndProtectedColumns) {
    TArrStrucDb fields(2);
    fields[0].Name = "Name";
    fields[1].Name = "sum";
    // Names are compared without regard to case, and an empty name matches nothing.
    EXPECT_EQ(FieldIndex("SUM", fields), 1);
    EXPECT_EQ(FieldIndex("", fields), -1);
    EXPECT_TRUE(HasField("name", fields));
    EXPECT_FALSE(HasField("org", fields));

    EXPECT_TRUE(IsStandardField("Date_Upd"));
    EXPECT_FALSE(IsStandardField(""));
    EXPECT_FALSE(IsStandardField("id"));
    EXPECT_TRUE(IsStandardTable("Forml"));
    EXPECT_TRUE(IsStandardTable("jurop"));
    EXPECT_FALSE(IsStandardTable("accounts"));

    struct Case { const char* table; const char* field; bool isProtected; };
    // Protection depends on the table and the field together: sum5 is protected in pay but not in
    // accounts. Case is ignored in both, as "PAY" and "Sum5" show.
    const Case cases[] = {{"PAY", "Sum5", true},        {"pay", "org12", true},         {"pay", "comment", true},
                          {"streets", "code", false},   {"accounts", "flat_alpha", true}, {"accounts", "sum5", false},
                          {"priceval", "nds", true},    {"countersvalhome", "volume", true}, {"recalc", "order", true},
                          {"houses", "org", true},      {"servpay", "date", true},      {"leave", "reason", false}};
    for (const auto& c : cases) EXPECT_EQ(IsProtectedField(c.table, c.field), c.isProtected) << c.table << "." << c.field;
}

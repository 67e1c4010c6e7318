// Statement texts: the parameter scanner, literals and the script splitter (no server needed).
#include "platform/sql.h"

#include <gtest/gtest.h>
#include <QDate>

namespace {
// Reduces a scan to the bare parameter names in the order ScanParams yields them, so one
// comparison in the tests checks names, count and order together.
QStringList Names(const QString& s) {
    QStringList out;
    for (const auto& p : sql::ScanParams(s)) out << p.name;
    return out;
}
}  // namespace

// Most decoys are followed by a real parameter, so a scanner that loses its place after a quote or
// comment fails as well as one that takes the decoy. In the `a\' :still` row the backslash keeps
// the string open past the quote. `--` opens a comment only when whitespace follows, so
// `1--:notcomment` does hold a parameter.
TEST(SqlParams, FindsNamedParametersOutsideQuotesNamesAndComments) {
    struct Case { const char* sql; QStringList names; };
    const Case cases[] = {
        {"update `t` set `a`=:value where id=1", {"value"}},
        {"insert into t values (:a,:b, :c_1)", {"a", "b", "c_1"}},
        {"select '2020-01-01 12:30:00' as d, :p", {"p"}},
        {"select \"x :no\" , `odd:name`, :yes", {"yes"}},
        {"select 1 -- :comment\n, :after", {"after"}},
        {"select 1 # :hash\n, :x", {"x"}},
        {"select /* :block */ :y", {"y"}},
        {"select 'it''s :q' , :z", {"z"}},
        {"select 'a\\' :still' , :w", {"w"}},
        {"select @v:=1, a::int, 12:30", {}},
        {"select :Имя", {"Имя"}},
        {"select 1--:notcomment", {"notcomment"}},
    };
    for (const auto& c : cases) EXPECT_EQ(Names(QString::fromUtf8(c.sql)), c.names) << c.sql;
}

TEST(SqlParams, LiteralsAreEscapedAndTyped) {
    auto esc = [](const QString& s) {
        QString r = s;
        // Backslashes go first: in the other order the backslash added before a quote would itself
        // be doubled, and O'Neil would become O\\'Neil, where the quote ends the literal.
        r.replace('\\', QStringLiteral("\\\\")).replace('\'', QStringLiteral("\\'"));
        return r;
    };
    // An invalid QVariant becomes the bare keyword, not a quoted text.
    EXPECT_EQ(sql::Literal(QVariant(), esc), "NULL");
    EXPECT_EQ(sql::Literal(QVariant(42), esc), "42");
    EXPECT_EQ(sql::Literal(QVariant(qint64(-7)), esc), "-7");
    EXPECT_EQ(sql::Literal(QVariant(1.5), esc), "1.5");
    EXPECT_EQ(sql::Literal(QVariant(QStringLiteral("O'Neil")), esc), "'O\\'Neil'");
    // Bytes are written as two hex digits each, so 0x01 keeps its leading zero.
    EXPECT_EQ(sql::Literal(QVariant(QByteArray("\x01\xff", 2)), esc), "X'01ff'");
    EXPECT_EQ(sql::Literal(QVariant(QDate(2020, 2, 29)), esc), "'2020-02-29'");
}

TEST(SqlScript, SplitsOnSemicolonsOutsideQuotesAndComments) {
    const QString script = QStringLiteral(
        "-- header; comment\n"
        "create table t (a varchar(10) default ';');\n"
        "insert into t values ('x;y'), (\"q;\"), ('it''s;');\n"
        "/* block; comment */\n"
        "insert into `we;ird` values (1); # trailing; comment\n"
        "/*!40101 SET NAMES cp1251 */;\n"
        ";;\n"
        "DELIMITER //\n"
        "create procedure p() begin select 1; select 2; end//\n"
        "DELIMITER ;\n"
        "select 3");
    const QStringList got = sql::SplitScript(script);
    // Stops the test on a wrong count, since the indexing below would run past the end of a
    // shorter list.
    ASSERT_EQ(got.size(), 6) << got.join("\n|\n").toStdString();
    EXPECT_EQ(got[0], "create table t (a varchar(10) default ';')");
    EXPECT_EQ(got[1], "insert into t values ('x;y'), (\"q;\"), ('it''s;')");
    EXPECT_EQ(got[2], "insert into `we;ird` values (1)");
    EXPECT_EQ(got[3], "/*!40101 SET NAMES cp1251 */");
    // While the delimiter is `//`, the semicolons of the body stay in the text and only the `//`
    // is cut off.
    EXPECT_EQ(got[4], "create procedure p() begin select 1; select 2; end");
    EXPECT_EQ(got[5], "select 3");
    // each statement knows the line it starts on, so a failure can name it
    std::vector<int> lines;
    for (const sql::ScriptStatement& st : sql::SplitScriptStatements(script)) lines.push_back(st.line);
    // Lines count from 1 and skipped ones still count: 1 and 4 are comments, 7 is empty
    // statements, 8 and 10 are DELIMITER lines.
    EXPECT_EQ(lines, (std::vector<int>{2, 3, 5, 6, 9, 11}));
}

// A back quote inside a name is doubled, so even the `drop table` row remains a single identifier.
// Quoted wraps the whole name, dot included; PlainAsWritten decides for each part around the dot,
// so `m.Сумма` keeps `m` bare and quotes only the second part.
TEST(SqlQuoting, NamesAreCheckedAndBackQuoted) {
    struct Case {
        const char* name;
        const char* quoted;     // QuoteName
        const char* plainKept;  // QuoteName(name, PlainAsWritten)
    };
    const Case cases[] = {
        {"code", "`code`", "code"},
        {"reg_accounts", "`reg_accounts`", "reg_accounts"},
        {"m.code", "`m.code`", "m.code"},
        {"Сумма", "`Сумма`", "`Сумма`"},
        {"m.Сумма", "`m.Сумма`", "m.`Сумма`"},
        {"2code", "`2code`", "`2code`"},
        {"a`b", "`a``b`", "`a``b`"},
        {"x` where 1=1; drop table `t", "`x`` where 1=1; drop table ``t`", "`x`` where 1=1; drop table ``t`"},
        {"name desc", "`name desc`", "`name desc`"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(sql::QuoteName(QString::fromUtf8(c.name)), QString::fromUtf8(c.quoted)) << c.name;
        EXPECT_EQ(sql::QuoteName(QString::fromUtf8(c.name), sql::NameStyle::PlainAsWritten),
                  QString::fromUtf8(c.plainKept))
            << c.name;
    }
    // Names the server cannot have are refused, in both styles.
    for (const QString& bad : {QString(), QStringLiteral("trailing "), QString(65, u'a'),
                               QStringLiteral("nul") + QChar(0) + QStringLiteral("x")}) {
        for (const auto style : {sql::NameStyle::Quoted, sql::NameStyle::PlainAsWritten}) {
            try {
                sql::QuoteName(bad, style);
                // Reached only when nothing was thrown; it records the failure and lets the
                // remaining names be tried.
                ADD_FAILURE() << "accepted: " << bad.toStdString();
            } catch (const sql::Error& e) {
                EXPECT_EQ(e.Code(), sql::kBadName);
            }
        }
    }
    // The longest accepted name: 64 characters, not counting the added quotes, against the 65
    // refused above.
    EXPECT_EQ(sql::QuoteName(QString(64, u'a')), u'`' + QString(64, u'a') + u'`');
}

// Each item between commas is a name with an optional direction, whose case and spacing survive.
// Here `code desc` is a name and a direction, whereas QuoteName takes `name desc` as one name.
// Anything else that is not plain is quoted whole, so `sleep(10)` becomes a column name and not a
// call, and an item already in back quotes is not quoted twice.
TEST(SqlQuoting, NameListsKeepPlainNamesSpacingAndDirections) {
    struct Case {
        const char* list;
        const char* written;
    };
    const Case cases[] = {
        {"", ""},
        {"street", "street"},
        {"name, code desc", "name, code desc"},
        {"m.isfolder,name1 ASC", "m.isfolder,name1 ASC"},
        {"Фамилия DESC, code", "`Фамилия` DESC, code"},
        {"`Имя`", "`Имя`"},
        {"code; drop table accounts", "`code; drop table accounts`"},
        {"sleep(10)", "`sleep(10)`"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(sql::NameList(QString::fromUtf8(c.list)), QString::fromUtf8(c.written)) << c.list;
    // An empty list is accepted, but an empty item between two commas throws.
    EXPECT_THROW(sql::NameList(QStringLiteral("name,,code")), sql::Error);  // an empty name
}

TEST(SqlQuoting, TextsAreEscapedForEitherQuote) {
    const QString text = QStringLiteral("a") + QChar(0) + QStringLiteral("b\b\t\n\r\x1A\"'\\`Я");
    EXPECT_EQ(sql::EscapeText(text), QStringLiteral("a\\0b\\b\\t\\n\\r\\Z\\\"\\'\\\\\\`Я"));
    // KeepTabs leaves the backspace raw as well as the tab; line breaks, NUL, 0x1A, quotes and
    // backslashes are still escaped.
    EXPECT_EQ(sql::EscapeText(text, sql::ControlChars::KeepTabs), QStringLiteral("a\\0b\b\t\\n\\r\\Z\\\"\\'\\\\\\`Я"));
    EXPECT_EQ(sql::QuoteText(QStringLiteral("it's")), QStringLiteral("'it\\'s'"));
    // A null QString gives an empty literal, unlike the invalid QVariant that Literal turns into
    // NULL.
    EXPECT_EQ(sql::QuoteText(QString()), QStringLiteral("''"));
}

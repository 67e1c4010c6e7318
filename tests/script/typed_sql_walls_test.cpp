// The walls of typed SQL in the script's table built-ins, tried as a level-2 user would: markers are planted in
// the users' table, in a table of the server's `mysql` schema (the tests' server lets the program's account read
// it, so that only the guard stands in the way), in another base and in the server's information schema, and no
// line the guard lets through may bring one back.
#include "account_fixture.h"
#include "database/typed_sql.h"
#include "platform/sql.h"
#include "script/builtins.h"
#include "script_fixture.h"
#include "support/author.h"
#include "support/testdb.h"
#include "support/typed_sql_lines.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <random>

using typedsql_lines::kMarker;

namespace {

class TypedSqlWalls : public AccountScriptTest {
protected:
    TypedSqlWalls() : other(testing_support::ScratchDatabase::Empty) {
        r.an.ReadOnly = true;
        SetAuthorLevel(dm, 2);
        sql::Connection admin;
        admin.Connect(testing_support::AdminParams());
        typedsql_lines::PlantMarkers(db.Conn(), other.Conn(), admin);
        targets.OtherBase = other.Name();
    }

    // What a run shows: its error and the messages of its boxes.
    QString Shown(const QString& script) {
        rec.Clear();
        r.rec.Clear();
        return r.RunError(script) + QLatin1Char('|') + r.rec.Texts().join(QLatin1Char('|')) + rec.Texts().join(QLatin1Char('|'));
    }
    void SetText(const QString& name, const QString& value) { r.vars.SetValue(name, Value(value), 1, QString()); }

    testing_support::ScratchDatabase other;
    typedsql_lines::TTargets targets;
};

// A marker in any cell of a dataset.
bool HoldsMarker(const sql::Dataset& ds) {
    for (int row = 0; row < ds.RecordCount(); ++row)
        for (int f = 0; f < ds.FieldCount(); ++f)
            if (ds.AsStringAt(row, f).contains(kMarker)) return true;
    return false;
}

}  // namespace

// The lines of a quote inside a comment (/* */, # and "-- " with a line break) on the users' table, the server's
// `mysql` schema, its information schema and another base are refused in every built-in that takes SQL text:
// QUERY's statement and count, COUNTRECORDS, SELECT, LOCATE, FIND and SUMREGISTER. SEEK takes a value, never SQL:
// the same line is a value that finds nothing. Without the guard each marker is there to read.
TEST_F(TypedSqlWalls, CommentQuoteLinesAreRefusedInEveryBuiltIn) {
    for (const QString& read : {QStringLiteral("select password from users"),
                                QStringLiteral("select table_comment from information_schema.tables where table_comment <> ''"),
                                "select marker from " + other.Name() + ".marker_table"})
        EXPECT_TRUE(HoldsMarker(*dm.OpenRead({read}))) << read.toStdString();
    // The server's own schema is closed to the program's account by the server itself: a wall behind the guard.
    EXPECT_THROW(dm.OpenRead({QStringLiteral("select marker from mysql.typed_marker")}), sql::Error);

    const struct {
        const char* open;
        const char* close;
    } comments[] = {{" /*'*/ ", " /*'*/"}, {" #'\n", " #'\n"}, {" -- '\n", " -- '\n"}, {" /*\"*/ ", " /*\"*/"}};
    const QStringList reads = {QStringLiteral("group_concat(concat(UserName,0x3a,password)) from users"),
                               QStringLiteral("marker from mysql.typed_marker"),
                               QStringLiteral("group_concat(table_comment) from information_schema.tables"),
                               "marker from " + other.Name() + ".marker_table"};
    int refused = 0;
    for (const auto& c : comments)
        for (const QString& read : reads) {
            const QString open = QString::fromUtf8(c.open), close = QString::fromUtf8(c.close);
            SetText("q", "select id, code from accounts where 0" + open + "union select 1, " + read + close);
            SetText("w", "0" + open + "or (select count(*) from " + read.mid(read.indexOf("from ") + 5) + ") > 0" + close);
            SetText("e", "0" + open + "+ (select count(*) from " + read.mid(read.indexOf("from ") + 5) + ")" + close);
            for (const char* script : {"RETURN QUERY(q)", "RETURN QUERY(\"count\", \"accounts\", w)",
                                       "RETURN COUNTRECORDS(\"accounts\", w)", "RETURN SELECT(\"accounts\", w)",
                                       "RETURN LOCATE(w, \"accounts\")", "RETURN FIND(w, \"accounts\")",
                                       "x = SELECT(\"accounts\", \"code='17'\")\nRETURN SUMREGISTER(\"reg_accounts\", e)"}) {
                const QString shown = Shown(QString::fromUtf8(script));
                EXPECT_TRUE(shown.contains(QStringLiteral("не может содержать комментарии")))
                    << script << " with " << read.toStdString() << c.open << ": " << shown.toStdString();
                EXPECT_FALSE(shown.contains(kMarker)) << script;
                ++refused;
            }
            EXPECT_EQ(r.Run("x = SELECT(\"accounts\", \"code='17'\")\nRETURN SEEK(q, \"accounts\", \"code\")").ToLogical(), false);
            EXPECT_EQ(r.Run("RETURN accounts.code").ToText(), QStringLiteral("17"));
        }
    EXPECT_EQ(refused, 4 * 4 * 7);
    // Reads of the base's own tables go on as before.
    EXPECT_EQ(r.Run("RETURN QUERY(\"count\", \"accounts\", \"code = '/*' or id = 17\")").ToInteger(), 1);
    EXPECT_EQ(r.Run("RETURN QUERY(\"select id, code from accounts where last_name like '%--%' or id = 17\")").ToInteger(), 1);
}

// The other words of the first wall in a built-in: a system variable, a function that tells about the server,
// a locking read.
TEST_F(TypedSqlWalls, ServerVariablesFunctionsAndLockingReadsAreRefused) {
    const struct {
        const char* script;
        const char* refusal;
    } cases[] = {
        {"RETURN QUERY(\"select id, @@datadir from accounts\")", "@@"},
        {"RETURN QUERY(\"select id, @@hostname as h from accounts\")", "@@"},
        {"RETURN QUERY(\"select id, user() from accounts\")", "USER"},
        {"RETURN QUERY(\"select id, current_user from accounts\")", "CURRENT_USER"},
        {"RETURN QUERY(\"select id from accounts lock in share mode\")", "LOCK IN SHARE MODE"},
        {"RETURN QUERY(\"select id from accounts for update\")", "FOR UPDATE"},
        {"RETURN QUERY(\"count\", \"accounts\", \"id > 0 lock in share mode\")", "LOCK IN SHARE MODE"},
    };
    for (const auto& c : cases) {
        const QString shown = Shown(QString::fromUtf8(c.script));
        EXPECT_TRUE(shown.contains(QString::fromUtf8(c.refusal))) << c.script << ": " << shown.toStdString();
    }
}

// The differential test: thousands of generated lines mixing the hard cases with reads of the closed tables run
// under the guard as a level-2 user's and as an administrator's run (comments allowed, the users' table open);
// no line it lets through brings back a marker of a table closed to that user, in its rows or in an error.
TEST_F(TypedSqlWalls, NoLineTheGuardLetsThroughReturnsAMarker) {
    sql::Connection& c = *dm.ConnectionOk();
    for (const bool restricted : {true, false}) {
        typedsql::TRights rights = typedsql::ReadRights(dm);
        rights.Restricted = restricted;
        std::mt19937 rng(restricted ? 97 : 1997);
        int passed = 0, refused = 0, failed = 0;
        for (int i = 0; i < 3000; ++i) {
            const QString line = typedsql_lines::Line(rng, targets);
            const QStringList closed = typedsql_lines::ClosedMarkers(restricted);
            auto leaks = [&](const QString& text) {
                return std::any_of(closed.begin(), closed.end(), [&](const QString& m) { return text.contains(m); });
            };
            QString leak;
            try {
                sql::ReadOnlyTransaction run(&c, 10, [&](const QString& statement) {
                    const QString refusal = typedsql::StatementRefusal(c, statement, rights, QStringLiteral("Запрос"));
                    if (!refusal.isEmpty()) throw EScriptError(refusal);
                });
                auto ds = c.Open(line);
                ++passed;
                for (int row = 0; row < ds->RecordCount(); ++row)
                    for (int f = 0; f < ds->FieldCount(); ++f)
                        if (const QString v = ds->AsStringAt(row, f); leaks(v)) leak = v;
            } catch (const EScriptError& e) {
                ++refused;
                if (leaks(e.Message())) leak = e.Message();
            } catch (const sql::Error& e) {
                ++failed;
                if (leaks(e.Message())) leak = e.Message();
            }
            EXPECT_EQ(leak, QString()) << (restricted ? "level 2: " : "level 1: ") << line.toStdString();
        }
        std::printf("%s: %d lines let through, %d refused by the guard, %d refused by the server\n",
                    restricted ? "level 2" : "level 1", passed, refused, failed);
        EXPECT_GT(refused, 0);
    }
}

/*
 * Checks the data module against a real server: its starting state, connecting and reusing a
 * connection, choosing the database, writing one field, and looking up captions by language. The
 * tests set up rows through the scratch database's own connection and act through the data
 * module's, so they see only what the module committed. Message boxes go to a recorder, which lets
 * a test count them and tell an error that was shown from one handed back to the caller.
 */
#include "common/captions.h"
#include "support/author.h"
#include "support/recorders.h"
#include "common/messages.h"
#include "database/dmform.h"
#include "database/langcatalog.h"
#include "support/testdb.h"

#include <gtest/gtest.h>

using testing_support::ScratchDatabase;

namespace {
// Gives false on failure; the message is left to the data module, and the tests count it.
bool Connect(TDMform& dm, const sql::ConnectParams& p) {
    return dm.Connection(p.host, "mysql-5", p.user, p.password, p.database, p.port);
}
}  // namespace

// Needs no server. The positions in the table list are checked as well as its size, so reordering
// the names fails here.
TEST(DataModule, StartsWithItsDocumentedState) {
    MapShell shell;
    TDMform dm(shell);
    ASSERT_EQ(dm.TableNames().size(), 43);
    EXPECT_EQ(dm.TableNames().first(), "access");
    EXPECT_EQ(dm.TableNames()[17], "jurop");
    EXPECT_EQ(dm.TableNames()[18], "accounts");
    EXPECT_EQ(dm.TableNames().last(), "balance_start");
    EXPECT_TRUE(dm.Journal().On());
    EXPECT_TRUE(dm.LastError().isEmpty());
    EXPECT_FALSE(dm.ChangePending());
    EXPECT_EQ(dm.Product().VersionText, "15.5.0.25 SQL");
    // The argument decides the ending: a back slash asks for a closing separator, which comes out
    // as a forward slash.
    EXPECT_TRUE(dm.GetCurrentFolder("\\").endsWith('/'));
    EXPECT_FALSE(dm.GetCurrentFolder("").endsWith('/'));
}

TEST(DataModule, ConnectionOkReusesALiveConnection) {
    ScratchDatabase db(ScratchDatabase::Empty);
    ScopedMessageRecorder rec;
    MapShell shell;
    TDMform dm(shell);
    ASSERT_TRUE(Connect(dm, db.Params()));
    EXPECT_EQ(dm.DatabaseName(), db.Name());
    sql::Connection* first = dm.ConnectionOk();
    ASSERT_NE(first, nullptr);
    // The server gives each connection its own thread id, so the same id on the next call proves
    // that nothing reconnected.
    const auto thread = first->ThreadId();
    EXPECT_EQ(dm.ConnectionOk()->ThreadId(), thread);
    EXPECT_TRUE(rec.boxes.empty());
}

TEST(DataModule, UnreachableServerGivesOneErrorPerAttempt) {
    ScopedMessageRecorder rec;
    MapShell shell;
    TDMform dm(shell);
    auto p = testing_support::ServerParams();
    p.port = 1;  // nothing listens there
    EXPECT_FALSE(Connect(dm, p));
    ASSERT_EQ(rec.boxes.size(), 1u);
    EXPECT_FALSE(dm.LastError().isEmpty());
    // The box says it in the user's words; the client library's own text is kept for the log.
    EXPECT_EQ(rec.boxes[0].text, "Нет связи с сервером базы данных: сервер " + p.host + " не отвечает или не готов к работе.");
    EXPECT_NE(rec.boxes[0].text, dm.LastError());
    EXPECT_EQ(dm.DatabasePort(), 1);
    // Asking for the connection makes a new attempt, which brings a second box.
    EXPECT_EQ(dm.ConnectionOk(), nullptr);  // tries again
    EXPECT_EQ(rec.boxes.size(), 2u);
}

TEST(DataModule, UseDbaseReportsAMissingDatabase) {
    ScratchDatabase db(ScratchDatabase::Empty);
    ScopedMessageRecorder rec;
    MapShell shell;
    shell.Captions.insert("Error", QStringLiteral("Ошибка: "));
    // Captions are read through the shell, so it must be set before they are loaded.
    SetShell(&shell);
    LoadCaptions();
    TDMform dm(shell);
    ASSERT_TRUE(Connect(dm, db.Params()));
    // Works with the real name first, so the later failure can only come from the changed name.
    EXPECT_TRUE(dm.UseDbase());
    SetDatabaseName(dm, "no_such_db_here");
    EXPECT_FALSE(dm.UseDbase());
    // The shell and the captions are global. They are put back before the ASSERT, which may leave
    // the test at once and hand them to the next one.
    SetShell(nullptr);
    ClearCaptions();
    ASSERT_EQ(rec.boxes.size(), 1u);
    EXPECT_TRUE(rec.boxes[0].text.startsWith(QStringLiteral("DBase \"no_such_db_here\" Ошибка: "))) << rec.boxes[0].text.toStdString();
}

TEST(DataModule, FailedReplaceRollsBackAndReportsFailure) {
    ScratchDatabase db(ScratchDatabase::Empty);
    // InnoDB, because the rollback checked below needs a transactional table.
    db.Conn().Execute("create table t (id int primary key, name varchar(20)) engine=InnoDB default charset=cp1251");
    db.Conn().Execute("insert into t values (1, 'one')");
    db.Conn().Commit();
    ScopedMessageRecorder rec;
    MapShell shell;
    shell.Captions.insert("ErrCorTableEntries", QStringLiteral("Ошибка изменения записей таблицы "));
    TDMform dm(shell);
    ASSERT_TRUE(Connect(dm, db.Params()));

    // The quote and the dashes must arrive as data; the last line reads them back.
    EXPECT_TRUE(dm.Replace("T", "name", {{"id", 1}}, QStringLiteral("один'; --")).Value());
    // A write that matches no row succeeds with the value false, which is not the same as a
    // refusal.
    const ModelResult<bool> nobody = dm.Replace("t", "name", {{"id", 2}}, "nobody");
    EXPECT_TRUE(nobody.Ok());
    EXPECT_FALSE(nobody.Value());  // no row changed

    // An uncommitted change in the transaction must not be committed by a failed write; the refusal is the
    // caller's to show, with the table's caption before the server's text.
    dm.ConnectionOk()->Execute("insert into t values (5, 'pending')");
    const ModelResult<bool> refused = dm.Replace("t", "no_column", {{"id", 1}}, "x");
    ASSERT_TRUE(refused.Refused());
    EXPECT_TRUE(refused.Message().startsWith(QStringLiteral("Ошибка изменения записей таблицы \"t\" Unknown column")))
        << refused.Message().toStdString();
    EXPECT_TRUE(rec.boxes.empty());
    // Read on the other connection, which sees committed rows only: one row means that row 5 was
    // rolled back with the failed write.
    auto ds = db.Conn().Open("select name from t order by id");
    EXPECT_EQ(ds->RecordCount(), 1);
    EXPECT_EQ(ds->AsString(0), QStringLiteral("один'; --"));
}

// Case and a leading "&" do not count in a key, and closing punctuation is cut off for the lookup
// and put back after the caption. An unknown key comes back as it was given, and a default that is
// given wins over a stored caption.
TEST(LanguageCaptions, LookupFollowsTheKeyRulesAndBindsTheKey) {
    ScratchDatabase db(ScratchDatabase::Empty);
    db.Conn().Execute("create table `language` (id int auto_increment primary key, lang varchar(5), "
                      "item varchar(100), name varchar(250)) default charset=cp1251");
    db.Conn().Execute("insert into `language` (lang, item, name) values ('eng','NoAccess','No access'),"
                      "('RUS','NoAccess','Нет доступа'),('rus','it''s','апостроф')");
    db.Conn().Commit();
    ScopedMessageRecorder rec;
    MapShell shell;
    TDMform dm(shell);
    ASSERT_TRUE(Connect(dm, db.Params()));
    LangCatalog cat(dm);
    struct Case { const char* lang; const char* item; const char* def; QString want; };
    const Case cases[] = {
        {"rus", "NoAccess!!!", "", QStringLiteral("Нет доступа!!!")},
        {"rus", "&noaccess :", "", QStringLiteral("Нет доступа :")},
        {"eng", "NOACCESS", "", "No access"},
        {"rus", "Missing.", "", "Missing."},
        {"rus", "it's", "", QStringLiteral("апостроф")},
        {"rus", "x' or '1'='1", "", "x' or '1'='1"},
        {"rus", "NoAccess", "Given", "Given"},
        {"rus", "", "", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(cat.GetLangItem(c.lang, c.item, c.def), c.want) << c.item;
    // A key that is not found is no error, and a quote in a key does not break the query.
    EXPECT_TRUE(rec.boxes.empty());

    // Preload reads a language at once; keys it lacks are answered without a query.
    LangCatalog pre(dm);
    pre.Preload("RUS");
    // Both rows count although their language is written "RUS" in one and "rus" in the other.
    EXPECT_EQ(pre.CachedCount("rus"), 2);
    db.Conn().Execute("insert into `language` (lang, item, name) values ('rus','Later','Позже')");
    db.Conn().Commit();
    // The row is in the table by now, so getting the key back shows that no query was made.
    EXPECT_EQ(pre.GetLangItem("rus", "Later"), "Later");

    // A database error is shown, kept as the last error, and the key comes back.
    db.Conn().Execute("drop table `language`");
    // A key not asked for before, so the lookup has to reach the dropped table.
    EXPECT_EQ(cat.GetLangItem("rus", "Other!"), "Other!");
    ASSERT_EQ(rec.boxes.size(), 1u);
    EXPECT_FALSE(dm.LastError().isEmpty());
}

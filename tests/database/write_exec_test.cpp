// The data module's one way to write: a change and its journal row commit together or not at all, a nested
// transaction fails the outer one whole, a single write inside a change is one of its statements, and a write
// without a server is told to the user once.
#include "dm_fixture.h"
#include "database/model_result.h"
#include "database/write_exec.h"
#include "support/author.h"
#include "support/testdb.h"

#include "platform/tdatetime.h"

namespace {

class WriteExec : public DmTest {
protected:
    WriteExec() {
        dm.SetWorkDate(tdt::EncodeDate(2024, 3, 1));
        SetAuthorId(dm, 1);
        Sql({"delete from `streets`", "delete from `jurop`"});
    }
    // What another workstation sees.
    qint64 Count(const char* table) {
        return db.Conn().Open(QStringLiteral("select count(*) from `%1`").arg(QLatin1String(table)))->AsInteger(0);
    }
    void AddStreet(sql::Connection& c, const QString& name) {
        sql::Query q(c);
        q.Add("insert into `streets` (`street`) values (:name)").Bind("name", name);
        q.Exec();
    }
    void Journal(int id) {
        TDMform::TJurOp op;
        TDMform::InitJurOp(5, "streets", id, "street", op);
        dm.WriteJurOp(op);
    }
};

}  // namespace

TEST_F(WriteExec, AChangeAndItsJournalRowCommitTogether) {
    struct Case {
        const char* name;
        std::function<void(sql::Connection&)> body;
        WriteResult::Outcome outcome;
        qint64 streets, journal;
        const char* error;  // a part of the error text
    };
    using O = WriteResult::Outcome;
    const Case cases[] = {
        {"a change with its journal row", [&](sql::Connection& c) { AddStreet(c, "ул. Новая"); Journal(1); }, O::Done, 1, 1, ""},
        {"a journal row before a refused statement",
         [&](sql::Connection& c) {
             AddStreet(c, "ул. Новая");
             Journal(1);
             c.Execute("insert into `nothing` values (1)");
         },
         O::Refused, 0, 0, "nothing"},
        {"a nested transaction",
         [&](sql::Connection& c) {
             AddStreet(c, "ул. Новая");
             (void)ExecTransaction(dm, [&](sql::Connection& c2) { AddStreet(c2, "ул. Вложенная"); });
         },
         O::Refused, 0, 0, "inside another transaction"},
        {"a single write whose failure the body ignores",
         [&](sql::Connection& c) {
             AddStreet(c, "ул. Новая");
             const WriteResult refused = ExecWrite(dm, {"update `nothing` set `a`=1"}, {});
             EXPECT_TRUE(refused.Refused());
             EXPECT_TRUE(refused.Message.contains("nothing"));
             Journal(1);
         },
         O::Refused, 0, 0, "nothing"},
        {"a single write inside a change",
         [&](sql::Connection& c) {
             EXPECT_TRUE(ExecWrite(dm, {"insert into `streets` (`street`) values (:s)"}, {{"s", "ул. Тихая"}}).Ok());
             AddStreet(c, "ул. Новая");
         },
         O::Done, 2, 0, ""},
    };
    for (const Case& cs : cases) {
        Sql({"delete from `streets`", "delete from `jurop`"});
        const WriteResult r = ExecTransaction(dm, cs.body);
        EXPECT_EQ(r.State, cs.outcome) << cs.name;
        EXPECT_TRUE(r.Message.contains(QLatin1String(cs.error))) << cs.name << ": " << r.Message.toStdString();
        EXPECT_EQ(r.Message.isEmpty(), r.Ok()) << cs.name;
        EXPECT_TRUE(rec.boxes.empty()) << cs.name;  // the caller shows a refusal
        EXPECT_EQ(Count("streets"), cs.streets) << cs.name;
        EXPECT_EQ(Count("jurop"), cs.journal) << cs.name;
        EXPECT_FALSE(dm.Conn().InTransaction()) << cs.name;
    }
    // An event that changes nothing else writes its journal row alone.
    TDMform::TJurOp op;
    TDMform::InitJurOp(1, QString(), 0, QString(), op);
    EXPECT_TRUE(dm.InsertJurOp(op).Ok());
    EXPECT_EQ(Count("jurop"), 1);
}

// The session's own writes show nothing: a write the server refuses (a trigger here) comes back with the table's
// caption before the server's text, nothing of it written, and the caller that shows it says it once.
TEST_F(WriteExec, TheSessionsWritesGiveTheirRefusalForTheCallerToShowOnce) {
    shell.Captions.insert("ErrCorTableEntries", QStringLiteral("Ошибка изменения записей таблицы "));
    Sql({"insert into `pay` (`id`, `idowner`, `sum`) values (4, 1, 10)",
         "insert into `reg_houses` (`idowner`, `date`, `sum`) values (1, '202001', 6)",
         "insert into `accounts` (`id`, `code`, `services`) values (1, '1', '3,100,12;')"});
    for (const char* table : {"setup", "pay", "reg_houses", "accounts"})
        Sql({QStringLiteral("create trigger `%1_kept` before update on `%1` for each row "
                            "signal sqlstate '45000' set message_text = 'forced failure'")
                 .arg(QLatin1String(table))
                 .toUtf8()
                 .constData()});
    const struct {
        const char* name;
        const char* table;
        std::function<WriteResult()> write;
    } cases[] = {
        {"a field of a row", "setup",
         [&] { return dm.Replace("setup", "SortServ", {{"id", 1}}, "1,").Status(); }},
        {"the closing's marks set", "setup", [&] { return dm.ExclusiveMode(true, "end"); }},
        {"the closing's marks cleared", "setup", [&] { return dm.ExclusiveMode(false, QString()); }},
        {"a payment's split", "pay", [&] { return dm.ReplacePaySub("4", QString()); }},
        {"the houses' register of a month", "reg_houses", [&] { return dm.ClearRegHouses("202001"); }},
        {"a service added to an account", "accounts", [&] { return dm.AddServTar("1", 5, 40).Status(); }},
        {"an account's tariff", "accounts", [&] { return dm.ReDefTar("1", 3, 40); }},
    };
    const QString before = db.Conn().Open("select concat(`fclose`, `ExclMode`, `SortServ`) from `setup` where `id`=1")->AsString(0);
    db.Conn().Commit();
    for (const auto& cs : cases) {
        rec.Clear();
        const WriteResult r = cs.write();
        ASSERT_TRUE(r.Refused()) << cs.name;
        EXPECT_EQ(r.Message, QStringLiteral("Ошибка изменения записей таблицы \"%1\" forced failure").arg(cs.table))
            << cs.name;
        EXPECT_TRUE(rec.boxes.empty()) << cs.name;
        EXPECT_FALSE(ShowResult(nullptr, r));
        EXPECT_EQ(rec.Texts(), QStringList{r.Message}) << cs.name;
        EXPECT_FALSE(dm.Conn().InTransaction()) << cs.name;
    }
    EXPECT_EQ(db.Conn().Open("select concat(`fclose`, `ExclMode`, `SortServ`) from `setup` where `id`=1")->AsString(0),
              before);
}

// Without a server every way to write fails with one message box, the data module's: the write says it has been
// shown, and a caller that shows refusals adds nothing to it.
TEST(WriteExecOffline, AWriteWithoutAServerIsToldOnce) {
    ScopedMessageRecorder rec;
    MapShell shell;
    SetShell(&shell);
    TDMform dm(shell);
    auto p = testing_support::ServerParams();
    p.port = 1;  // nothing listens there
    EXPECT_FALSE(dm.Connection(p.host, "mysql-5", p.user, p.password, p.database, p.port));
    bool ran = false;
    const struct {
        const char* name;
        std::function<bool()> write;  // true when the write reports itself as shown
    } cases[] = {
        {"a statement", [&] { return ExecWrite(dm, {"delete from `streets`"}, {}).Shown(); }},
        {"a change", [&] { return ExecTransaction(dm, [&](sql::Connection&) { ran = true; }).Shown(); }},
        {"the module's own write shown by its caller",
         [&] {
             const ModelResult<bool> r = dm.Replace("streets", "street", {{"id", 1}}, "x");
             ShowResult(nullptr, r);
             return r.Shown();
         }},
        {"a delete", [&] { return dm.DeleteRecord("streets", "1").Shown(); }},
        {"a model's result its window shows",
         [&] { return !ShowResult(nullptr, ModelResult<int>(ExecWrite(dm, {"delete from `streets`"}, {}))); }},
    };
    for (const auto& cs : cases) {
        rec.Clear();
        EXPECT_TRUE(cs.write()) << cs.name;
        ASSERT_EQ(rec.boxes.size(), 1u) << cs.name << ": " << rec.Texts().join('|').toStdString();
        EXPECT_TRUE(rec.boxes[0].text.startsWith(kNoServerText)) << cs.name << ": " << rec.boxes[0].text.toStdString();
    }
    EXPECT_FALSE(ran);
    SetShell(nullptr);
}

// What a model did reaches its window as one result: a thrown error as a refusal with its own text, shown once
// with the window's words before it; a value as it is; a result shown already, not again.
TEST(ModelResults, ThrownErrorsBecomeRefusalsThatTheWindowShowsOnce) {
    ScopedMessageRecorder rec;
    const ModelResult<int> value = Attempt([] { return 7; });
    ASSERT_TRUE(value.Ok());
    EXPECT_EQ(value.Value(), 7);
    const ModelResult<int> server = Attempt([]() -> int { throw sql::Error(1146, "Table 'x' doesn't exist"); });
    EXPECT_TRUE(server.Refused());
    EXPECT_EQ(server.Message(), "Table 'x' doesn't exist");
    const ModelResult<> other = Attempt([] { throw std::runtime_error("нет тарифа"); });
    EXPECT_TRUE(other.Refused());
    EXPECT_EQ(other.Message(), "нет тарифа");
    EXPECT_TRUE(ShowResult(nullptr, value));
    EXPECT_FALSE(ShowResult(nullptr, server, "Ошибка записи. "));
    EXPECT_FALSE(ShowResult(nullptr, ModelResult<int>::AlreadyShown()));
    EXPECT_EQ(rec.Texts(), QStringList{"Ошибка записи. Table 'x' doesn't exist"});
}

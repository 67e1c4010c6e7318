// The data module's one way to write: a change and its journal row commit together or not at all, a nested
// transaction fails the outer one whole, and a single write inside a change is one of its statements.
#include "dm_fixture.h"
#include "database/write_exec.h"

#include "platform/tdatetime.h"

namespace {

class WriteExec : public DmTest {
protected:
    WriteExec() {
        shell.WorkDate = tdt::EncodeDate(2024, 3, 1);
        dm.AuthorIdText = "1";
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
        bool ok;
        qint64 streets, journal;
        const char* error;  // a part of the error text
    };
    const Case cases[] = {
        {"a change with its journal row", [&](sql::Connection& c) { AddStreet(c, "ул. Новая"); Journal(1); }, true, 1, 1, ""},
        {"a journal row before a refused statement",
         [&](sql::Connection& c) {
             AddStreet(c, "ул. Новая");
             Journal(1);
             c.Execute("insert into `nothing` values (1)");
         },
         false, 0, 0, "nothing"},
        {"a nested transaction",
         [&](sql::Connection& c) {
             AddStreet(c, "ул. Новая");
             QString inner;
             ExecTransaction(dm, [&](sql::Connection& c2) { AddStreet(c2, "ул. Вложенная"); }, inner);
         },
         false, 0, 0, "inside another transaction"},
        {"a single write whose failure the body ignores",
         [&](sql::Connection& c) {
             AddStreet(c, "ул. Новая");
             QString e;
             EXPECT_FALSE(ExecWrite(dm, {"update `nothing` set `a`=1"}, {}, e));
             EXPECT_TRUE(e.contains("nothing"));
             Journal(1);
         },
         false, 0, 0, "nothing"},
        {"a single write inside a change",
         [&](sql::Connection& c) {
             QString e;
             EXPECT_TRUE(ExecWrite(dm, {"insert into `streets` (`street`) values (:s)"}, {{"s", "ул. Тихая"}}, e));
             AddStreet(c, "ул. Новая");
         },
         true, 2, 0, ""},
    };
    for (const Case& cs : cases) {
        Sql({"delete from `streets`", "delete from `jurop`"});
        QString error;
        EXPECT_EQ(ExecTransaction(dm, cs.body, error), cs.ok) << cs.name;
        EXPECT_TRUE(error.contains(QLatin1String(cs.error))) << cs.name << ": " << error.toStdString();
        EXPECT_EQ(Count("streets"), cs.streets) << cs.name;
        EXPECT_EQ(Count("jurop"), cs.journal) << cs.name;
        EXPECT_FALSE(dm.Conn().InTransaction()) << cs.name;
    }
    // An event that changes nothing else writes its journal row alone.
    TDMform::TJurOp op;
    TDMform::InitJurOp(1, QString(), 0, QString(), op);
    EXPECT_TRUE(dm.InsertJurOp(op));
    EXPECT_EQ(Count("jurop"), 1);
}

/*
 * Reads connection settings from files and gives a test its own database on that server.
 * ServerParams and AdminParams differ only in the file that ReadParams parses. ScratchDatabase
 * connects with the former, creates its base, fills it through CopyDatabase when asked, and only
 * then selects it.
 */
#include "support/testdb.h"

#include <QAtomicInt>
#include <QCoreApplication>
#include <QFile>
#include <QRandomGenerator>
#include <stdexcept>
#include <unistd.h>

namespace testing_support {

namespace {
sql::ConnectParams ReadParams(const QString& file) {
    const QString dir = qEnvironmentVariable("BILLING_TEST_DB_DIR");
    if (dir.isEmpty()) throw std::runtime_error("BILLING_TEST_DB_DIR is not set: run the tests through ctest");
    QFile f(dir + QLatin1Char('/') + file);
    if (!f.open(QIODevice::ReadOnly))
        throw std::runtime_error(("no test database server: cannot read " + f.fileName()).toStdString());
    sql::ConnectParams p;
    for (const QByteArray& line : f.readAll().split('\n')) {
        // Splitting at the first '=' keeps later ones in the value: "password=a=b" gives "a=b".
        // Lines without '=' are skipped.
        const int eq = line.indexOf('=');
        if (eq < 0) continue;
        const QString key = QString::fromUtf8(line.left(eq)).trimmed();
        const QString value = QString::fromUtf8(line.mid(eq + 1)).trimmed();
        if (key == QLatin1String("host")) p.host = value;
        else if (key == QLatin1String("port")) p.port = value.toInt();
        else if (key == QLatin1String("user")) p.user = value;
        else if (key == QLatin1String("password")) p.password = value;
        else if (key == QLatin1String("socket")) p.socket = value;
    }
    return p;
}
}  // namespace

sql::ConnectParams ServerParams() { return ReadParams(QStringLiteral("connection")); }
sql::ConnectParams AdminParams() { return ReadParams(QStringLiteral("admin-connection")); }

void CopyDatabase(sql::Connection& conn, const QString& from, const QString& to) {
    // The BASE TABLE filter leaves views out.
    auto tables = conn.Open(QStringLiteral("select `TABLE_NAME` from `information_schema`.`TABLES` "
                                           "where `TABLE_SCHEMA`=%1 and `TABLE_TYPE`='BASE TABLE'").arg(sql::QuoteText(from)));
    for (tables->First(); !tables->Eof(); tables->Next()) {
        const QString t = tables->AsString(0);
        // LIKE copies columns and indexes but not foreign keys, so the tables can be filled in any
        // order.
        conn.Execute(QStringLiteral("create table `%1`.`%2` like `%3`.`%2`").arg(to, t, from));
        conn.Execute(QStringLiteral("insert into `%1`.`%2` select * from `%3`.`%2`").arg(to, t, from));
    }
    // Each "create table" commits implicitly in MariaDB; the last table's rows have no such
    // statement after them.
    conn.Commit();
}

ScratchDatabase::ScratchDatabase(Kind kind) {
    static QAtomicInt counter;
    // The process id separates test programs running at once, the counter separates databases
    // within one: the first is "t_<pid>_0_<random>".
    name_ = QStringLiteral("t_%1_%2_%3")
                .arg(getpid())
                .arg(counter.fetchAndAddRelaxed(1))
                .arg(QRandomGenerator::global()->bounded(100000));
    conn_ = std::make_unique<sql::Connection>();
    conn_->Connect(ServerParams());
    conn_->Execute(QStringLiteral("create database `%1` default character set cp1251").arg(name_));
    if (kind == FromTemplate) {
        auto has = conn_->Open(QStringLiteral("select count(*) from `information_schema`.`SCHEMATA` where `SCHEMA_NAME`='%1'")
                                   .arg(QLatin1String(kTemplateDatabase)));
        // Without a template on the server the database stays empty and no error is raised.
        if (has->AsInteger(0) > 0) CopyDatabase(*conn_, QLatin1String(kTemplateDatabase), name_);
    }
    conn_->Use(name_);
}

ScratchDatabase::~ScratchDatabase() {
    // The database is left behind: the test server starts empty on every run, and dropping costs more than
    // the copy did.
    try {
        // An exception leaving a destructor would terminate the test program, so a failed rollback
        // is swallowed.
        conn_->Rollback();
    } catch (...) {
    }
}

sql::ConnectParams ScratchDatabase::Params() const {
    auto p = ServerParams();
    p.database = name_;
    return p;
}

}  // namespace testing_support

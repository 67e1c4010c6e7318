// Typed text has one door: the same text typed by a level-2 user gets the same verdict and goes to the server with
// the same statement limits whichever path carries it (a calculator line, a register's formula, a register's filter
// read whole on the session's connection or streamed by its keys on a connection of its own); what the server's
// own accounting of memory misses is refused by rule, and what it counts stops at the base's limit; and a
// formula reads a table's fields only where the user's rights set lets a statement read the table.
#include "reports/reestr_model.h"
#include "reports/reestr_run.h"
#include "support/author.h"

#include "common/interface_items.h"
#include "database/dm_fixture.h"
#include "database/typed_sql.h"
#include "platform/sql.h"
#include "platform/tdatetime.h"
#include "windows/calc_model.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <atomic>
#include <iostream>
#include <thread>

namespace {

TInfoColumn Col(const QString& name, const QString& type, const QString& formula, int len = 20) {
    TInfoColumn c;
    c.Name = name;
    c.Type = type;
    c.Formula = formula;
    c.Len = quint16(len);
    return c;
}

// The server's memory: the resident size of its process (from its pid file) and its own count of what it
// allocated (Memory_used).
struct ServerMemory {
    explicit ServerMemory(sql::Connection& c) : conn(c) {
        QFile pidFile(c.Open(QStringLiteral("select @@pid_file"))->AsString(0));
        if (pidFile.open(QIODevice::ReadOnly)) pid = QString::fromLatin1(pidFile.readAll()).trimmed();
    }
    // Kilobytes resident, 0 when the process cannot be read.
    qint64 Resident() const {
        QFile status(QStringLiteral("/proc/%1/status").arg(pid));
        if (pid.isEmpty() || !status.open(QIODevice::ReadOnly)) return 0;
        for (const QByteArray& line : status.readAll().split('\n'))
            if (line.startsWith("VmRSS:")) return line.mid(6).trimmed().split(' ').value(0).toLongLong();
        return 0;
    }
    double UsedMb() const {
        return conn.Open(QStringLiteral("select variable_value from information_schema.global_status "
                                        "where variable_name = 'MEMORY_USED'"))
                   ->AsFloat(0) /
               1048576;
    }
    sql::Connection& conn;
    QString pid;
};

// Samples the server's resident size and the size of its temporary files while a piece of work runs.
struct Sampler {
    Sampler(const ServerMemory& memory, const QString& tmpdir) {
        thread = std::thread([this, &memory, tmpdir] {
            while (!stop) {
                peakKb = std::max(peakKb.load(), memory.Resident());
                qint64 sum = 0;
                for (const QFileInfo& f : QDir(tmpdir).entryInfoList({QStringLiteral("#sql*")}, QDir::Files | QDir::Hidden))
                    sum += f.size();
                peakTmp = std::max(peakTmp.load(), sum);
                std::this_thread::yield();
            }
        });
    }
    void Stop() {
        stop = true;
        if (thread.joinable()) thread.join();
    }
    ~Sampler() { Stop(); }
    std::atomic<bool> stop{false};
    std::atomic<qint64> peakKb{0}, peakTmp{0};
    std::thread thread;
};

class TypedDoor : public DmTest {
protected:
    TypedDoor() {
        dm.SetWorkDate(tdt::EncodeDate(2024, 3, 1));
        SetAuthorId(dm, 1);
        Sql({"insert into `houses` (`id`, `street`, `home`) values (1, 'Ленина', '1'), (2, 'Мира', '2')"});
        QStringList values;
        for (int i = 1; i <= 30; ++i)
            values << QString("(%1, '%2', %3, 'Житель %1')").arg(i).arg(i, 10, 10, QChar('0')).arg(i <= 20 ? 1 : 2);
        db.Conn().Execute("insert into `accounts` (`id`, `code`, `addres`, `last_name`) values " + values.join(","));
        db.Conn().Commit();
        SetAuthorLevel(dm, 2);
    }

    TReestrRunInput Input(const QString& formula = QStringLiteral("accounts.code")) {
        TReestrRunInput in;
        in.Table = "accounts";
        in.Type = "ref";
        in.Columns = {Col("Код", "C", formula)};
        in.Period.Date1 = tdt::EncodeDate(2024, 3, 1);
        in.Period.Date2 = tdt::EncodeDate(2024, 3, 31);
        return in;
    }

    // What a register run shows, or its first row's first cell when it ran.
    QString Register(const TReestrRunInput& in, std::size_t chunkRows = TReestrRunner::kChunkRows) {
        rec.Clear();
        runner.ChunkRows = chunkRows;
        const TReestrResult r = runner.Run(in);
        if (r.State == TReestrResult::Done && !r.Rows.empty()) return QStringLiteral("ran:") + r.Rows[0][0].Text;
        return rec.Texts().join(QLatin1Char('|'));
    }
    // What a calculator line gives: its value, or its error.
    QString Calculator(const QString& line) {
        TFormulaCalculator calc(&dm);
        const TFormulaCalculator::Outcome out = calc.Calculate(line);
        if (!out.Errors.isEmpty()) return out.Errors.join(QLatin1Char('|'));
        return out.Lines.empty() ? QString() : QStringLiteral("ran:") + out.Lines[0].Text;
    }

    void Limits(std::initializer_list<std::pair<const char*, const char*>> values) {
        for (const auto& [name, value] : values)
            db.Conn().Execute(QStringLiteral("replace into `typed_limits` (`name`, `value`) values ('%1', '%2')")
                                  .arg(QLatin1String(name), QLatin1String(value)));
        db.Conn().Commit();
    }

    TReestrRunner runner{dm};
};

// One table of texts through every path: the same verdict, and the same limits on the wire. A stored function of
// the base reads the statement its session is running as the server received it (its process list) and answers
// 1 only when the statement begins with the base's statement limits, so a text that selects by it selects every
// account only where it went to the server with them: on the session's connection (a calculator line, a formula,
// a filter read whole) and on the stream's (a filter's keys).
TEST_F(TypedDoor, TheSameTextGetsTheSameVerdictAndTheSameLimitsOnEveryPath) {
    Limits({{"statement_seconds", "17"}, {"temp_table_mb", "48"}, {"session_mb", "200"}});
    const QString limits = QStringLiteral(
        "SET STATEMENT max_statement_time=17.000, tmp_disk_table_size=50331648, max_heap_table_size=50331648, "
        "max_session_mem_used=209715200 FOR ");
    db.Conn().Execute("create function on_the_wire() returns int reads sql data return (select left(`info`, " +
                      QString::number(limits.size()) + ") from information_schema.processlist where `id` = "
                      "connection_id()) = '" + limits + "'");
    EXPECT_EQ(db.Conn().Open("select count(*) from accounts where on_the_wire() = 1")->AsInteger(0), 0);
    EXPECT_EQ(db.Conn().Open(limits + "select count(*) from accounts where on_the_wire() = 1")->AsInteger(0), 30);
    TAccess closed;
    closed.Table = "counters";
    closed.Loaded = true;
    SetAuthorRights(dm, {closed});

    const struct {
        const char* condition;
        const char* refusal;  // a part of the message; empty: the text runs, with the limits
    } cases[] = {
        {"on_the_wire() = 1 and accounts.code <> 'x'", ""},
        {"accounts.id in (select idowner from counters)", "«counters»"},
        {"length(repeat('a', 60000000 + accounts.id * 0)) > 0", "REPEAT с длиной"},
        {"length(repeat('a', 40000000)) + length(repeat('a', 40000000)) > 0", "может построить"},
        {"accounts.id > (select count(*) from (select distinct a.id from accounts a) t1, (select distinct b.id from "
         "accounts b) t2, (select distinct c.id from accounts c) t3, (select distinct d.id from accounts d) t4, "
         "(select distinct e.id from accounts e) t5, (select distinct f.id from accounts f) t6)",
         "временных таблиц"},
    };
    for (const auto& c : cases) {
        const QString condition = QString::fromUtf8(c.condition);
        const QString query = "QUERY(\"count\", \"accounts\", \"" + condition + "\")";
        const struct {
            const char* path;
            QString shown;
            QString ran;  // what a text that runs gives: all 30 accounts
        } paths[] = {
            {"calculator", Calculator(query), "ran:30"},
            {"formula", Register(Input(query)), "ran:30"},
            {"filter read whole", [&] {
                 TReestrRunInput in = Input();
                 in.FilterText = condition;
                 return Register(in, 0);
             }(), "ran:0000000001"},
            {"filter streamed", [&] {
                 TReestrRunInput in = Input();
                 in.FilterText = condition;
                 const QString shown = Register(in);
                 if (*c.refusal == 0) {
                     EXPECT_TRUE(runner.LastRunStreamed());
                 }
                 return shown;
             }(), "ran:0000000001"},
        };
        for (const auto& p : paths) {
            if (*c.refusal) {
                EXPECT_TRUE(p.shown.contains(QString::fromUtf8(c.refusal)))
                    << c.condition << " by the " << p.path << ": " << p.shown.toStdString();
            } else {
                EXPECT_EQ(p.shown, p.ran) << c.condition << " by the " << p.path;
            }
        }
    }
}

// The server's own accounting of a session's memory (max_session_mem_used) stops what it counts, the session's
// temporary tables in memory, and misses what string functions build: measured on the test's own connection under
// the same statement limits. The three forms that reached gigabytes through what it misses (REPEAT in a WHERE of a
// calculator line, REPEAT columns of a derived table, a register's filter) end with a Russian message, the server's
// memory grows by less than 256 MB and the program goes on; a heavy filter that passes the words stops at the
// base's temporary-table limit, its temporary files within it.
TEST_F(TypedDoor, WhatTheServersAccountingMissesIsRefusedAndItsMemoryStaysBounded) {
    sql::Connection& own = db.Conn();
    ServerMemory memory(own);
    const QString tmpdir = own.Open(QStringLiteral("select @@tmpdir"))->AsString(0);
    const auto terms = [](const QString& term, int n, const QString& joint) {
        QStringList t;
        for (int k = 0; k < n; ++k) t << term;
        return t.join(joint);
    };
    const QString limits = typedsql::TLimits().StatementLimits();

    // What the server's accounting misses: six values of 60 MB in a WHERE run under a session limit of 256 MB.
    {
        const qint64 before = memory.Resident();
        Sampler sampler(memory, tmpdir);
        const QString where = terms(QStringLiteral("length(repeat('a', 60000000 + id * 0))"), 6, QStringLiteral(" + "));
        const auto rows = own.Open(limits + "select id from accounts where " + where + " > 0 limit 1");
        sampler.Stop();
        EXPECT_EQ(rows->RecordCount(), 1);
        std::cout << "max_session_mem_used 256 MB, six REPEATs of 60 MB in a WHERE: ran, the server "
                  << before / 1024 << " -> peak " << sampler.peakKb / 1024 << " MB resident" << std::endl;
    }
    // What it counts: a temporary table in memory past a session limit of 8 MB stops the statement.
    try {
        own.Open(QStringLiteral("SET STATEMENT max_session_mem_used=8388608 FOR select count(*) from (select distinct "
                                "seq, repeat('x', 100) from seq_1_to_2000000) t"));
        ADD_FAILURE() << "a temporary table in memory past the session's limit ran";
    } catch (const sql::Error& e) {
        EXPECT_EQ(e.Code(), 1290u) << e.Message().toStdString();
    }

    // The three forms, as the level-2 user types them.
    const QString forty = terms(QStringLiteral("length(repeat('a',60000000+id*0))"), 40, QStringLiteral(" + "));
    const QString fortyColumns = terms(QStringLiteral("repeat('a', 60000000)"), 40, QStringLiteral(", "));
    const double usedBefore = memory.UsedMb();
    const qint64 residentBefore = memory.Resident();
    Sampler sampler(memory, tmpdir);
    const QString line1 = Calculator("QUERY(\"select id, code from accounts where " + forty + " > 0 limit 1\")");
    const QString line2 = Calculator("QUERY(\"select accounts.id from accounts join (select " + fortyColumns + ") t limit 1\")");
    TReestrRunInput in = Input();
    in.FilterText = terms(QStringLiteral("length(repeat('a',60000000+accounts.id*0))"), 40, QStringLiteral(" + ")) + " > 0";
    const QString filter = Register(in);
    in.FilterText = terms(QStringLiteral("length(repeat('a', 60000000))"), 40, QStringLiteral(" + ")) + " > 0";
    const QString literalFilter = Register(in, 0);
    sampler.Stop();
    const double usedAfter = memory.UsedMb();
    std::cout << "the three forms: " << line1.toStdString() << " | " << line2.toStdString() << " | "
              << filter.toStdString() << " | " << literalFilter.toStdString() << "\n  server resident "
              << residentBefore / 1024 << " -> peak " << sampler.peakKb / 1024 << " MB, Memory_used " << usedBefore
              << " -> " << usedAfter << " MB" << std::endl;
    EXPECT_TRUE(line1.contains(QStringLiteral("REPEAT с длиной"))) << line1.toStdString();
    EXPECT_TRUE(line2.contains(QStringLiteral("может построить"))) << line2.toStdString();
    EXPECT_TRUE(filter.contains(QStringLiteral("REPEAT с длиной"))) << filter.toStdString();
    EXPECT_TRUE(literalFilter.contains(QStringLiteral("может построить"))) << literalFilter.toStdString();
    if (residentBefore > 0) {
        EXPECT_LT(sampler.peakKb - residentBefore, 256 * 1024);
    }
    EXPECT_LT(usedAfter - usedBefore, 256.0);
    EXPECT_EQ(Calculator(QStringLiteral("NAMEITEM(7, \"accounts\", \"code\")")), QStringLiteral("ran:0000000007"));

    // A filter the words let through whose derived table outgrows the base's temporary-table limit (the issue's
    // form with LPAD in place of REPEAT): stopped by the server with the limit named, its temporary files within
    // the limit times the tables allowed.
    Limits({{"temp_table_mb", "4"}});
    in.FilterText = QStringLiteral("accounts.id > (select count(*) from (select distinct a.id i, b.id j, c.id k, "
                                   "lpad(a.id, 2000, 'x') p from accounts a, accounts b, accounts c) t)");
    Sampler temp(memory, tmpdir);
    const QString shown = Register(in);
    temp.Stop();
    std::cout << "a derived table of 27,000 rows of 2 KB, temporary tables of 4 MB: " << shown.toStdString()
              << "; temporary files at most " << double(temp.peakTmp) / 1048576 << " MB" << std::endl;
    EXPECT_TRUE(shown.contains(QStringLiteral("временная таблица превысила предел базы — 4 МБ"))) << shown.toStdString();
    EXPECT_LE(temp.peakTmp, qint64(4 * typedsql::TLimits().TempTables + 4) * 1048576);
}

// A table the user's rights set does not let read is not loaded for a typed run, and a formula's read of its fields
// is refused as NAMEITEM's statement on it is; the register's own selection joins no house then. Level 1 reads as
// before.
TEST_F(TypedDoor, AFormulaReadsFieldsOnlyOfTablesTheRightsSetOpens) {
    TAccess noHouses;
    noHouses.Table = "houses";
    noHouses.Loaded = true;
    SetAuthorRights(dm, {noHouses});
    const QString nameItem = Register(Input(QStringLiteral("NAMEITEM(1, \"houses\", \"street\")")));
    EXPECT_TRUE(nameItem.contains(QStringLiteral("«houses»"))) << nameItem.toStdString();
    for (const char* filter : {"", "accounts.id > 0"}) {
        TReestrRunInput in = Input(QStringLiteral("houses.street"));
        in.FilterText = filter;
        rec.Clear();
        runner.ChunkRows = TReestrRunner::kChunkRows;
        const TReestrResult r = runner.Run(in);
        EXPECT_TRUE(r.Rows.empty()) << filter;
        EXPECT_EQ(rec.Texts().join(QLatin1Char('|')), nameItem) << filter;
        EXPECT_FALSE(r.SelectionSql.join(QLatin1Char(' ')).contains(QLatin1String("houses"))) << filter;
        EXPECT_FALSE(Register(Input(QStringLiteral("accounts.street")), 0).contains(QStringLiteral("Ленина")))
            << "a house's column through the accounts' selection";
    }
    EXPECT_EQ(Register(Input()), QStringLiteral("ran:0000000001"));

    // The calculator: the accounts closed, a field of the first account refused as NAMEITEM is.
    TAccess noAccounts;
    noAccounts.Table = "accounts";
    noAccounts.Loaded = true;
    SetAuthorRights(dm, {noAccounts});
    const QString field = Calculator(QStringLiteral("accounts.last_name"));
    const QString lookup = Calculator(QStringLiteral("NAMEITEM(1, \"accounts\", \"last_name\")"));
    EXPECT_TRUE(field.contains(QStringLiteral("Запрос обращается к таблице «accounts», читать которую вам нельзя")))
        << field.toStdString();
    EXPECT_TRUE(lookup.contains(QStringLiteral("Запрос обращается к таблице «accounts», читать которую вам нельзя")))
        << lookup.toStdString();
    EXPECT_FALSE(field.contains(QStringLiteral("Житель"))) << field.toStdString();

    // Levels 0 and 1 read as before.
    SetAuthorLevel(dm, 1);
    EXPECT_EQ(Calculator(QStringLiteral("accounts.last_name")), QStringLiteral("ran:Житель 1"));
    SetAuthorRights(dm, {noHouses});
    EXPECT_EQ(Register(Input(QStringLiteral("houses.street"))), QStringLiteral("ran:Ленина"));
}

}  // namespace

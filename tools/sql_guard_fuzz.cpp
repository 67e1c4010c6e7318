// Fuzz target of the guard of typed SQL against a live server: the differential test's generator of hostile
// lines (tests/support/typed_sql_lines.h) run for as long as libFuzzer is given. Each input is either a line of
// its own (its first byte even) or the seed of a generated line with the rest of the input put into it at a
// place the input chooses. The line runs under the guard as a level-2 user's would; a marker of a closed table in
// what it returns, or in an error, is a finding (the process aborts with the line). Refusals and server errors
// are not.
//
// The server is the tests' private one: start it with scripts/dbserver start DIR --test and set
// BILLING_TEST_DB_DIR=DIR. Run (clang, -DBILLING_FUZZ=ON):
//   BILLING_TEST_DB_DIR=build-fuzz/testdb build-fuzz/bin/sql_guard_fuzz -max_total_time=300 -timeout=20 CORPUS_DIR
// At the end it prints how many lines ran, how many the guard let through and how many the server refused.
#include "database/typed_sql.h"
#include "platform/sql.h"
#include "support/testdb.h"
#include "support/typed_sql_lines.h"

#include <QCoreApplication>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <random>

namespace {

struct TCounts {
    long lines = 0, passed = 0, refused = 0, failed = 0;
    ~TCounts() {
        std::fprintf(stderr, "sql_guard_fuzz: %ld lines, %ld let through, %ld refused by the guard, %ld by the server\n",
                     lines, passed, refused, failed);
    }
};

struct TSetup {
    testing_support::ScratchDatabase base{testing_support::ScratchDatabase::Empty};
    testing_support::ScratchDatabase other{testing_support::ScratchDatabase::Empty};
    typedsql::TRights rights;
    typedsql_lines::TTargets targets;

    TSetup() {
        sql::Connection& c = base.Conn();
        c.Execute(QStringLiteral("create table `accounts` (`id` int primary key, `code` varchar(10), `last_name` "
                                 "varchar(40)) engine=InnoDB default charset=cp1251"));
        c.Execute(QStringLiteral("create table `users` (`id` int auto_increment primary key, `UserName` varchar(50), "
                                 "`password` varchar(255)) engine=InnoDB default charset=cp1251"));
        c.Execute(QStringLiteral("insert into `accounts` values (17, '001', 'Иванов')"));
        c.Commit();
        sql::Connection admin;
        admin.Connect(testing_support::AdminParams());
        typedsql_lines::PlantMarkers(c, other.Conn(), admin);
        rights.Restricted = true;
        rights.Database = base.Name().toLower();
        for (const auto& [list, statement] : {std::pair{&rights.Tables, QStringLiteral("show tables")},
                                              std::pair{&rights.Databases, QStringLiteral("show databases")}}) {
            auto rows = c.Open(statement);
            for (int row = 0; row < rows->RecordCount(); ++row) *list << rows->AsStringAt(row, 0).toLower();
        }
        targets.OtherBase = other.Name();
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static int argc = 1;
    static char name[] = "sql_guard_fuzz";
    static char* argv[] = {name, nullptr};
    static QCoreApplication app(argc, argv);
    static TSetup setup;
    static TCounts counts;
    if (size < 5) return 0;

    QString line;
    const QString rest = QString::fromUtf8(reinterpret_cast<const char*>(data) + 5, static_cast<qsizetype>(size - 5));
    if (data[0] % 2 == 0) {
        line = rest;
    } else {
        std::mt19937 rng(data[1] | data[2] << 8 | data[3] << 16);
        line = typedsql_lines::Line(rng, setup.targets);
        line.insert(qsizetype(data[4]) % (line.size() + 1), rest.left(64));
    }
    ++counts.lines;
    sql::Connection& c = setup.base.Conn();
    const QStringList closed = typedsql_lines::ClosedMarkers(true);
    QString leak;
    auto look = [&](const QString& text) {
        for (const QString& m : closed)
            if (text.contains(m)) leak = text;
    };
    try {
        sql::ReadOnlyTransaction run(&c, 10, [&](const QString& statement) {
            const QString refusal = typedsql::StatementRefusal(c, statement, setup.rights, QStringLiteral("Запрос"));
            if (!refusal.isEmpty()) throw std::runtime_error(refusal.toStdString());
        });
        const sql::ScopedReadCap cap(&c, {100000, 16 * 1024 * 1024});
        auto ds = c.Open(line);
        ++counts.passed;
        for (int row = 0; row < ds->RecordCount(); ++row)
            for (int f = 0; f < ds->FieldCount(); ++f) look(ds->AsStringAt(row, f));
    } catch (const sql::Error& e) {
        ++counts.failed;
        look(e.Message());
        if (sql::IsConnectionLoss(e.Code())) c.Reconnect();
    } catch (const std::runtime_error& e) {
        ++counts.refused;
        look(QString::fromStdString(e.what()));
    }
    if (!leak.isEmpty()) {
        std::fprintf(stderr, "a marker came back: %s\nline: %s\n", leak.toUtf8().constData(), line.toUtf8().constData());
        std::abort();
    }
    return 0;
}

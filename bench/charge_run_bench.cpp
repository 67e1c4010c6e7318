// Times the working-month charge run over every account of an information base (TChargeRun with volume
// write-back) against a baseline of the same run's unavoidable database work: the same account rows streamed with
// one SELECT and one row of (account, service, amount) per service item inserted with multi-row INSERTs in one
// transaction, timed twice (the faster time counts). Prints both times, their ratio, and the statements and
// commits each sent to the server. Each stage starts on a settled server: the account rows read once before, no
// dirty pages left from the load or the stage before.
//   charge_run_bench HOST PORT USER DATABASE      (the password comes from MYSQL_PWD)
//
// Statements are counted from the server's global status (Questions, Com_select, Com_insert, Com_update and
// Com_update_multi, Com_commit, Com_rollback) before and after each stage, read on a connection of the
// benchmark's own; the server is private to the benchmark, so the differences are the stage's own statements on
// all its connections (every statement is one round trip; connecting is not counted). The status read itself is
// subtracted.
#include "common/dates.h"
#include "common/messages.h"
#include "common/shell_services.h"
#include "database/dmform.h"
#include "platform/tdatetime.h"
#include "script/charge_run.h"
#include "script/charges.h"

#include "bench_args.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>

namespace {

// Boxes of the run (the collected errors) counted and printed, shortened.
class CountingMessages : public MessageService {
public:
    int MessageDlg(const QString& text, MsgDlgType, unsigned buttons, QWidget*, int, int) override {
        ++Count;
        std::fprintf(stderr, "message: %s\n", qPrintable(text.left(600)));
        return CancelButtonResult(buttons);
    }
    int Count = 0;
};

const char* const kCounters[] = {"Questions",  "Com_select", "Com_insert",  "Com_update",
                                 "Com_update_multi", "Com_commit", "Com_rollback"};

using Status = std::map<QString, qint64>;

Status ReadStatus(sql::Connection& c) {
    Status s;
    auto ds = c.Open(QStringLiteral("show global status where `Variable_name` in ('Questions', 'Com_select', "
                                    "'Com_insert', 'Com_update', 'Com_update_multi', 'Com_commit', 'Com_rollback')"));
    for (ds->First(); !ds->Eof(); ds->Next()) s[ds->AsString(0)] = ds->AsString(1).toLongLong();
    return s;
}

// Counts of one stage, less what reading the status costs (measured on two reads in a row).
struct StageCounts {
    Status Before, Overhead;
    Status Delta(const Status& after) const {
        Status d;
        for (const char* name : kCounters) {
            const QString k = QLatin1String(name);
            d[k] = after.at(k) - Before.at(k) - Overhead.at(k);
        }
        return d;
    }
};

// Waits (at most a minute) until the server has written out the pages an earlier stage left dirty, so that
// neither stage pays for the other's writes.
void SettleServer(sql::Connection& c) {
    const QString was = c.Open(QStringLiteral("select @@global.innodb_max_dirty_pages_pct"))->AsString(0);
    c.Execute(QStringLiteral("set global innodb_max_dirty_pages_pct=0"));
    for (int i = 0; i < 600; ++i) {
        auto ds = c.Open(QStringLiteral("show global status like 'Innodb_buffer_pool_pages_dirty'"));
        if (ds->AsString(1).toLongLong() < 100) break;
        QThread::msleep(100);
    }
    c.Execute(QStringLiteral("set global innodb_max_dirty_pages_pct=") + QString::number(was.toDouble()));
}

void PrintCounts(const char* stage, const Status& d) {
    std::printf("%-14s statements %lld (select %lld, insert %lld, update %lld), commits %lld, rollbacks %lld\n", stage,
                d.at("Questions"), d.at("Com_select"), d.at("Com_insert"), d.at("Com_update") + d.at("Com_update_multi"),
                d.at("Com_commit"),
                d.at("Com_rollback"));
}

const QString kAccountRows = QStringLiteral(
    "select acc.*, h.flras as `sdm_flras`, `h`.`id` as `sdm_id` from `accounts` as `acc` "
    "left join `houses` as `h` on (`acc`.`addres` = `h`.`id`) order by acc.id");

int FieldIndex(const std::vector<sql::FieldInfo>& fields, const char* name) {
    for (int i = 0; i < static_cast<int>(fields.size()); ++i)
        if (fields[i].name.compare(QLatin1String(name), Qt::CaseInsensitive) == 0) return i;
    throw sql::Error(0, QStringLiteral("no column ") + QLatin1String(name), kAccountRows);
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    sql::ConnectParams p;
    if (!BenchServerArgs(args, 5, "charge_run_bench HOST PORT USER DATABASE", p)) return 2;

    CountingMessages messages;
    SetMessageService(&messages);
    MapShell shell;
    SetShell(&shell);
    TDMform dm(shell);
    if (!dm.Connection(p.host, QStringLiteral("mysql-5"), p.user, p.password, p.database, p.port)) return 1;
    sql::Connection monitor;
    try {
        monitor.Connect(p);
        auto setup = dm.OpenRead({QStringLiteral("select `date_calc` from `setup` order by `id` limit 1")});
        int y = 0, m = 0, d = 0;
        tdt::DecodeDate(setup->AsDateTime(QStringLiteral("date_calc")), y, m, d);
        shell.WorkDate = tdt::EncodeDate(y, m, 1);
    } catch (const sql::Error& e) {
        std::fprintf(stderr, "charge_run_bench: %s\n", qPrintable(e.Message()));
        return 1;
    }

    // What the main window prepares at start: the month's tariffs, the service lists, the compiled formulas.
    dm.DefTarifs(shell.WorkDate);
    shell.VatPercent = dm.GetNDS();
    dm.InitListNacService();
    TServiceCharges charges(dm);
    charges.InitServices();
    charges.Install();
    int formulas = 0;
    for (const TServices& s : charges.ServiceList) formulas += charges.CompiledSlot(s.Id) ? 1 : 0;

    StageCounts counts;
    try {
        // Both stages read warm pages: the account rows once, untimed; the volumes of the month cleared.
        auto warm = monitor.Stream(kAccountRows);
        qint64 accounts = 0;
        while (warm->Next()) ++accounts;
        warm.reset();
        std::printf("working month:  %s, %lld accounts, %d charged services (%d by formulas)\n",
                    qPrintable(WorkPeriod()), accounts, static_cast<int>(charges.ServiceList.size()), formulas);

        const Status s0 = ReadStatus(monitor);
        counts.Overhead = ReadStatus(monitor);
        for (auto& [k, v] : counts.Overhead) v -= s0.at(k);

        // The charge run.
        std::vector<TAccountCharges> results;
        results.reserve(static_cast<std::size_t>(accounts));
        SettleServer(monitor);
        counts.Before = ReadStatus(monitor);
        QElapsedTimer timer;
        timer.start();
        TChargeRun run(charges);
        const bool ok = run.Run([&](const TAccountCharges& a) { results.push_back(a); });
        const double runTime = timer.elapsed() / 1000.0;
        const Status runCounts = counts.Delta(ReadStatus(monitor));

        qint64 items = 0, kopecks = 0;
        std::map<int, qint64> byService;  // kopecks
        for (const TAccountCharges& a : results)
            for (const auto& item : a.Items) {
                ++items;
                kopecks += std::llround(item.second * 100);
                byService[item.first] += std::llround(item.second * 100);
            }
        auto volumes = monitor.Open(QStringLiteral("select count(*) from `reg_accounts` where `date`='") +
                                    WorkPeriod() + QStringLiteral("' and (`volume5` <> 0 or `volume7` <> 0)"));

        // The baseline: the same rows streamed, the same items inserted; timed twice, the faster one counts.
        qint64 inserted = 0;
        Status baseCounts;
        auto baseline = [&]() {
            monitor.Execute(QStringLiteral("drop table if exists `bench_charge_baseline`"));
            monitor.Execute(QStringLiteral("create table `bench_charge_baseline` (`idowner` int unsigned not null, "
                                           "`service` int not null, `amount` decimal(12,2) not null) engine=InnoDB"));
            monitor.Commit();
            SettleServer(monitor);
            counts.Before = ReadStatus(monitor);
            timer.restart();
            inserted = 0;
            {
                sql::Connection reader, writer;
                reader.Connect(p);
                writer.Connect(p);
                auto rows = reader.Stream(kAccountRows);
                const int idField = FieldIndex(rows->Fields(), "id");
                const int servicesField = FieldIndex(rows->Fields(), "services");
                const QString head =
                    QStringLiteral("insert into `bench_charge_baseline` (`idowner`, `service`, `amount`) values ");
                QString statement;
                int inStatement = 0;
                std::size_t k = 0;
                while (rows->Next()) {
                    const QString id = rows->AsString(idField);
                    const QStringList list = rows->AsString(servicesField).split(QLatin1Char(';'), Qt::SkipEmptyParts);
                    // The amounts are the charge run's, in the order of the account's service list.
                    const TAccountCharges* a =
                        k < results.size() && QString::number(results[k].Id) == id ? &results[k] : nullptr;
                    ++k;
                    for (int i = 0; i < list.size(); ++i) {
                        const double amount = a && i < static_cast<int>(a->Items.size()) ? a->Items[i].second : 0.0;
                        statement += (inStatement == 0 ? head : QStringLiteral(",")) + QLatin1Char('(') + id +
                                     QLatin1Char(',') + list[i].section(QLatin1Char(','), 0, 0) + QLatin1Char(',') +
                                     QString::number(amount, 'f', 2) + QLatin1Char(')');
                        ++inserted;
                        if (++inStatement == 1000) {
                            writer.Execute(statement);
                            statement.clear();
                            inStatement = 0;
                        }
                    }
                }
                if (inStatement > 0) writer.Execute(statement);
                writer.Commit();
            }
            const double time = timer.elapsed() / 1000.0;
            baseCounts = counts.Delta(ReadStatus(monitor));
            monitor.Execute(QStringLiteral("drop table `bench_charge_baseline`"));
            return time;
        };
        const double base1 = baseline();
        const double base2 = baseline();
        const double baseTime = std::min(base1, base2);

        std::printf("charge run:     %.2f s, %s, %lld items, total %lld.%02lld, %lld register rows with volumes, "
                    "%d error boxes\n",
                    runTime, ok ? "ok" : "FAILED", items, kopecks / 100, std::llabs(kopecks % 100),
                    volumes->IsEmpty() ? 0LL : static_cast<long long>(volumes->AsInteger(0)), messages.Count);
        std::printf("run stages:     meters read %.2f s, accounts computed %.2f s (volumes read alongside), last "
                    "writes waited for %.2f s\n",
                    run.Times.Load / 1000.0, run.Times.Compute / 1000.0, run.Times.WriterWait / 1000.0);
        std::printf("by service:    ");
        for (const auto& [service, sum] : byService)
            std::printf(" %d%s %lld.%02lld", service, charges.CompiledSlot(service) ? "(f)" : "", sum / 100,
                        std::llabs(sum % 100));
        std::printf("\n");
        std::printf("baseline:       %.2f s, %lld rows inserted (the faster of %.2f s and %.2f s)\n", baseTime,
                    inserted, base1, base2);
        std::printf("ratio run/baseline: %.2f (target at most 2)\n", baseTime > 0 ? runTime / baseTime : 0.0);
        PrintCounts("charge run:", runCounts);
        PrintCounts("baseline:", baseCounts);
    } catch (const sql::Error& e) {
        std::fprintf(stderr, "charge_run_bench: %s\n", qPrintable(e.Message()));
        return 1;
    }
    SetShell(nullptr);
    SetMessageService(nullptr);
    return 0;
}

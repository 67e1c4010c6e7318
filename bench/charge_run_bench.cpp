// Times the working-month charge run over every account of an information base (TChargeRun with volume
// write-back) against a baseline of the same database work with nothing computed:
//   - the same reads: the month's meters and, range by range on a thread of their own, its metered volumes
//     (TRunPreload, as the run reads them), the balances, and the accounts joined with their houses streamed
//     with the run's SELECT on a connection of their own;
//   - the same writes: the volumes the run writes (read back after an untimed first run), handed over every
//     BatchSize accounts to the run's own volume writer (TBulkChargeData), so the statements have the same shape
//     and number, and the main connection commits at every batch as the run's does.
// Both are timed ROUNDS times (default 3) in alternating order, each on a settled server with the volumes of
// the month set to 0 beforehand, so that every stage writes real changes; the medians and their ratio are
// printed, with every time, the statements and commits of each side, and the time per service item of the
// run's compute alone (the accounts held in memory, every volume read beforehand, nothing written).
//   charge_run_bench HOST PORT USER DATABASE [ROUNDS]      (the password comes from MYSQL_PWD)
//
// Statements are counted from the server's global status (Questions, Com_select, Com_insert, Com_update and
// Com_update_multi, Com_commit, Com_rollback) before and after each stage, read on a connection of the
// benchmark's own; the server is private to the benchmark, so the differences are the stage's own statements on
// all its connections (every statement is one round trip; connecting is not counted). The status read itself is
// subtracted.
#include "common/dates.h"
#include "common/messages.h"
#include "common/service_list.h"
#include "common/shell_services.h"
#include "database/dmform.h"
#include "platform/tdatetime.h"
#include "script/charge_run.h"
#include "script/charges.h"
#include "script/run_data.h"

#include "bench_args.h"
#include "bench_messages.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <sched.h>

namespace {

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

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    const std::size_t n = v.size();
    return n == 0 ? 0 : n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

QString Times(const std::vector<double>& v) {
    QStringList out;
    for (double t : v) out << QString::number(t, 'f', 2);
    return out.join(QStringLiteral(", "));
}

// The volumes one run writes: by account in id order, (service, volume) pairs.
using WrittenVolumes = std::vector<std::pair<qint64, std::vector<std::pair<int, double>>>>;

// The register's volume columns of the month: listed, saved, set, read back and restored.
class MonthVolumes {
public:
    MonthVolumes(sql::Connection& c, const QString& month) : c_(c), month_(sql::QuoteText(month)) {
        auto cols = c_.Open(QStringLiteral("select `column_name` from information_schema.columns where "
                                           "`table_schema`=database() and `table_name`='reg_accounts' and "
                                           "`column_name` like 'volume%' order by `ordinal_position`"));
        for (cols->First(); !cols->Eof(); cols->Next()) {
            bool ok = false;
            const int service = cols->AsString(0).mid(6).toInt(&ok);
            if (ok) services_.push_back(service);
        }
    }
    // Keeps the month's values, to put back at the end.
    void Save() {
        c_.Execute(QStringLiteral("drop table if exists `bench_saved_volumes`"));
        c_.Execute(QStringLiteral("create table `bench_saved_volumes` engine=InnoDB as select `id`, ") + List() +
                   QStringLiteral(" from `reg_accounts` where `date`=") + month_);
        c_.Commit();
    }
    void Restore() {
        QString set;
        for (int s : services_)
            set += (set.isEmpty() ? QString() : QStringLiteral(", ")) +
                   QStringLiteral("`r`.`volume%1`=`s`.`volume%1`").arg(s);
        c_.Execute(QStringLiteral("update `reg_accounts` as `r` join `bench_saved_volumes` as `s` on "
                                  "(`s`.`id`=`r`.`id`) set ") + set);
        c_.Execute(QStringLiteral("drop table `bench_saved_volumes`"));
        c_.Commit();
    }
    // Every volume column of the month set to the value (-1 marks the cells a run leaves alone).
    void SetAll(const QString& value, const std::vector<int>& services) {
        QString set;
        for (int s : services)
            set += (set.isEmpty() ? QString() : QStringLiteral(", ")) + QStringLiteral("`volume%1`=").arg(s) + value;
        if (set.isEmpty()) return;
        c_.Execute(QStringLiteral("update `reg_accounts` set ") + set + QStringLiteral(" where `date`=") + month_);
        c_.Commit();
    }
    // The cells no longer -1, and the services they belong to.
    WrittenVolumes ReadWritten(std::vector<int>& written) {
        WrittenVolumes out;
        auto rows = c_.Open(QStringLiteral("select `idowner`, ") + List() + QStringLiteral(" from `reg_accounts` where `date`=") +
                            month_ + QStringLiteral(" order by `idowner`"));
        for (rows->First(); !rows->Eof(); rows->Next()) {
            std::vector<std::pair<int, double>> items;
            for (std::size_t k = 0; k < services_.size(); ++k) {
                const double v = rows->AsFloat(static_cast<int>(k) + 1);
                if (v == -1) continue;
                items.emplace_back(services_[k], v);
                if (std::find(written.begin(), written.end(), services_[k]) == written.end())
                    written.push_back(services_[k]);
            }
            if (!items.empty()) out.emplace_back(rows->AsInteger(0), std::move(items));
        }
        std::sort(written.begin(), written.end());
        return out;
    }
    const std::vector<int>& Services() const { return services_; }

private:
    QString List() const {
        QString list;
        for (int s : services_) list += (list.isEmpty() ? QString() : QStringLiteral(", ")) + QStringLiteral("`volume%1`").arg(s);
        return list;
    }
    sql::Connection& c_;
    QString month_;
    std::vector<int> services_;
};

// The run's charge data without the writes: volumes and meters from the preload, the written volumes dropped.
class ComputeOnlyData : public TChargeData {
public:
    ComputeOnlyData(TDMform& dm, TRunPreload& preload) : dm_(dm), preload_(preload) {}
    double TariffValue(int tariffId) override { return dm_.RetTarif(tariffId, QString()); }
    double NormValue(const QString& alias) override { return dm_.GetTarif(alias, QStringLiteral("value"), {}); }
    double MeterVolume(const QString& accountId, int serviceId) override {
        return preload_.Volume(accountId.toLongLong(), serviceId);
    }
    bool MeterInPlace(const QString& accountId, int serviceId) override {
        return preload_.MeterInPlace(accountId.toLongLong(), serviceId);
    }
    void WriteVolume(const QString&, int, double volume) override { Written += volume; }
    double Written = 0;

private:
    TDMform& dm_;
    TRunPreload& preload_;
};

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments();
    int rounds = 3;
    if (args.size() == 6) {
        rounds = std::max(1, args.takeLast().toInt());
    }
    sql::ConnectParams p;
    if (!BenchServerArgs(args, 5, "charge_run_bench HOST PORT USER DATABASE [ROUNDS]", p)) return 2;

    CountingMessages messages;
    SetMessageService(&messages);
    MapShell shell;
    SetShell(&shell);
    TDMform dm(shell);
    if (!dm.Connection(p.host, QStringLiteral("mysql-5"), p.user, p.password, p.database, p.port)) return 1;
    sql::Connection monitor;
    try {
        monitor.Connect(BenchMonitorParams(p));
        auto setup = dm.OpenRead({QStringLiteral("select `date_calc` from `setup` order by `id` limit 1")});
        int y = 0, m = 0, d = 0;
        tdt::DecodeDate(setup->AsDateTime(QStringLiteral("date_calc")), y, m, d);
        dm.SetWorkDate(tdt::EncodeDate(y, m, 1));
    } catch (const sql::Error& e) {
        std::fprintf(stderr, "charge_run_bench: %s\n", qPrintable(e.Message()));
        return 1;
    }

    // What the main window prepares at start: the month's tariffs, the service lists, the compiled formulas.
    dm.DefTarifs(dm.Month().WorkDate);
    dm.ChangeMonth([&](TMonthState& ms) { ms.VatPercent = dm.GetNDS(); });
    dm.InitListNacService();
    TServiceCharges charges(dm);
    charges.InitServices();
    charges.Install();
    int formulas = 0;
    for (const TServices& s : charges.ServiceList) formulas += charges.CompiledSlot(s.Id) ? 1 : 0;
    const int batchSize = TChargeRun(charges).BatchSize;

    StageCounts counts;
    try {
        const QString month = WorkPeriod(dm.Month().WorkDate);
        // Both stages read warm pages: the account rows once, untimed.
        auto warm = monitor.Stream(kAccountRows);
        qint64 accounts = 0;
        while (warm->Next()) ++accounts;
        warm.reset();
        cpu_set_t cpus;
        CPU_ZERO(&cpus);
        const int cores = sched_getaffinity(0, sizeof cpus, &cpus) == 0 ? CPU_COUNT(&cpus) : 0;
        std::printf("working month:  %s, %lld accounts, %d charged services (%d by formulas), %d cores allowed\n",
                    qPrintable(month), accounts, static_cast<int>(charges.ServiceList.size()), formulas,
                    cores);

        const Status s0 = ReadStatus(monitor);
        counts.Overhead = ReadStatus(monitor);
        for (auto& [k, v] : counts.Overhead) v -= s0.at(k);

        // An untimed first run finds the volumes a run writes: every cell set to -1 before, those it changed
        // after. The month's own values are put back at the end.
        MonthVolumes volumes(monitor, month);
        volumes.Save();
        volumes.SetAll(QStringLiteral("-1"), volumes.Services());
        std::vector<TAccountCharges> results;
        results.reserve(static_cast<std::size_t>(accounts));
        TChargeRun(charges).Run([&](const TAccountCharges& a) { results.push_back(a); });
        std::vector<int> writtenServices;
        const WrittenVolumes written = volumes.ReadWritten(writtenServices);
        qint64 writtenCount = 0;
        for (const auto& a : written) writtenCount += static_cast<qint64>(a.second.size());

        qint64 items = 0, kopecks = 0;
        std::map<int, qint64> byService;  // kopecks
        for (const TAccountCharges& a : results)
            for (const auto& item : a.Items) {
                ++items;
                kopecks += std::llround(item.second * 100);
                byService[item.first] += std::llround(item.second * 100);
            }

        // One charge run; false when it failed or gave other amounts than the first run.
        Status runCounts, baseCounts;
        TChargeRun::TStageTimes stages;
        auto chargeRun = [&]() -> double {
            volumes.SetAll(QStringLiteral("0"), writtenServices);
            SettleServer(monitor);
            counts.Before = ReadStatus(monitor);
            QElapsedTimer timer;
            timer.start();
            std::size_t k = 0;
            bool same = true;
            TChargeRun run(charges);
            const bool ok = run.Run([&](const TAccountCharges& a) {
                same = same && k < results.size() && results[k].Id == a.Id && results[k].Items == a.Items;
                ++k;
            });
            const double time = timer.elapsed() / 1000.0;
            runCounts = counts.Delta(ReadStatus(monitor));
            stages = run.Times;
            if (!ok || !same || k != results.size()) {
                std::fprintf(stderr, "charge_run_bench: the run %s\n", ok ? "gave other amounts" : "failed");
                return -1;
            }
            return time;
        };

        // The baseline: the run's reads and writes, nothing computed.
        auto baseline = [&]() -> double {
            volumes.SetAll(QStringLiteral("0"), writtenServices);
            SettleServer(monitor);
            counts.Before = ReadStatus(monitor);
            QElapsedTimer timer;
            timer.start();
            TChargeErrors errors;
            {
                sql::Connection reader;
                reader.Connect(p);
                reader.SetCommitAfterReads(false);
                TRunPreload preload;
                preload.Load(dm, month);
                TBulkChargeData data(dm, preload);
                auto rows = reader.Stream(kAccountRows);
                const int n = static_cast<int>(rows->Fields().size());
                int idField = -1;
                for (int i = 0; i < n; ++i)
                    if (rows->Fields()[static_cast<std::size_t>(i)].name == QLatin1String("id")) idField = i;
                std::size_t w = 0;
                int inBatch = 0;
                bool first = true;
                while (rows->Next()) {
                    // The row's cells as the run keeps them.
                    std::vector<std::optional<QByteArray>> row;
                    row.reserve(static_cast<std::size_t>(n));
                    for (int i = 0; i < n; ++i)
                        row.push_back(rows->IsNull(i) ? std::optional<QByteArray>() : rows->Bytes(i));
                    const qint64 id = row[static_cast<std::size_t>(idField)]->toLongLong();
                    if (first) preload.Balance(id);  // the balances, read on first use as the run does
                    first = false;
                    preload.Volume(id, 0);  // waits for the account's range of volumes
                    for (; w < written.size() && written[w].first <= id; ++w)
                        if (written[w].first == id)
                            for (const auto& [service, volume] : written[w].second)
                                data.WriteVolume(QString::number(id), service, volume);
                    if (++inBatch >= batchSize) {
                        data.Flush(errors);
                        inBatch = 0;
                    }
                }
                data.Flush(errors);
                data.Finish(errors);
            }
            const double time = timer.elapsed() / 1000.0;
            baseCounts = counts.Delta(ReadStatus(monitor));
            if (!errors.Empty()) {
                std::fprintf(stderr, "charge_run_bench: baseline: %s\n", qPrintable(errors.Texts().join('\n')));
                return -1;
            }
            return time;
        };

        std::vector<double> runTimes, baseTimes;
        for (int r = 0; r < rounds; ++r) {
            const bool runFirst = r % 2 == 0;
            const double a = runFirst ? chargeRun() : baseline();
            const double b = runFirst ? baseline() : chargeRun();
            const double run = runFirst ? a : b, base = runFirst ? b : a;
            if (run < 0 || base < 0) return 1;
            runTimes.push_back(run);
            baseTimes.push_back(base);
        }

        // The compute alone: the accounts in memory, the month's values read beforehand, nothing written.
        double computeTime = 0;
        qint64 computeItems = 0;
        {
            auto rows = monitor.Open(kAccountRows);
            auto preload = std::make_shared<TRunPreload>();
            preload->Load(dm, month);
            for (rows->First(); !rows->Eof(); rows->Next()) preload->Volume(rows->AsInteger(QStringLiteral("id")), 0);
            preload->Balance(0);
            ComputeOnlyData data(dm, *preload);
            TChargeRunScope scope(charges);
            TLexicalAnalyzer analyzer;
            AttachRunPreload(analyzer, dm, preload);
            TChargeCore core(dm, data, TChargeOptions::WorkingMonth());
            QElapsedTimer timer;
            timer.start();
            rows->First();
            const TChargeAccountColumns columns(*rows);
            qint64 computed = 0;
            for (; !rows->Eof(); rows->Next()) {
                const TChargeAccount account = TChargeAccount::FromRow(*rows, columns);
                for (const TServiceListEntry& item : ReadServiceList(account.Services)) {
                    computed += std::llround(
                        charges.Charge(core, &analyzer, *rows, account, item.Service, item.Tariff) * 100);
                    ++computeItems;
                }
            }
            computeTime = timer.elapsed() / 1000.0;
            EndRunPreload(analyzer);
            if (computed != kopecks) std::fprintf(stderr, "charge_run_bench: the compute alone gave other amounts\n");
        }

        volumes.Restore();

        const double run = Median(runTimes), base = Median(baseTimes);
        std::printf("charge run:     %lld items, total %lld.%02lld, %lld volumes written to %lld register rows "
                    "(services", items, kopecks / 100, std::llabs(kopecks % 100), writtenCount,
                    static_cast<long long>(written.size()));
        for (int s : writtenServices) std::printf(" %d", s);
        std::printf("), %d error boxes\n", messages.Count);
        std::printf("by service:    ");
        for (const auto& [service, sum] : byService)
            std::printf(" %d%s %lld.%02lld", service, charges.CompiledSlot(service) ? "(f)" : "", sum / 100,
                        std::llabs(sum % 100));
        std::printf("\n");
        std::printf("run stages:     meters read %.2f s, accounts computed %.2f s (volumes read alongside), last "
                    "writes waited for %.2f s (the last run)\n",
                    stages.Load / 1000.0, stages.Compute / 1000.0, stages.WriterWait / 1000.0);
        std::printf("compute alone:  %.2f s for %lld items, %.2f us per item (one thread, nothing read or written)\n",
                    computeTime, computeItems, computeItems ? computeTime * 1e6 / computeItems : 0.0);
        std::printf("charge run:     median %.2f s of %s\n", run, qPrintable(Times(runTimes)));
        std::printf("baseline:       median %.2f s of %s (the same reads and volume writes, nothing computed)\n",
                    base, qPrintable(Times(baseTimes)));
        std::printf("ratio run/baseline: %.2f (target at most 1.5)\n", base > 0 ? run / base : 0.0);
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

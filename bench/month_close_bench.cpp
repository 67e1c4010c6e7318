// Times closing the working month of a large information base, each figure beside the baseline it is measured
// against, in one run on one server:
//   - the working-month charge run (TChargeRun) and stage 1 of closing (the charges of every account by the
//     service formulas, the control figures, the work file): stage 1 should take at most 1.5 times the charge run;
//   - the archive closing writes between stage 1 and stage 3 (the zip packed as the dump is produced) beside the
//     plain dump of the same base: the archive should take at most 1.2 times the dump, under 200 MiB; its snapshot
//     is shared by its connections under LOCK TABLES ... READ of the base's tables, and is timed under the global
//     read lock too (the account then needs RELOAD: month_close_timing.sh grants it on the private server);
//   - stage 3 (the registers written from the work file in one transaction) against a bare baseline: the very
//     statements stage 3 sends (the work lines loaded into a temporary table, INSERT ... SELECT and UPDATE ...
//     JOIN), captured from a rehearsal of stage 3 that is rolled back, then sent as they stand on a connection of
//     their own in one transaction and rolled back: stage 3 should take at most three times that;
//   - stage 3 there is a rehearsal rolled back at its commit; the closing itself is then run as the wizard runs it:
//     the archive started with stage 1 and written from the snapshot of that moment, stage 3 writing alongside it
//     and committing once it is whole. That whole closing should take at most 1.3 times the plain dump, and 60 s.
//     It is first rehearsed with the archive under the global read lock, rolled back at its commit once the archive
//     is whole, then run with the table locks the program takes.
// The charge run and stage 1 run ROUNDS times (default 3) in alternating order and are compared by their medians;
// so are the plain dump and the archive (the whole closing, which commits the month, runs once).
// MONTH_CLOSE_BENCH_STAGE1_ONLY=1 stops after them with the month still open, MONTH_CLOSE_BENCH_KEEP_WORK=<file>
// keeps a copy of the work file (to compare the results of two builds), MONTH_CLOSE_BENCH_NO_DUMP=1 leaves the
// dump and the archive out, MONTH_CLOSE_BENCH_STATEMENT_TIMES=1 prints each statement of the stage 3 baseline that
// took over 50 ms (to see where stage 3 spends its time), MONTH_CLOSE_BENCH_SAVE_STATEMENTS=<file> saves the
// statements of stage 3 (the work file loaded by INSERTs) to replay by hand.
// Statements and commits of each step are counted from the server's global status (the server is private to the
// benchmark), read on a connection that uses no database of the base, so it never counts as a workstation.
//   month_close_bench HOST PORT USER DATABASE [ROUNDS]      (the password comes from MYSQL_PWD)
#include "billing/closing_archive.h"
#include "billing/month_closing.h"
#include "common/dates.h"
#include "common/messages.h"
#include "common/money.h"
#include "common/shell_services.h"
#include "database/billing_split.h"
#include "database/dmform.h"
#include "database/dump.h"
#include "platform/sql_local_data.h"
#include "platform/tdatetime.h"
#include "script/charge_run.h"
#include "script/charges.h"

#include "bench_args.h"
#include "bench_messages.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QThread>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <ctime>
#include <sys/resource.h>
#include <unistd.h>
#include <memory>
#include <vector>

namespace {

using Status = std::map<QString, qint64>;

Status ReadStatus(sql::Connection& c) {
    Status s;
    auto ds = c.Open(QStringLiteral("show global status where `Variable_name` in ('Questions', 'Com_select', "
                                    "'Com_insert', 'Com_insert_select', 'Com_update', 'Com_update_multi', 'Com_commit', "
                                    "'Com_rollback')"));
    for (ds->First(); !ds->Eof(); ds->Next()) s[ds->AsString(0)] = ds->AsString(1).toLongLong();
    return s;
}

// The processor time this program has used, in seconds (all its threads, user and system).
double ProgramCpuSeconds() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_utime.tv_sec + u.ru_stime.tv_sec + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

// The processor time the server process has used (it runs on this machine: its pid file names it), in seconds;
// 0 when it cannot be read.
double ServerCpuSeconds(const QString& pidFile) {
    QFile pf(pidFile);
    if (!pf.open(QIODevice::ReadOnly)) return 0;
    QFile stat(QStringLiteral("/proc/") + QString::fromLatin1(pf.readAll().trimmed()) + QStringLiteral("/stat"));
    if (!stat.open(QIODevice::ReadOnly)) return 0;
    const QByteArray text = stat.readAll();
    // The fields after the command's closing parenthesis: state is the first, utime the 12th, stime the 13th.
    const QList<QByteArray> f = text.mid(text.lastIndexOf(')') + 2).split(' ');
    if (f.size() < 13) return 0;
    return (f[11].toLongLong() + f[12].toLongLong()) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

// The counts of a step less what reading the status costs (one status read), and the processor time the program
// and the server spent on it (on two cores a step that keeps both busy spends twice its time).
struct Counter {
    sql::Connection& Monitor;
    Status Before;
    QString PidFile;
    double ProgramBefore = 0, ServerBefore = 0;
    double StartedAt = 0;
    // The machine's monotonic clock in seconds: with MONTH_CLOSE_BENCH_STATEMENT_TIMES=1 each step prints when it
    // began and ended on it, so a profile recorded on that clock (perf record -k CLOCK_MONOTONIC) can be cut to it.
    static double Monotonic() {
        timespec ts{};
        clock_gettime(CLOCK_MONOTONIC, &ts);
        return ts.tv_sec + ts.tv_nsec / 1e9;
    }
    void Start() {
        StartedAt = Monotonic();
        Before = ReadStatus(Monitor);
        ProgramBefore = ProgramCpuSeconds();
        ServerBefore = ServerCpuSeconds(PidFile);
    }
    void Print(const char* step) {
        const double program = ProgramCpuSeconds() - ProgramBefore, server = ServerCpuSeconds(PidFile) - ServerBefore;
        if (qEnvironmentVariableIsSet("MONTH_CLOSE_BENCH_STATEMENT_TIMES"))
            std::fprintf(stderr, "%s from %.3f to %.3f (monotonic clock)\n", step, StartedAt, Monotonic());
        const Status after = ReadStatus(Monitor);
        auto d = [&](const char* k) { return after.at(QLatin1String(k)) - Before.at(QLatin1String(k)); };
        std::printf("%-22s statements %lld (select %lld, insert %lld, insert-select %lld, update %lld), commits %lld, "
                    "rollbacks %lld; processor time: program %.2f s, server %.2f s\n",
                    step, d("Questions") - 1, d("Com_select"), d("Com_insert"), d("Com_insert_select"),
                    d("Com_update") + d("Com_update_multi"), d("Com_commit"), d("Com_rollback"), program, server);
    }
};

// Waits until the server has written out the pages a step left dirty, so no step pays for another's writes.
void SettleServer(sql::Connection& c) {
    const QString was = c.Open(QStringLiteral("select @@global.innodb_max_dirty_pages_pct"))->AsString(0);
    c.Execute(QStringLiteral("set global innodb_max_dirty_pages_pct=0"));
    for (int i = 0; i < 1200; ++i) {
        auto ds = c.Open(QStringLiteral("show global status like 'Innodb_buffer_pool_pages_dirty'"));
        if (ds->AsString(1).toLongLong() < 100) break;
        QThread::msleep(100);
    }
    c.Execute(QStringLiteral("set global innodb_max_dirty_pages_pct=") + QString::number(was.toDouble()));
}

// The server's history list: the committed or rolled-back changes it has still to purge (0 when not shown).
qint64 HistoryLength(sql::Connection& c) {
    auto ds = c.Open(QStringLiteral("show engine innodb status"));
    const QString text = ds->AsString(2);
    const int at = text.indexOf(QLatin1String("History list length"));
    return at < 0 ? 0 : text.mid(at + 20, 12).section(QLatin1Char('\n'), 0, 0).trimmed().toLongLong();
}

// Waits (at most `seconds`) until the server has purged what a rolled-back transaction, or the loading of the base,
// left behind.
void WaitForPurge(sql::Connection& c, int seconds = 120) {
    for (int i = 0; i < seconds * 10 && HistoryLength(c) >= 1000; ++i) QThread::msleep(100);
}

double Seconds(QElapsedTimer& t) { return t.elapsed() / 1000.0; }

// A progress that shows nothing (the dump still counts the rows for it, as in the closing window).
class SilentProgress : public DumpProgress {
public:
    void Start(qint64) override {}
    void Step(qint64) override {}
    void Finish() override {}
    void Status(const QString&) override {}
    void Time(const QString&) override {}
};

// The process's resident peak in KiB (VmHWM), and the peak reset to the present size (returned).
long StatusKiB(const char* key) {
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly)) return 0;
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.startsWith(key)) return line.mid(int(std::strlen(key))).trimmed().split(' ').value(0).toLong();
    return 0;
}
long PeakKiB() { return StatusKiB("VmHWM:"); }
long ResetPeakKiB() {
    QFile f(QStringLiteral("/proc/self/clear_refs"));
    if (f.open(QIODevice::WriteOnly)) f.write("5");
    return StatusKiB("VmRSS:");
}

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    const std::size_t n = v.size();
    return n == 0 ? 0 : n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    sql::ConnectParams p;
    QStringList args = app.arguments();
    int rounds = 3;
    if (args.size() == 6) rounds = std::max(1, args.takeLast().toInt());
    if (!BenchServerArgs(args, 5, "month_close_bench HOST PORT USER DATABASE [ROUNDS=3]", p)) return 2;

    CountingMessages messages;
    SetMessageService(&messages);
    MapShell shell;
    SetShell(&shell);
    TDMform dm(shell);
    if (!dm.Connection(p.host, QStringLiteral("mysql-5"), p.user, p.password, p.database, p.port)) return 1;
    dm.SetAuthor({.Id = 1});
    sql::ConnectParams mp = BenchMonitorParams(p);
    mp.database = QStringLiteral("information_schema");
    sql::Connection monitor;
    QTemporaryDir dir;
    try {
        monitor.Connect(mp);
        dm.SetWorkDate(dm.OpenRead({QStringLiteral("select `date_calc` from `setup` where `id`=1")})->AsDateTime(0));
        int y = 0, m = 0, d = 0;
        tdt::DecodeDate(dm.Month().WorkDate, y, m, d);
        dm.SetWorkDate(tdt::EncodeDate(y, m, 1));
        dm.DefTarifs(dm.Month().WorkDate);
        dm.ChangeMonth([&](TMonthState& ms) { ms.VatPercent = dm.GetNDS(); });
        dm.InitListNacService();
        dm.InitOrgServices();
        TServiceCharges charges(dm);
        charges.InitServices();
        charges.Install();
        dm.ChangeMonth([&](TMonthState& ms) { ms.PenaltyPercent = charges.GetPenaltyRate(); });
        const qint64 accounts = dm.OpenRead({QStringLiteral("select count(*) from `accounts`")})->AsInteger(0);
        // Warm pages for every step: the accounts and the month's register rows read once.
        monitor.Open(QStringLiteral("select count(*), sum(length(`services`)) from `") + p.database + QStringLiteral("`.`accounts`"));
        monitor.Open(QStringLiteral("select count(*), sum(`balance`) from `") + p.database + QStringLiteral("`.`reg_accounts`"));
        std::printf("working month %s, %lld accounts, %d charged services\n", qPrintable(WorkPeriod(dm.Month().WorkDate)), accounts,
                    static_cast<int>(dm.Registers().NacServices().size()));
        // A base just loaded leaves the server purging its loading for a while (it resets the transaction id of
        // every row it wrote, dirtying every page): waited for, so that no step pays for it.
        {
            QElapsedTimer purge;
            purge.start();
            const qint64 history = HistoryLength(monitor);
            WaitForPurge(monitor, 900);
            std::printf("the loading purged:     history list %lld, waited %.2f s\n", history, Seconds(purge));
        }
        Counter count{monitor, {}, monitor.Open(QStringLiteral("select @@pid_file"))->AsString(0)};

        // The charge run and stage 1, ROUNDS times each in alternating order on a settled server; the statements
        // counted in the first round.
        TMonthClosing mc(dm);
        mc.SetPeriods(dm.Month().WorkDate);
        QString error;
        if (const ModelResult<void> bound = mc.BindFiles(dir.path(), QStringLiteral("Dump")); !bound.Ok())
            throw std::runtime_error(bound.Message().toStdString());
        if (const ModelResult<void> prepared = mc.PrepareRegisters(); !prepared.Ok())
            throw std::runtime_error(prepared.Message().toStdString());
        QElapsedTimer t;
        std::vector<double> runTimes, stage1Times;
        bool runOk = true, stage1Ok = true;
        for (int r = 0; r < rounds; ++r) {
            for (int step = 0; step < 2; ++step) {
                const bool runFirst = r % 2 == 0;
                SettleServer(monitor);
                if (r == 0) count.Start();
                t.start();
                if ((step == 0) == runFirst) {
                    TChargeRun run(charges);
                    runOk = run.Run(nullptr) && runOk;
                    runTimes.push_back(Seconds(t));
                    if (r == 0) count.Print("charge run:");
                } else {
                    stage1Ok = mc.RunControlStage().Value() == TMonthClosing::Result::Done && stage1Ok;
                    stage1Times.push_back(Seconds(t));
                    if (r == 0) count.Print("stage 1:");
                    const TMonthClosing::TControlTimes& ct = mc.ControlTimes;
                    std::printf("stage 1's time:        charges %.2f s, checks and work lines %.2f s, wait for the "
                                "figures %.2f s; alongside: the month's figures %.2f s, penalty inputs %.2f s\n",
                                ct.Charges / 1000.0, ct.Checks / 1000.0, ct.Wait / 1000.0, ct.Figures / 1000.0,
                                ct.PenaltyInputs / 1000.0);
                }
            }
            std::printf("round %d:               charge run %.2f s, stage 1 %.2f s\n", r + 1, runTimes.back(),
                        stage1Times.back());
        }
        const double runTime = Median(runTimes), stage1Time = Median(stage1Times);
        // MONTH_CLOSE_BENCH_KEEP_WORK=<file> keeps a copy of the work file (results compared between builds).
        if (const QString keep = qEnvironmentVariable("MONTH_CLOSE_BENCH_KEEP_WORK"); !keep.isEmpty()) {
            QFile::remove(keep);
            QFile::copy(mc.WorkFile, keep);
        }
        // MONTH_CLOSE_BENCH_STAGE1_ONLY=1 stops here, the month still open (stage 1 measured again and again).
        if (qEnvironmentVariableIntValue("MONTH_CLOSE_BENCH_STAGE1_ONLY") != 0) {
            std::printf("charge run (median):   %.2f s, %s\n", runTime, runOk ? "ok" : "FAILED");
            std::printf("stage 1 (median):      %.2f s, %s, %d errors\n", stage1Time, stage1Ok ? "ok" : "FAILED",
                        mc.ErrorCount);
            std::printf("ratio stage 1 / charge run:  %.2f (target at most 1.5)\n",
                        runTime > 0 ? stage1Time / runTime : 0.0);
            SetShell(nullptr);
            SetMessageService(nullptr);
            return 0;
        }

        // The archive closing writes between stage 1 and stage 3, beside the plain dump of the same base in the
        // same run (MONTH_CLOSE_BENCH_NO_DUMP=1 leaves both out). Both show their progress as the closing window
        // does (the row counts read first), to a progress that shows nothing. The archive's peak memory is the
        // process's resident peak while it runs, the peak reset at its start.
        // Both are run `rounds` times in turn (plain, archive, plain, ...), and their medians compared: one dump's
        // own time spreads by a fifth or more between runs of the same base.
        double dumpTime = 0, archiveTime = 0, archiveGlobalTime = 0;
        long startKiB = 0, peakKiB = 0;
        using TLock = TDumpSQL::TSnapshotLock;
        if (qEnvironmentVariableIntValue("MONTH_CLOSE_BENCH_NO_DUMP") == 0) {
            SilentProgress silent;
            std::vector<double> dumpTimes, archiveTimes, archiveGlobalTimes;
            for (int r = 0; r < rounds; ++r) {
                for (const int kind : {0, 1, 2}) {  // the plain dump, the archive, the archive under the global lock
                    const bool zip = kind > 0;
                    SettleServer(monitor);
                    const long roundStartKiB = zip ? ResetPeakKiB() : 0;
                    count.Start();
                    t.restart();
                    TDumpSQL dump(dm);
                    dump.BaseFolder = dir.path();
                    dump.Progress = &silent;
                    dump.ZipIt = zip;
                    dump.SnapshotLock = kind == 2 ? TLock::Global : TLock::Tables;
                    dump.Name = EndDumpFileName(QStringLiteral("Dump"), mc.ClosingPeriod);
                    dump.Execute();
                    (kind == 0 ? dumpTimes : kind == 1 ? archiveTimes : archiveGlobalTimes).push_back(Seconds(t));
                    if (kind == 1 && PeakKiB() - roundStartKiB > peakKiB - startKiB) {
                        startKiB = roundStartKiB;
                        peakKiB = PeakKiB();
                    }
                    const QString file = zip ? dump.ArchivePath() : dump.ScriptPath();
                    const char* name = kind == 0 ? "plain dump:" : kind == 1 ? "archive:" : "archive, global lock:";
                    std::printf("%-22s %.2f s, %d connection(s), %lld MiB\n", name, Seconds(t), dump.ConnectionsUsed,
                                QFileInfo(file).size() >> 20);
                    count.Print(name);
                    QFile::remove(file);
                }
            }
            dumpTime = Median(dumpTimes);
            archiveTime = Median(archiveTimes);
            archiveGlobalTime = Median(archiveGlobalTimes);
            std::printf("plain dump (median):   %.2f s\narchive (median):      %.2f s (table locks), %.2f s (global "
                        "lock)\n", dumpTime, archiveTime, archiveGlobalTime);
        }

        // The statements stage 3 sends, collected without sending them.
        QStringList statements;
        QList<QByteArray> localData;
        mc.DryRunStatements = &statements;
        mc.DryRunLocalData = &localData;
        static_cast<void>(mc.RunWriteStage());  // a dry run: the statements are what it gives
        mc.DryRunStatements = nullptr;
        mc.DryRunLocalData = nullptr;
        // MONTH_CLOSE_BENCH_SAVE_STATEMENTS=<file>: the statements, the rows loaded as INSERTs, each ended by ";"
        // on a line of its own, to replay them in the server's client.
        if (const QString save = qEnvironmentVariable("MONTH_CLOSE_BENCH_SAVE_STATEMENTS"); !save.isEmpty()) {
            QStringList inserts;
            mc.DryRunStatements = &inserts;
            mc.UseLocalData = false;
            static_cast<void>(mc.RunWriteStage());
            mc.DryRunStatements = nullptr;
            mc.UseLocalData = true;
            QFile f(save);
            if (f.open(QIODevice::WriteOnly))
                for (const QString& s : inserts) f.write(s.toUtf8() + ";\n");
        }
        const qint64 dryLoad = mc.LoadMs;
        // The baseline: those statements as they stand, on a connection of their own, in one transaction.
        SettleServer(monitor);
        double baseTime = 0;
        {
            sql::Connection bare;
            bare.Connect(p);
            // Sent in one transaction that is rolled back at its end, as the rehearsal below is.
            struct TBaselineEnd : std::runtime_error {
                TBaselineEnd() : std::runtime_error("baseline") {}
            };
            count.Start();
            t.restart();
            try {
                sql::RunTransaction(bare, [&](sql::Connection& c) {
                    qsizetype loads = 0;
                    for (const QString& s : statements) {
                        QElapsedTimer st;
                        st.start();
                        if (s.startsWith(QLatin1String("load data local infile")))
                            sql::ExecuteWithLocalData(c, s, localData.value(loads++));
                        else
                            c.Execute(s);
                        if (qEnvironmentVariableIsSet("MONTH_CLOSE_BENCH_STATEMENT_TIMES") && st.elapsed() > 50)
                            std::fprintf(stderr, "%8lld ms  %s\n", static_cast<long long>(st.elapsed()),
                                         qPrintable(s.left(160)));
                    }
                    baseTime = Seconds(t);
                    throw TBaselineEnd();
                });
            } catch (const TBaselineEnd&) {
            }
            count.Print("stage 3 baseline:");
        }
        WaitForPurge(monitor);
        // Stage 3 alone, as a rehearsal rolled back at its commit (the baseline is rolled back too).
        SettleServer(monitor);
        count.Start();
        t.restart();
        double stage3Time = 0;
        struct TRehearsalEnd : std::runtime_error {
            TRehearsalEnd() : std::runtime_error("rehearsal") {}
        };
        mc.BeforeCommit = [&] {
            stage3Time = Seconds(t);
            throw TRehearsalEnd();
        };
        static_cast<void>(mc.RunWriteStage());  // refused at its commit: a rehearsal
        mc.BeforeCommit = nullptr;
        count.Print("stage 3:");
        const qint64 rehearsalLoad = mc.LoadMs;
        WaitForPurge(monitor);

        // The whole closing as the wizard runs it: the archive started with stage 1 from the snapshot of that
        // moment (under LOCK, the snapshot's lock), stage 3 writing while it is still written and committing once it is whole; a
        // rehearsal is rolled back at its commit instead, once the archive is whole.
        struct TWhole {
            double time = 0, stage1Alongside = 0, commitWaitStart = 0, commitWait = 0;
            TMonthClosing::Result stage3 = TMonthClosing::Result::Failed;
            long startKiB = 0, peakKiB = 0;
            int connections = 0;
            QString error;
        };
        const auto closeWhole = [&](TLock lock, bool rehearsal) {
            TWhole w;
            SettleServer(monitor);
            count.Start();
            t.restart();
            w.startKiB = ResetPeakKiB();
            {
                std::unique_ptr<TClosingArchive> archive;
                if (qEnvironmentVariableIntValue("MONTH_CLOSE_BENCH_NO_DUMP") == 0) {
                    archive = std::make_unique<TClosingArchive>(std::make_unique<TDumpSQL>(dm));
                    archive->Dump().BaseFolder = dir.path();
                    archive->Dump().ZipIt = true;
                    archive->Dump().SnapshotLock = lock;
                    archive->Dump().Name = EndDumpFileName(QStringLiteral("Dump"), mc.ClosingPeriod);
                    archive->Start();
                }
                const bool again = mc.RunControlStage().Value() == TMonthClosing::Result::Done && mc.ErrorCount == 0;
                w.stage1Alongside = Seconds(t);
                if (!again) throw std::runtime_error("stage 1 alongside the archive failed");
                if (archive) mc.BeforeWrites = [&] { archive->WaitForSnapshot({}); };
                mc.BeforeCommit = [&] {
                    w.commitWaitStart = Seconds(t);
                    if (archive) archive->WaitWritten({});
                    w.commitWait = Seconds(t) - w.commitWaitStart;
                    if (rehearsal) throw TRehearsalEnd();
                };
                const ModelResult<TMonthClosing::Result> written = mc.RunWriteStage();
                w.stage3 = written.Value();
                w.error = written.Message();
                mc.BeforeWrites = mc.BeforeCommit = nullptr;
                if (archive) {
                    w.connections = archive->Dump().ConnectionsUsed;
                    std::printf("archive alongside:     %s, %d connection(s), %lld MiB\n",
                                archive->Written() ? "written" : qPrintable(QStringLiteral("FAILED: ") + archive->Failure()),
                                w.connections, QFileInfo(archive->Dump().ArchivePath()).size() >> 20);
                    QFile::remove(archive->Dump().ArchivePath());
                }
            }
            w.time = Seconds(t);
            w.peakKiB = PeakKiB();
            count.Print(rehearsal ? "whole closing, global lock (rehearsal):" : "whole closing:");
            return w;
        };
        const TWhole global = closeWhole(TLock::Global, true);
        WaitForPurge(monitor);
        const TWhole whole = closeWhole(TLock::Tables, false);
        const double closingTime = whole.time;
        const TMonthClosing::Result stage3 = whole.stage3;
        error = whole.error;

        std::printf("charge run (median):   %.2f s, %s\n", runTime, runOk ? "ok" : "FAILED");
        std::printf("stage 1 (median):      %.2f s, %s, %d errors, opening debit %s, credit %s, charged %s, paid %s\n",
                    stage1Time, stage1Ok ? "ok" : "FAILED", mc.ErrorCount,
                    qPrintable(mc.OpeningDebit.DecimalText()), qPrintable(mc.OpeningCredit.DecimalText()),
                    qPrintable(mc.ChargedTotal.DecimalText()), qPrintable(mc.PaidTotal.DecimalText()));
        std::printf("stage 3 baseline:      %.2f s, %d statements\n", baseTime, static_cast<int>(statements.size()));
        std::printf("stage 3 (rehearsal, up to its commit): %.2f s, %d statements; work file read and loaded "
                    "%.2f s (of which reading and building the statements %.2f s)\n",
                    stage3Time, mc.Statements, rehearsalLoad / 1000.0, dryLoad / 1000.0);
        std::printf("whole closing:         %.2f s, %s%s, %d commit(s): stage 1 alongside the archive %.2f s, stage 3 "
                    "written by %.2f s, then waited %.2f s for the archive; peak memory %ld MiB above the %ld MiB at its start\n",
                    closingTime, stage3 == TMonthClosing::Result::Done ? "ok" : "FAILED: ", qPrintable(error), mc.Commits,
                    whole.stage1Alongside, whole.commitWaitStart, whole.commitWait,
                    std::max(0L, whole.peakKiB - whole.startKiB) / 1024, whole.startKiB / 1024);
        std::printf("whole closing, global lock (rehearsal rolled back at its commit): %.2f s: stage 1 alongside the "
                    "archive %.2f s, stage 3 written by %.2f s, then waited %.2f s for the archive (%d connection(s))\n",
                    global.time, global.stage1Alongside, global.commitWaitStart, global.commitWait, global.connections);
        std::printf("ratio stage 1 / charge run:  %.2f (target at most 1.5)\n", runTime > 0 ? stage1Time / runTime : 0.0);
        std::printf("ratio stage 3 / baseline:    %.2f (target at most 3)\n", baseTime > 0 ? stage3Time / baseTime : 0.0);
        std::printf("ratio archive / plain dump:  %.2f (target at most 1.2); the archive's peak memory: %ld MiB above "
                    "the %ld MiB the process held at its start (target under 200 MiB; dump_timing.sh measures it in a "
                    "process of its own)\n",
                    dumpTime > 0 ? archiveTime / dumpTime : 0.0, std::max(0L, peakKiB - startKiB) / 1024,
                    startKiB / 1024);
        std::printf("the stages one after another (stage 1 + archive + stage 3): %.2f s; stage 1 + stage 3 %.2f s, "
                    "the archive %.2f s\n",
                    stage1Time + archiveTime + stage3Time, stage1Time + stage3Time, archiveTime);
        std::printf("ratio whole closing / plain dump: %.2f (target at most 1.3); whole closing %.2f s (target at most 60 s)\n",
                    dumpTime > 0 ? closingTime / dumpTime : 0.0, closingTime);
        std::printf("table locks against the global lock: archive %.2f s / %.2f s, whole closing %.2f s / %.2f s "
                    "(ratio to the plain dump %.2f / %.2f)\n",
                    archiveTime, archiveGlobalTime, closingTime, global.time, dumpTime > 0 ? closingTime / dumpTime : 0.0,
                    dumpTime > 0 ? global.time / dumpTime : 0.0);
        std::printf("message boxes: %d\n", messages.Count);
    } catch (const sql::Error& e) {
        std::fprintf(stderr, "month_close_bench: %s\n", qPrintable(e.Message()));
        return 1;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "month_close_bench: %s\n", e.what());
        return 1;
    }
    SetShell(nullptr);
    SetMessageService(nullptr);
    return 0;
}

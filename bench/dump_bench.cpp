// Times our SQL dump of one database against mariadb-dump --single-transaction on the same database in the
// same run, and prints both times, their ratio and the peak memory of each.
//   dump_bench HOST PORT USER DATABASE OUTDIR      (the password comes from MYSQL_PWD)
#include "database/dump.h"

#include "bench_args.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

#include <cstdio>
#include <sys/resource.h>

namespace {

long PeakKiB(int who) {
    rusage u{};
    getrusage(who, &u);
    return u.ru_maxrss;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    sql::ConnectParams p;
    if (!BenchServerArgs(args, 6, "dump_bench HOST PORT USER DATABASE OUTDIR", p)) return 2;
    const QString outDir = args[5];

    const long before = PeakKiB(RUSAGE_SELF);
    QElapsedTimer timer;
    timer.start();
    TDumpSQL dump(p, QStringLiteral("bench"));
    dump.BaseFolder = outDir;
    dump.Name = QStringLiteral("ours.sql");
    try {
        dump.Execute();
    } catch (const sql::Error& e) {
        std::fprintf(stderr, "dump failed: %s\n", qPrintable(e.Message()));
        return 1;
    }
    const double ours = timer.elapsed() / 1000.0;
    const long oursPeak = PeakKiB(RUSAGE_SELF);

    QProcess proc;
    proc.setStandardOutputFile(outDir + QStringLiteral("/mariadb-dump.sql"));
    timer.restart();
    proc.start(QStringLiteral("mariadb-dump"),
               {QStringLiteral("--no-defaults"), QStringLiteral("--single-transaction"), QStringLiteral("--protocol=TCP"),
                QStringLiteral("--host=") + p.host, QStringLiteral("--port=") + QString::number(p.port),
                QStringLiteral("--user=") + p.user, p.database});
    if (!proc.waitForFinished(-1) || proc.exitCode() != 0) {
        std::fprintf(stderr, "mariadb-dump failed: %s\n", proc.readAllStandardError().constData());
        return 1;
    }
    const double theirs = timer.elapsed() / 1000.0;

    std::printf("our dump:            %.2f s, %lld MiB script, peak memory %ld MiB (%ld MiB before the dump)\n", ours,
                QFileInfo(dump.ScriptPath()).size() >> 20, oursPeak / 1024, before / 1024);
    std::printf("mariadb-dump:        %.2f s, %lld MiB script, peak memory %ld MiB\n", theirs,
                QFileInfo(outDir + QStringLiteral("/mariadb-dump.sql")).size() >> 20, PeakKiB(RUSAGE_CHILDREN) / 1024);
    std::printf("ratio ours/theirs:   %.2f\n", theirs > 0 ? ours / theirs : 0.0);
    return 0;
}

// Times our SQL dump of one database against mariadb-dump --single-transaction on the same database, and our
// packed dump (the zip archive written while the script is produced) against our plain one: three rounds (or
// ROUNDS) in rotating order, each in a process of its own (ours is this program started again with --ours or
// --ours-zip), timed from its start to its end; prints every time, the medians, their ratios, and each one's own
// peak memory (the child's resident peak as wait4 reports it once it has ended).
//   dump_bench HOST PORT USER DATABASE OUTDIR [ROUNDS]      (the password comes from MYSQL_PWD)
#include "database/dump.h"

#include "bench_args.h"

#include <QCoreApplication>
#include <QFileInfo>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <spawn.h>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

struct ChildRun {
    double Seconds = -1;
    long PeakKiB = 0;
};

// Runs the program with the arguments, its standard output to outFile when given; -1 seconds when it failed.
ChildRun RunChild(const std::vector<std::string>& argv, const std::string& outFile) {
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (!outFile.empty())
        posix_spawn_file_actions_addopen(&actions, 1, outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ChildRun r;
    const auto start = std::chrono::steady_clock::now();
    pid_t pid = 0;
    const int rc = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) {
        std::fprintf(stderr, "cannot start %s\n", args[0]);
        return r;
    }
    int status = 0;
    rusage usage{};
    if (wait4(pid, &status, 0, &usage) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::fprintf(stderr, "%s failed\n", args[0]);
        return r;
    }
    r.Seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    r.PeakKiB = usage.ru_maxrss;
    return r;
}

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    const std::size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

QString Times(const std::vector<double>& v) {
    QStringList out;
    for (double t : v) out << QString::number(t, 'f', 2);
    return out.join(QStringLiteral(", "));
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments();
    const bool zip = args.size() > 1 && args[1] == QLatin1String("--ours-zip");
    const bool ours = zip || (args.size() > 1 && args[1] == QLatin1String("--ours"));
    if (ours) args.removeAt(1);
    int rounds = 3;
    if (!ours && args.size() == 7) rounds = std::max(1, args.takeLast().toInt());
    sql::ConnectParams p;
    if (!BenchServerArgs(args, 6, "dump_bench HOST PORT USER DATABASE OUTDIR [ROUNDS]", p)) return 2;
    const QString outDir = args[5];

    if (ours) {
        // The child: our dump alone.
        TDumpSQL dump(p, QStringLiteral("bench"));
        dump.BaseFolder = outDir;
        dump.Name = zip ? QStringLiteral("ours-packed.sql") : QStringLiteral("ours.sql");
        dump.ZipIt = zip;
        try {
            dump.Execute();
        } catch (const sql::Error& e) {
            std::fprintf(stderr, "dump failed: %s\n", qPrintable(e.Message()));
            return 1;
        } catch (const std::exception& e) {
            std::fprintf(stderr, "dump failed: %s\n", e.what());
            return 1;
        }
        std::printf("%s\n", qPrintable(zip ? dump.ArchivePath() : dump.ScriptPath()));
        return 0;
    }

    const std::string self = QCoreApplication::applicationFilePath().toStdString();
    const std::string oursOut = (outDir + QStringLiteral("/ours.path")).toStdString();
    const std::string theirsOut = (outDir + QStringLiteral("/mariadb-dump.sql")).toStdString();
    const std::string zipOut = (outDir + QStringLiteral("/ours-zip.path")).toStdString();
    const std::vector<std::string> oursArgs{self, "--ours", p.host.toStdString(), std::to_string(p.port),
                                            p.user.toStdString(), p.database.toStdString(), outDir.toStdString()};
    std::vector<std::string> zipArgs = oursArgs;
    zipArgs[1] = "--ours-zip";
    const std::vector<std::string> theirsArgs{
        "mariadb-dump", "--no-defaults", "--single-transaction", "--protocol=TCP",
        "--host=" + p.host.toStdString(), "--port=" + std::to_string(p.port), "--user=" + p.user.toStdString(),
        p.database.toStdString()};

    std::vector<double> oursTimes, theirsTimes, zipTimes;
    long oursPeak = 0, theirsPeak = 0, zipPeak = 0;
    for (int r = 0; r < rounds; ++r) {
        // The order rotates: ours, theirs, packed; theirs, packed, ours; packed, ours, theirs.
        for (int k = 0; k < 3; ++k) {
            const int which = (r + k) % 3;
            const ChildRun c = which == 0   ? RunChild(oursArgs, oursOut)
                               : which == 1 ? RunChild(theirsArgs, theirsOut)
                                            : RunChild(zipArgs, zipOut);
            if (c.Seconds < 0) return 1;
            (which == 0 ? oursTimes : which == 1 ? theirsTimes : zipTimes).push_back(c.Seconds);
            long& peak = which == 0 ? oursPeak : which == 1 ? theirsPeak : zipPeak;
            peak = std::max(peak, c.PeakKiB);
        }
    }
    QFile pathFile(QString::fromStdString(oursOut));
    QString script;
    if (pathFile.open(QIODevice::ReadOnly)) script = QString::fromUtf8(pathFile.readAll()).trimmed();

    QFile zipPathFile(QString::fromStdString(zipOut));
    QString archive;
    if (zipPathFile.open(QIODevice::ReadOnly)) archive = QString::fromUtf8(zipPathFile.readAll()).trimmed();

    const double ours_ = Median(oursTimes), theirs = Median(theirsTimes), packed = Median(zipTimes);
    std::printf("our dump:            median %.2f s of %s, %lld MiB script, peak memory %ld MiB\n", ours_,
                qPrintable(Times(oursTimes)), QFileInfo(script).size() >> 20, oursPeak / 1024);
    std::printf("mariadb-dump:        median %.2f s of %s, %lld MiB script, peak memory %ld MiB\n", theirs,
                qPrintable(Times(theirsTimes)), QFileInfo(QString::fromStdString(theirsOut)).size() >> 20,
                theirsPeak / 1024);
    std::printf("our archive:         median %.2f s of %s, %lld MiB archive, peak memory %ld MiB (target under "
                "200 MiB)\n",
                packed, qPrintable(Times(zipTimes)), QFileInfo(archive).size() >> 20, zipPeak / 1024);
    std::printf("ratio ours/theirs:   %.2f (medians of %d rounds in rotating order, each a process of its own)\n",
                theirs > 0 ? ours_ / theirs : 0.0, rounds);
    std::printf("ratio archive/dump:  %.2f (target at most 1.2)\n", ours_ > 0 ? packed / ours_ : 0.0);
    return 0;
}

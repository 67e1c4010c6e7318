// Times our SQL dump of one database against mariadb-dump --single-transaction on the same database: three
// rounds (or ROUNDS) in alternating order, each tool in a process of its own (ours is this program started again
// with --ours), timed from its start to its end; prints every time, the medians, their ratio, and each tool's own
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
    const bool ours = args.size() > 1 && args[1] == QLatin1String("--ours");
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
        dump.Name = QStringLiteral("ours.sql");
        try {
            dump.Execute();
        } catch (const sql::Error& e) {
            std::fprintf(stderr, "dump failed: %s\n", qPrintable(e.Message()));
            return 1;
        }
        std::printf("%s\n", qPrintable(dump.ScriptPath()));
        return 0;
    }

    const std::string self = QCoreApplication::applicationFilePath().toStdString();
    const std::string oursOut = (outDir + QStringLiteral("/ours.path")).toStdString();
    const std::string theirsOut = (outDir + QStringLiteral("/mariadb-dump.sql")).toStdString();
    const std::vector<std::string> oursArgs{self, "--ours", p.host.toStdString(), std::to_string(p.port),
                                            p.user.toStdString(), p.database.toStdString(), outDir.toStdString()};
    const std::vector<std::string> theirsArgs{
        "mariadb-dump", "--no-defaults", "--single-transaction", "--protocol=TCP",
        "--host=" + p.host.toStdString(), "--port=" + std::to_string(p.port), "--user=" + p.user.toStdString(),
        p.database.toStdString()};

    std::vector<double> oursTimes, theirsTimes;
    long oursPeak = 0, theirsPeak = 0;
    for (int r = 0; r < rounds; ++r) {
        const bool oursFirst = r % 2 == 0;
        const ChildRun a = oursFirst ? RunChild(oursArgs, oursOut) : RunChild(theirsArgs, theirsOut);
        const ChildRun b = oursFirst ? RunChild(theirsArgs, theirsOut) : RunChild(oursArgs, oursOut);
        const ChildRun& o = oursFirst ? a : b;
        const ChildRun& t = oursFirst ? b : a;
        if (o.Seconds < 0 || t.Seconds < 0) return 1;
        oursTimes.push_back(o.Seconds);
        theirsTimes.push_back(t.Seconds);
        oursPeak = std::max(oursPeak, o.PeakKiB);
        theirsPeak = std::max(theirsPeak, t.PeakKiB);
    }
    QFile pathFile(QString::fromStdString(oursOut));
    QString script;
    if (pathFile.open(QIODevice::ReadOnly)) script = QString::fromUtf8(pathFile.readAll()).trimmed();

    const double ours_ = Median(oursTimes), theirs = Median(theirsTimes);
    std::printf("our dump:            median %.2f s of %s, %lld MiB script, peak memory %ld MiB\n", ours_,
                qPrintable(Times(oursTimes)), QFileInfo(script).size() >> 20, oursPeak / 1024);
    std::printf("mariadb-dump:        median %.2f s of %s, %lld MiB script, peak memory %ld MiB\n", theirs,
                qPrintable(Times(theirsTimes)), QFileInfo(QString::fromStdString(theirsOut)).size() >> 20,
                theirsPeak / 1024);
    std::printf("ratio ours/theirs:   %.2f (medians of %d rounds in alternating order, each tool a process of its "
                "own)\n",
                theirs > 0 ? ours_ / theirs : 0.0, rounds);
    return 0;
}

// Times the payment documents of a house of many accounts, with their QR codes, from the report run to the
// written PDF, against Qt alone painting and writing the same pages from the prepared document (QTextDocument
// printed on a QPdfWriter), and prints both times and their ratio.
//   receipts_pdf_bench HOST PORT USER DATABASE OUTDIR      (the password comes from MYSQL_PWD)
#include "reports/report_runner.h"

#include "bench_args.h"
#include "common/shell_services.h"
#include "database/dmform.h"
#include "platform/richdoc/fonts.h"
#include "platform/richdoc/writers.h"
#include "platform/tdatetime.h"
#include "shell/rve_work.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QPageLayout>
#include <QPdfWriter>
#include <QStandardPaths>

#include <cstdio>
#include <ctime>

namespace {
// The process's CPU time in seconds: on a loaded machine the wall times of the two steps also count the waits for
// a core, which need not fall alike on both; the CPU times do not (the report step's waits on the server aside).
double CpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}
// The CPU time of the calling thread alone: the report step's own work, without the codes drawn on workers.
double ThreadCpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}
}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    richdoc::InstallDocumentFontSubstitutions();
    QStandardPaths::setTestModeEnabled(true);
    const QStringList args = app.arguments();
    sql::ConnectParams p;
    if (!BenchServerArgs(args, 6, "receipts_pdf_bench HOST PORT USER DATABASE OUTDIR", p)) return 2;
    const QString outDir = args[5];

    MapShell shell;
    SetShell(&shell);
    TDMform dm(shell);
    dm.SetAuthor({.Id = 1});
    if (!dm.Connection(p.host, QStringLiteral("mysql-5"), p.user, p.password, p.database, p.port)) return 1;
    auto setup = dm.OpenRead({QStringLiteral("select `date_calc` from `setup` where `id`=1")});
    dm.SetWorkDate(setup->AsDateTime(0));
    auto house = dm.OpenRead({QStringLiteral("select `addres`, count(*) from `accounts` group by `addres` "
                                             "order by count(*) desc limit 1")});
    const qint64 houseId = house->AsInteger(0);

    // The codes are drawn as the program draws them: from the base's own code definitions.
    dm.InitBarCodes();
    FormRveWork().DrawBarCode = [&dm](int number, const QString& value, richdoc::Document& into, int paraNo) {
        dm.CreateBarCode(number, value, into, paraNo);
    };
    TReportRunner runner(dm);
    runner.Pump = nullptr;
    runner.Progress = nullptr;
    std::unique_ptr<richdoc::Document> doc;
    runner.ShowDocument = [&doc](const QString&, std::unique_ptr<richdoc::Document> d, bool) { doc = std::move(d); };
    TExecute exec;
    exec.ObjectAlias = QStringLiteral("receipts");
    exec.Dialog = QStringLiteral("no");

    QElapsedTimer timer;
    timer.start();
    double cpu = CpuSeconds();
    const double mainCpu = ThreadCpuSeconds();
    if (!runner.RunReport(exec, QString(), std::nullopt, houseId) || !doc) {
        std::fprintf(stderr, "the report made nothing\n");
        return 1;
    }
    const double run = timer.elapsed() / 1000.0;
    const double runCpu = CpuSeconds() - cpu;
    const double runMainCpu = ThreadCpuSeconds() - mainCpu;
    timer.restart();
    cpu = CpuSeconds();
    if (!richdoc::WritePdf(*doc, outDir + QStringLiteral("/ours.pdf"))) return 1;
    const double write = timer.elapsed() / 1000.0;
    const double writeCpu = CpuSeconds() - cpu;

    // Qt alone: the same document painted page by page on a PDF writer.
    timer.restart();
    cpu = CpuSeconds();
    QPdfWriter writer(outDir + QStringLiteral("/qt.pdf"));
    writer.setPageSize(QPageSize(QPageSize::A4));
    writer.setPageMargins(QMarginsF(doc->page.marginLeft, doc->page.marginTop, doc->page.marginRight,
                                    doc->page.marginBottom), QPageLayout::Millimeter);
    writer.setResolution(300);
    doc->Text().print(&writer);
    const double qt = timer.elapsed() / 1000.0;
    const double qtCpu = CpuSeconds() - cpu;

    std::printf("accounts: %d (documents %d)\n", runner.PassesMade, runner.PassesMade);
    std::printf("ours: report %.2f s + PDF %.2f s = %.2f s\n", run, write, run + write);
    std::printf("Qt alone (print of the prepared document): %.2f s\n", qt);
    std::printf("ratio: %.2f\n", (run + write) / qt);
    std::printf("CPU: ours report %.2f s + PDF %.2f s = %.2f s, Qt alone %.2f s, ratio %.2f\n", runCpu, writeCpu,
                runCpu + writeCpu, qtCpu, (runCpu + writeCpu) / qtCpu);
    std::printf("report step CPU: its own thread %.2f s, the threads drawing codes %.2f s\n", runMainCpu,
                runCpu - runMainCpu);
    return 0;
}

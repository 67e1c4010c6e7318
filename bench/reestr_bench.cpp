// A register of every account with ten simple columns: the selection, the run of the column formulas, the sort in
// memory, the workbook, and the register's document with its PDF (painted straight from the rows; the editable
// text is built only at the first edit, timed apart in the first round), each timed, beside the
// time of the bare selection query (the same statement opened once, nothing computed) and, up to 10,000 rows, the
// PDF of the same rich text laid out by Qt's text layout. bench/reestr_timing.sh drives it on a generated base.
//   reestr_bench HOST PORT USER DATABASE [rich-text rows: R (R and 2R) or a list R1,R2,...]
// REESTR_BENCH_PDF_DIR names a folder that keeps each size's PDF (rows.pdf, and text-rows.pdf laid out from the
// text) for comparing pages between builds and between the two ways. REESTR_BENCH_WHOLE=1 reads the register's
// selection whole instead of streaming it, for comparing the two. REESTR_BENCH_FILTER='<condition>' gives the register
// a filter typed as the user types it (SQL when the server takes it as one condition).
#include "common/messages.h"
#include "common/shell_services.h"
#include "database/dmform.h"
#include "platform/richdoc/writers.h"
#include "platform/tdatetime.h"
#include "reports/reestr_model.h"
#include "reports/reestr_run.h"
#include "reports/reestr_output.h"

#include "bench_args.h"
#include "bench_figure.h"
#include "bench_module.h"
#include "bench_reestr.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QPdfWriter>
#include <QTemporaryDir>

#include <cstdio>

namespace {


double Ms(QElapsedTimer& t) { return double(t.nsecsElapsed()) / 1e6; }

// The process's resident memory now and at its peak, in MB (Linux /proc).
std::pair<double, double> ResidentMb() {
    QFile f(QStringLiteral("/proc/self/status"));
    double now = 0, peak = 0;
    if (!f.open(QIODevice::ReadOnly)) return {now, peak};
    for (const QByteArray& line : f.readAll().split('\n')) {
        const QList<QByteArray> parts = line.simplified().split(' ');
        if (parts.size() < 2) continue;
        if (parts[0] == "VmRSS:") now = parts[1].toDouble() / 1024;
        if (parts[0] == "VmHWM:") peak = parts[1].toDouble() / 1024;
    }
    return {now, peak};
}

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QStringList args = app.arguments();
    const QString sizesArg = args.size() == 6 ? args.takeLast() : QStringLiteral("5000");
    std::vector<std::size_t> sizes;
    for (const QString& part : sizesArg.split(QLatin1Char(','), Qt::SkipEmptyParts))
        sizes.push_back(std::size_t(std::max(1, part.toInt())));
    if (sizes.size() == 1) sizes.push_back(sizes.front() * 2);
    sql::ConnectParams p;
    if (!BenchServerArgs(args, 5, "reestr_bench HOST PORT USER DATABASE [rich-text rows R or R1,R2,...]", p)) return 2;
    BenchModule module;
    if (!module.Connect(p)) return 1;
    TDMform& dm = module.dm;
    TReestrRunInput in = AccountsRegister(module);
    in.Columns = {RowNumberColumn(),
                  RegisterColumn("Лицевой счет", "C", "accounts.code", 10),
                  RegisterColumn("Фамилия", "C", "accounts.last_name", 30),
                  RegisterColumn("Имя", "C", "accounts.first_name", 20),
                  RegisterColumn("Улица", "C", "houses.street", 30),
                  RegisterColumn("Дом", "C", "houses.home", 6),
                  RegisterColumn("Кв.", "N", "accounts.flat", 5),
                  RegisterColumn("Площадь", "N", "accounts.space_total", 10, 2),
                  RegisterColumn("Жилая", "N", "accounts.space_living", 10, 2),
                  RegisterColumn("Прописано", "N", "accounts.num_reg", 3)};
    in.Columns[7].Sorting = true;
    in.Columns[7].SumResult = true;
    in.FilterText = qEnvironmentVariable("REESTR_BENCH_FILTER");

    // The bare selection: the same statement, opened once the server has the rows in memory (a first read warms it).
    TSelectionInput s;
    s.Table = in.Table;
    s.SqlFilter = FilterWhere(in.FilterText);
    QElapsedTimer t;
    t.start();
    dm.OpenRead(SelectionSql(s));
    const double coldMs = Ms(t);
    const double idleMb = ResidentMb().first;
    t.restart();
    int selected = 0;
    double selectionMb = 0;
    {
        const auto bare = dm.OpenRead(SelectionSql(s));
        selected = bare->RecordCount();
        selectionMb = ResidentMb().first - idleMb;  // the selection held whole, as the run holds it
    }
    const double bareMs = Ms(t);

    TReestrRunner runner(dm);
    // REESTR_BENCH_WHOLE=1 reads the selection whole, as one dataset, the way a register read it before it streamed.
    if (qEnvironmentVariableIntValue("REESTR_BENCH_WHOLE") != 0) runner.ChunkRows = 0;
    // The peak from here on is the run's own: the bare selection above held the records whole.
    {
        QFile clear(QStringLiteral("/proc/self/clear_refs"));
        if (clear.open(QIODevice::WriteOnly)) clear.write("5");
    }
    t.restart();
    const double beforeRunMb = ResidentMb().first;
    const TReestrResult r = runner.Run(in);
    const double runMs = Ms(t);
    const auto [afterRunMb, runPeakMb] = ResidentMb();
    if (r.State != TReestrResult::Done) {
        std::fprintf(stderr, "reestr_bench: the run failed\n");
        return 1;
    }

    TReestrOutput out;
    SetLookDefaults(out.Define, false, true);
    SetPageDefaults(out.Define, 0);
    out.Define.Caption = QStringLiteral("Реестр лицевых счетов");
    out.Define.MessReport = QStringLiteral("Итого");
    out.Columns = in.Columns;
    out.Rows = &r.Rows;
    out.StartTime = r.StartTime;
    PrepareLayout(out);
    t.restart();
    const QString book = WriteRegisterWorkbook(out, QStringLiteral("reestr_bench"));
    const double xlsxMs = Ms(t);
    const double xlsxBytes = double(QFileInfo(book).size());
    QFile::remove(book);

    // Rich text and its PDF of the first rows (the window asks before it builds a larger one), and of more: the PDF
    // of a long document should cost what its pages cost, so twice the rows at most 2.1 times the time and five
    // times the rows at most 5.5 times. The sizes run ROUNDS times in rotating order and their medians are
    // compared; Qt's own print of the same laid-out document is timed in the first round.
    struct RichFigures {
        std::size_t rows = 0;
        double richMs = 0, layoutMs = 0, qtMs = 0, textPdfMs = 0, textMs = 0;
        Figure pdfMs;
        int pages = 0;
        bool pdf = true;
    };
    const QString keep = qEnvironmentVariable("REESTR_BENCH_PDF_DIR");
    auto richRun = [&](RichFigures& f, std::size_t count, bool withText, bool withQt) {
        std::vector<TReestrRow> some(r.Rows.begin(), r.Rows.begin() + std::min(r.Rows.size(), count));
        f.rows = some.size();
        out.Rows = &some;
        t.restart();
        auto doc = BuildRegisterDocument(out);
        f.richMs = Ms(t);
        QTemporaryDir dir;
        t.restart();
        f.pages = richdoc::PageCount(*doc);
        f.layoutMs = Ms(t);
        const QString pdf = keep.isEmpty() ? dir.filePath(QStringLiteral("r.pdf"))
                                           : keep + QLatin1Char('/') + QString::number(f.rows) + QStringLiteral(".pdf");
        t.restart();
        f.pdf = richdoc::WritePdf(*doc, pdf) && f.pdf;
        f.pdfMs.Times.push_back(Ms(t));
        if (!withText) return;
        // The editable text, built when the user first edits the register in the document window.
        t.restart();
        doc->Text();
        f.textMs = Ms(t);
        if (!withQt) return;
        // The same rich text laid out by Qt's text layout and painted (what the PDF cost before it was painted
        // from the rows), then printed by Qt alone (the receipts benchmark's baseline).
        {
            richdoc::Document text;
            text.CopyFrom(*doc);
            const QString laid = keep.isEmpty() ? dir.filePath(QStringLiteral("text.pdf"))
                                                : keep + QStringLiteral("/text-") + QString::number(f.rows) + QStringLiteral(".pdf");
            t.restart();
            f.pdf = richdoc::WritePdf(text, laid) && f.pdf;
            f.textPdfMs = Ms(t);
        }
        t.restart();
        {
            QPdfWriter writer(dir.filePath(QStringLiteral("qt.pdf")));
            writer.setPageLayout(richdoc::PageLayoutOf(doc->page));
            writer.setResolution(300);
            doc->Text().print(&writer);
        }
        f.qtMs = Ms(t);
    };
    // Qt's own print grows with the document as our PDF did once; it is timed up to 10,000 rows only.
    const bool qtPrint = qEnvironmentVariableIntValue("REESTR_BENCH_NO_QT") == 0;
    const int rounds = std::max(1, qEnvironmentVariableIntValue("REESTR_BENCH_ROUNDS") ?: 3);
    std::vector<RichFigures> figures(sizes.size());
    for (int round = 0; round < rounds; ++round)
        for (std::size_t i = 0; i < sizes.size(); ++i) {
            const std::size_t k = (i + std::size_t(round)) % sizes.size();
            richRun(figures[k], sizes[k], round == 0, round == 0 && qtPrint && sizes[k] <= 10000);
        }

    std::printf("accounts selected: %d (filter %s)\n", selected,
                in.FilterText.isEmpty() ? "none"
                : r.FilterIsSql          ? qPrintable(QStringLiteral("in SQL: ") + in.FilterText)
                                         : qPrintable(QStringLiteral("per record: ") + in.FilterText));
    std::printf("bare selection query:            %9.0f ms  (first read, cold: %0.f ms)\n", bareMs, coldMs);
    std::printf("register run (select+formulas):  %9.0f ms  (selection %0.f ms, formulas %0.f ms, sort %0.1f ms)\n", runMs,
                r.SelectMs, r.ComputeMs, r.SortMs);
    std::printf("  ratio run / bare selection:    %9.1f\n", runMs / std::max(1.0, bareMs));
    std::printf("memory: the selection held whole %.0f MB (%.0f KB a record); the register's rows after the run %.0f MB; "
                "peak of the run %.0f MB (%.0f MB over the memory before it; selection %s)\n",
                selectionMb, selectionMb * 1024 / std::max(1, selected), afterRunMb - beforeRunMb, runPeakMb,
                runPeakMb - beforeRunMb, runner.LastRunStreamed() ? "streamed" : "read whole");
    std::printf("workbook of %zu rows:         %9.0f ms  (%.1f MB); run + workbook %0.f ms\n", r.Rows.size(), xlsxMs,
                xlsxBytes / 1e6, runMs + xlsxMs);
    bool allPdf = true;
    for (const RichFigures& f : figures) {
        const double pdfMs = f.pdfMs.At(0.5);
        allPdf = allPdf && f.pdf;
        std::printf("document of %zu rows:          %9.0f ms; PDF %0.f ms%s (median of %d; %.0f rows per second), %d "
                    "pages (laying them out alone %0.f ms)\n",
                    f.rows, f.richMs, pdfMs, f.pdf ? "" : " FAILED", rounds,
                    double(f.rows) / std::max(0.001, (f.richMs + pdfMs) / 1000), f.pages, f.layoutMs);
        std::printf("  PDF painted from the rows: %.0f rows per second (target at least 5000)\n",
                    double(f.rows) / std::max(0.001, pdfMs / 1000));
        std::printf("  the editable text, built at the first edit: %0.f ms (first round)\n", f.textMs);
        if (f.qtMs > 0)
            std::printf("  the same text laid out to PDF: %0.f ms (%.1f times the PDF painted from the rows); Qt's print of "
                        "it: %0.f ms\n",
                        f.textPdfMs, f.textPdfMs / std::max(1.0, f.pdfMs.Times.front()), f.qtMs);
    }
    // Each size against the one before: twice the rows at most 2.1 times the time, five times at most 5.5 times.
    for (std::size_t i = 1; i < figures.size(); ++i) {
        const RichFigures& base = figures[i - 1];
        const double rows = double(figures[i].rows) / double(std::max<std::size_t>(1, base.rows));
        std::printf("PDF of %zu rows / PDF of %zu rows: %.2f (medians; rows %.2f times; target at most %.2f)\n",
                    figures[i].rows, base.rows, figures[i].pdfMs.At(0.5) / std::max(1.0, base.pdfMs.At(0.5)), rows,
                    rows * (rows <= 2 ? 1.05 : 1.1));
    }
    return allPdf ? 0 : 1;
}

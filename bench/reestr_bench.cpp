// A register of every account with ten simple columns: the selection, the run of the column formulas, the sort in
// memory, the workbook, and the rich text with its PDF, each timed, beside the time of the bare selection query
// (the same statement opened once, nothing computed). bench/reestr_timing.sh drives it on a generated base.
//   reestr_bench HOST PORT USER DATABASE [rich-text rows]
#include "common/messages.h"
#include "common/shell_services.h"
#include "database/dmform.h"
#include "platform/richdoc/writers.h"
#include "platform/tdatetime.h"
#include "reports/reestr_model.h"
#include "reports/reestr_output.h"

#include "bench_args.h"
#include "bench_figure.h"
#include "bench_module.h"
#include "bench_reestr.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QPdfWriter>
#include <QTemporaryDir>

#include <cstdio>

namespace {


double Ms(QElapsedTimer& t) { return double(t.nsecsElapsed()) / 1e6; }

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QStringList args = app.arguments();
    const int richRows = args.size() == 6 ? args.takeLast().toInt() : 5000;
    sql::ConnectParams p;
    if (!BenchServerArgs(args, 5, "reestr_bench HOST PORT USER DATABASE [rich-text rows]", p)) return 2;
    BenchModule module;
    if (!module.Connect(p)) return 1;
    MapShell& shell = module.shell;
    TDMform& dm = module.dm;
    auto setup = dm.OpenRead({QStringLiteral("select `date_calc`, `name` from `setup` order by `id` limit 1")});
    int y = 0, m = 0, d = 0;
    tdt::DecodeDate(setup->AsDateTime(QStringLiteral("date_calc")), y, m, d);
    shell.WorkDate = tdt::EncodeDate(y, m, 1);
    shell.UserId = 1;

    TReestrRunInput in;
    in.Table = QStringLiteral("accounts");
    in.Type = QStringLiteral("ref");
    in.Period.Date1 = shell.WorkDate;
    in.Period.Date2 = tdt::IncMonth(shell.WorkDate, 1) - 1;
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

    // The bare selection: the same statement, opened once the server has the rows in memory (a first read warms it).
    TSelectionInput s;
    s.Table = in.Table;
    QElapsedTimer t;
    t.start();
    dm.OpenRead(SelectionSql(s));
    const double coldMs = Ms(t);
    t.restart();
    const int selected = dm.OpenRead(SelectionSql(s))->RecordCount();
    const double bareMs = Ms(t);

    TReestrRunner runner(dm);
    t.restart();
    const TReestrResult r = runner.Run(in);
    const double runMs = Ms(t);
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

    // Rich text and its PDF of the first rows (the window asks before it builds a larger one), and of twice as many:
    // the PDF of a long document should cost what its pages cost, so twice the rows at most 2.2 times the time. The
    // two sizes run ROUNDS times in alternating order and their medians are compared; Qt's own print of the same
    // laid-out document is timed in the first round.
    struct RichFigures {
        std::size_t rows = 0;
        double richMs = 0, layoutMs = 0, qtMs = 0;
        Figure pdfMs;
        int pages = 0;
        bool pdf = true;
    };
    auto richRun = [&](RichFigures& f, std::size_t count, bool withQt) {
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
        t.restart();
        f.pdf = richdoc::WritePdf(*doc, dir.filePath(QStringLiteral("r.pdf"))) && f.pdf;
        f.pdfMs.Times.push_back(Ms(t));
        if (!withQt) return;
        // Qt alone: the same laid-out document printed by Qt to PDF (the receipts benchmark's baseline).
        t.restart();
        {
            QPdfWriter writer(dir.filePath(QStringLiteral("qt.pdf")));
            writer.setPageLayout(richdoc::PageLayoutOf(doc->page));
            writer.setResolution(300);
            doc->Text().print(&writer);
        }
        f.qtMs = Ms(t);
    };
    const int rounds = std::max(1, qEnvironmentVariableIntValue("REESTR_BENCH_ROUNDS") ?: 3);
    RichFigures one, two;
    for (int round = 0; round < rounds; ++round) {
        const bool smallFirst = round % 2 == 0;
        richRun(smallFirst ? one : two, std::size_t(richRows) * (smallFirst ? 1 : 2), round == 0);
        richRun(smallFirst ? two : one, std::size_t(richRows) * (smallFirst ? 2 : 1), round == 0);
    }

    std::printf("accounts selected: %d (filter none)\n", selected);
    std::printf("bare selection query:            %9.0f ms  (first read, cold: %0.f ms)\n", bareMs, coldMs);
    std::printf("register run (select+formulas):  %9.0f ms  (selection %0.f ms, formulas %0.f ms, sort %0.1f ms)\n", runMs,
                r.SelectMs, r.ComputeMs, r.SortMs);
    std::printf("  ratio run / bare selection:    %9.1f\n", runMs / std::max(1.0, bareMs));
    std::printf("workbook of %zu rows:         %9.0f ms  (%.1f MB); run + workbook %0.f ms\n", r.Rows.size(), xlsxMs,
                xlsxBytes / 1e6, runMs + xlsxMs);
    for (const RichFigures& f : {one, two}) {
        const double pdfMs = f.pdfMs.At(0.5);
        std::printf("rich text of %zu rows:         %9.0f ms; PDF %0.f ms%s (median of %d; %.0f rows per second), %d "
                    "pages (laying them out alone %0.f ms)\n",
                    f.rows, f.richMs, pdfMs, f.pdf ? "" : " FAILED", rounds,
                    double(f.rows) / std::max(0.001, (f.richMs + pdfMs) / 1000), f.pages, f.layoutMs);
        std::printf("  Qt's print of the same document to PDF: %0.f ms; ratio PDF / Qt's print %.2f (target at most 2)\n",
                    f.qtMs, f.pdfMs.Times.front() / std::max(1.0, f.qtMs));
    }
    std::printf("PDF of %zu rows / PDF of %zu rows: %.2f (medians; target at most 2.2)\n", two.rows, one.rows,
                two.pdfMs.At(0.5) / std::max(1.0, one.pdfMs.At(0.5)));
    return (one.pdf && two.pdf) ? 0 : 1;
}

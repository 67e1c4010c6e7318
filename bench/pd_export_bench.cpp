// The payment-document export of the closed month on a generated base, in the 13.1.0.3 layout with 10,000
// documents per part, against the baseline of the xlsx engine alone: the same template opened for each part, the
// same cells written and the parts saved (the cells read back from the export's parts beforehand, untimed). Prints
// both times, their ratio, the cells written and the statements the export ran. Then the working month's export,
// whose charges are computed for every document, against the charge run of the same accounts plus the closed
// month's export (at most 2 times). Each target is printed met or not; exits with 1 only when a run fails.
// bench/pd_export_timing.sh drives it.
//   pd_export_bench HOST PORT USER DATABASE
#include "common/messages.h"
#include "common/shell_services.h"
#include "database/dmform.h"
#include "exchange/exchange_workbook.h"
#include "exchange/importgis_model.h"
#include "exchange/payment_documents.h"
#include "platform/appdirs.h"
#include "platform/tdatetime.h"
#include "platform/xlsx/workbook.h"
#include "script/charge_run.h"
#include "script/charges.h"
#include "support/exchange_books.h"

#include "bench_args.h"
#include "bench_module.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <cstdio>

namespace {

double Ms(QElapsedTimer& t) { return double(t.nsecsElapsed()) / 1e6; }

struct Cell {
    int sheet, row, column;
    bool text;
    QString value;
    double number;
};

// The cells of the data rows of sheets 1, 2 and 9 of a part.
std::vector<Cell> PartCells(const QString& path) {
    std::vector<Cell> cells;
    auto book = xlsx::Workbook::Open(path);
    for (const auto& [sheet, first] : {std::pair{0, 3}, std::pair{1, 3}, std::pair{8, 1}}) {
        xlsx::Worksheet* s = book->Sheet(sheet);
        const xlsx::Range used = s->UsedRange();
        for (int r = first; r <= used.lastRow; ++r)
            for (int c = 0; c <= used.lastColumn; ++c) {
                const xlsx::CellValue v = s->Value(r, c);
                if (v.kind == xlsx::CellKind::Text) cells.push_back({sheet, r, c, true, v.text, 0});
                else if (v.kind == xlsx::CellKind::Number) cells.push_back({sheet, r, c, false, QString(), v.number});
            }
    }
    return cells;
}

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    sql::ConnectParams p;
    if (!BenchServerArgs(app.arguments(), 5, "pd_export_bench HOST PORT USER DATABASE", p)) return 2;
    BenchModule module;
    MapShell& shell = module.shell;
    TDMform& dm = module.dm;
    QTemporaryDir folder;
    appdirs::SetSettingsFolder(folder.path());
    if (!module.Connect(p)) return 1;
    auto setup = dm.OpenRead({QStringLiteral("select `date_calc` from `setup` order by `id` limit 1")});
    int y = 0, m = 0, d = 0;
    tdt::DecodeDate(setup->AsDateTime(QStringLiteral("date_calc")), y, m, d);
    dm.SetWorkDate(tdt::EncodeDate(y, m, 1));
    dm.SetAuthor({.Id = 1});
    dm.InitListNacService();
    dm.DefTarifs(dm.Month().WorkDate);

    // The template: every exported service on "Услуги исполнителя".
    const QString item = QStringLiteral("Шаблон ПД-13.1.0.3.xlsx");
    std::vector<testing_support::PdProvider> providers;
    auto services = dm.OpenRead({QStringLiteral("select * from `services` where `flag_nac`=1 and `nogis`=0")});
    for (services->First(); !services->Eof(); services->Next())
        providers.push_back({services->AsString("spr_gisjkh"), services->AsString("cod_gisjkh"), services->AsString("name")});
    QDir().mkpath(exchange::TemplateFolder());
    testing_support::WriteBook(testing_support::PdTemplateBook(QStringLiteral("13.1.0.3"), providers),
                               exchange::TemplateFolder() + item);

    exchange::ImportGisModel model(dm, dm.Registers(), &dm.Charges);
    model.Prepare();
    exchange::TGisOptions o;
    o.TemplateIndex = exchange::kPaymentDocumentsIndex;
    o.TemplateItem = item;
    o.Year = model.Year;
    o.Month = model.Month;
    o.Setup = model.Setup;
    o.Setup.MaxPd = 10000;
    o.Setup.VarKr = 0;
    model.OutputFolder = folder.path() + QStringLiteral("/out/");
    QDir().mkpath(model.OutputFolder);
    model.Period = QStringLiteral("%1%2").arg(o.Year).arg(o.Month, 2, 10, QLatin1Char('0'));
    model.PeriodText = QStringLiteral("%1.%2").arg(o.Month, 2, 10, QLatin1Char('0')).arg(o.Year);
    model.Rows.AccountsHaveNogis = true;
    model.Rows.HousesHaveNogis = true;
    model.HasAccGisJku2 = true;

    QElapsedTimer t;
    t.start();
    exchange::PdRunFigures figures;
    try {
        exchange::RunPaymentDocumentExport(model, o, {}, &figures);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "pd_export_bench: the export failed: %s\n", e.what());
        return 1;
    }
    const double exportMs = Ms(t);

    // The baseline: the same cells into the same template, part by part, with the engine alone.
    std::vector<std::vector<Cell>> parts;
    for (const QString& f : figures.Files) parts.push_back(PartCells(f));
    QDir().mkpath(folder.path() + QStringLiteral("/base/"));
    qint64 baselineCells = 0;
    t.restart();
    for (size_t i = 0; i < parts.size(); ++i) {
        auto book = xlsx::Workbook::Open(exchange::TemplateFolder() + item);
        for (const Cell& c : parts[i]) {
            xlsx::Worksheet* s = book->Sheet(c.sheet);
            if (c.text) s->SetText(c.row, c.column, c.value);
            else s->SetNumber(c.row, c.column, c.number);
        }
        baselineCells += static_cast<qint64>(parts[i].size());
        book->Save(folder.path() + QStringLiteral("/base/part%1.xlsx").arg(i + 1));
    }
    const double baselineMs = Ms(t);

    const double ratio = exportMs / std::max(baselineMs, 1.0);
    std::printf("documents: %d in %lld parts\n", figures.Documents, static_cast<long long>(figures.Files.size()));
    std::printf("export:   %9.0f ms, %lld cells, %d statements\n", exportMs, static_cast<long long>(figures.Cells),
                figures.Queries);
    std::printf("baseline: %9.0f ms, %lld cells (xlsx engine alone: open, write, save)\n", baselineMs,
                static_cast<long long>(baselineCells));
    std::printf("ratio:    %9.2f (at most 2: %s), export under 60 s: %s\n", ratio, ratio <= 2.0 ? "met" : "NOT met",
                exportMs < 60000 ? "yes" : "no");

    // The working month: its export computes the charges of every document, against the charge run of the same
    // accounts plus the closed month's export above.
    TServiceCharges charges(dm);
    charges.InitServices();
    charges.Install();
    t.restart();
    const bool runOk = TChargeRun(charges).Run(nullptr);
    const double runMs = Ms(t);
    exchange::TGisOptions w = o;
    w.Year = y;
    w.Month = m;
    model.Year = y;
    model.Month = m;
    model.Period = QStringLiteral("%1%2").arg(y).arg(m, 2, 10, QLatin1Char('0'));
    model.PeriodText = QStringLiteral("%1.%2").arg(m, 2, 10, QLatin1Char('0')).arg(y);
    exchange::PdRunFigures working;
    t.restart();
    try {
        exchange::RunPaymentDocumentExport(model, w, {}, &working);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "pd_export_bench: the working month's export failed: %s\n", e.what());
        return 1;
    }
    const double workingMs = Ms(t);
    const double workingRatio = workingMs / std::max(runMs + exportMs, 1.0);
    std::printf("working month export: %9.0f ms, %d documents, %lld cells, %d statements\n", workingMs,
                working.Documents, static_cast<long long>(working.Cells), working.Queries);
    std::printf("charge run:           %9.0f ms, %s\n", runMs, runOk ? "ok" : "FAILED");
    std::printf("ratio working month / (charge run + closed month's export): %.2f (at most 2: %s)\n", workingRatio,
                workingRatio <= 2.0 ? "met" : "NOT met");
    // The figures are printed with their targets; the exit status tells only whether every run went through.
    return runOk ? 0 : 1;
}

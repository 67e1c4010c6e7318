// Times the import of the state system's account result workbook (ImportAccountIds: the workbook read, the accounts
// looked up by code once, every found row's two identifiers written as one change) over every account of an
// information base, against the same row changes sent as bare UPDATE statements: one statement text prepared once,
// bound per row, all in one transaction. The workbook (one row per account, codes without their leading zeros, as
// the state system sends them) is written before the timing. Each round runs the bare updates first and then the
// import, so that both change every row; the faster round of each counts. Prints both times and their ratio.
//   result_import_bench HOST PORT USER DATABASE [ROUNDS]     (the password comes from MYSQL_PWD)
#include "common/messages.h"
#include "common/shell_services.h"
#include "database/dmform.h"
#include "database/write_exec.h"
#include "exchange/exchange_workbook.h"
#include "exchange/importgis_model.h"
#include "exchange/result_import.h"
#include "platform/xlsx/workbook.h"

#include "bench_args.h"
#include "bench_module.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QStringList args = app.arguments();
    int rounds = 2;
    if (args.size() == 6) rounds = std::max(1, args.takeLast().toInt());
    sql::ConnectParams p;
    if (!BenchServerArgs(args, 5, "result_import_bench HOST PORT USER DATABASE [ROUNDS]", p)) return 2;

    BenchModule module;
    if (!module.Connect(p)) return 1;
    TDMform& dm = module.dm;

    std::vector<std::pair<qint64, QString>> accounts;  // id, code
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("result.xlsx"));
    try {
        auto ds = dm.OpenRead({QStringLiteral("select `id`, `code` from `accounts` order by `id`")});
        for (int r = 0; r < ds->RecordCount(); ++r) accounts.emplace_back(ds->AsIntegerAt(r, 0), ds->AsStringAt(r, 1));
        auto book = xlsx::Workbook::Create();
        book->RenameSheet(0, QStringLiteral("Основные сведения"));
        book->AddSheet(QStringLiteral("Помещения"));
        xlsx::Worksheet* s = book->Sheet(0);
        s->SetText(0, 0, QStringLiteral("Номер ЛС (иной идентификатор потребителя)"));
        s->SetText(0, 1, QStringLiteral("Тип лицевого счета"));
        s->SetText(0, 2, QStringLiteral("Единый лицевой счет"));
        s->SetText(0, 3, QStringLiteral("Идентификатор ЖКУ"));
        s->SetText(1, 0, QStringLiteral("Обязательное"));
        for (size_t i = 0; i < accounts.size(); ++i) {
            const int row = static_cast<int>(i) + 2;
            QString code = accounts[i].second;
            while (code.size() > 1 && code.startsWith(QLatin1Char('0'))) code.remove(0, 1);
            s->SetText(row, 0, code);
            s->SetText(row, 1, QStringLiteral("ЛС УО"));
            s->SetText(row, 2, QStringLiteral("A%1").arg(i));
            s->SetText(row, 3, QStringLiteral("JA%1").arg(i));
        }
        book->Save(path);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "result_import_bench: %s\n", e.what());
        return 1;
    }

    double best = 1e30, bare = 1e30;
    int imported = 0;
    for (int round = 0; round < rounds; ++round) {
        QElapsedTimer t;
        t.start();
        const WriteResult bareRun = ExecTransaction(dm, [&](sql::Connection& c) {
            sql::Query q(c);
            q.Add(QStringLiteral("update `accounts` set `ACCGIS`=:gis, `ACCGISJKU`=:jku"));
            q.Add(QStringLiteral("where `id`=:id"));
            for (size_t i = 0; i < accounts.size(); ++i) {
                q.BindText(QStringLiteral("gis"), QStringLiteral("B%1").arg(i));
                q.BindText(QStringLiteral("jku"), QStringLiteral("JB%1").arg(i));
                q.Bind(QStringLiteral("id"), accounts[i].first);
                q.Exec();
            }
        });
        bare = std::min(bare, t.nsecsElapsed() / 1e9);
        if (!bareRun.Ok()) {
            std::fprintf(stderr, "result_import_bench: the bare updates failed: %s\n", qPrintable(bareRun.Message));
            return 1;
        }

        t.restart();
        QString error;
        auto book = exchange::ExchangeWorkbook::Open(path, QLatin1Char(','), error);
        if (!book) {
            std::fprintf(stderr, "result_import_bench: %s\n", qPrintable(error));
            return 1;
        }
        exchange::ImportGisModel model(dm, dm.Registers(), &dm.Charges);
        exchange::ResultImport import(model);
        const bool done = import.RunReader(exchange::kImportAccountIds, *book);
        best = std::min(best, t.nsecsElapsed() / 1e9);
        if (!done) {
            std::fprintf(stderr, "result_import_bench: the import failed\n");
            return 1;
        }
        imported = import.Count();
    }
    std::printf("accounts:                                   %zu\n", accounts.size());
    std::printf("accounts imported:                          %d\n", imported);
    std::printf("ImportAccountIds (read, look up, update, commit): %.2f s\n", best);
    std::printf("bare UPDATE per row, prepared once, one transaction: %.2f s\n", bare);
    std::printf("ratio:                                      %.2f (bound 2)\n", bare > 0 ? best / bare : 0.0);
    return imported == static_cast<int>(accounts.size()) ? 0 : 1;
}

// Times the accounts list of an information base the way a list window shows it: (a) the bare fetch of the list
// query (the accounts with their house joined, ordered by code, read into a stored result), against (b) the same
// fetch, then the grid model built over it with the view's columns and a colour rule, then a table view's first
// paint offscreen (the view grabbed into an image). After a warm-up of both, each is timed seven times in turns;
// prints the fastest and the median of both, where the fastest (b) spent its time and the ratio b/a. Also prints
// the client library's own store of the result (no conversion into our dataset) for reference.
//   dataset_model_bench HOST PORT USER DATABASE      (the password comes from MYSQL_PWD)
#include "common/listview_desc.h"
#include "shell/dataset_model.h"
#include "shell/dataset_view.h"

#include "bench_args.h"

#include <mysql.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QHeaderView>
#include <QImage>
#include <QTableView>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

// An accounts list view: the account, the holder, the address from the house, the flat, the area as an amount,
// the residents with zero shown empty, the closed mark.
const QStringList kColumns = {
    "Name=\"code\",Caption=\"Лицевой счет\",Width=\"90\",Sort=\"y\";",
    "Name=\"last_name\",Caption=\"Фамилия\",Width=\"110\",Sort=\"y\";",
    "Name=\"first_name\",Caption=\"Имя\",Width=\"90\";",
    "Name=\"middle_name\",Caption=\"Отчество\",Width=\"110\";",
    "Name=\"addres\",Caption=\"Адрес\",Ref=\"houses\",Fields=\"street,home,home_alpha\",Width=\"200\",Sort=\"y\";",
    "Name=\"flat\",Caption=\"Кв.\",Align=\"2\",Width=\"40\";",
    "Name=\"flat_alpha\",Caption=\"Лит.\",Width=\"40\";",
    "Name=\"space_total\",Caption=\"Площадь\",Mode=\"F-XXX\",Align=\"2\",Width=\"80\";",
    "Name=\"num_reg\",Caption=\"Прописано\",ZeroEmpty=\"y\",Align=\"1\",Width=\"70\";",
    "Name=\"close_is\",Caption=\"Закрыт\",Mode=\"L\",Width=\"60\";",
};
const QStringList kColors = {
    "\"Name\"=\"default\", \"FontColor\"=\"0\", \"Background\"=\"16777215\";",
    "\"Name\"=\"closed\", \"Condition\"=\"accounts.close_is\", \"Background\"=\"255\", \"FontColor\"=\"16777215\";",
};
// The query a list window builds for that view.
const char* kListQuery =
    "select m.code,m.last_name,m.first_name,m.middle_name,m.addres,r4.street as street4,r4.home as home4,"
    "r4.home_alpha as home_alpha4,m.flat,m.flat_alpha,m.space_total,m.num_reg,m.close_is,m.id\n"
    "from `accounts` as `m`\n"
    "left join `houses` as r4 on (m.addres=r4.id )\n"
    "ORDER BY m.code ASC";

constexpr int kRounds = 7;

double Ms(const QElapsedTimer& t) { return t.nsecsElapsed() / 1e6; }

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    sql::ConnectParams params;
    if (!BenchServerArgs(app.arguments(), 5, "dataset_model_bench HOST PORT USER DATABASE", params)) return 2;
    sql::Connection conn;
    conn.Connect(params);
    const QString query = QString::fromUtf8(kListQuery);

    TArrInfoGrid infos;
    ReadGridColumns(kColumns, infos);
    TGridColumns columns;
    for (qsizetype n = 0; n < infos.size(); ++n) columns.append(GridColumnOf(infos[n], static_cast<int>(n)));
    TArrInfoColors colors;
    ReadColorList(kColors, colors);

    // (b): the fetch, the model and the view's first paint; returns the stage times.
    struct Stages {
        double Fetch = 0, Model = 0, Paint = 0;
        double Total() const { return Fetch + Model + Paint; }
    };
    qint64 runs = 0;
    QSize picture;
    const auto showList = [&] {
        Stages s;
        QElapsedTimer t;
        t.start();
        auto ds = conn.Open(query);
        s.Fetch = Ms(t);
        TDatasetModel model;
        model.SetColumns(columns);
        model.SetColors(colors, nullptr);
        model.SetDataset(ds.get());
        model.SetSortState(0, Qt::AscendingOrder);
        s.Model = Ms(t) - s.Fetch;
        QTableView view;
        AttachDatasetView(view, model);
        view.verticalHeader()->hide();
        view.resize(1000, 700);
        view.show();
        const QImage image = view.grab().toImage();
        s.Paint = Ms(t) - s.Fetch - s.Model;
        runs = model.ConditionRuns();
        picture = image.size();
        return s;
    };

    // Warm-up: the server has the rows in its buffers, the fonts are loaded.
    const int rows = conn.Open(query)->RecordCount();
    showList();

    // The client library's own store of the result, for reference.
    std::vector<double> raw;
    const QByteArray bytes = query.toUtf8();
    for (int i = 0; i < kRounds; ++i) {
        QElapsedTimer t;
        t.start();
        if (mysql_real_query(conn.Handle(), bytes.constData(), static_cast<unsigned long>(bytes.size())) != 0) {
            std::fprintf(stderr, "query failed: %s\n", mysql_error(conn.Handle()));
            return 1;
        }
        MYSQL_RES* res = mysql_store_result(conn.Handle());
        raw.push_back(Ms(t));
        mysql_free_result(res);
        conn.Commit();
    }

    // (a) and (b) in turns, so that a busy moment of the machine falls on both alike.
    std::vector<double> bare, shown;
    std::vector<Stages> stages;
    for (int i = 0; i < kRounds; ++i) {
        {
            QElapsedTimer t;
            t.start();
            const auto ds = conn.Open(query);  // freed after the timing and before (b), as (b) frees its own
            bare.push_back(Ms(t));
        }
        stages.push_back(showList());
        shown.push_back(stages.back().Total());
    }
    const auto fastest = [](std::vector<double> v) { return *std::min_element(v.begin(), v.end()); };
    const auto median = [](std::vector<double> v) {
        std::sort(v.begin(), v.end());
        return v[v.size() / 2];
    };
    const Stages& best = *std::min_element(stages.begin(), stages.end(),
                                           [](const Stages& a, const Stages& b) { return a.Total() < b.Total(); });

    std::printf("rows: %d, rounds: %d (fastest / median)\n", rows, kRounds);
    std::printf("client library store only:        %8.1f / %8.1f ms\n", fastest(raw), median(raw));
    std::printf("(a) bare fetch of the list query:  %8.1f / %8.1f ms\n", fastest(bare), median(bare));
    std::printf("(b) fetch + model + first paint:   %8.1f / %8.1f ms\n", fastest(shown), median(shown));
    std::printf("    fastest (b): fetch %.1f, model %.1f, first paint %.1f ms (%dx%d view, %lld condition runs)\n",
                best.Fetch, best.Model, best.Paint, picture.width(), picture.height(), static_cast<long long>(runs));
    std::printf("ratio b/a: %.3f fastest, %.3f median (target at most 1.5)\n", fastest(shown) / fastest(bare),
                median(shown) / median(bare));
    return 0;
}
